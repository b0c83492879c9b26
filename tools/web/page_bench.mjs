// The page's figures: its download size (brotli, as served), and in headless chromium at 1280x720
// (software GL) the time from opening the page to its first frame and the frames per second
// in the garage as it opens, a campaign level while driving and an arcade run (both played by
// the demo: the first story level's car is on the road 16 s in, the arcade car at speed 5 s
// into its run). With each rate go the CPU milliseconds per frame the browser spent, by kind of
// thread: the page's main thread runs the game and issues GL; the GPU process's main thread
// runs the commands, its raster threads draw the pixels in software (they also spin while they
// wait, so their share grows when frames come quicker), and the last frame's draw calls, state
// changes, buffer uploads and triangles. Each rate is the median of three rounds of the given
// seconds (all three shown), with the machine's load average when the scene began, since the
// software rasteriser shares the machine. Prints one JSON line per figure. Usage: node --experimental-websocket
// tools/web/page_bench.mjs [--phone] [--visits] [--graphics] [page folder] [seconds per scene]
// Then a phone's first and second visit on slow 4G (see below); --visits measures those alone.
// --graphics: the three scenes on the phone profile at each graphics setting, Auto last (with
// what it picked), in place of the plain three scenes and the visits.
import { readdirSync, readFileSync } from 'node:fs';
import { loadavg } from 'node:os';
import { join } from 'node:path';
import { launchChromium } from './chromium.mjs';
import { serve } from './serve.mjs';

// --phone: the phone profile the page's figures are taken with: 844x390 (the arcade 390x844), device
// scale 2, touch, and the page's CPU slowed 4x.
const graphics = process.argv.includes('--graphics');
// --level=low (medium, high, auto): with --graphics, that level alone.
const onlyLevel = (process.argv.find((a) => a.startsWith('--level=')) || '').slice(8);
const phone = process.argv.includes('--phone') || graphics;
const visitsOnly = process.argv.includes('--visits');
const args = process.argv.slice(2).filter((a) => a !== '--phone' && a !== '--visits' && a !== '--graphics' && !a.startsWith('--level='));
const dir = args[0] || 'build/web/page';
const seconds = Number(args[1] || 5);
// What a first visit downloads: each file as the server sends it to a browser that takes
// brotli (its .br twin where it has one).
let raw = 0, wire = 0;
for (const f of readdirSync(dir)) {
  if (/\.(br|gz)$/.test(f)) continue;
  const body = readFileSync(join(dir, f));
  raw += body.length;
  let br = null;
  try { br = readFileSync(join(dir, f + '.br')); } catch (e) { /* sent as it is */ }
  wire += (br || body).length;
}
console.log(JSON.stringify({ download: { bytes: raw, brotliBytes: wire, brotliMB: Math.round(wire / 1048576 * 100) / 100 } }));
const server = await serve(dir);
const browser = await launchChromium();
// CPU seconds of every thread of the browser's processes, summed by thread kind.
const ticks = 100;  // clock ticks a second (USER_HZ) on Linux
// Thread names as chromium 1xx on Linux gives them: a process's main thread keeps the
// program's name, the software rasteriser's workers are Thread<NN>.
function threadKind(process, thread) {
  if (process === 'gpu' && /^Thread<\d+>$/.test(thread)) return 'gpu raster';
  if (thread === 'chromium') return process === 'renderer' ? 'page main' : `${process} main`;
  if (process === 'gpu' && /^VizCompositor/.test(thread)) return 'gpu compositor';
  return `${process} other`;
}
function cpuByKind(rootPid) {
  const procs = new Map();
  for (const d of readdirSync('/proc')) {
    if (!/^\d+$/.test(d)) continue;
    try {
      const stat = readFileSync(`/proc/${d}/stat`, 'utf8');
      const ppid = Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]);
      procs.set(Number(d), ppid);
    } catch (e) { /* gone */ }
  }
  const mine = new Set([rootPid]);
  for (let grew = true; grew;) {
    grew = false;
    for (const [pid, ppid] of procs) if (!mine.has(pid) && mine.has(ppid)) { mine.add(pid); grew = true; }
  }
  const out = {};
  for (const pid of mine) {
    let kind = 'browser';
    try {
      const cmd = readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const m = cmd.match(/--type=([a-z-]+)/);
      if (m) kind = m[1] === 'gpu-process' ? 'gpu' : m[1];
      for (const t of readdirSync(`/proc/${pid}/task`)) {
        const stat = readFileSync(`/proc/${pid}/task/${t}/stat`, 'utf8');
        const name = stat.slice(stat.indexOf('(') + 1, stat.lastIndexOf(')'));
        const f = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
        const k = threadKind(kind, name);
        out[k] = (out[k] || 0) + (Number(f[11]) + Number(f[12])) / ticks;
      }
    } catch (e) { /* gone */ }
  }
  return out;
}
const probe = (page) => page.eval('JSON.parse(Module.ccall("gs_page_probe", "string", [], []))');
try {
  const scenes = [
    { name: 'garage', query: 'scene=Garage', settle: 1.5 },
    { name: 'campaign driving', query: 'demo&scene=SampleScene', settle: 17 },
    { name: 'arcade run', query: 'demo&scene=CS_Road', settle: 5 },
  ];
  const plays = graphics
    ? [['low', 1], ['medium', 2], ['high', 3], ['auto', 0]].filter(([level]) => !onlyLevel || level === onlyLevel).flatMap(([level, value]) =>
      scenes.map((s) => ({ ...s, level, value })))
    : scenes;
  for (const play of visitsOnly ? [] : plays) {
    const portrait = play.name.startsWith('arcade');
    const view = phone ? { width: portrait ? 390 : 844, height: portrait ? 844 : 390, mobile: true, touch: true, dpr: 2 } : {};
    const page = await browser.open(`${server.url}?empty-save&no-sound&${play.query}`, view);
    if (phone) await page.call('Emulation.setCPUThrottlingRate', { rate: 4 });
    await page.waitFor('window.gearshift && window.gearshift.firstFrameAfterMs', 30000);
    if (play.value !== undefined) await page.eval(`Module.ccall("gs_page_set_int", null, ["string", "number"], ["Graphics", ${play.value}])`);
    const firstFrameMs = await page.eval('window.gearshift.firstFrameAfterMs');
    await new Promise((r) => setTimeout(r, play.settle * 1000));  // past the loading frames
    const load = Math.round(loadavg()[0] * 10) / 10;
    const a = await probe(page), cpu0 = cpuByKind(browser.pid);
    const rounds = [];
    let b = a, t = Date.now();
    for (let round = 0; round < 3; ++round) {
      const before = b;
      await new Promise((r) => setTimeout(r, seconds * 1000));
      b = await probe(page);
      const now = Date.now();
      rounds.push(Math.round(((b.frames - before.frames) / ((now - t) / 1000)) * 10) / 10);
      t = now;
    }
    const cpu1 = cpuByKind(browser.pid);
    const frames = b.frames - a.frames;
    const fps = [...rounds].sort((x, y) => x - y)[1];
    const cpuMsPerFrame = {};
    for (const k of Object.keys(cpu1).sort()) {
      const ms = ((cpu1[k] - (cpu0[k] || 0)) * 1000) / Math.max(frames, 1);
      if (ms >= 0.05) cpuMsPerFrame[k] = Math.round(ms * 10) / 10;
    }
    console.log(JSON.stringify({ scene: play.name, shown: b.scene, ...(play.level ? { level: play.level, graphics: b.graphics } : {}),
      fps, rounds, load, firstFrameMs: Math.round(firstFrameMs), render: b.render, cpuMsPerFrame }));
    await page.call('Page.close');
  }
} finally {
  await browser.close();
}

