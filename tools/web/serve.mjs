// A static server for the page folder on 127.0.0.1: serve(dir, port 0 = any free) -> {url, close}.
// Run as a program it serves build/web/page (or the folder given) and prints the address.
//
// It sends what docs/web.md asks of any host: the compressed twin a browser accepts
// (NAME.br, else NAME.gz, with Content-Encoding and Vary), Content-Length, an ETag (and 304 to
// a request that has it already), files whose name carries a content hash cached for a year
// as immutable, everything else (the page, its manifest, its service worker) revalidated on
// every visit. HEAD is answered as GET without the body.
// options.down: true drops every request unanswered, as with no network (the tests set it).
// options.broken: {name: 'missing' | 'cut'} answers those files (matched by their name without
// the hash, e.g. 'gearshift.wasm') with a 404 or the first half of the file, for the tests;
// options.late: {name: ms} answers those files that much later (a slow download).
import { createServer } from 'node:http';
import { createHash } from 'node:crypto';
import { readFile } from 'node:fs/promises';
import { extname, join, normalize, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm',
                '.data': 'application/octet-stream', '.css': 'text/css', '.png': 'image/png',
                '.webmanifest': 'application/manifest+json', '.otf': 'font/otf', '.ttf': 'font/ttf' };
const hashedName = /\.[0-9a-f]{10}\.[a-z]+$/;

export function serve(dir, port = 0, options = {}) {
  const root = resolve(dir);
  const etags = new Map();  // file -> its ETag, worked out once per file and encoding
  const server = createServer(async (req, res) => {
    if (options.down) { req.socket.destroy(); return; }  // as if the network were gone
    let path;
    try { path = decodeURIComponent(new URL(req.url, 'http://x').pathname); } catch (e) { res.writeHead(400).end(); return; }
    const file = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
    if (!file.startsWith(root + '/')) { res.writeHead(403).end(); return; }
    if (req.method !== 'GET' && req.method !== 'HEAD') { res.writeHead(405, { Allow: 'GET, HEAD' }).end(); return; }
    const name = file.slice(root.length + 1);
    const broken = options.broken && options.broken[name.replace(/\.[0-9a-f]{10}(?=\.[a-z]+$)/, '')];
    if (broken === 'missing') { res.writeHead(404).end('not found'); return; }
    const late = options.late && options.late[name.replace(/\.[0-9a-f]{10}(?=\.[a-z]+$)/, '')];
    if (late) await new Promise((r) => setTimeout(r, late));
    const accepts = String(req.headers['accept-encoding'] || '');
    let body = null, encoding = null;
    for (const [enc, ext] of [['br', '.br'], ['gzip', '.gz']]) {
      if (!new RegExp(`\\b${enc}\\b`).test(accepts)) continue;
      try { body = await readFile(file + ext); encoding = enc; break; } catch (e) { /* no twin */ }
    }
    if (!body) {
      try { body = await readFile(file); } catch (e) { res.writeHead(404).end('not found'); return; }
    }
    const key = `${file}|${encoding}`;
    if (!etags.has(key)) etags.set(key, `"${createHash('sha1').update(body).digest('hex').slice(0, 20)}${encoding ? '-' + encoding : ''}"`);
    const etag = etags.get(key);
    const headers = {
      'Content-Type': types[extname(file)] || 'application/octet-stream',
      'Cache-Control': hashedName.test(name) ? 'public, max-age=31536000, immutable' : 'no-cache',
      ETag: etag,
      Vary: 'Accept-Encoding',
      'X-Content-Type-Options': 'nosniff',
    };
    if (encoding) headers['Content-Encoding'] = encoding;
    if (req.headers['if-none-match'] === etag) { res.writeHead(304, headers).end(); return; }
    if (broken === 'cut') {
      // Half the file, as a host holding a file cut short sends it (its length says half too).
      const half = (await readFile(file)).subarray(0, body.length >> 1);
      delete headers['Content-Encoding'];
      res.writeHead(200, { ...headers, 'Content-Length': half.length }).end(half);
      return;
    }
    headers['Content-Length'] = body.length;
    res.writeHead(200, headers);
    res.end(req.method === 'HEAD' ? undefined : body);
  });
  const sockets = new Set();
  server.on('connection', (s) => { sockets.add(s); s.on('close', () => sockets.delete(s)); });
  return new Promise((ok) => server.listen(port, '127.0.0.1', () => ok({
    url: `http://127.0.0.1:${server.address().port}/`,
    // Stops at once, open connections too (the browser keeps some alive).
    close: () => new Promise((r) => { server.close(r); for (const s of sockets) s.destroy(); }),
  })));
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const dir = process.argv[2] || 'build/web/page';
  const port = Number(process.env.GS_PORT || process.argv[3] || 0);
  const { url } = await serve(dir, port);
  console.log(`Gearshift is served at ${url} (Ctrl+C stops)`);
}
