// The page tools' browser used to be driven by a client of our own here; it is now
// tools/web/chromium.mjs (puppeteer-core), with the same calls. This name stays only for
// scripts not yet moved over: import from './chromium.mjs'.
export { launchChromium, decodePng } from './chromium.mjs';
