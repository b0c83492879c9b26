// The page's figures: its download size (gzip), and in headless chromium at 1280x720
// (software GL) the time from opening the page to its first frame and the frames per second
// in the garage as it opens, a campaign level while driving and an arcade run (both played by
// the demo: the first story level's car is on the road 16 s in, the arcade car at speed 5 s
// into its run). Prints one JSON line per figure. Usage: node --experimental-websocket
// tools/web/page_bench.mjs [page folder] [seconds per scene]
import { readdirSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';
import { launchChromium } from './cdp.mjs';
import { serve } from './serve.mjs';

const dir = process.argv[2] || 'build/web/page';
const seconds = Number(process.argv[3] || 5);
let raw = 0, gzip = 0;
for (const f of readdirSync(dir)) {
  const body = readFileSync(join(dir, f));
  raw += body.length;
  gzip += gzipSync(body, { level: 9 }).length;
}
console.log(JSON.stringify({ download: { bytes: raw, gzipBytes: gzip, gzipMB: Math.round(gzip / 1048576 * 100) / 100 } }));
const server = await serve(dir);
const browser = await launchChromium();
const probe = (page) => page.eval('JSON.parse(Module.ccall("gs_page_probe", "string", [], []))');
try {
  const plays = [
    { name: 'garage', query: 'scene=Garage', settle: 1.5 },
    { name: 'campaign driving', query: 'demo&scene=SampleScene', settle: 17 },
    { name: 'arcade run', query: 'demo&scene=CS_Road', settle: 5 },
  ];
  for (const play of plays) {
    const page = await browser.open(`${server.url}?empty-save&no-sound&${play.query}`);
    await page.waitFor('window.gearshift && window.gearshift.firstFrameAfterMs', 30000);
    const firstFrameMs = await page.eval('window.gearshift.firstFrameAfterMs');
    await new Promise((r) => setTimeout(r, play.settle * 1000));  // past the loading frames
    const a = await probe(page), t0 = Date.now();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const b = await probe(page), t1 = Date.now();
    const fps = (b.frames - a.frames) / ((t1 - t0) / 1000);
    console.log(JSON.stringify({ scene: play.name, shown: b.scene, fps: Math.round(fps * 10) / 10, firstFrameMs: Math.round(firstFrameMs) }));
    await page.call('Page.close');
  }
} finally {
  await browser.close();
  await server.close();
}
