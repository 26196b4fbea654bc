// idle-probe.mjs — measures an idle page's main-thread CPU (not a test): node idle-probe.mjs BUILD_WEB_DIR [RUNS]
import { chromium } from 'playwright-core';
import path from 'node:path';
import { mainThreadShare } from './metrics.mjs';
import { serve } from './serve.mjs';

const webDir = path.resolve(process.argv[2] || 'build-web');
const runs = Number(process.argv[3] || 3);
const server = await serve({ '/': webDir });
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--no-first-run', '--disable-quic'],
});
const shares = [];
for (let i = 0; i < runs; ++i) {
  const page = await (await browser.newContext()).newPage();
  await page.goto(`${base}/?seed=7`);
  await page.waitForTimeout(2500);
  await page.keyboard.press('Space');  // past the title
  await page.waitForTimeout(1500);
  const { share } = await mainThreadShare(page, 10000);
  shares.push(100 * share);
  await page.close();
}
shares.sort((x, y) => x - y);
console.log(`idle main menu, ${runs} runs of 10 s: ${shares.map((s) => s.toFixed(2)).join(', ')} % (median ${shares[runs >> 1].toFixed(2)} %)`);
await browser.close();
server.close();
