// Makes the page folder to publish from what the build made: every file but the page, its
// manifest and its service worker gets a hash of its content in its name (so hosts may cache
// them for good); the page and the worker learn the names, sizes and the build's version (a
// hash of all of them); the manifest lists the icons; and each file is stored beside itself
// compressed, as NAME.br and NAME.gz, for servers that send those as they are.
// Usage: node tools/web/finish_page.mjs SOURCE_ROOT BUILD_DIR ICONS_DIR FONTS_DIR OUT_DIR
//   BUILD_DIR holds gearshift.js, .wasm and .data, and gearshift-rest.data with its loader
//   gearshift-rest.js (tools/file_packager's); ICONS_DIR what tools/web/make_icons.py drew;
//   FONTS_DIR what tools/web/subset_fonts.py cut (the loading screen shows the title and icon faces).
import { createHash } from 'node:crypto';
import { mkdirSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { basename, extname, join } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [root, buildDir, iconsDir, fontsDir, out] = process.argv.slice(2);
if (!out) {
  console.error('usage: finish_page.mjs SOURCE_ROOT BUILD_DIR ICONS_DIR FONTS_DIR OUT_DIR');
  process.exit(2);
}
rmSync(out, { recursive: true, force: true });
mkdirSync(out, { recursive: true });

const hashOf = (body) => createHash('sha256').update(body).digest('hex').slice(0, 10);
const written = [];
function put(name, body) {
  writeFileSync(join(out, name), body);
  written.push(name);
}
// Copies a file under a name with its hash: gearshift.js -> gearshift.0123456789.js.
function hashed(path, stem = basename(path, extname(path))) {
  const body = readFileSync(path);
  const name = `${stem}.${hashOf(body)}${extname(path)}`;
  put(name, body);
  return { name, size: body.length };
}

// The program, the first data package (what the first scene needs) and the rest of the data
// with its loader, which the packager wrote with a random id in it: the id becomes the package's
// hash, so the same files make the same page.
const rest = hashed(join(buildDir, 'gearshift-rest.data'));
const restLoader = readFileSync(join(buildDir, 'gearshift-rest.js'), 'utf8')
  .replace(/"package_uuid": "[^"]*"/, `"package_uuid": "${rest.name}"`);
const restLoaderName = `gearshift-rest.${hashOf(restLoader)}.js`;
put(restLoaderName, restLoader);
const files = {
  js: hashed(join(buildDir, 'gearshift.js')),
  wasm: hashed(join(buildDir, 'gearshift.wasm')),
  data: hashed(join(buildDir, 'gearshift.data')),
  rest,
  restLoader: { name: restLoaderName, size: Buffer.byteLength(restLoader) },
};
const icons = {};
for (const f of readdirSync(iconsDir).filter((f) => f.endsWith('.png')).sort()) icons[basename(f, '.png')] = hashed(join(iconsDir, f)).name;
const titleFont = hashed(join(fontsDir, 'usr/share/fonts/opentype/bebas-neue/BebasNeue-Bold.otf'), 'title').name;
const iconFont = hashed(join(fontsDir, 'usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf'), 'icons').name;

const manifest = {
  name: 'Gearshift',
  short_name: 'Gearshift',
  description: 'A 3D driving game: story levels, checkpoint races and an endless arcade road.',
  id: './',
  start_url: './',
  scope: './',
  display: 'fullscreen',
  // Each mode locks its own: the campaign landscape, the arcade portrait.
  orientation: 'any',
  background_color: '#101418',
  theme_color: '#101418',
  categories: ['games'],
  icons: [
    { src: icons['icon-192'], sizes: '192x192', type: 'image/png', purpose: 'any' },
    { src: icons['icon-512'], sizes: '512x512', type: 'image/png', purpose: 'any' },
    { src: icons['icon-maskable-512'], sizes: '512x512', type: 'image/png', purpose: 'maskable' },
  ],
};
put('manifest.webmanifest', JSON.stringify(manifest, null, 1) + '\n');

const extra = [...written.filter((n) => !Object.values(files).some((f) => f.name === n))];
const version = hashOf(written.slice().sort().map((n) => n).join('\n') + readFileSync(join(root, 'platform/web/page/index.html')) +
                       readFileSync(join(root, 'platform/web/page/sw.js')));
const buildInfo = JSON.stringify({ version, files, extra });
const fill = (text) => text.replaceAll('%BUILD%', buildInfo).replaceAll('%js%', files.js.name)
  .replaceAll('%wasm%', files.wasm.name).replaceAll('%data%', files.data.name)
  .replaceAll('%favicon%', icons['favicon-32']).replaceAll('%apple-touch-icon%', icons['apple-touch-icon'])
  .replaceAll('%title-font%', titleFont).replaceAll('%icon-font%', iconFont);
put('index.html', fill(readFileSync(join(root, 'platform/web/page/index.html'), 'utf8')));
put('sw.js', fill(readFileSync(join(root, 'platform/web/page/sw.js'), 'utf8')));

// Compressed twins, best effort for both (the page is compressed once per build).
let raw = 0, br = 0;
for (const name of written.slice()) {
  const body = readFileSync(join(out, name));
  if (/\.png$/.test(name)) continue;  // already compressed
  const b = brotliCompressSync(body, { params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: body.length,
                                                 [constants.BROTLI_PARAM_LGWIN]: 24 } });
  writeFileSync(join(out, name + '.br'), b);
  writeFileSync(join(out, name + '.gz'), gzipSync(body, { level: 9 }));
  raw += body.length;
  br += b.length;
}
console.log(`page: build ${version}, ${(raw / 1048576).toFixed(2)} MB, ${(br / 1048576).toFixed(2)} MB as brotli`);
