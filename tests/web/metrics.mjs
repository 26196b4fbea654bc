// metrics.mjs — the share of a core a page's renderer main thread used over
// `ms`, from Chromium's own task time.
export async function mainThreadShare(page, ms) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  const share = await taskShare((method) => cdp.send(method), ms);
  await cdp.detach();
  return share;
}

// The same through any DevTools session of the page (`send(method)` answers
// its command); Performance must be enabled.
export async function taskShare(send, ms) {
  const metric = async () => {
    const { metrics } = await send('Performance.getMetrics');
    const get = (n) => metrics.find((m) => m.name === n).value;
    return { task: get('TaskDuration'), time: get('Timestamp') };
  };
  const a = await metric();
  await new Promise((resolve) => setTimeout(resolve, ms));
  const b = await metric();
  return { share: (b.task - a.task) / (b.time - a.time), seconds: b.time - a.time };
}
