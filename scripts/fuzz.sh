#!/usr/bin/env bash
# Runs every fuzz target of a fuzzing build for a short time each.
#   scripts/fuzz.sh BUILD_DIR [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$1
seconds=${2:-20}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Seeds: the sample working folder and the real game files.
"$build/bin/corvane-sample" "$work/sample" >/dev/null
real="$root/../shared/realdata"
seeds_for() {
  case "$1" in
    fuzz_descriptor) echo "$work/sample/xmodel $real/cod4/xmodel" ;;
    fuzz_skeleton) echo "$work/sample/xmodelparts $real/cod4/xmodelparts" ;;
    fuzz_mesh|fuzz_export) echo "$work/sample/xmodelsurfs $real/cod4/xmodelsurfs" ;;
    fuzz_material) echo "$work/sample/materials $real/cod4/materials" ;;
    fuzz_iwi) echo "$real/iwi" ;;
    *) echo "" ;;
  esac
}

status=0
for target in "$build"/bin/fuzz_*; do
  name=$(basename "$target")
  mkdir -p "$work/corpus-$name"
  seeds=()
  for d in $(seeds_for "$name"); do [ -d "$d" ] && seeds+=("$d"); done
  echo "fuzzing $name for ${seconds}s" >&2
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=10 -print_final_stats=0 \
       -artifact_prefix="$work/" "$work/corpus-$name" "${seeds[@]}" >"$work/$name.log" 2>&1; then
    echo "$name found a fault:" >&2
    tail -n 40 "$work/$name.log" >&2
    mkdir -p "$root/build-fuzz-artifacts"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$root/build-fuzz-artifacts/" 2>/dev/null || true
    status=1
  fi
done
exit $status
