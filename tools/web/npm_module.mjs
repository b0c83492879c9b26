// An npm package the web tools need (Lighthouse, puppeteer-core, pngjs), installed into build/node
// on first use, as the model check's glTF validator is: importNpm('lighthouse', 'lighthouse@12').
import { execFileSync } from 'node:child_process';
import { existsSync, mkdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { join, resolve } from 'node:path';

export async function importNpm(name, spec = name) {
  const modules = resolve('build/node');
  if (!existsSync(join(modules, 'node_modules', name))) {
    mkdirSync(modules, { recursive: true });
    execFileSync('npm', ['install', '--silent', '--prefix', modules, spec], { stdio: 'inherit' });
  }
  return (await import(createRequire(join(modules, 'x.js')).resolve(name))).default;
}
