// test-web.mjs — the browser build in Debian's chromium (headless, driven by
// playwright-core; no browser is downloaded):
//   node tests/web/test-web.mjs BUILD_WEB_DIR NATIVE_PIMBLY [GROUP]
// GROUP (keys, touch, phone or pad) runs one group of the checks, as each
// of CTest's browser_GROUP tests does; without it, all of them.
// 1. a scripted whole game gives the same snapshots (indices and palette)
//    as the native headless run of the same script and seed;
// 2. the browser's own key, mouse and touch events drive the game;
// 3. saved settings survive a reload, and a browser that stores nothing
//    gets the save error box;
// 4. an idle main menu's CPU use (Chromium's own task time), reported;
// 5. a phone plays by touch alone (title, number editor, a game, the demo,
//    save and reload), keys reach the demo in its waits, and after one
//    visit the game starts offline;
// 6. #board=ID starts that board (against `pimbly --board ID`), Copy link
//    gives a link that starts it again, refused IDs say why under the
//    canvas, #daily is --daily's board;
// 7. at a size no whole multiple every game row comes out the same height,
//    and at a whole multiple the screen shows the picture unblended;
// 8. a gamepad alone (a scripted navigator.getGamepads) plays every screen,
//    read only while it is connected, and Copy result gives the result of
//    a board knocked out, with its link.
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
const CELLS = { 3: 66, 4: 50, 5: 40 };  // the face cell of each board size
const HOLD_MS = 80;  // how long a key, button or finger stays down
const QUICK_MS = 0;  // a tap of no length, as automation and remote desktops send
// How long a change may take to show: generous, for a busy machine with
// several browsers and test runs beside this one.
const SHOWN_MS = 20000;
const IDLE_CPU_LIMIT = 0.10;  // a generous bound on a shared machine; the target is 1 %

let failures = 0;
function check(ok, what) {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok)
    ++failures;
  return ok;
}

// ---- The native run -----------------------------------------------------------

// The native game's own HOME, XDG_CONFIG_HOME and TMPDIR inside `dir`: what
// a script saves never reaches the real home.
function nativeEnv(dir) {
  const env = { ...process.env };
  for (const [name, sub] of [['HOME', 'home'], ['XDG_CONFIG_HOME', 'config'], ['TMPDIR', 'tmp']])
    fs.mkdirSync(env[name] = path.join(dir, sub));
  return env;
}

function nativeRun(script, files = {}, args = [], env = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'pimbly-web-'));
  for (const [name, text] of Object.entries(files))
    fs.writeFileSync(path.join(dir, name), text);
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  execFileSync(nativeBin, ['--headless', '--seed', String(SEED), '--script', 'script.txt', ...args],
               { cwd: dir, env: { ...nativeEnv(dir), ...env } });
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

// The canvas as RGBA, 320 x 200: the middle of each game pixel, where a
// canvas larger than the picture has it unblended.
// They come across as base64: an array of 256,000 numbers costs the test
// most of its processor time to send and parse at every poll.
async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const out = new Uint8Array(320 * 200 * 4);
    for (let y = 0; y < 200; ++y) {
      const sy = Math.floor((y + 0.5) * c.height / 200);
      for (let x = 0; x < 320; ++x) {
        const o = 4 * (sy * c.width + Math.floor((x + 0.5) * c.width / 320));
        for (let k = 0; k < 4; ++k)
          out[4 * (y * 320 + x) + k] = d[o + k];
      }
    }
    let text = '';
    for (let i = 0; i < out.length; i += 0x8000)
      text += String.fromCharCode.apply(null, out.subarray(i, i + 0x8000));
    return btoa(text);
  });
  return new Uint8Array(Buffer.from(data, 'base64'));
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

