// The browser build's page tests (test.sh runs them): in headless chromium at 1280x720, the
// boot screen and the garage are drawn, two fingers hold the gas pedal and tap the steering
// button at once, the save survives a reload, and a second tab is kept off the save.
// Usage: node --experimental-websocket tools/web/page_test.mjs [page folder]
import { launchChromium } from './cdp.mjs';
import { serve } from './serve.mjs';

const dir = process.argv[2] || 'build/web/page';
const server = await serve(dir);
const browser = await launchChromium();
const failures = [];
const check = (ok, what) => { console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`); if (!ok) failures.push(what); };
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const probe = (page) => page.eval('JSON.parse(Module.ccall("gs_page_probe", "string", [], []))');
const started = (page) => page.waitFor('window.gearshift && window.gearshift.firstFrameAfterMs', 30000);
const close = ([r, g, b], [R, G, B], tol = 40) => Math.abs(r - R) <= tol && Math.abs(g - G) <= tol && Math.abs(b - B) <= tol;

try {
  // 1. The first seconds: the boot screen, then the garage, drawn.
  {
    const page = await browser.open(`${server.url}?empty-save&no-sound`);
    await started(page);
    await sleep(1000);
    const boot = await page.screenshot();
    const seen = new Set();
    for (let y = 0; y < boot.height; y += 40) for (let x = 0; x < boot.width; x += 40) seen.add(boot.pixel(x, y).join());
    const lit = [...seen].some((c) => c.split(',').slice(0, 3).some((v) => Number(v) > 40));
    check(seen.size >= 3 && lit, `the boot screen is drawn (${seen.size} colours sampled)`);
    await page.waitFor('JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).scene === "Garage"', 20000);
    await sleep(1500);
    const garage = await page.screenshot();
    // The drive button is green, the arcade button purple (the garage's layout at 1280x720).
    check(close(garage.pixel(700, 630), [52, 168, 83], 60), `the garage's drive button is drawn (${garage.pixel(700, 630)})`);
    check(close(garage.pixel(1210, 556), [150, 60, 200], 70), `the garage's arcade button is drawn (${garage.pixel(1210, 556)})`);
    check(page.errors.length === 0, `no script errors ${page.errors.join('; ')}`);
  }

  // 2. Two fingers: the gas held by one while the other taps the steering button.
  {
    const page = await browser.open(`${server.url}?empty-save&no-sound&scene=FreeDrive`, { touch: true });
    await started(page);
    await sleep(1500);
    const gas = { id: 1, x: 1200, y: 590 }, right = { id: 2, x: 240, y: 610 };
    await page.touch('touchStart', [gas]);
    await sleep(400);
    let p = await probe(page);
    check(JSON.stringify(p.pressed) === '["Gas"]', `one finger holds the gas (${JSON.stringify(p.pressed)})`);
    const before = await page.screenshot();
    let held = true;
    for (let tap = 0; tap < 3; ++tap) {
      await page.touch('touchStart', [gas, right]);
      await sleep(250);
      p = await probe(page);
      held = held && JSON.stringify(p.pressed) === '["Gas","Right"]';
      await page.touch('touchEnd', [right]);  // the finger that lifts
      await sleep(250);
      p = await probe(page);
      held = held && JSON.stringify(p.pressed) === '["Gas"]';
    }
    check(held, 'the gas stays held while the other finger taps the steering button three times');
    const after = await page.screenshot();
    let changed = 0;
    for (let y = 100; y < 500; y += 20) for (let x = 300; x < 980; x += 20) if (!close(before.pixel(x, y), after.pixel(x, y), 8)) ++changed;
    check(changed > 20, `the car drove: the view changed (${changed} of 680 samples)`);
    await page.touch('touchEnd', []);
    await sleep(300);
    p = await probe(page);
    check(p.pressed.length === 0 && p.pointers.length === 0, 'lifting every finger releases everything');
  }

  // 3. The save lasts over a reload; a second tab is kept off it.
  {
    const page = await browser.open(`${server.url}?no-sound`);
    await started(page);
    await page.waitFor('JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).scene === "Garage"', 20000);
    const saves = await page.eval('window.gearshift.saves');
    await page.eval('(() => { const c = document.getElementById("canvas"); const at = (t) => c.dispatchEvent(new MouseEvent(t, {bubbles: true, clientX: 290, clientY: 546, button: 0})); at("mousedown"); document.dispatchEvent(new MouseEvent("mouseup", {bubbles: true, clientX: 290, clientY: 546, button: 0})); })()');
    await page.waitFor(`window.gearshift.saves > ${saves}`, 10000);
    const stored = (await probe(page)).store;
    check(Object.keys(stored).length > 0, `the tap was saved (${JSON.stringify(stored)})`);

    const second = await browser.open(`${server.url}?no-sound`);
    await second.waitFor('document.getElementById("message").classList.contains("shown")', 15000);
    const text = await second.eval('document.getElementById("message-text").textContent');
    check(/another tab/.test(text), `a second tab is refused: "${text}"`);
    await second.call('Page.close');

    await page.reload();
    await started(page);
    const again = (await probe(page)).store;
    check(JSON.stringify(again) === JSON.stringify(stored), `the save is there after a reload (${JSON.stringify(again)})`);
  }
} catch (e) {
  check(false, String(e && e.stack || e));
} finally {
  await browser.close();
  await server.close();
}
process.exit(failures.length ? 1 : 0);
