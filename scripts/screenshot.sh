#!/usr/bin/env bash
# Builds, then saves a picture of the workbench on the real CoD4 data (linked into a scratch
# working folder, since the data stays read-only) with a model selected and its tree open:
#   scripts/screenshot.sh [OUT.png] [MODEL] [ITEM] [--tip]
# --tip (anywhere) first makes the catalog of the folder (corvane-cli catalog) and shows the model's picture
# as the file list's tooltip, the screen around the window in the picture.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
# --tip may stand anywhere; the others are by position.
tipped=0
args=()
for arg in "$@"; do
  if [ "$arg" = "--tip" ]; then tipped=1; else args+=("$arg"); fi
done
set -- "${args[@]+"${args[@]}"}"
out=$(realpath -m "${1:-$root/build/workbench.png}")
model=${2:-vehicle_80s_hatch1_red_destructible_mp}
item=${3:-vehicle_80s_hatch_destructible_mp_LOD01}
source "$root/scripts/real-working-folder.sh"
tip=()
if [ "$tipped" = 1 ]; then
  (cd "$work" && "$root/build/bin/corvane-cli" catalog xmodel/* >/dev/null)
  tip=(--tip)
fi
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/bin/workbench-screenshot" "$work" "$model" "$out" "$item" "${tip[@]}"
