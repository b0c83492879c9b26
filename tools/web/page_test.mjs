// The browser build's page tests (test.sh runs them): in headless chromium at 1280x720, the
// boot screen and the garage are drawn, two fingers hold the gas pedal and tap the steering
// button at once, and the brake pedal backs the test-drive car up with R on its dashboard; on
// a phone-sized screen with touch, a campaign level is driven with the gas held by one finger
// while the other steers, and again steered by tilting the phone (the
// settings panel's tilt switched on, the orientation set through the browser's devtools), an
// arcade run is played in portrait and its score is still there after a reload (the back key
// pauses it on the way); the first level's walk is walked by a thumb; the save survives a
// reload, and a second tab is kept off the save; entries of the browser's storage that cannot
// be restored are kept aside, and a save that cannot be read is never written over. The
// published folder: what the server sends (compressed twins, lengths, ETags, caching), the
// manifest and installability; after one visit the game starts with the server gone
// (offline); every way the start can fail shows its own message (no WebGL2, no wasm
// exceptions, a file missing or cut short, out of memory, a crash in play, with a retry that
// works once the fault is gone; the rest of the data, which follows the boot screen's files,
// cut short too, and when it comes late the garage waits for it), and storage refused shows
// a short notice that can be dismissed; fullscreen asked again, the orientation locked, the
// screen kept on in a drive and a gamepad driving.
// Usage: node tools/web/page_test.mjs [page folder]
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';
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
// Waits until the game's frame has taken the touches: the controls held are `names` (and, with
// none, no pointer is left). The game reads touches once a frame, and a loaded machine may
// take a while over one.
const pressedAre = (page, names, timeoutMs = 10000) => {
  let last = null;
  return until(async () => {
    last = await probe(page);
    return JSON.stringify(last.pressed) === JSON.stringify(names) && (names.length > 0 || last.pointers.length === 0) && last;
  }, `the controls held to be ${JSON.stringify(names)}`, timeoutMs).catch((e) => {
    throw new Error(`${e.message} (held ${JSON.stringify(last && last.pressed)}, pointers ${JSON.stringify(last && last.pointers)})`);
  });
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
// From the garage of a phone held sideways to the first checkpoint level, as a player goes
// (the checkpoint mode, the levels menu); the name of the player's car there.
const firstCheckpointLevel = async (page) => {
  for (const path of ['Canvas/Options/Mode2', 'Canvas/Options/Levels', 'Canvas/Checkpoints', 'Canvas/CheckpointLevels/Levels/Level1']) {
    await tap(page, centre(await settled(page, path, 390)));
  }
  await until(async () => (await probe(page)).scene === 'SampleScene', 'the level');
  return until(async () => {
    for (let i = 0; i < 6; ++i) if ((await object(page, `Vehicle${i}`)).shown) return `Vehicle${i}`;
    return null;
  }, 'the player\'s car');
};
const rotatePromptShown = (page) => page.eval('getComputedStyle(document.getElementById("rotate")).display !== "none"');
// A phone: small CSS viewport, two device pixels to one (the page caps them at one to keep the
// software renderer quick), touch only.
const phone = (width, height) => ({ width, height, mobile: true, touch: true, dpr: 2 });
// Servers with an origin of their own (another port: its own save, worker and cache). They stay
// up until the end, so no later one gets the port of one closed before.
const servers = [];
const fresh = async (options) => { const s = await serve(dir, 0, options); servers.push(s); return s; };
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
    let p = await pressedAre(page, ['Gas']);
    check(JSON.stringify(p.pressed) === '["Gas"]', `one finger holds the gas (${JSON.stringify(p.pressed)})`);
    const before = await page.screenshot();
    let frames = p.frames;
    for (let tap = 0; tap < 3; ++tap) {
      await page.touch('touchStart', [gas, right]);
      await pressedAre(page, ['Gas', 'Right']);
      await page.touch('touchEnd', [right]);  // the finger that lifts
      p = await pressedAre(page, ['Gas']);
    }
    check(p.frames > frames, 'the gas stays held while the other finger taps the steering button three times');
    const after = await page.screenshot();
    let changed = 0;
    for (let y = 100; y < 500; y += 20) for (let x = 300; x < 980; x += 20) if (!close(before.pixel(x, y), after.pixel(x, y), 8)) ++changed;
    check(changed > 20, `the car drove: the view changed (${changed} of 680 samples)`);
    await page.touch('touchEnd', []);
    p = await pressedAre(page, []);
    check(p.pressed.length === 0 && p.pointers.length === 0, `lifting every finger releases everything (${JSON.stringify(p.pressed)}, ${JSON.stringify(p.pointers)})`);
    // Held on the brake the car stops, then backs up: the dashboard's gear box reads R.
    await page.touch('touchStart', [{ id: 3, ...centre(await object(page, 'Canvas/Hud/Pedals/Brake')) }]);
    const backing = await until(async () => (await object(page, 'Canvas/Hud/Dash/Reverse')).drawn, 'R on the dashboard', 10000)
      .catch(() => false);
    const gearLabel = await object(page, 'Canvas/Hud/Dash/Gear');
    check(backing && !gearLabel.drawn, `backing up on the brake pedal shows R in the gear box (gear label drawn: ${gearLabel.drawn})`);
    await page.touch('touchEnd', []);
  }

  // 3. A campaign level on a phone held sideways, chosen as a player does (the garage's
  // checkpoint mode, the levels menu): one thumb holds the gas, the other steers.
  {
    const page = await browser.open(`${server.url}?empty-save&no-sound&scene=Garage&dpr=1`, phone(844, 390));
    await started(page);
    check(!(await rotatePromptShown(page)), 'a campaign level held sideways asks for no rotation');
    const car = await firstCheckpointLevel(page);
    // The level's intro film holds the driving controls back; they come with the drive.
    await until(async () => (await object(page, 'Canvas/Hud/RaceControls/Gas')).drawn, 'the pedals after the intro');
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
    await page.close();
  }

  // 3b. The same level steered by tilting the phone, switched on in the garage's settings:
  // one finger on the gas, the steering buttons gone, the device's orientation turns the car.
  {
    const page = await browser.open(`${server.url}?empty-save&no-sound&scene=Garage&dpr=1`, phone(844, 390));
    await started(page);
    const angle = await page.eval('(screen.orientation && screen.orientation.angle) || 0');
    // A tilt of `deg` with the right edge of the screen down, for the way the screen is turned.
    const tilt = (deg) => page.call('DeviceOrientation.setDeviceOrientationOverride', angle === 90 ? { alpha: 0, beta: deg, gamma: 0 }
      : angle === 270 ? { alpha: 0, beta: -deg, gamma: 0 } : { alpha: 0, beta: 0, gamma: angle === 180 ? -deg : deg });
    await tilt(0);
    await tap(page, centre(await settled(page, 'Canvas/SettingsButton', 390)));
    await tap(page, centre(await settled(page, 'Canvas/Settings/Panel/Card/TiltSteering/Option1', 390)));
    await until(async () => (await probe(page)).store.TiltSteering === 1, 'tilt switched on');
    await tap(page, centre(await settled(page, 'Canvas/Settings/Panel/Card/Done', 390)));
    const car = await firstCheckpointLevel(page);
    // The pedals take touches once the level's opening shot is over.
    const gasButton = await until(async () => {
      const o = await object(page, 'Canvas/Hud/RaceControls/Gas');
      return o.drawn && o;
    }, 'the gas pedal');
    await sleep(500);
    const rightButton = await object(page, 'Canvas/Hud/RaceControls/Right');
    check(gasButton.shown && !rightButton.shown, 'with tilt on the pedals stay and the steering buttons go');
    const gas = { id: 1, ...centre(gasButton) };
    const start = await object(page, car);
    await page.touch('touchStart', [gas]);
    await sleep(1200);
    const straight = await object(page, car);
    await tilt(20);
    await sleep(1500);
    const p = await probe(page);
    check(JSON.stringify(p.pressed) === '["Gas"]' && p.steer > 0.5, `one finger on the gas, the tilt steers right (${p.steer.toFixed(2)})`);
    const end = await object(page, car);
    await page.touch('touchEnd', []);
    const moved = Math.hypot(end.position[0] - start.position[0], end.position[2] - start.position[2]);
    const turn = turned(straight.heading, end.heading);
    check(moved > 2 && turn > 10, `the car drives and turns by tilt (${moved.toFixed(1)} m, ${turn.toFixed(0)} degrees)`);
    await page.call('DeviceOrientation.clearDeviceOrientationOverride');
    await page.close();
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
    // The run goes on in the game's time whatever the test is doing, and the car is gone at the
    // first block it hits unless a tap turns it away: on a loaded machine a round trip of the
    // test's can take longer than the car has. So the page itself plays the moments that need
    // the car on the road, each as soon as the game shows it is ready, frame by frame: the first
    // coin counted, a finger on the touch area for two frames (the same touch events a finger
    // gives), the car turned, then the phone's back key.
    const area = centre(await object(page, 'Canvas/Game/TouchArea'));
    const run = await page.eval(`(async () => {
      const get = (p) => JSON.parse(Module.ccall("gs_page_object", "string", ["string"], [p]));
      const frames = () => JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).frames;
      const frame = () => new Promise((r) => requestAnimationFrame(() => r()));
      const until = async (fn, what, ms) => { const end = performance.now() + ms; for (;;) { const v = fn(); if (v) return v;
        if (performance.now() > end) throw new Error('timed out waiting for ' + what); await frame(); } };
      const canvas = document.getElementById('canvas');
      const finger = (type, down) => { const t = new Touch({ identifier: 9, target: canvas, clientX: ${area.x}, clientY: ${area.y},
        pageX: ${area.x}, pageY: ${area.y}, screenX: ${area.x}, screenY: ${area.y}, radiusX: 1, radiusY: 1, force: 1 });
        canvas.dispatchEvent(new TouchEvent(type, { touches: down ? [t] : [], targetTouches: down ? [t] : [], changedTouches: [t], bubbles: true, cancelable: true })); };
      await until(() => parseInt(get('Canvas/Game/Score').text, 10) > 0, 'a score', 15000);
      const before = get('Car0').heading;
      finger('touchstart', true);
      const f0 = frames();
      await until(() => frames() >= f0 + 2, 'two frames', 5000);
      finger('touchend', false);
      const turn = await until(() => { const c = get('Car0'); if (!c.shown) return -1;
        const t = Math.abs((((c.heading - before) % 360) + 540) % 360 - 180); return t > 45 && t; }, 'the turn', 10000);
      if (turn < 0) return { turn, over: true };
      history.back();
      await until(() => get('Canvas/Pause').shown || get('Canvas/GameOver').shown, 'the pause after the back key', 15000);
      return { turn, over: get('Canvas/GameOver').shown };
    })()`);
    check(run.turn > 45, `a tap turns the car (${run.turn.toFixed(0)} degrees)`);
    const held = (await object(page, 'Car0')).position;
    await sleep(1500);
    const still = (await object(page, 'Car0')).position;
    const crept = Math.hypot(still[0] - held[0], still[2] - held[2]);
    check(!run.over && (await object(page, 'Canvas/Pause')).shown && crept < 0.01,
          `the back key pauses the arcade and the car stands (${run.over ? 'the run had ended' : crept.toFixed(3) + ' m'})`);
    await page.eval('history.back()');
    await until(async () => !(await object(page, 'Canvas/Pause')).shown, 'the run to go on after a second back', 15000);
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
    await page.close();
  }

  // 5. The first level's walk on a phone held sideways: a thumb on the left of the screen walks
  // the character to the car, and lifting it stops him; the walk shows no pedals.
  {
    const page = await browser.open(`${server.url}?empty-save&no-sound&scene=SampleScene&dpr=1`, phone(844, 390));
    await started(page);
    await tap(page, centre(await settled(page, 'Levels/Level0/Intro/Overlay/Skip', 390)));
    await until(async () => (await object(page, 'Walker')).shown, 'the walk');
    await sleep(1200);  // the fade clears
    const gas = await object(page, 'Canvas/Hud/RaceControls/Gas');
    const stick = await object(page, 'Walker/Controls/ThumbZone/Base/Knob');
    check(!gas.drawn && stick.drawn, `the walk shows the thumb stick, not the pedals (gas drawn: ${gas.drawn})`);
    const zone = await object(page, 'Walker/Controls/ThumbZone');
    const thumb = { id: 3, x: zone.rect.x + zone.rect.width * 0.45, y: zone.rect.y + zone.rect.height * 0.6 };
    const start = (await object(page, 'Walker')).position;
    await page.touch('touchStart', [thumb]);
    await sleep(150);
    await page.touch('touchMove', [{ ...thumb, y: thumb.y - 40 }]);  // within the stick's reach
    await sleep(1500);
    const walked = (await object(page, 'Walker')).position;
    const knob = await object(page, 'Walker/Controls/ThumbZone/Base/Knob');
    const dist = Math.hypot(walked[0] - start[0], walked[2] - start[2]);
    check(dist > 1.5, `a thumb held on the left walks the character (${dist.toFixed(1)} m)`);
    check(Math.abs(centre(knob).y - (thumb.y - 40)) < 4, `the knob follows the thumb (${centre(knob).y.toFixed(0)} for ${(thumb.y - 40).toFixed(0)})`);
    await page.touch('touchEnd', []);
    await pressedAre(page, []);
    await sleep(400);
    const stopped = (await object(page, 'Walker')).position;
    await sleep(1000);
    const after = (await object(page, 'Walker')).position;
    const drift = Math.hypot(after[0] - stopped[0], after[2] - stopped[2]);
    check(drift < 0.05, `lifting the thumb stops him (${drift.toFixed(2)} m after)`);
    await page.close();
  }

  // 6. The save lasts over a reload; a second tab is kept off it.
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
    await second.close();

    await page.reload();
    await started(page);
    const again = (await probe(page)).store;
    check(JSON.stringify(again) === JSON.stringify(stored), `the save is there after a reload (${JSON.stringify(again)})`);
    await page.close();  // and with it the save's lock
  }

  // 7. Entries the browser's storage holds but the game cannot restore: the rest is restored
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
      // One notice at a time: the game's own bar says the save could not be read; the page's
      // notice (for a write the browser refused) stays hidden under it.
      const bar = !!(await object(page, 'SaveNotice/Bar')).shown;
      check(bar === !c.saves, `${c.what}: the game's own bar is ${bar ? 'shown' : 'not shown'}`);
      const note = await page.eval('getComputedStyle(document.getElementById("note")).display !== "none"');
      check(!note, `${c.what}: the page's storage notice is ${note ? 'shown as well' : 'not shown'}`);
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
      await page.close();
    }
  }

  // 8. What the server sends, as docs/web.md asks of a host; the manifest and installability.
  {
    const names = readdirSync(dir);
    const wasm = names.find((n) => /^gearshift\.[0-9a-f]{10}\.wasm$/.test(n));
    const raw = readFileSync(join(dir, wasm));
    let r = await fetch(server.url + wasm, { headers: { 'Accept-Encoding': 'gzip, br' } });
    const body = Buffer.from(await r.arrayBuffer());
    const etag = r.headers.get('etag');
    check(r.headers.get('content-encoding') === 'br' && Number(r.headers.get('content-length')) < raw.length * 0.4 &&
          /immutable/.test(r.headers.get('cache-control')) && etag && r.headers.get('content-type') === 'application/wasm' &&
          body.equals(raw),
          `the wasm goes compressed, with its length, an ETag and cached for good (${r.headers.get('content-encoding')}, ` +
          `${r.headers.get('content-length')} of ${raw.length} bytes, ${r.headers.get('cache-control')})`);
    r = await fetch(server.url + wasm, { headers: { 'Accept-Encoding': 'gzip', 'If-None-Match': '"nope"' } });
    await r.arrayBuffer();
    const gz = r.headers.get('content-encoding');
    r = await fetch(server.url + wasm, { headers: { 'Accept-Encoding': 'gzip, br', 'If-None-Match': etag } });
    check(gz === 'gzip' && r.status === 304, `gzip where brotli is not accepted (${gz}); a known ETag gets 304 (${r.status})`);
    r = await fetch(server.url, { headers: { 'Accept-Encoding': 'br' } });
    await r.arrayBuffer();
    check(r.headers.get('cache-control') === 'no-cache' && r.headers.get('etag'), `the page itself is revalidated (${r.headers.get('cache-control')})`);

    const page = await browser.open(`${server.url}?empty-save&no-sound`, phone(844, 390));
    await started(page);
    const manifest = await page.call('Page.getAppManifest');
    const m = JSON.parse(manifest.data || '{}');
    check(m.display === 'fullscreen' && m.short_name && m.icons.some((i) => i.purpose === 'maskable') &&
          m.icons.some((i) => i.sizes === '192x192') && m.icons.some((i) => i.sizes === '512x512'),
          `the manifest: fullscreen, a short name, icons 192, 512 and maskable (${(manifest.errors || []).map((e) => e.message).join('; ')})`);
    const icon = await page.eval(`fetch(document.querySelector('link[rel=icon]').href).then((r) => r.ok && r.headers.get('content-type'))`);
    check(icon === 'image/png', `the page has a favicon (${icon})`);
    await page.waitFor('window.gearshift.offline === "ready"', 20000).catch(async (e) => {
      throw new Error(e.message + await page.eval('navigator.serviceWorker.getRegistrations().then(rs => JSON.stringify([window.gearshift.offline, rs.map(r => [r.installing && r.installing.state, r.waiting && r.waiting.state, r.active && r.active.state])]))'));
    });
    const installable = await page.call('Page.getInstallabilityErrors');
    check(installable.installabilityErrors.length === 0,
          `the page can be installed (${installable.installabilityErrors.map((e) => e.errorId).join(', ')})`);
    await page.close();
  }

  // 9. Offline: after one visit, the game starts from the service worker's cache with the
  // server gone; the first save asks for persistent storage.
  {
    const network = {};
    const own = await fresh(network);
    const page = await browser.open(`${own.url}?no-sound`, { beforeLoad:
      'window.__persist = 0; if (navigator.storage) navigator.storage.persist = () => { window.__persist += 1; return Promise.resolve(true); };' });
    await started(page);
    await page.waitFor('window.gearshift.offline === "ready"', 20000);
    await page.waitFor('JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).scene === "Garage"', 20000);
    await page.eval('(() => { const c = document.getElementById("canvas"); c.dispatchEvent(new MouseEvent("mousedown", {bubbles: true, clientX: 290, clientY: 546, button: 0})); document.dispatchEvent(new MouseEvent("mouseup", {bubbles: true, clientX: 290, clientY: 546, button: 0})); })()');
    await page.waitFor('window.gearshift.saves > 0', 10000);
    await sleep(300);
    check(await page.eval('window.__persist') === 1, 'the first save asks the browser to keep the storage');
    const caches = await page.eval('caches.keys()');
    const version = await page.eval('window.gearshift.build');
    check(caches.length === 1 && caches[0] === `gearshift-${version}`, `one cache, this build's (${caches})`);
    network.down = true;
    await page.reload();
    await started(page);
    await page.waitFor('JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).scene === "Garage"', 20000);
    await sleep(1000);
    const garage = await page.screenshot();
    check(close(garage.pixel(700, 630), [52, 168, 83], 60) && (await probe(page)).frames > 30,
          `offline, a reload plays the garage (${garage.pixel(700, 630)})`);
    await page.close();
  }

  // 10. Every way the start can fail says so, in the game's words.
  {
    // A server of its own for each case (a port, so an origin and a cache, of its own: the
    // browser keeps files with hashed names for good).
    const message = async (page) => {
      await page.waitFor('document.getElementById("message").classList.contains("shown")', 30000);
      return page.eval('({title: document.getElementById("message-title").textContent, text: document.getElementById("message-text").textContent, ' +
                       'button: document.getElementById("message-button").hidden ? "" : document.getElementById("message-button").textContent, ' +
                       'loading: document.getElementById("loading").classList.contains("shown")})');
    };
    const cases = [
      { what: 'no WebGL2', expect: /CANNOT DRAW/, text: /WebGL 2.*hardware acceleration/, button: '',
        beforeLoad: 'HTMLCanvasElement.prototype.getContext = ((get) => function (kind, ...rest) { return kind === "webgl2" ? null : get.call(this, kind, ...rest); })(HTMLCanvasElement.prototype.getContext);' },
      { what: 'no wasm exceptions', expect: /UPDATE YOUR BROWSER/, text: /Update your browser/, button: '',
        beforeLoad: 'WebAssembly.validate = () => false;' },
      { what: 'the wasm missing', expect: /DID NOT DOWNLOAD/, text: /connection/, button: 'TRY AGAIN', broken: { 'gearshift.wasm': 'missing' } },
      { what: 'the data cut short', expect: /CUT SHORT/, text: /connection/, button: 'TRY AGAIN', broken: { 'gearshift.data': 'cut' } },
      // The rest of the data comes while the boot screen plays.
      { what: 'the rest of the data cut short', expect: /CUT SHORT/, text: /connection/, button: 'TRY AGAIN', broken: { 'gearshift-rest.data': 'cut' } },
      { what: 'out of memory', expect: /OUT OF MEMORY/, text: /progress up to now is saved/, button: 'RELOAD', fault: 1 },
      { what: 'a crash in play', expect: /GEARSHIFT STOPPED/, text: /progress up to now is saved/, button: 'RELOAD', fault: 2 },
    ];
    for (const c of cases) {
      const broken = { ...c.broken };
      const faulty = await fresh({ broken });
      const page = await browser.open(`${faulty.url}?empty-save&no-sound&no-offline`, { beforeLoad: c.beforeLoad });
      if (c.fault) {
        await started(page);
        await page.eval(`Module.ccall("gs_page_fault", null, ["number"], [${c.fault}])`);
      }
      const m = await message(page);
      check(c.expect.test(m.title) && c.text.test(m.text) && m.button === c.button && !m.loading,
            `${c.what}: "${m.title}: ${m.text}" [${m.button}]`);
      if (c.broken) {
        // The fault gone, the retry starts the game.
        for (const k of Object.keys(broken)) delete broken[k];
        await page.eval('document.getElementById("message-button").click()');
        await started(page);
        check(true, `${c.what}: the retry starts the game once the file comes whole`);
      }
      await page.close();
    }

  }

  // 10b. The game starts before the rest of its data (the other scenes, the models) is in: when
  // it comes after the boot screen's time, the garage waits for it on the loading screen.
  {
    const late = await fresh({ late: { 'gearshift-rest.data': 8000 } });
    const page = await browser.open(`${late.url}?empty-save&no-sound&no-offline`);
    await started(page);
    await page.waitFor('window.gearshift.waitingForData', 15000);
    const held = await probe(page);
    const loading = await page.eval('document.getElementById("loading").classList.contains("shown")');
    check(held.scene === 'Boot' && loading, `the garage waits for the rest of the data on the loading screen (${held.scene}, ${loading})`);
    await page.waitFor('JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).scene === "Garage"', 20000);
    await sleep(500);
    const after = await page.eval('({ loading: document.getElementById("loading").classList.contains("shown"), waiting: window.gearshift.waitingForData })');
    check(!after.loading && !after.waiting && (await probe(page)).frames > held.frames,
          `once it is in, the garage opens (${JSON.stringify(after)})`);
    await page.call('Page.close');
  }

  // 11. Storage refused: a short notice in the game's words, clear of the controls, dismissible.
  {
    const own = await fresh();  // an empty save, so the tap writes
    const page = await browser.open(`${own.url}?no-sound&scene=Garage`, { beforeLoad:
      'IDBObjectStore.prototype.put = function () { throw new DOMException("The quota has been exceeded.", "QuotaExceededError"); };' });
    await started(page);
    await page.waitFor('JSON.parse(Module.ccall("gs_page_probe", "string", [], [])).scene === "Garage"', 20000);
    await page.eval('(() => { const c = document.getElementById("canvas"); c.dispatchEvent(new MouseEvent("mousedown", {bubbles: true, clientX: 290, clientY: 546, button: 0})); document.dispatchEvent(new MouseEvent("mouseup", {bubbles: true, clientX: 290, clientY: 546, button: 0})); })()');
    await page.waitFor('document.getElementById("note").classList.contains("shown")', 10000);
    const note = await page.eval('(() => { const r = document.getElementById("note").getBoundingClientRect(); return {text: document.getElementById("note-text").textContent, top: r.top, bottom: r.bottom, height: r.height}; })()');
    check(/can't be saved/.test(note.text) && !/Abort|IDBFS|Error/.test(note.text) && note.bottom < 720 * 0.15 && note.height < 60,
          `storage refused: a short notice at the top ("${note.text}", ${Math.round(note.top)}-${Math.round(note.bottom)} px)`);
    await page.eval('document.getElementById("note-close").click()');
    check(!(await page.eval('document.getElementById("note").classList.contains("shown")')) && (await probe(page)).frames > 0,
          'the notice goes when dismissed, and the game goes on');
    await page.close();
  }

  // 12. The phone's own features, with the browser's parts stood in for: the safe areas reach
  // the game; a tap asks for
  // fullscreen, and again after the player left it; fullscreen locks the orientation the game
  // wants; a drive keeps the screen on; a gamepad (standard mapping) drives and steers.
  {
    const page = await browser.open(`${server.url}?empty-save&no-sound&scene=FreeDrive&dpr=1`, { ...phone(844, 390), beforeLoad: `
      window.__calls = { fullscreen: 0, lock: [], wake: 0 };
      let full = null;
      Object.defineProperty(Document.prototype, 'fullscreenElement', { get: () => full, configurable: true });
      Element.prototype.requestFullscreen = function () { __calls.fullscreen += 1; full = this; document.dispatchEvent(new Event('fullscreenchange')); return Promise.resolve(); };
      window.__leaveFullscreen = () => { full = null; document.dispatchEvent(new Event('fullscreenchange')); };
      if (screen.orientation) screen.orientation.lock = (o) => { __calls.lock.push(o); return Promise.resolve(); };
      Object.defineProperty(navigator, 'wakeLock', { configurable: true, value: { request: () => { __calls.wake += 1;
        const s = new EventTarget(); s.release = () => Promise.resolve(); return Promise.resolve(s); } } });
      const pad = { id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 1, axes: [1, 0, 0, 0],
                    buttons: Array.from({ length: 17 }, (_, i) => ({ pressed: i === 7, touched: i === 7, value: i === 7 ? 1 : 0 })) };
      navigator.getGamepads = () => [window.__pad ? pad : null];` });
    await started(page);
    // A notch on the left and a home bar at the bottom: the game's layout learns them, in its
    // picture's pixels, less the letterbox bar that already keeps the picture off the notch.
    await page.call('Emulation.setSafeAreaInsetsOverride', { insets: { top: 0, left: 120, right: 0, bottom: 21 } });
    await page.reload();
    await started(page);
    await sleep(1500);
    const { safe, screen } = await probe(page);
    const bar = (844 - screen[0]) / 2;
    check(Math.abs(safe.left - Math.max(0, 120 - bar)) < 1 && Math.abs(safe.bottom - 21) < 1 && safe.top === 0 && safe.right === 0,
          `the safe areas reach the game's layout (${JSON.stringify(safe)}, picture ${screen})`);
    await tap(page, { x: 422, y: 150 });
    await sleep(200);
    const first = await page.eval('JSON.stringify(__calls)');
    await page.eval('__leaveFullscreen()');
    await tap(page, { x: 422, y: 150 });
    await sleep(200);
    const calls = await page.eval('__calls');
    check(calls.fullscreen === 2 && calls.lock[0] === 'landscape',
          `a tap asks for fullscreen, again after leaving it, and locks the screen sideways (${first} then ${JSON.stringify(calls)})`);
    check(calls.wake >= 1 && await page.eval('window.gearshift.wakeLocked === true'), `the drive keeps the screen on (${calls.wake} request)`);
    const start = await object(page, 'PlayerCar');
    await page.eval('window.__pad = true');
    await sleep(1200);
    const straight = await object(page, 'PlayerCar');
    await sleep(1200);
    const end = await object(page, 'PlayerCar');
    await page.eval('window.__pad = false');
    const moved = Math.hypot(end.position[0] - start.position[0], end.position[2] - start.position[2]);
    const turn = turned(straight.heading, end.heading);
    check(moved > 2 && turn > 10, `a gamepad's trigger drives and its stick steers (${moved.toFixed(1)} m, ${turn.toFixed(0)} degrees)`);
    await page.close();
  }
} catch (e) {
  check(false, String(e && e.stack || e));
} finally {
  await browser.close();
  await server.close();
  for (const s of servers) await s.close();
}
process.exit(failures.length ? 1 : 0);
