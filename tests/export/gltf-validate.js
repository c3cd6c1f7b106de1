// node validate.js FILE.glb...: the Khronos glTF validator's verdict on each file; exit 1 when
// any has an error or a warning.
const validator = require('gltf-validator');
const fs = require('fs');
(async () => {
  let failed = false;
  for (const path of process.argv.slice(2)) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(path)), {maxIssues: 100});
    const bad = report.issues.messages.filter((m) => m.severity <= 1);
    for (const m of bad) console.log(`${path}: ${m.code} ${m.message} ${m.pointer || ''}`);
    failed = failed || bad.length > 0;
  }
  process.exit(failed ? 1 : 0);
})();
