// Checks every .glb under the given folders with the glTF validator; exits 1 on any error.
//   node tools/models/validate.js assets/models
const fs = require('fs');
const path = require('path');
const validator = require('gltf-validator');

function files(dir) {
  return fs.readdirSync(dir, {withFileTypes: true}).flatMap((e) => {
    const p = path.join(dir, e.name);
    return e.isDirectory() ? files(p) : (p.endsWith('.glb') ? [p] : []);
  });
}

(async () => {
  let bad = 0;
  const all = process.argv.slice(2).flatMap(files);
  for (const f of all) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(f)));
    const n = report.issues.numErrors, w = report.issues.numWarnings;
    if (n > 0) {
      bad++;
      console.log(`${f}: ${n} errors`);
      for (const m of report.issues.messages.filter((m) => m.severity === 0).slice(0, 5))
        console.log(`  ${m.code} ${m.pointer || ''}: ${m.message}`);
    } else if (w > 0) {
      console.log(`${f}: ok, ${w} warnings`);
    }
  }
  console.log(`${all.length} models checked, ${bad} with errors`);
  process.exit(bad ? 1 : 0);
})();
