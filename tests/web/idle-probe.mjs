// idle-probe.mjs — what the idle page costs, screen by screen (not a test):
//   node idle-probe.mjs BUILD_WEB_DIR [RUNS]      (PIMBLY_IDLE_SECONDS: 10 s a run)
// For the title, the main menu, the game screen, the help pages and the main
// menu hidden behind a second tab: the game's wake-ups a second (the timers
// and zero-delay turns it set that ran), frames drawn a second, the share
// of a core of the page's main thread (Chromium's task time) and of the
// whole browser (its processes' CPU time from /proc). Chromium is driven
// through its own DevTools protocol, not through playwright-core, which
// keeps every page visible.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { ws as WebSocket } from 'playwright-core/lib/utilsBundle';
import { taskShare } from './metrics.mjs';
import { serve } from './serve.mjs';

const webDir = path.resolve(process.argv[2] || 'build-web');
const runs = Number(process.argv[3] || 3);
const seconds = Number(process.env.PIMBLY_IDLE_SECONDS || 10);
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// ---- Chromium and its DevTools ------------------------------------------------

const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'pimbly-probe-'));
const chrome = spawn(process.env.CHROMIUM || '/usr/bin/chromium', [
  '--headless=new', '--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-quic', '--remote-debugging-port=0',
  `--user-data-dir=${profile}`, 'about:blank'], { stdio: ['ignore', 'ignore', 'pipe'] });
const wsUrl = await new Promise((resolve, reject) => {
  let text = '';
  chrome.stderr.on('data', (d) => {
    text += d;
    const m = text.match(/DevTools listening on (ws:\S+)/);
    if (m)
      resolve(m[1]);
  });
  chrome.on('exit', () => reject(new Error(`chromium ended: ${text}`)));
});
const socket = new WebSocket(wsUrl, { perMessageDeflate: false });
await new Promise((resolve) => socket.on('open', resolve));
let lastId = 0;
const waiting = new Map();
socket.on('message', (data) => {
  const msg = JSON.parse(data.toString());
  if (msg.id && waiting.has(msg.id)) {
    const { resolve, reject } = waiting.get(msg.id);
    waiting.delete(msg.id);
    if (msg.error)
      reject(new Error(msg.error.message));
    else
      resolve(msg.result);
  }
});
function send(method, params = {}, sessionId = undefined) {
  const id = ++lastId;
  socket.send(JSON.stringify({ id, method, params, sessionId }));
  return new Promise((resolve, reject) => waiting.set(id, { resolve, reject }));
}

// CPU seconds of the browser's processes, every thread.
function browserCpu() {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      if (!children.has(ppid))
        children.set(ppid, []);
      children.get(ppid).push(Number(pid));
    } catch { /* gone */ }
  }
  let total = 0;
  const todo = [chrome.pid];
  while (todo.length) {
    const pid = todo.pop();
    todo.push(...(children.get(pid) || []));
    try {
      for (const task of fs.readdirSync(`/proc/${pid}/task`))
        total += Number(fs.readFileSync(`/proc/${pid}/task/${task}/schedstat`, 'utf8').split(' ')[0]) * 1e-9;
    } catch { /* gone */ }
  }
  return total;
}

// Counts what the page's script sets going: timers and zero-delay message
// turns that ran (each is the game waking), and frames put on the canvas.
const COUNTERS = `(() => {
  const c = window.pimblyProbe = { wakes: 0, frames: 0 };
  const timeout = window.setTimeout;
  window.setTimeout = (f, ...rest) => timeout((...a) => { ++c.wakes; return f(...a); }, ...rest);
  const post = MessagePort.prototype.postMessage;
  MessagePort.prototype.postMessage = function (...a) { ++c.wakes; return post.apply(this, a); };
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...a) { ++c.frames; return put.apply(this, a); };
})();`;

async function openTab(context, url) {
  const { targetId } = await send('Target.createTarget', { url: 'about:blank', browserContextId: context });
  const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
  const tab = { targetId, send: (method, params) => send(method, params, sessionId) };
  await tab.send('Page.enable');
  await tab.send('Page.addScriptToEvaluateOnNewDocument', { source: COUNTERS });
  await tab.send('Performance.enable');
  await tab.send('Page.navigate', { url });
  return tab;
}

async function evaluate(tab, expression) {
  const { result } = await tab.send('Runtime.evaluate', { expression, returnByValue: true });
  return result.value;
}

async function key(tab, key, code, keyCode) {
  for (const type of ['keyDown', 'keyUp'])
    await tab.send('Input.dispatchKeyEvent', { type, key, code, windowsVirtualKeyCode: keyCode });
}

// ---- The screens ------------------------------------------------------------------

const server = await serve({ '/': webDir });
const url = `http://127.0.0.1:${server.address().port}/?seed=7`;

const screens = {
  'title': async () => {},
  'main menu': async (tab) => key(tab, ' ', 'Space', 32),
  'game screen': async (tab) => {
    await key(tab, ' ', 'Space', 32);
    await sleep(1500);
    await key(tab, 's', 'KeyS', 83);
  },
  'help pages': async (tab) => {
    await key(tab, ' ', 'Space', 32);
    await sleep(1500);
    await key(tab, 'h', 'KeyH', 72);
  },
  'main menu, hidden': async (tab, context) => {
    await key(tab, ' ', 'Space', 32);
    await sleep(1500);
    const other = await openTab(context, 'about:blank');
    await send('Target.activateTarget', { targetId: other.targetId });
  },
};

const median = (v) => [...v].sort((x, y) => x - y)[v.length >> 1];
for (const [name, reach] of Object.entries(screens)) {
  const rows = [];
  for (let i = 0; i < runs; ++i) {
    const { browserContextId: context } = await send('Target.createBrowserContext');
    const tab = await openTab(context, url);
    await sleep(2500);
    await reach(tab, context);
    await sleep(1500);
    const state = await evaluate(tab, 'document.visibilityState');
    const before = await evaluate(tab, '({ ...window.pimblyProbe })');
    const cpu0 = browserCpu(), t0 = Date.now();
    const { share } = await taskShare((method) => tab.send(method), seconds * 1000);
    const cpu1 = browserCpu(), wall = (Date.now() - t0) / 1000;
    const after = await evaluate(tab, '({ ...window.pimblyProbe })');
    rows.push({
      wakes: (after.wakes - before.wakes) / wall, frames: (after.frames - before.frames) / wall,
      main: 100 * share, browser: 100 * (cpu1 - cpu0) / wall, state,
    });
    await send('Target.disposeBrowserContext', { browserContextId: context });
  }
  const m = (k) => median(rows.map((r) => r[k]));
  console.log(`${name.padEnd(18)} (${rows[0].state}, median of ${runs} runs of ${seconds} s): ` +
              `wake-ups ${m('wakes').toFixed(2)}/s, frames ${m('frames').toFixed(2)}/s, ` +
              `main thread ${m('main').toFixed(3)} %, whole browser ${m('browser').toFixed(2)} %`);
}

socket.close();
chrome.kill();
server.close();
await new Promise((resolve) => chrome.on('exit', resolve));
fs.rmSync(profile, { recursive: true, force: true });
