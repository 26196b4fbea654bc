// test-web.mjs — the browser build in Debian's chromium (headless, driven by
// playwright-core; no browser is downloaded):
//   node tests/web/test-web.mjs BUILD_WEB_DIR NATIVE_PIMBLY
// 1. a scripted whole game gives the same snapshots (indices and palette)
//    as the native headless run of the same script and seed;
// 2. the browser's own key, mouse and touch events drive the game;
// 3. saved settings survive a reload, and a browser that stores nothing
//    gets the save error box;
// 4. an idle main menu's CPU use (Chromium's own task time), reported.
// Exits 0 when all pass; skips (status 0, with a message) only when
// chromium cannot start at all.
import { chromium } from 'playwright-core';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { mainThreadShare } from './metrics.mjs';
import { readIndexedPng } from './png.mjs';
import { serve } from './serve.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));
const [webDir, nativeBin] = process.argv.slice(2).map((p) => path.resolve(p));
if (!webDir || !nativeBin) {
  console.error('usage: node test-web.mjs BUILD_WEB_DIR NATIVE_PIMBLY');
  process.exit(2);
}
const SEED = 7;
const BOARD = 3, CELL = 66;  // the default 3x3 board, as the desktop tests have it
const HOLD_MS = 80;  // how long a key, button or finger stays down
const QUICK_MS = 0;  // a tap of no length, as automation and remote desktops send
const IDLE_CPU_LIMIT = 0.10;  // a generous bound on a shared machine; the target is 1 %

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok)
    ++failures;
  return ok;
}

// ---- The native run -----------------------------------------------------------

function nativeRun(script, files = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pimbly-web-'));
  for (const [name, text] of Object.entries(files))
    fs.writeFileSync(path.join(dir, name), text);
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  execFileSync(nativeBin, ['--headless', '--seed', String(SEED), '--script', 'script.txt'], { cwd: dir });
  const snaps = {};
  for (const f of fs.readdirSync(dir).filter((f) => f.endsWith('.png')))
    snaps[f] = readIndexedPng(fs.readFileSync(path.join(dir, f)));
  fs.rmSync(dir, { recursive: true });
  return snaps;
}

// ---- The page -------------------------------------------------------------------

async function launch() {
  try {
    return await chromium.launch({
      executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--disable-gpu', '--disable-background-networking', '--disable-component-update',
             '--disable-sync', '--no-first-run', '--disable-quic'],
    });
  } catch (e) {
    console.log(`SKIP: chromium cannot start: ${e.message.split('\n')[0]}`);
    process.exit(0);
  }
}

async function openPage(context, url) {
  const page = await context.newPage();
  page.on('pageerror', (e) => console.log(`  page error: ${e.message}`));
  await page.goto(url);
  return page;
}

// The canvas as RGBA, 320 x 200.
async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    return Array.from(c.getContext('2d').getImageData(0, 0, 320, 200).data);
  });
  return Uint8Array.from(data);
}

// Where on the page pixel (x, y) of the screen is: its middle.
async function pagePoint(page, x, y) {
  const box = await page.locator('#canvas').boundingBox();
  return { x: box.x + (x + 0.5) * box.width / 320, y: box.y + (y + 0.5) * box.height / 200 };
}

// A key as a player types it: down for a moment, then up; with hold 0 the
// two arrive together and the game must still see the press.
async function tap(page, key, hold = HOLD_MS) {
  await page.keyboard.down(key);
  if (hold)
    await page.waitForTimeout(hold);
  await page.keyboard.up(key);
}

// A key that prints `key` where a US keyboard has `code` (another layout).
async function tapAs(page, key, code) {
  const cdp = await page.context().newCDPSession(page);
  const vk = key.toUpperCase().charCodeAt(0);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key, code, text: key, windowsVirtualKeyCode: vk });
  await page.waitForTimeout(HOLD_MS);
  await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key, code, windowsVirtualKeyCode: vk });
  await cdp.detach();
}

