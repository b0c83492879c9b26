// The browser build's page tests (test.sh runs them): in headless chromium at 1280x720, the
// boot screen and the garage are drawn, two fingers hold the gas pedal and tap the steering
// button at once; on a phone-sized screen with touch, a campaign level is driven with the gas
// held by one finger while the other steers, an arcade run is played in portrait and its
// score is still there after a reload; the save survives a reload, and a second tab is kept
// off the save; entries of the browser's storage that cannot be restored are kept aside, and a
// save that cannot be read is never written over.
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
// One object of the running scene by its path: shown, position, heading, rect (CSS pixels), text.
const object = (page, path) => page.eval(`JSON.parse(Module.ccall("gs_page_object", "string", ["string"], [${JSON.stringify(path)}]))`);
const centre = (o) => ({ x: o.rect.x + o.rect.width / 2, y: o.rect.y + o.rect.height / 2 });
// Polls fn() (async) until it returns something truthy.
const until = async (fn, what, timeoutMs = 20000) => {
  const end = Date.now() + timeoutMs;
  for (;;) {
    const v = await fn();
    if (v) return v;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(100);
  }
};
const tap = async (page, at) => {
  await page.touch('touchStart', [{ id: 9, ...at }]);
  await sleep(60);
  await page.touch('touchEnd', []);
};
// An interface element once it is shown and has come to rest on a screen `height` tall (menus
// slide in).
const settled = (page, path, height) => {
  let last = '';
  return until(async () => {
    const o = await object(page, path);
    const at = JSON.stringify(o.rect);
    const ok = o.shown && o.rect.y >= 0 && o.rect.y + o.rect.height <= height && at === last;
    last = at;
    return ok && o;
  }, path);
};
const rotatePromptShown = (page) => page.eval('getComputedStyle(document.getElementById("rotate")).display !== "none"');
// A phone: small CSS viewport, two device pixels to one (the page caps them at one to keep the
// software renderer quick), touch only.
const phone = (width, height) => ({ width, height, mobile: true, touch: true, dpr: 2 });
const turned = (from, to) => Math.abs((((to - from) % 360) + 540) % 360 - 180);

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

  // 3. A campaign level on a phone held sideways, chosen as a player does (the garage's
  // checkpoint mode, the levels menu): one thumb holds the gas, the other steers.
  {
    const page = await browser.open(`${server.url}?empty-save&no-sound&scene=Garage&dpr=1`, phone(844, 390));
    await started(page);
    check(!(await rotatePromptShown(page)), 'a campaign level held sideways asks for no rotation');
    for (const path of ['Canvas/Options/Mode2', 'Canvas/Options/Levels', 'Canvas/Checkpoints', 'Canvas/CheckpointLevels/Levels/Level1']) {
      await tap(page, centre(await settled(page, path, 390)));
    }
    await until(async () => (await probe(page)).scene === 'SampleScene', 'the level');
    const car = await until(async () => {
      for (let i = 0; i < 6; ++i) if ((await object(page, `Vehicle${i}`)).shown) return `Vehicle${i}`;
      return null;
    }, 'the player\'s car');
    await sleep(1500);
    const gasButton = await object(page, 'Canvas/Hud/RaceControls/Gas'), rightButton = await object(page, 'Canvas/Hud/RaceControls/Right');
    check(gasButton.shown && rightButton.shown, 'the gas pedal and the steering buttons are on screen');
    const gas = { id: 1, ...centre(gasButton) }, right = { id: 2, ...centre(rightButton) };
    const start = await object(page, car);
    await page.touch('touchStart', [gas]);
    await sleep(1200);
    const straight = await object(page, car);
    await page.touch('touchStart', [gas, right]);
    await sleep(1500);
    const p = await probe(page);
    check(JSON.stringify(p.pressed) === '["Gas","Right"]', `both fingers hold their control (${JSON.stringify(p.pressed)})`);
    const end = await object(page, car);
    await page.touch('touchEnd', []);
    const moved = Math.hypot(end.position[0] - start.position[0], end.position[2] - start.position[2]);
    check(moved > 2, `the car drives while the gas is held (${moved.toFixed(1)} m)`);
    const turn = turned(straight.heading, end.heading);
    check(turn > 10, `and turns while the other finger steers (${turn.toFixed(0)} degrees)`);
    await page.call('Page.close');
  }

  // 4. An arcade run on a phone held upright, played by taps; the score survives a reload.
  {
    const page = await browser.open(`${server.url}?no-sound&scene=CS_StartMenu&dpr=1`, phone(390, 844));
    await started(page);
    check(!(await rotatePromptShown(page)), 'the arcade held upright asks for no rotation');
    // The start button slides in with the menu: tap it once it is on screen (a tap before
    // skips the intro).
    const startButton = await until(async () => {
      const o = await object(page, 'Canvas/Menu/TapToStart');
      if (o.shown && o.rect.y >= 0 && o.rect.y + o.rect.height <= 844) return o;
      await tap(page, { x: 195, y: 120 });
      await sleep(400);
      return null;
    }, 'the arcade\'s start button');
    const prompt = (await object(page, 'Canvas/Menu/TapToStart/Prompt')).text;
    check(prompt === 'TAP TO START', `a phone is asked to tap, not click ("${prompt}")`);
    await tap(page, centre(startButton));
    await until(async () => (await probe(page)).scene === 'CS_Road' && (await object(page, 'Car0')).shown, 'the arcade road');
    // A coin or two on the first stretch, then a tap turns the car.
    await until(async () => parseInt((await object(page, 'Canvas/Game/Score')).text, 10) > 0, 'a score', 15000);
    const before = (await object(page, 'Car0')).heading;
    await tap(page, centre(await object(page, 'Canvas/Game/TouchArea')));
    await sleep(400);
    const turn = turned(before, (await object(page, 'Car0')).heading);
    check(turn > 45, `a tap turns the car (${turn.toFixed(0)} degrees)`);
    await until(async () => (await object(page, 'Canvas/GameOver')).shown, 'the run to end', 30000);
    const score = parseInt((await object(page, 'Canvas/GameOver/Base/TextScore')).text.replace(/\D/g, ''), 10);
    const stored = (await probe(page)).store;
    check(score > 0 && stored.CS_Road_HighScore === score && stored.Money >= score,
          `the run's score is the best score and paid in (score ${score}, ${JSON.stringify(stored)})`);
    // Turned sideways, the phone is asked to turn back.
    await page.call('Emulation.setDeviceMetricsOverride', { width: 844, height: 390, deviceScaleFactor: 2, mobile: true });
    await sleep(300);
    check(await rotatePromptShown(page), 'the arcade held sideways asks to rotate the phone');
    await page.call('Emulation.setDeviceMetricsOverride', { width: 390, height: 844, deviceScaleFactor: 2, mobile: true });
    await page.reload();
    await started(page);
    const again = (await probe(page)).store;
    check(again.CS_Road_HighScore === score && again.Money === stored.Money,
          `the best score and the money are there after a reload (${JSON.stringify(again)})`);
    await page.call('Page.close');
  }

  // 5. The save lasts over a reload; a second tab is kept off it.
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
    await page.call('Page.close');
  }

  // 6. Entries the browser's storage holds but the game cannot restore: the rest is restored
  // and the odd ones kept aside; when the save itself is one of them, nothing is written over it.
  {
    const db = (name, version, upgrade) => `new Promise((ok, no) => { const r = indexedDB.open(${JSON.stringify(name)}, ${version});
      r.onupgradeneeded = () => { ${upgrade} }; r.onsuccess = () => ok(r.result); r.onerror = () => no(r.error); })`;
    const saveDb = db('/save', 21, "const s = r.result.objectStoreNames.contains('FILE_DATA') ? r.transaction.objectStore('FILE_DATA') : r.result.createObjectStore('FILE_DATA'); if (!s.indexNames.contains('timestamp')) s.createIndex('timestamp', 'timestamp', {unique: false});");
    const asideDb = db('gearshift-aside', 1, "r.result.createObjectStore('entries', {autoIncrement: true});");
    const all = (open, store) => `(async () => { const d = await ${open}; const out = await new Promise((ok) => { const q = d.transaction([${JSON.stringify(store)}]).objectStore(${JSON.stringify(store)}).getAll(); q.onsuccess = () => ok(q.result); }); d.close(); return out; })()`;
    const text = (v) => `new TextEncoder().encode(${JSON.stringify(JSON.stringify(v))})`;
    const file = (contents) => `{timestamp: new Date(), mode: 33188${contents ? ', contents: ' + contents : ''}}`;
    const plant = (entries) => `(async () => { const d = await ${saveDb}; const t = d.transaction(['FILE_DATA'], 'readwrite'); const s = t.objectStore('FILE_DATA'); s.clear();
      s.put({timestamp: new Date(), mode: 16877}, '/save'); ${entries.map(([k, v]) => `s.put(${v}, ${JSON.stringify(k)});`).join(' ')}
      await new Promise((ok) => { t.oncomplete = ok; }); d.close();
      const a = await ${asideDb}; const u = a.transaction(['entries'], 'readwrite'); u.objectStore('entries').clear(); await new Promise((ok) => { u.oncomplete = ok; }); a.close(); return true; })()`;
    const saved = { format: 1, values: { Money: { int: 4321 }, SoundVolume: { float: 0.25 } } };
    const cases = [
      { what: 'an odd entry beside a good save', keep: ['/save/odd', '/save/empty'], saves: true,
        entries: [['/save/save.json', file(text(saved))], ['/save/odd', '{timestamp: new Date(), mode: 4480}'], ['/save/empty', file()]] },
      { what: 'a save without contents', keep: ['/save/save.json'], saves: false,
        entries: [['/save/save.json', file()], ['/save/save.json.bak', file(text(saved))]] },
    ];
    for (const c of cases) {
      const planter = await browser.open(`${server.url}?empty-save&no-sound`);
      await planter.waitFor('document.readyState === "complete"');
      await planter.eval(plant(c.entries));
      await planter.call('Page.close');
      const page = await browser.open(`${server.url}?no-sound`);
      await started(page);
      await page.waitFor('JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).scene === "Garage"', 20000);
      const store = (await probe(page)).store;
      check(store.Money === 4321 && store.SoundVolume === 0.25, `${c.what}: the progress is restored (${JSON.stringify(store)})`);
      const aside = (await page.eval(all(asideDb, 'entries'))).map((e) => e.key).sort();
      check(JSON.stringify(aside) === JSON.stringify([...c.keep].sort()), `${c.what}: kept aside ${JSON.stringify(aside)}`);
      const note = await page.eval('document.getElementById("note").classList.contains("shown")');
      check(note === !c.saves, `${c.what}: the storage notice is ${note ? 'shown' : 'not shown'}`);
      // The game stores its first settings (Vehicle0) as it starts: written through, or not at all.
      const texts = `${all(saveDb, 'FILE_DATA')}.then((v) => v.map((e) => e.contents ? new TextDecoder().decode(e.contents) : '').join(' '))`;
      if (c.saves) {
        const kept = await until(async () => { const t = await page.eval(texts); return /Vehicle0/.test(t) && t; }, 'the first save', 10000);
        check(/"Money": ?\{\s*"int": ?4321/.test(kept), `${c.what}: the next save keeps the progress`);
      } else {
        await sleep(1500);
        const entries = await page.eval(all(saveDb, 'FILE_DATA'));
        check(!/Vehicle0/.test(await page.eval(texts)) && entries.length === c.entries.length + 1,
              `${c.what}: nothing is written over it (${entries.length} entries)`);
      }
      await page.call('Page.close');
    }
  }
} catch (e) {
  check(false, String(e && e.stack || e));
} finally {
  await browser.close();
  await server.close();
}
process.exit(failures.length ? 1 : 0);
