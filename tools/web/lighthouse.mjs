// The page's Lighthouse scores (mobile defaults: a phone's screen, simulated slow 4G and CPU)
// for performance, accessibility and best practices, the metrics and longest tasks behind the
// first, and Chromium's own installability checks, on the page folder served as
// tools/web/serve.mjs serves it. Prints one JSON line.
// Lighthouse comes from npm (installed into build/node on first use, as the model check's
// validator is). Usage: node --experimental-websocket tools/web/lighthouse.mjs [page folder]
import { launchChromium } from './chromium.mjs';
import { importNpm } from './npm_module.mjs';
import { serve } from './serve.mjs';

const dir = process.argv[2] || 'build/web/page';
const lighthouse = await importNpm('lighthouse', 'lighthouse@12');

const server = await serve(dir);
const browser = await launchChromium();
try {
  const url = `${server.url}?no-sound`;
  const result = await lighthouse(url, {
    port: browser.port, output: 'json', logLevel: 'error',
    onlyCategories: ['performance', 'accessibility', 'best-practices'],
  });
  const scores = {};
  for (const [k, c] of Object.entries(result.lhr.categories)) scores[k] = Math.round(c.score * 100);
  const failed = Object.values(result.lhr.audits)
    .filter((a) => a.score !== null && a.score < 0.9 && a.scoreDisplayMode !== 'informative' && a.scoreDisplayMode !== 'notApplicable')
    .map((a) => a.id);
  const metrics = {};
  for (const id of ['first-contentful-paint', 'largest-contentful-paint', 'total-blocking-time', 'speed-index', 'interactive'])
    if (result.lhr.audits[id]) metrics[id] = Math.round(result.lhr.audits[id].numericValue);
  // The main thread's longest tasks as Lighthouse simulates them (start, milliseconds), in
  // order: what the blocking time is made of.
  const tasks = ((result.lhr.audits['long-tasks'] || {}).details || {}).items || [];
  const longTasks = tasks.slice(0, 10).map((t) => [Math.round(t.startTime), Math.round(t.duration)]).sort((a, b) => a[0] - b[0]);

  // Installability, once the page has run (its worker registered).
  const page = await browser.open(url);
  await page.waitFor('window.gearshift && window.gearshift.offline === "ready"', 60000);
  const { installabilityErrors } = await page.call('Page.getInstallabilityErrors');
  console.log(JSON.stringify({ scores, metrics, longTasks, below90: failed, installabilityErrors: installabilityErrors.map((e) => e.errorId) }));
} finally {
  await browser.close();
  await server.close();
}
