#!/usr/bin/env bash
# Builds, then saves a picture of the 3D preview of a real CoD4 model (the data linked into a
# scratch working folder, since it stays read-only):
#   scripts/preview-screenshot.sh [OUT.png] [MODEL] [LOD] [--floor] [--materials] [--uv] [--bone-names]
#                                 [--anim NAME [--at SECONDS]]
# --anim plays one of ../shared/realdata/cod4-anim/xanim on the model for SECONDS before the picture:
#   scripts/preview-screenshot.sh build/roll.png body_mp_usmc_rifleman 0 --anim run_death_roll --at 1.5
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=$(realpath -m "${1:-$root/build/preview.png}")
model=${2:-vehicle_80s_hatch1_red_destructible_mp}
lod=${3:-0}
shift $(( $# < 3 ? $# : 3 ))
source "$root/scripts/real-working-folder.sh"
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/bin/preview-screenshot" "$work" "$model" "$lod" "$out" "$@"