// A phone's first and second visit (docs/web.md's profile): 844x390 with touch, the CPU 4x
// slower, slow 4G (150 ms, 1.6 Mbps down); a fresh browser for the first visit, the same one
// for the second. First frame from the start of the navigation; "usable" when the garage's
// first mode button stands still on screen (takes a tap); bytes as they came over the wire.
const visitor = await launchChromium();
try {
  for (const visit of graphics ? [] : ['first visit', 'second visit']) {
    let bytes = 0;
    const page = await visitor.open('about:blank', { width: 844, height: 390, mobile: true, touch: true, dpr: 2 });
    visitor.on((msg) => { if (msg.sessionId === page.sessionId && msg.method === 'Network.loadingFinished') bytes += msg.params.encodedDataLength; });
    await page.call('Network.enable');
    await page.call('Network.emulateNetworkConditions', { offline: false, latency: 150, downloadThroughput: 200000, uploadThroughput: 93750 });
    await page.call('Emulation.setCPUThrottlingRate', { rate: 4 });
    const t0 = Date.now();
    await page.call('Page.navigate', { url: `${server.url}?no-sound` });
    await page.waitFor('window.gearshift && window.gearshift.firstFrameAfterMs', 120000);
    const firstFrameMs = await page.eval('window.gearshift.firstFrameAfterMs');
    await page.waitFor(`(() => { const p = JSON.parse(Module.ccall("gs_page_probe", "string", [], []));
      const o = JSON.parse(Module.ccall("gs_page_object", "string", ["string"], ["Canvas/Options/Mode2"]));
      const at = JSON.stringify(o.rect); const still = at === window.__last; window.__last = at;
      if (p.scene === "Garage" && o.shown && o.rect && o.rect.y >= 0 && o.rect.y + o.rect.height <= 390 && still) { window.__usable = window.__usable || performance.now(); return true; }
      return false; })()`, 120000);
    const usableMs = await page.eval('window.__usable');
    if (visit === 'first visit') await page.waitFor('window.gearshift.offline === "ready"', 120000);
    await new Promise((r) => setTimeout(r, 500));
    // The page's own marks on the way (gearshift:downloaded, :runtime, :started, ...), from the
    // start of the navigation, and when the page itself came.
    const marks = await page.eval(`Object.fromEntries([['page', performance.getEntriesByType('navigation')[0].responseEnd],
      ...performance.getEntriesByType('mark').filter((m) => m.name.startsWith('gearshift:'))
        .map((m) => [m.name.slice(10), m.startTime])].map(([k, v]) => [k, Math.round(v)]))`);
    // Each file of the game: asked for, first byte, last byte.
    const files = await page.eval(`Object.fromEntries(performance.getEntriesByType('resource').filter((r) => /gearshift/.test(r.name))
      .map((r) => [r.name.replace(/^.*\\//, '').replace(/\\.[0-9a-f]{10}/, ''), [r.startTime, r.responseStart, r.responseEnd].map(Math.round)]))`);
    console.log(JSON.stringify({ phone: visit, firstFrameMs: Math.round(firstFrameMs), garageUsableMs: Math.round(usableMs),
                                 wireBytes: bytes, wallMs: Date.now() - t0, marks, files }));
    await page.call('Page.close');
  }
} finally {
  await visitor.close();
  await server.close();
}