// A finger on the screen for a moment, through the browser's touch events.
async function touchTap(page, x, y, hold = HOLD_MS) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y, id: 1 }] });
  if (hold)
    await page.waitForTimeout(hold);
  await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
  await cdp.detach();
}

// Polls until `test(pixels)` holds or `ms` pass; the last pixels.
async function waitForCanvas(page, test, ms = 10000) {
  const until = Date.now() + ms;
  let px = await canvasPixels(page);
  while (!test(px) && Date.now() < until) {
    await page.waitForTimeout(100);
    px = await canvasPixels(page);
  }
  return px;
}

// ---- Pictures -------------------------------------------------------------------

// A snapshot as the canvas shows it: each index through its palette.
function expectedRgb(snap, x, y) {
  const i = snap.pixels[y * snap.width + x];
  return [snap.palette[3 * i], snap.palette[3 * i + 1], snap.palette[3 * i + 2]];
}

// The canvas equals the snapshot over x0..x1 x y0..y1 (inclusive); the
// number of pixels that differ.
function regionDiff(px, snap, x0, y0, x1, y1) {
  let bad = 0;
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) {
      const [r, g, b] = expectedRgb(snap, x, y);
      const o = 4 * (y * 320 + x);
      if (px[o] !== r || px[o + 1] !== g || px[o + 2] !== b || px[o + 3] !== 255)
        ++bad;
    }
  return bad;
}

// Palette spans: red 0..63, green 64..127, yellow 128..191, grey 192..255.
// A colour that only one span has tells its span; others tell nothing.
function spanOfColour(palette) {
  const spans = new Map();
  for (let i = 1; i < 256; ++i) {
    const key = (palette[3 * i] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i + 2];
    const s = i >> 6;
    spans.set(key, spans.has(key) && spans.get(key) !== s ? -1 : s);
  }
  return spans;
}

// Every pixel of the canvas is a colour of the palette.
function allInPalette(px, palette) {
  const colours = new Set();
  for (let i = 0; i < 256; ++i)
    colours.add((palette[3 * i] << 16) | (palette[3 * i + 1] << 8) | palette[3 * i + 2]);
  for (let o = 0; o < px.length; o += 4)
    if (!colours.has((px[o] << 16) | (px[o + 1] << 8) | px[o + 2]))
      return false;
  return true;
}

// The board's faces read off the canvas: bit x of row y set for a smiling
// (yellow) face; null when a cell shows neither yellow nor green mostly.
function boardOf(px, palette) {
  const spans = spanOfColour(palette);
  const rows = [];
  for (let cy = 0; cy < BOARD; ++cy) {
    let row = 0;
    for (let cx = 0; cx < BOARD; ++cx) {
      const count = [0, 0, 0, 0];
      for (let y = cy * CELL; y < (cy + 1) * CELL; ++y)
        for (let x = cx * CELL; x < (cx + 1) * CELL; ++x) {
          const o = 4 * (y * 320 + x);
          const s = spans.get((px[o] << 16) | (px[o + 1] << 8) | px[o + 2]);
          if (s !== undefined && s >= 0)
            ++count[s];
        }
      const yellow = count[2] > count[1] && count[2] > count[3];
      const green = count[1] > count[2] && count[1] > count[3];
      if (!yellow && !green)
        return null;
      if (yellow)
        row |= 1 << cx;
    }
    rows.push(row);
  }
  return rows;
}

