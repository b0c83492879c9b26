// A small DevTools-protocol client for the page tests: starts Debian's chromium headless
// with a fresh profile, opens pages, evaluates script, sends touches, takes screenshots and
// decodes them. Needs node's WebSocket (node --experimental-websocket on node 20).
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { inflateSync } from 'node:zlib';

export async function launchChromium({ width = 1280, height = 720 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'gs-chromium-'));
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    `--user-data-dir=${profile}`, `--window-size=${width},${height}`, '--remote-debugging-port=0',
    'about:blank'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const proc = spawn(process.env.GS_CHROMIUM || 'chromium', args, { stdio: ['ignore', 'ignore', 'pipe'] });
  const wsUrl = await new Promise((resolve, reject) => {
    let text = '';
    const timer = setTimeout(() => reject(new Error('chromium did not start')), 30000);
    proc.stderr.on('data', (d) => {
      text += d;
      const m = text.match(/DevTools listening on (ws:\/\/\S+)/);
      if (m) { clearTimeout(timer); resolve(m[1]); }
    });
    proc.on('exit', (code) => reject(new Error(`chromium exited (${code})`)));
  });
  const ws = new WebSocket(wsUrl);
  await new Promise((r, j) => { ws.onopen = r; ws.onerror = j; });
  let nextId = 1;
  const waiting = new Map();
  const listeners = [];
  ws.onmessage = (ev) => {
    const msg = JSON.parse(ev.data);
    if (msg.id && waiting.has(msg.id)) {
      const { resolve, reject } = waiting.get(msg.id);
      waiting.delete(msg.id);
      msg.error ? reject(new Error(JSON.stringify(msg.error))) : resolve(msg.result);
    } else if (msg.method) {
      for (const l of listeners) l(msg);
    }
  };
  const send = (method, params = {}, sessionId) => new Promise((resolve, reject) => {
    const id = nextId++;
    waiting.set(id, { resolve, reject });
    ws.send(JSON.stringify({ id, method, params, sessionId }));
  });
  const browser = {
    send,
    pid: proc.pid,
    port: Number(new URL(wsUrl).port),  // the DevTools port, for other clients (Lighthouse)
    on: (fn) => listeners.push(fn),
    async close() {
      try { await send('Browser.close'); } catch (e) { /* gone already */ }
      await new Promise((r) => { if (proc.exitCode !== null) r(); else proc.on('exit', r); setTimeout(r, 5000); });
      try { proc.kill('SIGKILL'); } catch (e) { /* gone */ }
      rmSync(profile, { recursive: true, force: true });
    },
    async open(url, { width: w = width, height: h = height, mobile = false, touch = false, dpr = 1, beforeLoad } = {}) {
      const { targetId } = await send('Target.createTarget', { url: 'about:blank' });
      const { sessionId } = await send('Target.attachToTarget', { targetId, flatten: true });
      const call = (m, p) => send(m, p, sessionId);
      const page = { sessionId, call, console: [], errors: [] };
      listeners.push((msg) => {
        if (msg.sessionId !== sessionId) return;
        if (msg.method === 'Runtime.consoleAPICalled')
          page.console.push(msg.params.args.map((a) => a.value ?? a.description ?? '').join(' '));
        if (msg.method === 'Runtime.exceptionThrown')
          page.errors.push(msg.params.exceptionDetails.exception?.description ?? msg.params.exceptionDetails.text);
      });
      await call('Runtime.enable');
      await call('Page.enable');
      await call('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: dpr, mobile });
      if (touch) await call('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      // Script run in the page before its own (to take a browser feature away, say).
      if (beforeLoad) await call('Page.addScriptToEvaluateOnNewDocument', { source: beforeLoad });
      page.eval = async (expression) => {
        const r = await call('Runtime.evaluate', { expression, returnByValue: true, awaitPromise: true });
        if (r.exceptionDetails) throw new Error(r.exceptionDetails.exception?.description ?? r.exceptionDetails.text);
        return r.result.value;
      };
      // Polls until the expression is truthy. While a page is still loading its elements and
      // module may not exist yet, so an expression that throws counts as "not yet".
      page.waitFor = async (expression, timeoutMs = 30000) => {
        const end = Date.now() + timeoutMs;
        let lastError = '';
        for (;;) {
          try {
            const v = await page.eval(expression);
            if (v) return v;
          } catch (e) {
            lastError = String(e && e.message || e);
          }
          if (Date.now() > end)
            throw new Error(`timed out waiting for ${expression}` + (lastError ? ` (last error: ${lastError})` : '') +
                            '\n' + page.console.join('\n'));
          await new Promise((r) => setTimeout(r, 50));
        }
      };
      // touches: [{id, x, y}] in CSS pixels, the fingers down after the event.
      page.touch = (type, touchPoints) => call('Input.dispatchTouchEvent', {
        type, touchPoints: touchPoints.map((t) => ({ x: t.x, y: t.y, id: t.id, radiusX: 1, radiusY: 1, force: 1 })) });
      page.screenshot = async () => decodePng(Buffer.from((await call('Page.captureScreenshot', { format: 'png' })).data, 'base64'));
      page.reload = () => call('Page.reload', { ignoreCache: false });
      await call('Page.navigate', { url });
      return page;
    },
  };
  return browser;
}

// RGBA pixels of an 8-bit RGB or RGBA PNG: { width, height, pixel(x, y) -> [r, g, b, a] }.
export function decodePng(buf) {
  let pos = 8, width = 0, height = 0, channels = 4;
  const idat = [];
  while (pos < buf.length) {
    const len = buf.readUInt32BE(pos), type = buf.toString('ascii', pos + 4, pos + 8);
    const data = buf.subarray(pos + 8, pos + 8 + len);
    if (type === 'IHDR') {
      width = data.readUInt32BE(0); height = data.readUInt32BE(4);
      channels = data[9] === 6 ? 4 : data[9] === 2 ? 3 : 0;
      if (data[8] !== 8 || !channels) throw new Error('unsupported PNG');
    } else if (type === 'IDAT') idat.push(data);
    pos += 12 + len;
  }
  const raw = inflateSync(Buffer.concat(idat));
  const stride = width * channels, out = Buffer.alloc(width * height * 4);
  let prev = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const f = raw[y * (stride + 1)], line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? line[i - channels] : 0, b = prev[i], c = i >= channels ? prev[i - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const pred = f === 1 ? a : f === 2 ? b : f === 3 ? (a + b) >> 1 : f === 4 ? (pa <= pb && pa <= pc ? a : pb <= pc ? b : c) : 0;
      line[i] = (line[i] + pred) & 255;
    }
    for (let x = 0; x < width; ++x)
      for (let k = 0; k < 4; ++k) out[(y * width + x) * 4 + k] = k < channels ? line[x * channels + k] : 255;
    prev = line;
  }
  return { width, height, data: out, pixel: (x, y) => [...out.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)] };
}
