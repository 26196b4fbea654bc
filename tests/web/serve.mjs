// serve.mjs — a static file server on 127.0.0.1 for the browser build:
//   node tests/web/serve.mjs DIR [PORT]    (PORT 0 or missing: 8080)
// It serves what an ordinary host set up for the site would: index.html
// for a directory, the .br or .gz beside a file when the browser takes
// that encoding, versioned (hashed) names cached for good and everything
// else checked each time. The test imports serve() and takes a free port.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.dat': 'text/plain; charset=us-ascii',
  '.txt': 'text/plain; charset=utf-8', '.png': 'image/png', '.css': 'text/css', '.ico': 'image/x-icon',
  '.webmanifest': 'application/manifest+json',
};
const VERSIONED = /\.[0-9a-f]{10}\.[a-z]+$/;

const isFile = (f) => fs.existsSync(f) && fs.statSync(f).isFile();

// Serves `roots` (URL prefix -> directory); resolves to the listening server.
export function serve(roots, port = 0) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = null;
    for (const [prefix, dir] of Object.entries(roots)) {
      if (!url.pathname.startsWith(prefix))
        continue;
      let rel = decodeURIComponent(url.pathname.slice(prefix.length));
      if (rel === '' || rel.endsWith('/'))
        rel += 'index.html';
      const full = path.resolve(dir, rel);
      if (full.startsWith(path.resolve(dir) + path.sep)) {
        file = full;
        break;
      }
    }
    if (!file || !isFile(file)) {
      res.writeHead(404, { 'Content-Type': 'text/plain' }).end('not found');
      return;
    }
    const headers = {
      'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
      'Cache-Control': VERSIONED.test(file) ? 'public, max-age=31536000, immutable' : 'no-cache',
      'Vary': 'Accept-Encoding',
    };
    const accepts = String(req.headers['accept-encoding'] || '').split(',').map((s) => s.trim().split(';')[0]);
    let body = file;
    for (const [enc, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (accepts.includes(enc) && isFile(file + ext)) {
        body = file + ext;
        headers['Content-Encoding'] = enc;
        break;
      }
    }
    headers['Content-Length'] = fs.statSync(body).size;
    for (const [name, value] of Object.entries(headers))
      res.setHeader(name, value);
    res.writeHead(200);
    if (req.method === 'HEAD')
      res.end();
    else
      fs.createReadStream(body).pipe(res);
  });
  return new Promise((resolve, reject) => {
    server.once('error', reject);
    server.listen(port, '127.0.0.1', () => resolve(server));
  });
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] || 'build-web';
  const port = Number(process.argv[3] || 8080);
  const server = await serve({ '/': dir }, port);
  console.log(`Pimbly: http://127.0.0.1:${server.address().port}/  (Ctrl+C stops)`);
}
