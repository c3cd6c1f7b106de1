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
    fuzz_descriptor) echo "$work/sample/xmodel $real/cod4/xmodel $real/waw/xmodel" ;;
    fuzz_skeleton) echo "$work/sample/xmodelparts $real/cod4/xmodelparts" ;;
    fuzz_mesh|fuzz_export) echo "$work/sample/xmodelsurfs $real/cod4/xmodelsurfs" ;;
    fuzz_material) echo "$work/sample/materials $real/cod4/materials" ;;
    fuzz_iwi) echo "$real/iwi $real/cod2/images $real/waw/images $real/bo1/images" ;;
    fuzz_xmodel_export) echo "$real/model_export" ;;
    fuzz_xanim) echo "$real/cod4-anim/xanim $real/uo/xanim $real/cod2/xanim $real/bo1/xanim" ;;
    fuzz_texture) echo "$work/seeds-texture" ;;
    fuzz_character) echo "$work/seeds-character" ;;
    fuzz_viewer) echo "$real/iwi $work/sample/images" ;;
    fuzz_cod2|fuzz_codbo|fuzz_uo) echo "$work/seeds-$1" ;;
    *) echo "" ;;
  esac
}

# The texture target takes a first byte that picks the reader: even DDS, odd TGA.
mkdir -p "$work/seeds-texture"
for image in "$work"/sample/images/*.dds; do
  { printf '\x00'; cat "$image"; } > "$work/seeds-texture/$(basename "$image")"
done
for skin in "$work"/sample/skins/*.tga; do
  { printf '\x01'; cat "$skin"; } > "$work/seeds-texture/$(basename "$skin")"
done

# Character files in the forms the games write them.
mkdir -p "$work/seeds-character"
printf 'main()
{
	self setModel("body_a");
	codescripts\character::attachHead( "alias_heads", xmodelalias\alias_heads::main() );
	self attach("hat_a", "j_head", true);
	self.voice = "american";
}

precache()
{
	precacheModel("body_a");
	precacheModel("hat_a");
}
' \
  >"$work/seeds-character/c_soldier.gsc"
printf 'main()
{
	self setModel("body_a");
	self.hatModel = "hat_a";
	self attach(self.hatModel);
}
' \
  >"$work/seeds-character/c_hat_field.gsc"

# The generation targets take a first byte that picks the reader: even descriptor, odd mesh.
for pair in cod2:sample_lamp_cod2 codbo:sample_lamp_bo uo:sample_lamp_uo; do
  target=${pair%%:*} model=${pair#*:}
  mkdir -p "$work/seeds-fuzz_$target"
  { printf '\0'; cat "$work/sample/xmodel/$model"; } >"$work/seeds-fuzz_$target/descriptor"
  { printf '\1'; cat "$work/sample/xmodelsurfs/${model}_lod0"; } >"$work/seeds-fuzz_$target/mesh"
done

status=0
for target in "$build"/bin/fuzz_*; do
  name=$(basename "$target")
  mkdir -p "$work/corpus-$name"
  seeds=()
  for d in $(seeds_for "$name"); do [ -d "$d" ] && seeds+=("$d"); done
  echo "fuzzing $name for ${seconds}s" >&2
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=1024 -timeout=60 -print_final_stats=0 \
       -artifact_prefix="$work/" "$work/corpus-$name" "${seeds[@]}" >"$work/$name.log" 2>&1; then
    echo "$name found a fault:" >&2
    tail -n 40 "$work/$name.log" >&2
    mkdir -p "$root/build-fuzz-artifacts"
    cp "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* "$root/build-fuzz-artifacts/" 2>/dev/null || true
    status=1
  fi
done
exit $status
