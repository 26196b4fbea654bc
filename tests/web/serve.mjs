// serve.mjs — a static file server on 127.0.0.1 for the browser build:
//   node tests/web/serve.mjs DIR [PORT]    (PORT 0 or missing: 8080)
// The test imports serve() and takes a free port.
import http from 'node:http';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const TYPES = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.mjs': 'text/javascript',
  '.wasm': 'application/wasm', '.data': 'application/octet-stream', '.txt': 'text/plain; charset=utf-8',
  '.png': 'image/png', '.css': 'text/css',
};

// Serves `roots` (URL prefix -> directory); resolves to the listening server.
export function serve(roots, port = 0) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, 'http://127.0.0.1');
    let file = null;
    for (const [prefix, dir] of Object.entries(roots)) {
      if (!url.pathname.startsWith(prefix))
        continue;
      const rel = decodeURIComponent(url.pathname.slice(prefix.length)) || 'pimbly.html';
      const full = path.resolve(dir, rel);
      if (full.startsWith(path.resolve(dir) + path.sep) || full === path.resolve(dir)) {
        file = full;
        break;
      }
    }
    if (!file || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404).end('not found');
      return;
    }
    res.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream',
                         'Cache-Control': 'no-store' });
    fs.createReadStream(file).pipe(res);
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
  console.log(`Pimbly: http://127.0.0.1:${server.address().port}/pimbly.html  (Ctrl+C stops)`);
}
