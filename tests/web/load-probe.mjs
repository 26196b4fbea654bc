// load-probe.mjs — what a first visit costs (not a test): serves DIR as make
// serve-web does, opens the page once in a fresh browser, waits until the
// game runs and the service worker has its copy, and counts the bytes the
// server sent (headers included), file by file.
//   node tests/web/load-probe.mjs BUILD_WEB_DIR [PAGE]   (PAGE: the path, default /)
import { chromium } from 'playwright-core';
import path from 'node:path';
import { serve } from './serve.mjs';

const webDir = path.resolve(process.argv[2] || 'build-web');
const pagePath = process.argv[3] || '/';
const server = await serve({ '/': webDir });
const sockets = new Set();
server.on('connection', (s) => sockets.add(s));
const sent = [];
server.on('request', (req, res) => res.on('finish', () => {
  sent.push({ url: req.url, status: res.statusCode, encoding: res.getHeader('content-encoding') || '-',
              length: Number(res.getHeader('content-length') || 0) });
}));
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await chromium.launch({
  executablePath: process.env.CHROMIUM || '/usr/bin/chromium', headless: true,
  args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
         '--disable-sync', '--no-first-run', '--disable-quic'],
});
const page = await (await browser.newContext()).newPage();
await page.goto(base + pagePath);
await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 30000 });
await page.waitForTimeout(3000);  // the service worker's install, if there is one
await browser.close();
server.close();
let bytes = 0;
for (const s of sockets)
  bytes += s.bytesWritten;
for (const r of sent)
  console.log(`${String(r.status).padEnd(4)} ${r.encoding.padEnd(5)} ${String(r.length).padStart(8)}  ${r.url}`);
const body = sent.reduce((n, r) => n + r.length, 0);
console.log(`first visit: ${sent.length} requests, ${body} bytes of bodies, ${bytes} bytes sent in all (${(bytes / 1024).toFixed(1)} KB)`);
