// metrics.mjs — the share of a core a page's renderer main thread used over
// `ms`, from Chromium's own task time.
export async function mainThreadShare(page, ms) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const metric = async () => {
    const { metrics } = await cdp.send('Performance.getMetrics');
    const get = (n) => metrics.find((m) => m.name === n).value;
    return { task: get('TaskDuration'), time: get('Timestamp') };
  };
  const a = await metric();
  await page.waitForTimeout(ms);
  const b = await metric();
  await cdp.detach();
  return { share: (b.task - a.task) / (b.time - a.time), seconds: b.time - a.time };
}
