// The page in a second browser: Firefox ESR (Debian's firefox-esr), driven over WebDriver BiDi
// by puppeteer-core (npm, installed into build/node on first use), on a virtual display (its
// WebGL2 needs one; Xvfb): the game boots and reaches the garage, what it saved is there
// after a reload, and the free drive is driven with the keys (the car moves and turns).
// Usage: node tools/web/page_test_firefox.mjs [page folder]
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { importNpm } from './npm_module.mjs';
import { serve } from './serve.mjs';

const dir = process.argv[2] || 'build/web/page';
const puppeteer = await importNpm('puppeteer-core', 'puppeteer-core@24');

const failures = [];
const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failures.push(what); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// A virtual display of its own: Xvfb picks a free number and says which.
const xvfb = spawn('Xvfb', ['-displayfd', '1', '-screen', '0', '1280x720x24', '-nolisten', 'tcp'], { stdio: ['ignore', 'pipe', 'ignore'] });
const display = await new Promise((ok, no) => {
  xvfb.stdout.once('data', (d) => ok(':' + String(d).trim()));
  xvfb.once('exit', (c) => no(new Error(`Xvfb exited (${c})`)));
});
const profile = mkdtempSync(join(tmpdir(), 'gs-firefox-'));
const server = await serve(dir);
let browser;
try {
  browser = await puppeteer.launch({
    browser: 'firefox', executablePath: process.env.GS_FIREFOX || execFileSync('sh', ['-c', 'command -v firefox-esr'], { encoding: 'utf8' }).trim(), headless: false,
    userDataDir: profile, env: { ...process.env, DISPLAY: display }, defaultViewport: { width: 1280, height: 720 },
    extraPrefsFirefox: { 'webgl.force-enabled': true, 'media.autoplay.default': 0 },
  });
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  const probe = () => page.evaluate(() => JSON.parse(Module.ccall('gs_page_probe', 'string', [], [])));
  const object = (path) => page.evaluate((p) => JSON.parse(Module.ccall('gs_page_object', 'string', ['string'], [p])), path);
  const started = () => page.waitForFunction(() => window.gearshift && window.gearshift.firstFrameAfterMs, { timeout: 60000 });

  // Boot, then the garage.
  await page.goto(`${server.url}?no-sound`);
  await started();
  check(!(await page.evaluate(() => document.getElementById('message').classList.contains('shown'))), 'the game starts (WebGL2, wasm exceptions)');
  await page.waitForFunction(() => JSON.parse(Module.ccall('gs_page_probe', 'string', [], [])).scene === 'Garage', { timeout: 30000 });
  const f0 = (await probe()).frames;
  await sleep(1000);
  check((await probe()).frames > f0 + 10, 'the garage plays');

  // What the game saved (its first settings, as it starts on an empty save) is there after a
  // reload.
  await page.waitForFunction(() => window.gearshift.saves > 0, { timeout: 10000 });
  const stored = (await probe()).store;
  await page.reload();
  await started();
  const again = (await probe()).store;
  check(Object.keys(stored).length > 0 && JSON.stringify(again) === JSON.stringify(stored), `the save is there after a reload (${JSON.stringify(again)})`);

  // The free drive with the keys: the gas held, then steering as well.
  await page.goto(`${server.url}?empty-save&no-sound&scene=FreeDrive`);
  await started();
  await sleep(1500);
  await page.focus('#canvas');
  const start = await object('PlayerCar');
  await page.keyboard.down('ArrowUp');
  await sleep(1200);
  const straight = await object('PlayerCar');
  await page.keyboard.down('ArrowRight');
  await sleep(1500);
  const end = await object('PlayerCar');
  await page.keyboard.up('ArrowRight');
  await page.keyboard.up('ArrowUp');
  const moved = Math.hypot(end.position[0] - start.position[0], end.position[2] - start.position[2]);
  const turn = Math.abs((((end.heading - straight.heading) % 360) + 540) % 360 - 180);
  check(moved > 2 && turn > 10, `the car drives and turns on the keys (${moved.toFixed(1)} m, ${turn.toFixed(0)} degrees)`);
  check(errors.length === 0, `no script errors ${errors.join('; ')}`);
} catch (e) {
  check(false, String(e && e.stack || e));
} finally {
  if (browser) await browser.close().catch(() => {});
  await server.close();
  xvfb.kill();
  rmSync(profile, { recursive: true, force: true });
}
process.exit(failures.length ? 1 : 0);
