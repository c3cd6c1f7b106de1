#!/usr/bin/env bash
# Builds, then saves a picture of the workbench on the real CoD4 data (linked into a scratch
# working folder, since the data stays read-only) with a model selected and its tree open:
#   scripts/screenshot.sh [OUT.png] [MODEL] [ITEM]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/workbench.png}")
model=${2:-vehicle_80s_hatch1_red_destructible_mp}
item=${3:-vehicle_80s_hatch_destructible_mp_LOD01}
source "$root/scripts/real-working-folder.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/bin/workbench-screenshot" "$work" "$model" "$out" "$item"
