// Debian's chromium for the page tests and figures, driven by puppeteer-core (npm, installed
// into build/node on first use): headless with a fresh profile, pages opened at a size, with
// touch or a phone's screen, script evaluated and waited on, touches and screenshots. What the
// tests need of the DevTools protocol beyond puppeteer's own calls (CPU and network throttling,
// device orientation, safe areas, raw touch points with several fingers, the manifest) goes
// through each page's own protocol session: page.call(method, params).
//
//   const browser = await launchChromium();
//   const page = await browser.open(url, { width, height, mobile, touch, dpr, beforeLoad });
//   await page.waitFor('window.ready'); const v = await page.eval('1 + 1');
//   await page.touch('touchStart', [{ id: 1, x, y }]); const shot = await page.screenshot();
//   await page.close(); await browser.close();
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { importNpm } from './npm_module.mjs';

const puppeteer = await importNpm('puppeteer-core', 'puppeteer-core@24');
const { PNG } = await importNpm('pngjs', 'pngjs@7');

export async function launchChromium({ width = 1280, height = 720 } = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'gs-chromium-'));
  // The whole command line is ours (puppeteer adds only the DevTools port): software GL, no
  // background work of the browser's own, timers at full rate in pages that are not in front.
  const args = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync',
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--use-angle=swiftshader', '--enable-unsafe-swiftshader',
    `--user-data-dir=${profile}`, `--window-size=${width},${height}`, 'about:blank'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  let driver;
  try {
    driver = await puppeteer.launch({
      executablePath: process.env.GS_CHROMIUM || '/usr/bin/chromium', ignoreDefaultArgs: true, args,
      defaultViewport: null, timeout: 60000, protocolTimeout: 120000,
    });
  } catch (e) {
    rmSync(profile, { recursive: true, force: true });
    throw new Error(`chromium did not start: ${e.message}`);
  }
  const listeners = [];
  const root = await driver.target().createCDPSession();
  const browser = {
    driver,  // puppeteer's Browser, for what the helpers here do not cover
    pid: driver.process().pid,
    port: Number(new URL(driver.wsEndpoint()).port),  // the DevTools port, for other clients (Lighthouse)
    // A browser-wide protocol command (Browser.*, Target.*).
    send: (method, params = {}) => root.send(method, params),
    // Every protocol event of the pages opened here, as { sessionId, method, params }.
    on: (fn) => listeners.push(fn),
    async close() {
      await driver.close().catch(() => { try { driver.process().kill('SIGKILL'); } catch (e) { /* gone */ } });
      rmSync(profile, { recursive: true, force: true });
    },
    async open(url, { width: w = width, height: h = height, mobile = false, touch = false, dpr = 1, beforeLoad } = {}) {
      const tab = await driver.newPage();
      const session = await tab.createCDPSession();
      const sessionId = session.id();
      const call = (method, params = {}) => session.send(method, params);
      const page = { tab, session, sessionId, call, console: [], errors: [] };
      tab.on('console', (m) => page.console.push(m.text()));
      tab.on('pageerror', (e) => page.errors.push(String(e && (e.stack || e.message) || e)));
      // The session's events, for browser.on and page.on. (puppeteer's emitter passes every
      // event to a '*' listener.)
      session.on('*', (method, params) => {
        if (typeof method !== 'string') return;
        for (const l of listeners) l({ sessionId, method, params });
      });
      page.on = (method, fn) => session.on(method, fn);
      await call('Emulation.setDeviceMetricsOverride', { width: w, height: h, deviceScaleFactor: dpr, mobile });
      if (touch) await call('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 5 });
      // Script run in the page before its own (to take a browser feature away, say).
      if (beforeLoad) await tab.evaluateOnNewDocument(beforeLoad);
      page.eval = (expression) => tab.evaluate(expression);
      // Waits until the expression is truthy (checked in the page every 50 ms). While a page is
      // still loading its elements and module may not exist yet, so an expression that throws
      // counts as "not yet"; a time-out names the expression, the last error and the console.
      page.waitFor = async (expression, timeoutMs = 30000) => {
        const guarded = `(() => { try { return (${expression}); } catch (e) { window.__gsWaitError = String(e && e.message || e); return false; } })()`;
        try {
          return await (await tab.waitForFunction(guarded, { polling: 50, timeout: timeoutMs })).jsonValue();
        } catch (e) {
          const last = await tab.evaluate('window.__gsWaitError || ""').catch(() => '');
          throw new Error(`timed out waiting for ${expression}` + (last ? ` (last error: ${last})` : '') +
                          ` [${e.message}]\n` + page.console.join('\n'));
        }
      };
      // touches: [{id, x, y}] in CSS pixels, the fingers down after the event. (Raw touch
      // points: puppeteer's touchscreen moves one finger at a time.)
      page.touch = (type, touchPoints) => call('Input.dispatchTouchEvent', {
        type, touchPoints: touchPoints.map((t) => ({ x: t.x, y: t.y, id: t.id, radiusX: 1, radiusY: 1, force: 1 })) });
      page.screenshot = async () => decodePng(Buffer.from(await tab.screenshot({ type: 'png' })));
      // Reloads without waiting for the load event (the tests wait for the game's own state).
      page.reload = () => call('Page.reload', { ignoreCache: false });
      page.close = () => tab.close();
      await call('Page.navigate', { url });
      return page;
    },
  };
  return browser;
}

// RGBA pixels of a PNG: { width, height, data, pixel(x, y) -> [r, g, b, a] }.
export function decodePng(buf) {
  const { width, height, data } = PNG.sync.read(buf);
  return { width, height, data, pixel: (x, y) => [...data.subarray((y * width + x) * 4, (y * width + x) * 4 + 4)] };
}