// The canvas equals the snapshot over x0..x1 x y0..y1 (inclusive), but
// where either picture may have the pointer (hot spots in `pointers`); the
// number of pixels that differ.
function regionDiff(px, snap, x0, y0, x1, y1, pointers = []) {
  let bad = 0;
  // The pointer's image: 5 left to 10 right of its hot spot, 15 below it.
  const underPointer = (x, y) => pointers.some(([hx, hy]) => x >= hx - 6 && x <= hx + 11 && y >= hy - 1 && y <= hy + 16);
  for (let y = y0; y <= y1; ++y)
    for (let x = x0; x <= x1; ++x) {
      if (underPointer(x, y))
        continue;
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

// How many pixels of each face cell are of each span (red, green, yellow,
// grey), row by row.
function cellSpans(px, palette, size) {
  const spans = spanOfColour(palette);
  const cell = CELLS[size];
  const cells = [];
  for (let cy = 0; cy < size; ++cy)
    for (let cx = 0; cx < size; ++cx) {
      const count = [0, 0, 0, 0];
      for (let y = cy * cell; y < (cy + 1) * cell; ++y)
        for (let x = cx * cell; x < (cx + 1) * cell; ++x) {
          const o = 4 * (y * 320 + x);
          const s = spans.get((px[o] << 16) | (px[o + 1] << 8) | px[o + 2]);
          if (s !== undefined && s >= 0)
            ++count[s];
        }
      cells.push({ cx, cy, count, most: (s) => count.every((n, i) => i === s || count[s] > n) });
    }
  return cells;
}

// The board's faces read off the canvas: bit x of row y set for a smiling
// (yellow) face; null when a cell shows neither yellow nor green mostly.
function boardOf(px, palette, size = BOARD) {
  const rows = new Array(size).fill(0);
  for (const c of cellSpans(px, palette, size)) {
    if (!c.most(1) && !c.most(2))
      return null;
    if (c.most(2))
      rows[c.cy] |= 1 << c.cx;
  }
  return rows;
}

// The face shown pressed (the grey surprised face), [x, y]; null for none
// or more than one.
function pressedOf(px, palette, size = BOARD) {
  const grey = cellSpans(px, palette, size).filter((c) => c.most(3));
  return grey.length === 1 ? [grey[0].cx, grey[0].cy] : null;
}

function clicked(rows, x, y, size = BOARD) {
  const out = rows.slice();
  for (const [fx, fy] of [[x, y], [x - 1, y], [x + 1, y], [x, y - 1], [x, y + 1]])
    if (fx >= 0 && fy >= 0 && fx < size && fy < size)
      out[fy] ^= 1 << fx;
  return out;
}

// The fewest faces to click that knock out every face of `rows`: all
// sets of clicks tried (a 4x4 board has 65,536).
function solution(rows, size) {
  let best = null;
  for (let set = 0; set < 1 << (size * size); ++set) {
    let bits = 0;
    for (let s = set; s; s &= s - 1)
      ++bits;
    if (best && bits >= best.length)
      continue;
    let board = rows;
    const faces = [];
    for (let i = 0; i < size * size; ++i)
      if (set & (1 << i)) {
        board = clicked(board, i % size, Math.floor(i / size), size);
        faces.push([i % size, Math.floor(i / size)]);
      }
    if (board.every((r) => r === 0))
      best = faces;
  }
  return best;
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// ---- The checks -----------------------------------------------------------------

// The desktop game's snapshots of the scripted whole game, which the checks compare with.
const wholeGameNative = () => nativeRun(fs.readFileSync(path.join(here, 'whole-game.txt'), 'utf8'));

async function scriptedWholeGame(context, base) {
  console.log('# a scripted whole game, page against desktop');
  const native = wholeGameNative();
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
  px = await waitForCanvas(page, (q) => same(boardOf(q, game.palette), afterClick), SHOWN_MS);
  check(same(boardOf(px, game.palette), afterClick), 'a mouse click of no length flips the top-left face and its neighbours');

  const other = await pagePoint(page, 2 * CELL + CELL / 2, 2 * CELL + CELL / 2);  // bottom right
  await touchTap(page, other.x, other.y, QUICK_MS);
  const afterTap = clicked(afterClick, 2, 2);
  px = await waitForCanvas(page, (q) => same(boardOf(q, game.palette), afterTap), SHOWN_MS);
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
  px = await waitForCanvas(page, (q) => same(boardOf(q, game.palette), afterLocked), SHOWN_MS);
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
  // Tab, which no screen uses, reaches the page's buttons (the first, under
  // the picture, copies the board's link); Shift+Tab goes back.
  check(await page.evaluate(() => document.activeElement && document.activeElement.id) === 'copy-link',
        'Tab moves the keyboard to the page\'s first button, Copy link');
  await page.keyboard.press('Shift+Tab');
  check(await page.evaluate(() => document.activeElement && document.activeElement.id) === 'canvas',
        'Shift+Tab gives it back to the game');

  // A click of no length and a move, all in one frame (as a remote desktop
  // sends them), the pointer free: the click acts on the face it was made on.
  await page.evaluate(() => document.exitPointerLock());
  await page.waitForFunction(() => document.pointerLockElement === null);
  await page.waitForTimeout(300);
  const beforeQuick = boardOf(await canvasPixels(page), game.palette);
  const on = await pagePoint(page, CELL + CELL / 2, CELL / 2), off = await pagePoint(page, CELL + CELL / 2, 2 * CELL + CELL / 2);
  await page.evaluate(([a, b]) => {
    const canvas = document.getElementById('canvas');
    const send = (type, p, buttons) => canvas.dispatchEvent(new MouseEvent(type, {
      bubbles: true, cancelable: true, clientX: p.x, clientY: p.y, button: 0, buttons,
      movementX: p.x - a.x, movementY: p.y - a.y }));
    send('mousedown', a, 1);
    send('mouseup', a, 0);
    send('mousemove', b, 0);
  }, [on, off]);
  const afterQuick = beforeQuick && clicked(beforeQuick, 1, 0);
  px = await waitForCanvas(page, (q) => same(boardOf(q, game.palette), afterQuick), SHOWN_MS);
  check(afterQuick !== null && same(boardOf(px, game.palette), afterQuick),
        'a click of no length with a move in the same frame flips the face clicked, not the one moved to');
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
  execFileSync(nativeBin, ['--headless', '--seed', String(SEED), '--script', 'script.txt'], { cwd: dir, env: nativeEnv(dir) });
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

// The title waits for a key: in the page a click passes it too (as Space),
// without taking the mouse; the next click does.
async function clickAtTheTitle(browser, base, native) {
  console.log('# a click at the title');
  const context = await browser.newContext();
  const page = await openPage(context, `${base}/?seed=${SEED}`);
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  const p = await pagePoint(page, 160, 100);
  await page.mouse.click(p.x, p.y);
  const menu = native['menu.png'];
  const px = await waitForCanvas(page, (q) => regionDiff(q, menu, 200, 0, 319, 199) === 0);
  check(regionDiff(px, menu, 200, 0, 319, 199) === 0, 'a click passes the title: the main menu\'s panel');
  const lockedBy = () => page.evaluate(() => document.pointerLockElement && document.pointerLockElement.id);
  check(!(await lockedBy()), 'that click took no pointer lock');
  await page.mouse.click(p.x, p.y);
  await page.waitForTimeout(300);
  check(await lockedBy() === 'canvas', 'the next click on the picture takes it');
  await context.close();
}

// What the page says while it loads and when it cannot start.
async function loadingAndFailures(browser, base) {
  console.log('# loading, and a page that cannot start');
  let context = await browser.newContext();
  let page = await context.newPage();
  const missing = [];
  page.on('response', (r) => { if (r.status() >= 400) missing.push(`${r.status()} ${r.url()}`); });
  // The wasm held back a moment: the progress text counts what has come.
  await context.route('**/*.wasm', async (route) => {
    await new Promise((r) => setTimeout(r, 1500));
    await route.continue();
  });
  await page.goto(`${base}/`);
  await page.waitForTimeout(700);
  const text = await page.locator('#loading').textContent();
  check(await page.locator('#loading').isVisible() && /Loading Pimbly\u2026 \d+ KB of \d+ KB/.test(text),
        `while the files load the page says how far: "${text}"`);
  await page.waitForFunction(() => window.Module && Module.calledRun, null, { timeout: 20000 });
  await page.waitForTimeout(500);
  check(!(await page.locator('#loading').isVisible()), 'the text goes once the game runs');
  check(missing.length === 0, `nothing the page asks for is missing (favicon included): ${JSON.stringify(missing)}`);
  await context.close();

  const says = async (setup, url, pattern, what) => {
    context = await browser.newContext(setup.options || {});
    if (setup.route)
      await context.route('**/*.wasm', setup.route);
    page = await context.newPage();
    await page.goto(url);
    const message = setup.options ? page.locator('noscript') : page.locator('#message-text');
    let shown = '';
    for (let i = 0; i < 50 && !pattern.test(shown); ++i) {
      shown = setup.options ? await page.evaluate(() => document.body.innerText) : await message.textContent();
      await page.waitForTimeout(100);
    }
    check(pattern.test(shown), `${what}: "${shown.trim()}"`);
    await context.close();
  };
  await says({}, `file://${webDir}/index.html`, /serve these files over http; see README/, 'opened from disk, the page says to serve it');
  await says({ route: (r) => r.fulfill({ status: 200, contentType: 'application/wasm', body: 'not wasm' }) }, `${base}/`,
             /could not start Pimbly/, 'a WebAssembly that will not start: a message in a player\'s words');
  await says({ route: (r) => r.abort() }, `${base}/`, /could not load its files/, 'a file that does not arrive');
  await says({ options: { javaScriptEnabled: false } }, `${base}/`, /needs JavaScript/, 'without JavaScript');
}

// A finger on pixel (x, y) of the screen, or on one of the touch keys.
async function touchAt(page, x, y, hold = HOLD_MS) {
  const p = await pagePoint(page, x, y);
  await touchTap(page, p.x, p.y, hold);
}
async function touchKey(page, code) {
  const b = await page.locator(`#keys button[data-code="${code}"]`).boundingBox();
  await touchTap(page, b.x + b.width / 2, b.y + b.height / 2);
}

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;

// The canvas's box, the line under it, the keys' column beside or under
// it and the touch keys' boxes, in CSS pixels.
async function layout(page) {
  return page.evaluate(() => {
    const box = (e) => { const r = e.getBoundingClientRect(); return { x: r.x, y: r.y, width: r.width, height: r.height }; };
    const $ = (id) => document.getElementById(id);
    return { canvas: box($('canvas')), line: box($('board-line')), side: box($('side')), dpr: window.devicePixelRatio,
             size: { w: $('canvas').width, h: $('canvas').height },
             keys: Array.from(document.querySelectorAll('#keys button')).map(box),
             viewport: { width: window.innerWidth, height: window.innerHeight } };
  });
}

const MARGIN = 8, GAP = 12;  // the page's margin round everything and gap between the picture and the keys
const SMALL_TEXT_ROWS = 5;   // the game's small font

// The picture takes its space: the page's but the margins, the line
// under the picture and the keys (under it in portrait, beside it in
// landscape); 4:3 and as large as fits, so never smaller than the largest
// whole multiple of 320x240 device pixels there; its canvas is its own
// size in device pixels; the game's small text at least 5 CSS pixels tall.
function checkLayout(l, how) {
  const { canvas: c, viewport: v, dpr } = l;
  const portrait = v.height > v.width;
  const w = Math.round(c.width * dpr), h = Math.round(c.height * dpr);
  const spaceW = v.width - 2 * MARGIN - (portrait ? 0 : l.side.width + GAP);
  const spaceH = v.height - 2 * MARGIN - l.line.height - (portrait ? l.side.height + GAP : 0);
  const sw = Math.floor(spaceW * dpr), sh = Math.floor(spaceH * dpr);
  const whole = Math.floor(Math.min(sw / 320, sh / 240));
  const taken = Math.abs(w - sw) <= 1 ? 'width' : Math.abs(h - sh) <= 1 ? 'height' : 'neither';
  check(w <= sw + 1 && h <= sh + 1 && taken !== 'neither' && Math.abs(3 * w - 4 * h) <= 4 && l.size.w === w && l.size.h === h,
        `${how}: the picture is ${w}x${h} device pixels (${c.width.toFixed(1)}x${c.height.toFixed(1)} CSS at ${dpr}), ` +
        `4:3, taking the ${taken} of its ${sw}x${sh}`);
  check(w >= 320 * whole && (!portrait || taken === 'width'),
        `${how}: no smaller than the whole multiple that fits (${320 * whole}x${240 * whole})${portrait ? ', the width taken in portrait' : ''}`);
  const text = c.height * SMALL_TEXT_ROWS / 200;
  check(text >= 5, `${how}: the game's small text is ${text.toFixed(1)} CSS pixels tall`);
  check(l.keys.length === 16 && l.keys.every((k) => k.width >= 44 && k.height >= 44),
        `${how}: 16 touch keys, each at least 44 CSS pixels square`);
  check(l.keys.every((k) => !overlap(k, l.canvas) && k.x >= 0 && k.y >= 0 &&
                            k.x + k.width <= v.width && k.y + k.height <= v.height),
        `${how}: the keys are on the screen and leave the picture free`);
}

// What the screen shows of the canvas is the canvas's own pixels, none
// blended on the way: each screen pixel is the canvas's pixel there or
// one beside it (where the CSS size of the canvas rounds, a row or column
// may shift by one), so none are blended on the way.
// The picture must stand still meanwhile: it is read before and after the
// screenshot, and taken again while the two differ.
async function screenIsCanvas(page) {
  const read = () => page.evaluate(() => {
    const c = document.getElementById('canvas');
    const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let h = 0;
    for (let i = 0; i < d.length; i += 4)
      h = (h * 31 + d[i] + (d[i + 1] << 8) + (d[i + 2] << 16)) | 0;
    return h;
  });
  let png, before, after;
  for (let i = 0; i < 20 && (before === undefined || before !== after); ++i) {
    before = await read();
    png = await page.screenshot({ scale: 'device' });
    after = await read();
    if (before !== after)
      await page.waitForTimeout(200);
  }
  return page.evaluate(async (b64) => {
    const img = new Image();
    img.src = 'data:image/png;base64,' + b64;
    await img.decode();
    const c = document.getElementById('canvas');
    const r = c.getBoundingClientRect(), dpr = window.devicePixelRatio;
    const x0 = Math.round(r.x * dpr), y0 = Math.round(r.y * dpr);
    const shot = document.createElement('canvas');
    shot.width = c.width;
    shot.height = c.height;
    const g = shot.getContext('2d');
    g.drawImage(img, -x0, -y0);
    const shown = g.getImageData(0, 0, c.width, c.height).data;
    const drawn = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    const w = c.width, h = c.height;
    const is = (o, x, y) => x >= 0 && y >= 0 && x < w && y < h &&
      shown[o] === drawn[4 * (y * w + x)] && shown[o + 1] === drawn[4 * (y * w + x) + 1] && shown[o + 2] === drawn[4 * (y * w + x) + 2];
    let exact = 0, blended = 0;
    for (let y = 0; y < h; ++y)
      for (let x = 0; x < w; ++x) {
        const o = 4 * (y * w + x);
        if (is(o, x, y))
          ++exact;
        else if (!is(o, x, y - 1) && !is(o, x, y + 1) && !is(o, x - 1, y) && !is(o, x + 1, y))
          ++blended;
      }
    return { at: [x0, y0], size: [w, h], exact, blended, of: w * h };
  }, png.toString('base64'));
}

// The four phones: the picture against its space, in the orientation the
// phone is held.
const PHONES = [[320, 568, 2], [568, 320, 2], [390, 844, 3], [844, 390, 3]];
async function phoneLayouts(browser, base) {
  console.log('# the picture fills its space on phones');
  for (const [width, height, dpr] of PHONES) {
    const how = `${width}x${height}@${dpr}`;
    const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: dpr, isMobile: true, hasTouch: true });
    const page = await openPage(context, `${base}/?seed=${SEED}`);
    await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
    checkLayout(await layout(page), how);
    const screen = await screenIsCanvas(page);
    check(screen.blended === 0, `${how}: the screen shows the canvas's own pixels, none blended on the way (${JSON.stringify(screen)})`);
    await context.close();
  }
}

const HELP_RIGHT = [212, 30, 280, 170];  // its right part, which the pointer left by the demo (x <= 200) cannot reach
const OVER_TEXT = [15, 88, 300, 165];   // the game-over rating and buttons, not its numbers

// A phone, touch only: the title, a number editor, a whole game, the demo,
// a save and a reload, all by fingers.
async function phoneRun(browser, base, native) {
  console.log('# a phone (390x844, device scale 3), touch only');
  const n = nativeRun('wait 500\nkey Space tap\nwait 3000\nsnap menu.png\nclick 230 99\nwait 300\nkey 4 tap\n' +
                      'wait 300\nkey Enter tap\nwait 1500\nsnap menu4.png\nclick 215 9\nwait 1500\nsnap game4.png\n');
  const context = await browser.newContext({ viewport: { width: 390, height: 844 }, deviceScaleFactor: 3,
                                             isMobile: true, hasTouch: true });
  const page = await openPage(context, `${base}/?seed=${SEED}`);
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  checkLayout(await layout(page), 'portrait');
  await page.setViewportSize({ width: 844, height: 390 });
  await page.waitForTimeout(300);
  const wide = await layout(page);
  checkLayout(wide, 'turned to landscape');
  check(wide.keys.every((k) => k.x >= wide.canvas.x + wide.canvas.width) && wide.canvas.height >= 0.8 * wide.viewport.height,
        `landscape: the keys beside the picture, which takes the height (${wide.canvas.height} of ${wide.viewport.height})`);
  await page.setViewportSize({ width: 390, height: 844 });
  await page.waitForTimeout(300);

  await page.waitForTimeout(500);
  await touchAt(page, 160, 100);
  const panel = (snap, pointers = []) => (q) => regionDiff(q, snap, 200, 0, 319, 199, pointers) === 0;
  let px = await waitForCanvas(page, panel(n['menu.png']));
  check(panel(n['menu.png'])(px), 'a tap passes the title: the main menu\'s panel');

  await touchAt(page, 230, 99);  // "Board Size": its number editor
  await page.waitForTimeout(300);
  await touchKey(page, 'Digit4');
  await page.waitForTimeout(300);
  await touchKey(page, 'Enter');
  px = await waitForCanvas(page, panel(n['menu4.png']));
  check(panel(n['menu4.png'])(px), 'a tap on "Board Size", then the touch keys 4 and Enter: board size 4, the editor closed');

  await touchAt(page, 215, 9);  // "Start"
  px = await waitForCanvas(page, panel(n['game4.png']));
  check(panel(n['game4.png'])(px), 'a tap on "Start": the game screen of a 4x4 board');
  const start = boardOf(px, n['game4.png'].palette, 4);
  const faces = start && solution(start, 4);
  if (check(faces !== null && faces.length > 0, `the board reads off the canvas and has a solution: ${JSON.stringify(faces)}`)) {
    let last = null;
    for (const [fx, fy] of faces) {
      last = [fx * CELLS[4] + CELLS[4] / 2, fy * CELLS[4] + CELLS[4] / 2];
      await touchAt(page, last[0], last[1]);
      await page.waitForTimeout(400);
    }
    const over = native['over.png'];
    px = await waitForCanvas(page, (q) => regionDiff(q, over, ...OVER_TEXT, [last]) === 0);
    check(regionDiff(px, over, ...OVER_TEXT, [last]) === 0,
          `the board knocked out by ${faces.length} taps: the game-over dialog rates it "right number of steps on your first try"`);
    check(allInPalette(px, over.palette), 'every canvas pixel is a colour of the palette');
  }
  await touchAt(page, 193, 155);  // "Back to the Main Menu"
  px = await waitForCanvas(page, panel(n['menu4.png'], [[230, 99], [260, 100]]));
  check(panel(n['menu4.png'], [[230, 99], [260, 100]])(px), 'a tap on "Back to the Main Menu": the main menu');

  await touchAt(page, 262, 9);  // "Help"
  await page.waitForTimeout(1500);
  await touchAt(page, 185, 120);  // "Play Demo"
  const demo = native['demo.png'];
  px = await waitForCanvas(page, (q) => regionDiff(q, demo, 203, 3, 316, 130) === 0);
  check(regionDiff(px, demo, 203, 3, 316, 130) === 0, 'a tap on "Play Demo": the demo\'s first step and its text');
  await touchKey(page, 'KeyD');
  const help = native['help.png'];
  px = await waitForCanvas(page, (q) => regionDiff(q, help, ...HELP_RIGHT, [[260, 100]]) === 0);
  check(regionDiff(px, help, ...HELP_RIGHT, [[260, 100]]) === 0, 'the touch key D ends the demo: the help menu');
  await touchAt(page, 155, 165);  // "Done"
  await page.waitForTimeout(1500);
  await touchAt(page, 230, 159);  // "Save Settings"
  await page.waitForTimeout(2500);

  await page.reload();
  await page.waitForFunction(() => window.Module && Module.FS && Module.calledRun, null, { timeout: 20000 });
  const gameDat = await page.evaluate(() => {
    try { return new TextDecoder().decode(Module.FS.readFile(Module.pimblySettingsDir + '/game.dat')); } catch (e) { return null; }
  });
  check(gameDat !== null && /^4 \d+\n$/.test(gameDat), `the saved game.dat comes back after a reload: ${JSON.stringify(gameDat)}`);
  if (gameDat !== null) {
    const back = nativeRun('wait 500\nkey Space tap\nwait 3000\nsnap menu.png\n', { 'game.dat': gameDat })['menu.png'];
    await waitForCanvas(page, (q) => q.some((v, i) => i % 4 !== 3 && v > 100));
    await page.waitForTimeout(500);
    await touchAt(page, 160, 100);
    px = await waitForCanvas(page, panel(back));
    check(panel(back)(px), 'after the reload the menu shows board size 4 again');
  }
  await context.close();
}

// ---- Touchpad mode -----------------------------------------------------------------

// Fingers through the browser's touch events; points in CSS pixels of the
// page, whole (as the game takes them).
async function fingers(page) {
  const cdp = await page.context().newCDPSession(page);
  const send = (type, points) => cdp.send('Input.dispatchTouchEvent', {
    type, touchPoints: points.map((p, i) => ({ x: Math.round(p.x), y: Math.round(p.y), id: i + 1 })) });
  let at = null;
  return {
    down: async (...points) => { at = points[0]; await send('touchStart', points); },
    // One finger on, a few pixels a step.
    moveTo: async (to) => {
      const steps = Math.max(1, Math.ceil(Math.hypot(to.x - at.x, to.y - at.y) / 6));
      const from = at;
      for (let i = 1; i <= steps; ++i) {
        at = { x: from.x + (to.x - from.x) * i / steps, y: from.y + (to.y - from.y) * i / steps };
        await send('touchMove', [at]);
      }
    },
    up: () => send('touchEnd', []),
    done: () => cdp.detach(),
  };
}

const PAD_SLOP = 10;  // CSS pixels a tap may wander

// A finger dragged across the picture by (dx, dy) game pixels at speed 50
// (a game pixel a game pixel); it lands where the drag stays on the picture.
// A drag too short to be one goes round by 40 pixels downwards first.
async function padBy(page, dx, dy) {
  const box = await page.locator('#canvas').boundingBox();
  const from = { x: dx >= 0 ? box.x + 4 : box.x + box.width - 4, y: dy >= 0 ? box.y + 4 : box.y + box.height - 4 };
  const to = { x: from.x + dx * box.width / 320, y: from.y + dy * box.height / 200 };
  const f = await fingers(page);
  await f.down(from);
  if (Math.hypot(to.x - from.x, to.y - from.y) < 2 * PAD_SLOP)
    await f.moveTo({ x: from.x, y: from.y + 40 });
  await f.moveTo(to);
  await f.up();
  await f.done();
}

// The game's pointer on the canvas: its hot spot, found by its image
// (outline black, fill white; bit 15 the leftmost of 16 columns, the hot
// spot in column 5 of row 0); null when it is not shown.
const POINTER_OUTLINE = [0x0DB0, 0x1248, 0x7004, 0x9004, 0x8004, 0x4004, 0x2008, 0x1FF0];
const POINTER_FILL = [0x0000, 0x0DB0, 0x0FF8, 0x6FF8, 0x7FF8, 0x3FF8, 0x1FF0, 0x0000];
function pointerOf(px) {
  const is = (x, y, v) => { const o = 4 * (y * 320 + x); return px[o] === v && px[o + 1] === v && px[o + 2] === v; };
  for (let hy = 0; hy < 200; ++hy)
    for (let hx = 0; hx < 320; ++hx) {
      let fill = 0, ok = true;
      for (let i = 0; i < 8 && ok; ++i)
        for (let j = 0; j < 16 && ok; ++j) {
          const x = hx - 5 + j, y = hy + i, bit = 1 << (15 - j);
          if (x < 0 || x >= 320 || y >= 200)
            continue;
          if (POINTER_FILL[i] & bit)
            ok = is(x, y, 255), ++fill;
          else if (POINTER_OUTLINE[i] & bit)
            ok = is(x, y, 0);
        }
      if (ok && fill >= 20)
        return [hx, hy];
    }
  return null;
}

// The pointer to pixel (x, y) (within 1), by drags from where it is seen.
async function padTo(page, x, y) {
  for (let i = 0; i < 4; ++i) {
    const at = pointerOf(await canvasPixels(page));
    if (!at)
      return false;
    if (Math.abs(at[0] - x) <= 1 && Math.abs(at[1] - y) <= 1)
      return true;
    await padBy(page, x - at[0], y - at[1]);
    await page.waitForTimeout(100);
  }
  return false;
}

// A tap on the picture, away from where the pointer may be.
async function padTap(page, two = false) {
  const box = await page.locator('#canvas').boundingBox();
  const p = { x: box.x + box.width / 2, y: box.y + box.height - 10 };
  const f = await fingers(page);
  await f.down(...(two ? [p, { x: p.x - 40, y: p.y }] : [p]));
  await page.waitForTimeout(HOLD_MS);
  await f.up();
  await f.done();
}

// A small phone in touchpad mode: the toggle, kept over a reload, then a
// whole game by drags and taps alone: a two-finger tap presses and keeps
// the button down for a drag, a finger held still presses until it lifts.
async function touchpadGame(browser, base, native) {
  console.log('# touchpad mode on a small phone (320x568, device scale 2): a game by drags and taps');
  const context = await browser.newContext({ viewport: { width: 320, height: 568 }, deviceScaleFactor: 2,
                                             isMobile: true, hasTouch: true });
  const page = await openPage(context, `${base}/?seed=${SEED}`);
  const bright = (px) => px.some((v, i) => i % 4 !== 3 && v > 100);
  await waitForCanvas(page, bright);
  const toggle = page.locator('#pad-toggle');
  check(await toggle.isVisible() && await toggle.getAttribute('aria-pressed') === 'false',
        'a touch screen has a Touchpad toggle beside Keys, off: direct touch is the default');
  const t = await toggle.boundingBox();
  await touchTap(page, t.x + t.width / 2, t.y + t.height / 2);
  await page.waitForFunction(() => document.getElementById('pad-toggle').getAttribute('aria-pressed') === 'true',
                             null, { timeout: 5000 }).catch(() => {});
  await page.reload();
  await waitForCanvas(page, bright);
  check(await toggle.getAttribute('aria-pressed') === 'true', 'a tap turns it on, and it stays on over a reload');
  await page.waitForTimeout(500);

  const menu = native['menu.png'], game = native['game.png'], over = native['over.png'];
  const panel = (snap, pointers = []) => (q) => regionDiff(q, snap, 200, 0, 319, 199, pointers) === 0;
  await padTap(page);
  let px = await waitForCanvas(page, panel(menu));
  check(panel(menu)(px), 'a tap passes the title: the main menu\'s panel');
  check(await padTo(page, 215, 9), 'drags take the pointer onto "Start"');
  await padTap(page);
  const inGame = panel(game, [[215, 9], [300, 70]]);
  px = await waitForCanvas(page, inGame);
  check(inGame(px), 'dragged onto "Start", a tap starts a game');
  const start = boardOf(px, game.palette);
  const faces = start && solution(start, BOARD);
  if (!check(faces !== null && faces.length === 3, `the board reads off the canvas, three clicks solve it: ${JSON.stringify(faces)}`)) {
    await context.close();
    return;
  }
  const [a, b, c] = faces.map(([fx, fy]) => [fx * CELL + CELL / 2, fy * CELL + CELL / 2]);
  const pressed = (face) => (q) => same(pressedOf(q, game.palette), face);
  const board = (rows) => (q) => same(boardOf(q, game.palette), rows);

  // Two fingers press on the second face and keep it down; a drag takes
  // the press to the first; a tap lets go there.
  await padTo(page, ...b);
  await padTap(page, true);
  px = await waitForCanvas(page, pressed(faces[1]), SHOWN_MS);
  check(pressed(faces[1])(px), `a two-finger tap presses the face under the pointer and keeps it down ${JSON.stringify(faces[1])}`);
  await padTo(page, ...a);
  px = await waitForCanvas(page, pressed(faces[0]), SHOWN_MS);
  check(pressed(faces[0])(px), `a drag takes the press to the face it ends on ${JSON.stringify(faces[0])}`);
  await padTap(page);
  const one = clicked(start, ...faces[0]);
  px = await waitForCanvas(page, board(one), SHOWN_MS);
  check(board(one)(px), 'a tap lets go: one click, on that face');

  // A finger held still presses on the third face; dragged on, it takes
  // the press to the second; lifted, it lets go there.
  await padTo(page, ...c);
  const box = await page.locator('#canvas').boundingBox();
  const f = await fingers(page);
  const from = { x: box.x + box.width / 2, y: box.y + box.height / 2 };
  await f.down(from);
  px = await waitForCanvas(page, pressed(faces[2]), SHOWN_MS);
  check(pressed(faces[2])(px), `a finger held still presses the face under the pointer ${JSON.stringify(faces[2])}`);
  await f.moveTo({ x: from.x + (b[0] - c[0]) * box.width / 320, y: from.y + (b[1] - c[1]) * box.height / 200 });
  px = await waitForCanvas(page, pressed(faces[1]), SHOWN_MS);
  check(pressed(faces[1])(px), 'moved on, it takes the press along');
  await f.up();
  await f.done();
  const two = clicked(one, ...faces[1]);
  px = await waitForCanvas(page, board(two), SHOWN_MS);
  check(board(two)(px), 'lifted, it lets go: one click, on the face it ended on');

  await padTo(page, ...c);
  await padTap(page);
  px = await waitForCanvas(page, (q) => regionDiff(q, over, ...OVER_TEXT, [c]) === 0);
  check(regionDiff(px, over, ...OVER_TEXT, [c]) === 0,
        'a drag and a tap on the last face: the game-over dialog rates it "right number of steps on your first try"');
  await padTo(page, 193, 155);  // "Back to the Main Menu"
  await padTap(page);
  px = await waitForCanvas(page, panel(menu, [[193, 155]]));
  check(panel(menu, [[193, 155]])(px), 'dragged onto "Back to the Main Menu", a tap: the main menu');
  await context.close();
}

// Resolves true once the demo is in `phase`, read off the canvas every few
// ms, or after SHOWN_MS to what it showed instead:
// "glide" (the intro text up, the face not yet held), "hold" (the face held,
// grey, before the explanation) or "wait" (all its text up, N awaited).
function demoPhase(page, phase, demo) {
  const region = (x0, y0, x1, y1) => {
    const rgb = [];
    for (let y = y0; y <= y1; ++y)
      for (let x = x0; x <= x1; ++x)
        rgb.push(...expectedRgb(demo, x, y));
    return { x0, y0, w: x1 - x0 + 1, h: y1 - y0 + 1, rgb };
  };
  const intro = region(203, 38, 316, 60), all = region(203, 3, 316, 130);
  return page.evaluate(({ phase, intro, all, shownMs }) => new Promise((resolve) => {
    // The middles of game pixels x0.. x y0.. (w x h) as RGBA.
    const canvas = document.getElementById('canvas');
    const c = { getImageData: (x0, y0, w, h) => {
      const sx = canvas.width / 320, sy = canvas.height / 200;
      const d = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
      const data = [];
      for (let y = y0; y < y0 + h; ++y)
        for (let x = x0; x < x0 + w; ++x) {
          const o = 4 * (Math.floor((y + 0.5) * sy) * canvas.width + Math.floor((x + 0.5) * sx));
          data.push(d[o], d[o + 1], d[o + 2], d[o + 3]);
        }
      return { data };
    } };
    const shows = (r) => {
      const d = c.getImageData(r.x0, r.y0, r.w, r.h).data;
      for (let i = 0, j = 0; i < d.length; i += 4, j += 3)
        if (d[i] !== r.rgb[j] || d[i + 1] !== r.rgb[j + 1] || d[i + 2] !== r.rgb[j + 2])
          return false;
      return true;
    };
    const held = () => {  // face (0, 0), above the pointer: grey while pressed
      const d = c.getImageData(20, 8, 1, 1).data;
      return d[0] === d[1] && d[1] === d[2] && d[0] > 40;
    };
    const explained = () => {  // any black letter where the explanation goes
      const d = c.getImageData(212, 68, 105, 9).data;
      for (let i = 0; i < d.length; i += 4)
        if (!d[i] && !d[i + 1] && !d[i + 2])
          return true;
      return false;
    };
    const ready = { glide: () => shows(intro) && !held() && !explained(), hold: () => held() && !explained(), wait: () => shows(all) }[phase];
    const until = Date.now() + shownMs;
    // Missed: what the canvas showed at the end, for the failure's message.
    const seen = () => `intro up ${shows(intro)}, face held ${held()}, explanation begun ${explained()}, all up ${shows(all)}`;
    const poll = () => (ready() ? resolve(true) : Date.now() > until ? resolve(seen()) : setTimeout(poll, 4));
    poll();
  }), { phase, intro, all, shownMs: SHOWN_MS });
}

// Keys in the demo's waits reach it as they do on the desktop: a press
// and release at once (as automation sends), and a keyboard's D after the
// demo was opened by taps (a tablet with a keyboard). (During its slow
// text the demo reads no keys, there as on the desktop.)
async function keysInTheDemo(browser, base, native) {
  console.log('# keys in the demo\'s waits');
  const demo = native['demo.png'], help = native['help.png'];
  const cases = [
    ['D pressed and released at once during the glide', false, 'glide', 0],
    ['D pressed and released at once while the face is held', false, 'hold', 0],
    ['D pressed and released at once in the wait for N', false, 'wait', 0],
    ['after taps opened it, a keyboard\'s D held 100 ms in the wait for N', true, 'wait', 100],
    ['after taps opened it, a keyboard\'s D held 100 ms during the glide', true, 'glide', 100],
  ];
  // A phase lasts about a second: on a busy machine the page's polls may
  // all come after it, so a demo that went past it unseen is opened again.
  const ATTEMPTS = 3;
  for (const [what, byTaps, phase, hold] of cases) {
    let context, page, reached;
    for (let attempt = 1; attempt <= ATTEMPTS && reached !== true; ++attempt) {
      if (context) {
        console.log(`  ${what}: the demo went past that point unseen (${reached}); again`);
        await context.close();
      }
      context = await browser.newContext(byTaps ? { viewport: { width: 1000, height: 700 }, hasTouch: true } : {});
      page = await openPage(context, `${base}/?seed=${SEED}`);
      await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
      await page.waitForTimeout(500);
      await tap(page, 'Space');
      await page.waitForTimeout(2500);
      if (byTaps) {
        await touchAt(page, 262, 9);
        await page.waitForTimeout(1500);
        await touchAt(page, 185, 120);
      } else {
        await tap(page, 'h');
        await page.waitForTimeout(1500);
        await tap(page, 'p');
      }
      reached = await demoPhase(page, phase, demo);
    }
    if (check(reached === true, `${what}: the demo reaches that point${reached === true ? '' : ` (${reached})`}`)) {
      if (hold)
        await tap(page, 'd', hold);
      else
        await page.keyboard.press('d');
      const px = await waitForCanvas(page, (q) => regionDiff(q, help, ...HELP_RIGHT, [[260, 100]]) === 0, SHOWN_MS);
      check(regionDiff(px, help, ...HELP_RIGHT, [[260, 100]]) === 0, `${what}: the demo ends, the help menu is back`);
    }
    await context.close();
  }
}

// After one visit the service worker has every file: with the network cut,
// a reload starts the game and reaches the main menu.
async function offline(browser, base, native) {
  console.log('# offline after one visit');
  const context = await browser.newContext();
  const page = await openPage(context, `${base}/?seed=${SEED}`);
  const kept = await page.waitForFunction(() => navigator.serviceWorker && navigator.serviceWorker.controller !== null,
                                          null, { timeout: 20000 }).then(() => true, () => false);
  check(kept, 'the service worker took the page over');
  await context.setOffline(true);
  const fromNetwork = [];
  page.on('response', (r) => { if (!r.fromServiceWorker()) fromNetwork.push(r.url()); });
  await page.reload();
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  await tap(page, 'Space');
  const menu = native['menu.png'];
  const px = await waitForCanvas(page, (q) => regionDiff(q, menu, 200, 0, 319, 199) === 0);
  check(regionDiff(px, menu, 200, 0, 319, 199) === 0, 'offline, a reload starts the game and reaches the main menu');
  check(fromNetwork.length === 0, `every file came from the service worker: ${JSON.stringify(fromNetwork)}`);
  await context.close();
}

// ---- Shared boards ----------------------------------------------------------------

// A snapshot's picture as canvasPixels gives the canvas's.
function snapRgba(snap) {
  const px = new Uint8Array(320 * 200 * 4);
  for (let y = 0; y < 200; ++y)
    for (let x = 0; x < 320; ++x) {
      px.set(expectedRgb(snap, x, y), 4 * (y * 320 + x));
      px[4 * (y * 320 + x) + 3] = 255;
    }
  return px;
}

const boardLine = (page) => page.evaluate(() => ({
  name: document.getElementById('board-name').hidden ? '' : document.getElementById('board-name').textContent,
  note: document.getElementById('board-note').textContent,
  copy: !document.getElementById('copy-link').hidden,
}));

// Past the title to the main menu, where the board in the address is taken;
// then "Start" (S): the line under the canvas once it names `name`.
async function startFromAddress(page, name) {
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  await tap(page, 'Space');
  await page.waitForFunction(() => document.getElementById('board-name').textContent.startsWith('Next:'), null,
                             { timeout: 10000 }).catch(() => {});
  const next = await boardLine(page);
  await tap(page, 's');
  await page.waitForFunction((n) => document.getElementById('board-name').textContent === n, name,
                             { timeout: 10000 }).catch(() => {});
  return next;
}

// The board a native run started with `args` shows after "Start".
function nativeBoard(args, env = {}) {
  const n = nativeRun('wait 500\nkey Space tap\nwait 3000\nkey S tap\nwait 1500\nmove 300 70\nwait 200\nsnap game.png\n',
                      {}, args, env);
  return n['game.png'];
}

// #board=ID starts that board, as `pimbly --board ID` does; Copy link gives
// a link that starts it again; a refused ID says why under the canvas, and
// the game goes on; #daily is the desktop's --daily for the same date.
async function sharedBoards(browser, base) {
  console.log('# board IDs in the address');
  const ID = '4-C75B';
  const native = nativeBoard(['--board', ID]);
  const want = boardOf(snapRgba(native), native.palette, 4);
  const context = await browser.newContext({ permissions: ['clipboard-read', 'clipboard-write'] });
  let page = await openPage(context, `${base}/#board=${ID.toLowerCase()}`);
  const next = await startFromAddress(page, `Board ${ID}`);
  check(next.name === `Next: board ${ID}` && next.copy, `on the main menu the line says the next board: ${JSON.stringify(next)}`);
  const shows = (q) => same(boardOf(q, native.palette, 4), want) && regionDiff(q, native, 200, 0, 319, 199, [[300, 70]]) === 0;
  let px = await waitForCanvas(page, shows);
  check(want !== null && shows(px), `#board=${ID.toLowerCase()}: "Start" plays the board and counters of pimbly --board ${ID}`);
  const line = await boardLine(page);
  check(line.name === `Board ${ID}` && line.copy && !line.note, `while it is played the line says so: ${JSON.stringify(line)}`);

  await page.click('#copy-link');
  await page.waitForFunction(() => document.getElementById('copy-link').textContent === 'Copied', null,
                             { timeout: 5000 }).catch(() => {});
  const link = await page.evaluate(() => navigator.clipboard.readText());
  check(link === `${base}/#board=${ID}`, `Copy link puts the board's link on the clipboard: ${link}`);
  await page.close();
  page = await openPage(context, link);
  await startFromAddress(page, `Board ${ID}`);
  px = await waitForCanvas(page, shows);
  check(shows(px), 'the copied link starts the same board');
  await page.close();

  // Refused: at the start (?board=) and later on the main menu (#board=).
  page = await openPage(context, `${base}/?board=4-9F3A`);
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  await tap(page, 'Space');
  await page.waitForFunction(() => document.getElementById('board-note').textContent !== '', null,
                             { timeout: 10000 }).catch(() => {});
  let refused = await boardLine(page);
  check(/^Board ID refused: /.test(refused.note) && !refused.copy, `?board=4-9F3A (no clicks make it): a note under the canvas, capitalised as the line's others: "${refused.note}"`);
  await page.evaluate(() => { location.hash = 'board=3-0'; });
  await page.waitForFunction(() => /already out/.test(document.getElementById('board-note').textContent), null,
                             { timeout: 10000 }).catch(() => {});
  refused = await boardLine(page);
  check(/already out/.test(refused.note), `a later #board=3-0 (already solved): "${refused.note}"`);
  await page.evaluate(() => { location.hash = 'board=3-1'; });
  await page.waitForFunction(() => document.getElementById('board-name').textContent === 'Next: board 3-1', null,
                             { timeout: 10000 }).catch(() => {});
  const taken = await boardLine(page);
  check(taken.name === 'Next: board 3-1' && !taken.note && taken.copy, `then #board=3-1 is taken: ${JSON.stringify(taken)}`);
  check(await page.evaluate(() => window.pimblyStatus === undefined && getComputedStyle(document.getElementById('message')).display === 'none'),
        'the game goes on after the refusals');
  await page.close();

  page = await openPage(context, `${base}/#daily`);
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  await page.waitForTimeout(500);
  await tap(page, 'Space');
  await page.waitForFunction(() => /board of the day/.test(document.getElementById('board-name').textContent), null,
                             { timeout: 10000 }).catch(() => {});
  const daily = (await boardLine(page)).name;
  const date = (daily.match(/board of the day, (\d{4}-\d\d-\d\d)/) || [])[1];
  if (check(date !== undefined, `#daily: the line says "${daily}"`)) {
    const day = nativeBoard(['--daily'], { PIMBLY_TODAY: date });
    const dayBoard = boardOf(snapRgba(day), day.palette);
    await tap(page, 's');
    px = await waitForCanvas(page, (q) => same(boardOf(q, day.palette), dayBoard));
    check(dayBoard !== null && same(boardOf(px, day.palette), dayBoard), `#daily plays pimbly --daily's board for ${date}`);
  }
  await context.close();
}

// ---- A gamepad ---------------------------------------------------------------------

// The buttons' boxes as the game lays them out (left, top, right, bottom).
const BUTTONS = {
  plusSize: [255, 110, 263, 120], start: [205, 5, 232, 15], help: [255, 5, 279, 15], steps: [205, 125, 268, 135],
  back: [190, 150, 298, 160], demo: [160, 115, 211, 125], done: [145, 160, 169, 170],
};
// The standard gamepad's buttons.
const GAMEPAD = { A: 0, B: 1, X: 2, LB: 4, LT: 6, RT: 7, START: 9, UP: 12, DOWN: 13, LEFT: 14, RIGHT: 15 };

// A pad the page reads as navigator.getGamepads() gives it; `reads` counts
// the page's readings.
function scriptedGamepad() {
  const pad = { id: 'scripted pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                buttons: Array.from({ length: 17 }, () => ({ pressed: false, touched: false, value: 0 })),
                axes: [0, 0, 0, 0] };
  window.pimblyTestPad = { pad, plugged: false, reads: 0 };
  Object.defineProperty(Navigator.prototype, 'getGamepads', { configurable: true, value: () => {
    ++window.pimblyTestPad.reads;
    return [window.pimblyTestPad.plugged ? pad : null, null, null, null];
  } });
}

// The pad changed by `change` (run in the page), once the page has read it twice since.
async function gamepadChange(page, change, arg) {
  const reads = await page.evaluate(([change, arg]) => {
    new Function('pad', 'arg', change)(window.pimblyTestPad.pad, arg);
    return window.pimblyTestPad.reads;
  }, [change, arg]);
  await page.waitForFunction((r) => window.pimblyTestPad.reads >= r + 2, reads, { timeout: 5000 });
}
const gamepadButton = (page, b, down) => gamepadChange(page, 'pad.buttons[arg[0]].pressed = arg[1]; pad.buttons[arg[0]].value = arg[1] ? 1 : 0;', [b, down]);
const gamepadStick = (page, x, y) => gamepadChange(page, 'pad.axes[0] = arg[0]; pad.axes[1] = arg[1];', [x, y]);
async function gamepadTap(page, b) {
  await gamepadButton(page, b, true);
  await gamepadButton(page, b, false);
}

// Tilts the stick towards the box's middle until the pointer is in it; then A on it.
async function gamepadChoose(page, box) {
  const [x0, y0, x1, y1] = box, tx = (x0 + x1) / 2, ty = (y0 + y1) / 2;
  for (let tries = 0; tries < 150; ++tries) {
    const px = await waitForCanvas(page, (q) => pointerOf(q) !== null, SHOWN_MS);
    const p = pointerOf(px);
    if (!p)
      return false;
    if (p[0] > x0 && p[0] < x1 && p[1] > y0 && p[1] < y1) {
      await gamepadTap(page, GAMEPAD.A);
      return true;
    }
    const dx = tx - p[0], dy = ty - p[1], d = Math.hypot(dx, dy);
    const tilt = d > 60 ? 1 : d > 15 ? 0.7 : 0.45;
    await gamepadStick(page, dx / d * tilt, dy / d * tilt);
    await page.waitForTimeout(100);  // how long the stick stays tilted
    await gamepadStick(page, 0, 0);
  }
  return false;
}

// Resolves after `n` of the page's animation frames.
const frames = (page, n) => page.evaluate((n) => new Promise((done) => {
  const f = () => (--n > 0 ? requestAnimationFrame(f) : done());
  requestAnimationFrame(f);
}), n);

async function gamepadRun(browser, base, native) {
  console.log('# a gamepad alone (a scripted navigator.getGamepads)');
  const n = nativeRun('wait 500\nkey Space tap\nwait 3000\nsnap menu.png\nclick 259 115\nwait 300\nmove 300 190\n' +
                      'wait 300\nsnap menu4.png\n');
  const edge = nativeRun('wait 500\nkey Space tap\nwait 3000\nkey H tap\nwait 1500\nkey P tap\nwait 3000\n' +
                         'key N tap\nwait 6000\nsnap edge.png\n')['edge.png'];
  const palette = n['menu.png'].palette;
  const context = await browser.newContext({ viewport: { width: 1000, height: 700 },
                                             permissions: ['clipboard-read', 'clipboard-write'] });
  await context.addInitScript(scriptedGamepad);
  const page = await openPage(context, `${base}/?seed=${SEED}`);
  await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
  const before = await page.evaluate(() => window.pimblyTestPad.reads);
  await frames(page, 10);
  const after = await page.evaluate(() => window.pimblyTestPad.reads);
  check(before <= 1 && after === before, `with no pad connected the page does not keep reading the pads (${after} reading at the start)`);
  await page.evaluate(() => { window.pimblyTestPad.plugged = true; window.dispatchEvent(new Event('gamepadconnected')); });

  await page.waitForTimeout(500);
  await gamepadTap(page, GAMEPAD.START);
  const panel = (snap) => (q) => regionDiff(q, snap, 200, 0, 319, 199, [pointerOf(q) || [0, 0]]) === 0;
  let px = await waitForCanvas(page, panel(n['menu.png']));
  check(panel(n['menu.png'])(px), 'Start passes the title: the main menu');

  const sizeBox = (q) => regionDiff(q, n['menu4.png'], 220, 110, 248, 121) === 0;
  check(await gamepadChoose(page, BUTTONS.plusSize), 'the stick takes the pointer to the board size\'s "+", A presses it');
  px = await waitForCanvas(page, sizeBox);
  check(sizeBox(px), 'board size 4');

  check(await gamepadChoose(page, BUTTONS.start), 'the stick and A: "Start"');
  px = await waitForCanvas(page, (q) => boardOf(q, palette, 4) !== null);
  const start = boardOf(px, palette, 4);
  const faces = start && solution(start, 4);
  if (check(faces !== null && faces.length > 0, `a 4x4 board, solved by ${JSON.stringify(faces)}`)) {
    let [fx, fy] = [2, 2];  // the face the game puts the pointer on
    for (const [i, [cx, cy]] of faces.entries()) {
      for (; fx < cx; ++fx) await gamepadTap(page, GAMEPAD.RIGHT);
      for (; fx > cx; --fx) await gamepadTap(page, GAMEPAD.LEFT);
      for (; fy < cy; ++fy) await gamepadTap(page, GAMEPAD.DOWN);
      for (; fy > cy; --fy) await gamepadTap(page, GAMEPAD.UP);
      await gamepadTap(page, i % 2 ? GAMEPAD.START : GAMEPAD.A);
      const want = faces.slice(0, i + 1).reduce((rows, [x, y]) => clicked(rows, x, y, 4), start);
      if (i + 1 < faces.length)
        await waitForCanvas(page, (q) => same(boardOf(q, palette, 4), want), SHOWN_MS);
    }
    await page.waitForFunction(() => !document.getElementById('copy-result').hidden, null, { timeout: 10000 }).catch(() => {});
    check(await page.evaluate(() => !document.getElementById('copy-result').hidden),
          `the board knocked out by the D-pad, A and Start: the game-over dialog, and "Copy result" under the picture`);
    let bits = 0;
    start.forEach((row, y) => { for (let x = 0; x < 4; ++x) if (row & (1 << x)) bits += 2 ** (y * 4 + x); });
    const id = `4-${bits.toString(16).toUpperCase()}`;
    await page.click('#copy-result');
    await page.waitForFunction(() => document.getElementById('copy-result').textContent === 'Copied', null,
                               { timeout: 5000 }).catch(() => {});
    const line = await page.evaluate(() => navigator.clipboard.readText());
    const k = faces.length;
    check(line === `Pimbly board ${id}: ${k} moves (shortest ${k}), 0 retries - ${base}/?seed=${SEED}#board=${id}`,
          `Copy result puts the result and the board's link on the clipboard: ${line}`);
  }
  check(await gamepadChoose(page, BUTTONS.back), 'the stick and A: "Back to the Main Menu"');
  px = await waitForCanvas(page, sizeBox);
  check(sizeBox(px) && await page.evaluate(() => document.getElementById('copy-result').hidden),
        'the main menu, and no result to copy any more');

  check(await gamepadChoose(page, BUTTONS.help), 'the stick and A: "Help"');
  await page.waitForTimeout(1000);
  check(await gamepadChoose(page, BUTTONS.demo), 'the stick and A: "Play Demo"');
  const demo = native['demo.png'], help = native['help.png'];
  check(await demoPhase(page, 'wait', demo) === true, 'the demo\'s first step, waiting for N');
  await gamepadTap(page, GAMEPAD.X);
  // The next step played to its wait for N: the demo reads no keys while its text appears.
  px = await waitForCanvas(page, (q) => regionDiff(q, edge, 203, 3, 316, 130) === 0);
  check(regionDiff(px, edge, 203, 3, 316, 130) === 0, 'X is N: the demo goes on to its next step');
  await gamepadTap(page, GAMEPAD.LB);
  px = await waitForCanvas(page, (q) => regionDiff(q, help, ...HELP_RIGHT, [[260, 100]]) === 0);
  check(regionDiff(px, help, ...HELP_RIGHT, [[260, 100]]) === 0, 'LB is D: the demo ends, the help menu is back');
  check(await gamepadChoose(page, BUTTONS.done), 'the stick and A: "Done"');
  px = await waitForCanvas(page, sizeBox);
  check(sizeBox(px), 'the main menu again');

  // "Puzzle Steps" (4 to 7): LT's 1 is refused, B takes it back, RT's 5 is taken.
  check(await gamepadChoose(page, BUTTONS.steps), 'the stick and A: "Puzzle Steps"');
  // The field hides the pointer while it is open.
  px = await waitForCanvas(page, (q) => pointerOf(q) === null);
  check(pointerOf(px) === null, 'its number field opens');
  for (const b of [GAMEPAD.LT, GAMEPAD.START, GAMEPAD.B, GAMEPAD.RT, GAMEPAD.START])
    await gamepadTap(page, b);
  const five = nativeRun('wait 500\nkey Space tap\nwait 3000\nclick 259 115\nwait 300\nkey U tap\nwait 300\nkey 5 tap\n' +
                         'wait 300\nkey Enter tap\nwait 500\nmove 300 190\nwait 300\nsnap five.png\n')['five.png'];
  // The pointer comes back where it chose "Puzzle Steps", anywhere on the
  // button: low on it, its last rows (up to y 141) cover the field's top
  // edge. That edge counts where the pointer is not; the rows of the
  // digit, which it cannot reach from there, count whole.
  const fiveShown = (q) => regionDiff(q, five, 220, 142, 248, 151) === 0 &&
                           regionDiff(q, five, 220, 140, 248, 141, [pointerOf(q) || [0, 0]]) === 0;
  px = await waitForCanvas(page, (q) => fiveShown(q) && pointerOf(q) !== null);
  check(fiveShown(px), 'the field ended with the pad\'s digits: 5 steps');

  await page.evaluate(() => { window.pimblyTestPad.plugged = false; window.dispatchEvent(new Event('gamepaddisconnected')); });
  await frames(page, 3);
  const reads = await page.evaluate(() => window.pimblyTestPad.reads);
  await frames(page, 10);
  check(await page.evaluate(() => window.pimblyTestPad.reads) === reads, 'once the pad is gone the page reads the pads no more');
  await context.close();
}

// ---- A sharp picture --------------------------------------------------------------

// The canvas against the sharp scaling of a snapshot, worked out here by
// area: on each axis a device pixel covers [i * n / N, (i + 1) * n / N) of
// the game's n pixels, and takes each game pixel's colour by the length it
// covers of it (each game pixel the same length on the screen; only where
// two meet is a device pixel blended). Over the game pixels x0..319 (the
// main menu's panel: its board moves by itself), within `tolerance` of
// each component; and, to show the measure tells them apart, plain
// nearest against the same.
async function againstSharp(page, snap, x0, tolerance) {
  const want = [];
  for (let y = 0; y < 200; ++y)
    for (let x = 0; x < 320; ++x)
      want.push(...expectedRgb(snap, x, y));
  return page.evaluate(({ want, x0, tolerance }) => {
    const c = document.getElementById('canvas');
    const W = c.width, H = c.height;
    const d = c.getContext('2d').getImageData(0, 0, W, H).data;
    const axis = (n, N) => Array.from({ length: N }, (_, i) => {
      const a = i * n / N, b = (i + 1) * n / N, s = Math.floor(a);
      return { s, share: Math.min(b - a, s + 1 - a) / (b - a), nearest: Math.floor((i + 0.5) * n / N) };
    });
    const ax = axis(320, W), ay = axis(200, H);
    let sharpOff = 0, nearestOff = 0, worst = 0, checked = 0;
    for (let j = 0; j < H; ++j)
      for (let i = 0; i < W; ++i) {
        const X = ax[i], Y = ay[j];
        if (X.s < x0)
          continue;
        ++checked;
        const o = 4 * (j * W + i);
        let off = false, nearOff = false;
        for (let k = 0; k < 3; ++k) {
          const at = (x, y) => want[3 * (Math.min(y, 199) * 320 + Math.min(x, 319)) + k];
          const row = (y) => X.share * at(X.s, y) + (1 - X.share) * at(X.s + 1, y);
          const v = Y.share * row(Y.s) + (1 - Y.share) * row(Y.s + 1);
          worst = Math.max(worst, Math.abs(d[o + k] - v));
          off = off || Math.abs(d[o + k] - v) > tolerance;
          nearOff = nearOff || Math.abs(at(X.nearest, Y.nearest) - v) > tolerance;
        }
        sharpOff += off;
        nearestOff += nearOff;
      }
    return { W, H, checked, sharpOff, nearestOff, worst: Math.round(worst * 100) / 100 };
  }, { want, x0, tolerance });
}

// The canvas is the window's 4:3 sharp picture at any size: at a size no
// whole multiple, and at one (1600x1200, five times 320x240) where it is
// the snapshot's pixels each 5x6 on the screen too.
async function sharpPicture(browser, base, native) {
  console.log('# a sharp picture at any size, as the window draws it');
  const menu = native['menu.png'];
  for (const [what, viewport, whole] of [['1000x700', { width: 1000, height: 700 }, false],
                                          ['2000x1256', { width: 2000, height: 1256 }, true]]) {
    const context = await browser.newContext({ viewport });
    const page = await openPage(context, `${base}/?seed=${SEED}`);
    await waitForCanvas(page, (px) => px.some((v, i) => i % 4 !== 3 && v > 100));
    await page.waitForTimeout(500);
    await tap(page, 'Space');
    await waitForCanvas(page, (q) => regionDiff(q, menu, 200, 0, 319, 199) === 0);
    const box = await page.locator('#canvas').boundingBox();
    const r = await againstSharp(page, menu, 200, whole ? 0 : 2);
    check(r.W === Math.round(box.width) && r.H === Math.round(box.height) && (whole ? r.W === 1600 && r.H === 1200 : r.H % 200 !== 0),
          `${what}: the canvas is ${r.W}x${r.H}, its own size in device pixels${whole ? ', five times 320x240' : ', no whole multiple'}`);
    check(r.checked > 0 && r.sharpOff === 0,
          `${what}: the panel is the menu's snapshot scaled sharp (${r.sharpOff} of ${r.checked} pixels off, by at most ${r.worst})`);
    if (!whole)
      check(r.nearestOff > 0, `${what}: plain nearest at that size would be off at ${r.nearestOff} pixels`);
    if (whole) {
      // What the screen shows: every pixel of the panel is its game pixel.
      const png = await page.screenshot({ clip: box });
      const bad = await page.evaluate(async ({ b64, want }) => {
        const img = new Image();
        img.src = 'data:image/png;base64,' + b64;
        await img.decode();
        const c = document.createElement('canvas');
        c.width = img.width;
        c.height = img.height;
        const g = c.getContext('2d');
        g.drawImage(img, 0, 0);
        const d = g.getImageData(0, 0, c.width, c.height).data;
        let wrong = 0;
        for (let y = 0; y < c.height; ++y)
          for (let x = 1000; x < c.width; ++x) {
            const o = 4 * (y * c.width + x), e = 3 * (Math.floor(y / 6) * 120 + Math.floor(x / 5) - 200);
            if (d[o] !== want[e] || d[o + 1] !== want[e + 1] || d[o + 2] !== want[e + 2])
              ++wrong;
          }
        return { wrong, w: c.width, h: c.height };
      }, { b64: png.toString('base64'), want: (() => {
        const rgb = [];
        for (let y = 0; y < 200; ++y)
          for (let x = 200; x < 320; ++x)
            rgb.push(...expectedRgb(menu, x, y));
        return rgb;
      })() });
      check(bad.w === 1600 && bad.wrong === 0, `on the screen each game pixel of the panel is 5x6 pixels of its colour (${bad.wrong} differ)`);
    }
    await context.close();
  }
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
// Each part says how long it took: the browser test is make test's longest step.
const timed = async (name, part) => {
  const start = Date.now();
  const result = await part();
  console.log(`${name}: ${((Date.now() - start) / 1000).toFixed(1)} s`);
  return result;
};
// The parts in four groups of about the same length, each a test of its
// own so that they run side by side: most of their time is the game's
// own pace.
const GROUPS = {
  keys: async () => {
    const scripted = await browser.newContext();
    const native = await timed('scripted whole game', () => scriptedWholeGame(scripted, base));
    await timed('scripts that cannot run', () => scriptsThatCannotRun(scripted, base));
    await scripted.close();
    const context = await browser.newContext({ hasTouch: true, viewport: { width: 1000, height: 700 } });
    const page = await timed('real input', () => realInput(context, base, native));
    await timed('settings survive a reload', () => settingsSurviveReload(page));
    await timed('idle CPU', () => idleCpu(page));
    await context.close();
    await timed('keys in the demo', () => keysInTheDemo(browser, base, native));
  },
  touch: async () => {
    const native = wholeGameNative();
    await timed('storage failure', () => storageFailure(browser, base));
    await timed('a click at the title', () => clickAtTheTitle(browser, base, native));
    await timed('loading and failures', () => loadingAndFailures(browser, base));
    await timed('phone layouts', () => phoneLayouts(browser, base));
    await timed('touchpad game', () => touchpadGame(browser, base, native));
    await timed('offline', () => offline(browser, base, native));
  },
  phone: async () => {
    const native = wholeGameNative();
    await timed('phone run', () => phoneRun(browser, base, native));
    await timed('shared boards', () => sharedBoards(browser, base));
    await timed('sharp picture', () => sharpPicture(browser, base, native));
  },
  pad: async () => timed('gamepad run', () => gamepadRun(browser, base, wholeGameNative())),
};
const chosen = process.argv[4] ? [process.argv[4]] : Object.keys(GROUPS);
try {
  for (const name of chosen) {
    if (!GROUPS[name])
      throw new Error(`no group "${name}" (${Object.keys(GROUPS).join(', ')})`);
    await GROUPS[name]();
  }
} catch (e) {
  check(false, `the test ran to its end: ${e.stack}`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(scratch, { recursive: true });
}
console.log(failures ? `${failures} check(s) failed` : 'all browser checks passed');
process.exit(failures ? 1 : 0);