function clicked(rows, x, y) {
  const out = rows.slice();
  for (const [fx, fy] of [[x, y], [x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]])
    if (fx >= 0 && fy >= 0 && fx < BOARD && fy < BOARD)
      out[fy] ^= 1 << fx;
  return out;
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// ---- The checks -----------------------------------------------------------------

async function scriptedWholeGame(context, base) {
  console.log('# a scripted whole game, page against desktop');
  const script = fs.readFileSync(path.join(here, 'whole-game.txt'), 'utf8');
  const native = nativeRun(script);
  const page = await openPage(context, `${base}/?seed=${SEED}&script=tests/whole-game.txt`);
  await page.waitForFunction(() => window.pimblyStatus !== undefined, null, { timeout: 120000 });
  check(await page.evaluate(() => window.pimblyStatus) === 0, 'the script ends with status 0');
  const names = await page.evaluate(() => Module.FS.readdir('/run').filter((f) => f.endsWith('.png')));
  check(same(names.slice().sort(), Object.keys(native).sort()),
        `the same snapshots are written (${names.length})`);
  for (const name of Object.keys(native).sort()) {
    if (!names.includes(name))
      continue;
    const web = readIndexedPng(await page.evaluate((f) => Array.from(Module.FS.readFile('/run/' + f)), name));
    check(web.pixels.equals(native[name].pixels) && web.palette.equals(native[name].palette),
          `${name}: same palette indices and palette`);
  }
  check(await page.locator('#message').isVisible(), 'the page says the game has ended');
  await page.close();
  return native;
}

// A script that cannot run ends the page with the desktop's status 2.
async function scriptsThatCannotRun(context, base) {
  console.log('# scripts that cannot run');
  for (const [what, url] of [['a malformed script', 'scratch/bad.txt'], ['a missing script', 'scratch/none.txt']]) {
    const page = await openPage(context, `${base}/?script=${url}`);
    await page.waitForFunction(() => window.pimblyStatus !== undefined, null, { timeout: 30000 });
    check(await page.evaluate(() => window.pimblyStatus) === 2, `${what} ends with status 2`);
    await page.close();
  }
}

async function realInput(context, base, native) {
  console.log('# the browser\'s own key, mouse and touch events');
  const page = await openPage(context, `${base}/?seed=${SEED}`);
  const menu = native['menu.png'], game = native['game.png'];
  // The title: its text is up once the canvas is no longer dark.
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  await tap(page, 'Space', QUICK_MS);
  // The main menu's panel (right of the board) is still: the desktop's own.
  let px = await waitForCanvas(page, (p) => regionDiff(p, menu, 200, 0, 319, 199) === 0);
  check(regionDiff(px, menu, 200, 0, 319, 199) === 0, 'a key tapped with no time held passes the title: the main menu\'s panel is shown');
  check(allInPalette(px, menu.palette), 'every canvas pixel is a colour of the palette');

  // S starts, by the letter on the key: this one sits where US keyboards
  // have D (which does nothing on the menu).
  await tapAs(page, 's', 'KeyD');
  const p = await pagePoint(page, 300, 70);
  await page.mouse.move(p.x, p.y);  // the pointer where the desktop run left it
  px = await waitForCanvas(page, (q) => regionDiff(q, game, 200, 0, 319, 199) === 0);
  check(regionDiff(px, game, 200, 0, 319, 199) === 0, 'S (on the D key of another layout) starts a game: the game screen\'s panel is shown');
  const start = boardOf(px, game.palette);
  check(start !== null, `the board reads off the canvas: ${JSON.stringify(start)}`);

  const face = await pagePoint(page, CELL / 2, CELL / 2);  // the top-left face
  await page.mouse.click(face.x, face.y);  // down and up at once
  const afterClick = clicked(start, 0, 0);
  px = await waitForCanvas(page, (q) => same(boardOf(q, game.palette), afterClick), 5000);
  check(same(boardOf(px, game.palette), afterClick), 'a mouse click of no length flips the top-left face and its neighbours');

  const other = await pagePoint(page, 2 * CELL + CELL / 2, 2 * CELL + CELL / 2);  // bottom right
  await touchTap(page, other.x, other.y, QUICK_MS);
  const afterTap = clicked(afterClick, 2, 2);
  px = await waitForCanvas(page, (q) => same(boardOf(q, game.palette), afterTap), 5000);
  check(same(boardOf(px, game.palette), afterTap), 'a touch tap of no length flips the bottom-right face and its neighbours');
  check(allInPalette(px, game.palette), 'every canvas pixel is a colour of the palette');

  // The click took the pointer lock: the mouse now moves the game's pointer
  // (left where the finger lifted) by its motion, times the set speed.
  check(await page.evaluate(() => document.pointerLockElement === document.getElementById('canvas')),
        'the click on the canvas took the pointer lock');
  for (const key of ['m', '1', '0', '0', 'Enter'])  // horizontal speed 100: twice the desktop's
    await tap(page, key), await page.waitForTimeout(150);
  const box = await page.locator('#canvas').boundingBox();
  await page.mouse.move(face.x - (CELL / 2) * box.width / 320, face.y);  // half a cell left, at speed 100
  await page.waitForTimeout(300);
  await page.mouse.down();
  await page.waitForTimeout(HOLD_MS);
  await page.mouse.up();
  const afterLocked = clicked(afterTap, 1, 2);
  px = await waitForCanvas(page, (q) => same(boardOf(q, game.palette), afterLocked), 5000);
  check(same(boardOf(px, game.palette), afterLocked),
        'moved half a cell at double speed, the locked mouse clicks the next face left');

  // The keys the game uses do nothing in the browser (scroll, focus, back,
  // help); the browser's own shortcuts stay its own.
  await page.evaluate(() => {
    window.pimblyPrevented = {};
    window.addEventListener('keydown', (e) => { window.pimblyPrevented[e.code] = e.defaultPrevented; });
  });
  for (const key of ['Backspace', 'Space', 'ArrowDown', 'PageDown', 'F1', 'F12', 'Tab'])
    await page.keyboard.press(key), await page.waitForTimeout(100);
  const prevented = await page.evaluate(() => window.pimblyPrevented);
  check(same(prevented, { Backspace: true, Space: true, ArrowDown: true, PageDown: true, F1: true, F12: false, Tab: false }),
        `game keys are kept from the browser, F12 and Tab are left to it: ${JSON.stringify(prevented)}`);
  // Tab, which no screen uses, reaches the page's buttons; Shift+Tab goes back.
  check(await page.evaluate(() => document.activeElement && document.activeElement.id) === 'full',
        'Tab moves the keyboard to the Full screen button');
  await page.keyboard.press('Shift+Tab');
  check(await page.evaluate(() => document.activeElement && document.activeElement.id) === 'canvas',
        'Shift+Tab gives it back to the game');
  return page;
}

async function settingsSurviveReload(page) {
  console.log('# saved settings survive a reload');
  // Back to the main menu ("Are you sure": yes), board size 4, save.
  await tap(page, 'b');
  await page.waitForTimeout(500);
  await tap(page, 'y');
  await page.waitForTimeout(1000);
  for (const key of ['b', '4', 'Enter'])
    await tap(page, key), await page.waitForTimeout(150);
  await tap(page, 'a');
  await page.waitForTimeout(2500);
  await page.reload();
  await page.waitForFunction(() => window.Module && Module.FS && Module.calledRun, null, { timeout: 20000 });
  const read = (name) => page.evaluate((f) => {
    try { return new TextDecoder().decode(Module.FS.readFile('/pimbly/' + f)); } catch (e) { return null; }
  }, name);
  const gameDat = await read('game.dat'), mouseDat = await read('mouse.dat');
  check(gameDat !== null && /^4 \d+\n$/.test(gameDat), `game.dat comes back from storage: ${JSON.stringify(gameDat)}`);
  check(mouseDat === '100 50\n', `mouse.dat comes back from storage: ${JSON.stringify(mouseDat)}`);
  if (gameDat === null || mouseDat === null)
    return page;
  // The game reads them: its menu shows what the desktop shows with those files.
  const native = nativeRun('wait 500\nkey Space tap\nwait 3000\nsnap menu.png\n',
                           { 'game.dat': gameDat, 'mouse.dat': mouseDat });
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  await tap(page, 'Space');
  const menu = native['menu.png'];
  const px = await waitForCanvas(page, (p) => regionDiff(p, menu, 200, 0, 319, 199) === 0);
  check(regionDiff(px, menu, 200, 0, 319, 199) === 0, 'after the reload the menu shows the saved board size and speed');
  return page;
}

async function storageFailure(browser, base) {
  console.log('# a browser that will not store the settings, on a touch screen');
  // On the desktop: a directory where mouse.dat goes makes saving fail.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pimbly-web-'));
  fs.mkdirSync(path.join(dir, 'mouse.dat'));
  fs.writeFileSync(path.join(dir, 'mouse.dat', 'keep'), '');
  fs.writeFileSync(path.join(dir, 'script.txt'), 'wait 2000\nkey Space tap\nwait 3000\nkey A tap\nwait 1500\n' +
                   'snap error.png\nkey Space tap\nwait 1000\nsnap after.png\n');
  execFileSync(nativeBin, ['--headless', '--seed', String(SEED), '--script', 'script.txt'], { cwd: dir });
  const box = readIndexedPng(fs.readFileSync(path.join(dir, 'error.png')));
  const after = readIndexedPng(fs.readFileSync(path.join(dir, 'after.png')));
  fs.rmSync(dir, { recursive: true });
  // In the page: no IndexedDB at all.
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 }, hasTouch: true, isMobile: true });
  await context.addInitScript(() => Object.defineProperty(window, 'indexedDB', { get: () => undefined }));
  const page = await openPage(context, `${base}/?seed=${SEED}`);
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  await tap(page, 'Space');
  await page.waitForTimeout(1500);
  await tap(page, 'a');
  // The box over the board and panel: 75..245 x 61..139.
  let px = await waitForCanvas(page, (p) => regionDiff(p, box, 75, 61, 245, 139) === 0);
  check(regionDiff(px, box, 75, 61, 245, 139) === 0, 'saving shows the error box, as on the desktop');
  // "Press any key to continue", with no keyboard: the touch keys' Space.
  const space = page.locator('#keys button[data-code="Space"]');
  if (check(await space.isVisible(), 'a touch screen gets the touch keys, Space among them')) {
    const b = await space.boundingBox();
    await touchTap(page, b.x + b.width / 2, b.y + b.height / 2);
    px = await waitForCanvas(page, (p) => regionDiff(p, after, 200, 0, 319, 199) === 0);
    check(regionDiff(px, after, 200, 0, 319, 199) === 0, 'a tap on it closes the box, as Space does');
  }
  await context.close();
}

