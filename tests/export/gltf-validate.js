// node gltf-validate.js [--summary] FILE.glb...: the Khronos glTF validator's verdict on each
// file (every error and warning printed); with --summary, a last line counting the files, errors
// and warnings. Exit 1 when any has an error or a warning.
const validator = require('gltf-validator');
const fs = require('fs');
(async () => {
  let args = process.argv.slice(2);
  const summary = args[0] === '--summary';
  if (summary) args = args.slice(1);
  let errors = 0, warnings = 0;
  for (const path of args) {
    const report = await validator.validateBytes(new Uint8Array(fs.readFileSync(path)), {maxIssues: 100});
    const bad = report.issues.messages.filter((m) => m.severity <= 1);
    for (const m of bad) console.log(`${path}: ${m.code} ${m.message} ${m.pointer || ''}`);
    errors += report.issues.numErrors;
    warnings += report.issues.numWarnings;
  }
  if (summary) console.log(`${args.length} files: ${errors} errors, ${warnings} warnings`);
  process.exit(errors + warnings > 0 ? 1 : 0);
})();
