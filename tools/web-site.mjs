// web-site.mjs — lays out the browser build as a static site, run by the
// web build after linking:
//   node web-site.mjs OUT PAGE_DIR BUILD_DIR DATA_DIR ICON_DIR VERSION
// OUT gets index.html (the page), the script, wasm and data files under
// content-hashed names, the page's own script, the icons, the manifest and
// the service worker, and beside each compressible file a .gz and a .br
// (node's own zlib for brotli: no other tool needed). Terser (Debian's node-terser)
// shrinks the scripts when it is installed; without it they ship as they are.
import { spawnSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import zlib from 'node:zlib';

const [out, pageDir, buildDir, dataDir, iconDir, version] = process.argv.slice(2);
if (!version) {
  console.error('usage: node web-site.mjs OUT PAGE_DIR BUILD_DIR DATA_DIR ICON_DIR VERSION');
  process.exit(2);
}
const ICON_SIZES = [32, 180, 192, 512];
const MASKABLE_SIZE = 512;

const read = (dir, name) => fs.readFileSync(path.join(dir, name));
const hash = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex').slice(0, 10);

async function minified(js) {
  let terser;
  try {
    const require = createRequire(path.join(process.env.NODE_PATH || '/usr/share/nodejs', 'x'));
    terser = require('terser');
  } catch (e) {
    console.log('web-site: terser not found: the scripts are not minified further');
    return js;
  }
  // Module is the page's hand-over object: its name must stay.
  const r = await terser.minify(js.toString(), {
    toplevel: true, mangle: { reserved: ['Module'] }, compress: { passes: 2 }, format: { comments: false },
  });
  return Buffer.from(r.code);
}

// ---- PNG and ICO from raw RGBA --------------------------------------------

const CRC = new Int32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; ++k)
    c = c & 1 ? 0xEDB88320 ^ (c >>> 1) : c >>> 1;
  return c;
});
function crc32(buf) {
  let c = -1;
  for (const b of buf)
    c = CRC[(c ^ b) & 255] ^ (c >>> 8);
  return (c ^ -1) >>> 0;
}
function chunk(type, body) {
  const head = Buffer.alloc(8);
  head.writeUInt32BE(body.length, 0);
  head.write(type, 4, 'latin1');
  const crc = Buffer.alloc(4);
  crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), body])), 0);
  return Buffer.concat([head, body, crc]);
}
function png(rgba, size) {
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(size, 0);
  ihdr.writeUInt32BE(size, 4);
  ihdr.set([8, 6, 0, 0, 0], 8);  // 8-bit RGBA
  const rows = Buffer.alloc(size * (size * 4 + 1));
  for (let y = 0; y < size; ++y)
    rgba.copy(rows, y * (size * 4 + 1) + 1, y * size * 4, (y + 1) * size * 4);  // filter 0
  return Buffer.concat([Buffer.from('\x89PNG\r\n\x1a\n', 'latin1'), chunk('IHDR', ihdr),
                        chunk('IDAT', zlib.deflateSync(rows, { level: 9 })), chunk('IEND', Buffer.alloc(0))]);
}
// An .ico holding one PNG, for hosts and browsers that ask for /favicon.ico.
function ico(pngBytes, size) {
  const head = Buffer.alloc(22);
  head.writeUInt16LE(1, 2);
  head.writeUInt16LE(1, 4);
  head.writeUInt8(size, 6);
  head.writeUInt8(size, 7);
  head.writeUInt16LE(1, 10);
  head.writeUInt16LE(32, 12);
  head.writeUInt32LE(pngBytes.length, 14);
  head.writeUInt32LE(22, 18);
  return Buffer.concat([head, pngBytes]);
}

// ---- The site ---------------------------------------------------------------

fs.rmSync(out, { recursive: true, force: true });
fs.mkdirSync(out, { recursive: true });
const files = new Map();  // name in OUT -> bytes
const versioned = (base, ext, bytes) => {
  const name = `${base}.${hash(bytes)}.${ext}`;
  files.set(name, bytes);
  return name;
};

const js = versioned('pimbly', 'js', await minified(read(buildDir, 'pimbly.js')));
const wasmBytes = read(buildDir, 'pimbly.wasm');
const wasm = versioned('pimbly', 'wasm', wasmBytes);
const pageJs = versioned('pimbly-page', 'js', await minified(read(pageDir, 'pimbly-page.js')));
const data = ['sphere.dat', 'intro.dat'].map((f) => {
  const bytes = read(dataDir, f);
  return { file: f, url: versioned(path.basename(f, '.dat'), 'dat', bytes), size: bytes.length };
});