async function idleCpu(page) {
  console.log('# an idle main menu');
  await page.waitForTimeout(1000);
  const { share, seconds } = await mainThreadShare(page, 5000);
  console.log(`  idle main menu: ${(100 * share).toFixed(2)} % of a core (renderer main thread, ${seconds.toFixed(1)} s)`);
  check(share < IDLE_CPU_LIMIT, `idle CPU under ${100 * IDLE_CPU_LIMIT} % of a core`);
}

// ---- Main -----------------------------------------------------------------------

const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'pimbly-web-'));
fs.writeFileSync(path.join(scratch, 'bad.txt'), 'wait 100\njump 3 4\n');
const server = await serve({ '/tests/': here, '/scratch/': scratch, '/': webDir });
const base = `http://127.0.0.1:${server.address().port}`;
const browser = await launch();
try {
  const scripted = await browser.newContext();
  const native = await scriptedWholeGame(scripted, base);
  await scriptsThatCannotRun(scripted, base);
  await scripted.close();
  const context = await browser.newContext({ hasTouch: true, viewport: { width: 1000, height: 700 } });
  const page = await realInput(context, base, native);
  await settingsSurviveReload(page);
  await idleCpu(page);
  await context.close();
  await storageFailure(browser, base);
} catch (e) {
  check(false, `the test ran to its end: ${e.stack}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true });
}
console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
