#!/usr/bin/env bash
# validate-gltf-corpus.sh RAW_FOLDER [corvane-cli options]
#
# Exports every model of a game's raw folder (every descriptor of RAW_FOLDER/xmodel, every LOD)
# as glTF and runs the Khronos validator over every .glb file written; prints the files that
# have errors or warnings and the totals. The raw folder stays untouched: the export goes to a
# scratch working folder whose model folders link to its files. Not part of the test run (a
# whole game's folder takes minutes); the README names it.
#
# Exit status: 0 every file valid with no warning, 1 otherwise, 2 usage error.
set -euo pipefail
if [[ $# -lt 1 || ! -d $1/xmodel ]]; then
  echo "usage: $0 RAW_FOLDER [corvane-cli options]   (RAW_FOLDER holds xmodel, xmodelsurfs, ...)" >&2
  exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
raw=$(cd "$1" && pwd)
shift
"$root/scripts/install-deps.sh"
modules=$root/.cache/gltf-validator/node_modules
if [[ ! -d $modules/gltf-validator ]]; then
  echo "$0: the Khronos validator is not installed in $modules (scripts/install-deps.sh)" >&2
  exit 1
fi
[[ -x $root/build/bin/corvane-cli ]] || "$root/scripts/build.sh" -DCORVANE_TESTS=OFF >&2

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Files are linked one by one, so that "xmodel/.." is the scratch folder, never the raw folder.
for sub in xmodel xmodelparts xmodelsurfs materials images; do
  mkdir "$work/$sub"
  [[ -d $raw/$sub ]] && find "$raw/$sub" -mindepth 1 -maxdepth 1 -exec ln -s {} "$work/$sub/" \;
done
mkdir "$work/obj"

echo "== exporting $(find "$work/xmodel" -mindepth 1 -maxdepth 1 | wc -l) models of $raw" >&2
status=0
(cd "$work" && find xmodel -mindepth 1 -maxdepth 1 -print0 | sort -z |
  xargs -0 "$root/build/bin/corvane-cli" gltf --all "$@" >/dev/null 2>"$work/export-errors.txt") || status=1
if [[ $status -ne 0 ]]; then
  echo "corvane-cli reported failures (models that do not load are not validated):" >&2
  grep -c '' "$work/export-errors.txt" | xargs -I{} echo "  {} lines on standard error; the first:" >&2
  head -20 "$work/export-errors.txt" >&2
fi

echo "== validating $(find "$work/obj" -name '*.glb' | wc -l) files" >&2
total=$(find "$work/obj" -name '*.glb' | wc -l)
find "$work/obj" -name '*.glb' -print0 | sort -z |
  xargs -0 -n 500 env NODE_PATH="$modules" node "$root/tests/export/gltf-validate.js" --summary >"$work/report.txt" || true
grep -v ' files: [0-9]* errors, ' "$work/report.txt" | sed "s|$work/obj/||" || true
# A batch the validator did not finish counts as failed: the totals must cover every file.
awk -v total="$total" -v exported="$status" '/ files: [0-9]+ errors, / { files += $1; errors += $3; warnings += $5 }
     END { printf "%d files: %d errors, %d warnings\n", files, errors, warnings
           if (files != total) printf "only %d of the %d files were validated\n", files, total
           exit (errors + warnings > 0 || files != total || exported != 0) }' \
  "$work/report.txt"