const icons = {};
for (const size of ICON_SIZES) {
  const rgba = read(iconDir, `icon-${size}.rgba`);
  icons[size] = `icon-${size}.png`;
  files.set(icons[size], png(rgba, size));
}
// For launchers that cut icons to their own shape: opaque, the face inside
// the circle every shape keeps.
const maskable = `maskable-${MASKABLE_SIZE}.png`;
files.set(maskable, png(read(iconDir, `maskable-${MASKABLE_SIZE}.rgba`), MASKABLE_SIZE));
files.set('favicon.ico', ico(files.get(icons[32]), 32));

const build = hash(Buffer.concat([...files.values()]));
const manifest = {
  id: './', name: 'Pimbly', short_name: 'Pimbly', description: 'Knock out every face on the board.',
  start_url: './', scope: './', display: 'fullscreen', orientation: 'landscape',
  background_color: '#000000', theme_color: '#000000',
  icons: [...[192, 512].map((s) => ({ src: icons[s], sizes: `${s}x${s}`, type: 'image/png', purpose: 'any' })),
          { src: maskable, sizes: `${MASKABLE_SIZE}x${MASKABLE_SIZE}`, type: 'image/png', purpose: 'maskable' }],
};
files.set('manifest.webmanifest', Buffer.from(JSON.stringify(manifest, null, 1) + '\n'));

// What the page loads, with the sizes its progress text counts.
const load = {
  version, build, js: { url: js, size: files.get(js).length }, wasm: { url: wasm, size: wasmBytes.length }, data,
};
const fill = (template, values) => template.replace(/@([A-Z0-9_]+)@/g, (m, key) => {
  if (!(key in values))
    throw new Error(`web-site: no value for ${m}`);
  return values[key];
});
const html = fill(read(pageDir, 'index.html').toString(), {
  LOAD: JSON.stringify(load), PAGE_JS: pageJs, ICON_32: icons[32], ICON_180: icons[180], VERSION: version,
});
files.set('index.html', Buffer.from(html));
// The old address of the page, kept working for bookmarks.
files.set('pimbly.html', Buffer.from('<!doctype html><meta charset="utf-8"><title>Pimbly</title>\n' +
  '<script>location.replace("./" + location.search + location.hash)</script>\n' +
  '<meta http-equiv="refresh" content="0; url=./"><a href="./">Pimbly</a>\n'));

// The service worker keeps every file of this build, so the game starts
// offline after one visit; a new build is a new cache.
// The larger icons are the installer's, fetched by the browser when it
// wants them: they need not cost every first visit.
const precache = ['./', ...[...files.keys()].filter((n) => n !== 'index.html' && n !== 'pimbly.html' &&
  !((n.startsWith('icon-') || n.startsWith('maskable-')) && n !== icons[32]))];
files.set('sw.js', Buffer.from(fill(read(pageDir, 'sw.js').toString(), {
  CACHE: JSON.stringify(`pimbly-${build}`), FILES: JSON.stringify(precache),
})));

// GNU gzip packs a little tighter than zlib at its best (a kilobyte on the
// wasm); zlib when it is not there.
function gzip(bytes) {
  const r = spawnSync('gzip', ['-9', '-n', '-c'], { input: bytes, maxBuffer: 1 << 28 });
  return r.status === 0 ? r.stdout : zlib.gzipSync(bytes, { level: 9 });
}

const COMPRESS = /\.(html|js|wasm|dat|webmanifest|ico)$/;
for (const [name, bytes] of files) {
  fs.writeFileSync(path.join(out, name), bytes);
  if (!COMPRESS.test(name))
    continue;
  const gz = gzip(bytes);
  const br = zlib.brotliCompressSync(bytes, { params: {
    [zlib.constants.BROTLI_PARAM_QUALITY]: 11, [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    [zlib.constants.BROTLI_PARAM_MODE]: /\.(wasm|dat)$/.test(name) ? zlib.constants.BROTLI_MODE_GENERIC
      : zlib.constants.BROTLI_MODE_TEXT } });
  if (gz.length < bytes.length)
    fs.writeFileSync(path.join(out, name + '.gz'), gz);
  if (br.length < bytes.length)
    fs.writeFileSync(path.join(out, name + '.br'), br);
}
