#!/usr/bin/env bash
# Builds the benchmarks and runs them: OBJ formatting of one large model, the tintora program on
# a folder of textures, and corvane-cli over a generated game-sized working folder (info, obj
# --all, ma --all and tags per model, and the exports against copying what they wrote), the
# compiled animations written as XANIM_EXPORT, retrieval
# from game-sized archives, and the preview's frame rate on the largest real models.
#   scripts/bench.sh [benchmark options]
# CORVANE_BENCH_DIR=/dev/shm leaves the disk out; CORVANE_THREADS=1 runs the programs on one
# thread; CORVANE_BENCH_MODELS sets the working folder's size (3000 models).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" -DCORVANE_BENCH=ON
for bench in bench_export bench_tintora bench_corpus bench_anim bench_retrieval bench_gltf; do
  echo "== $bench" >&2
  "$root/build/bin/$bench" "$@"
done
echo "== bench_preview" >&2
xvfb-run -a -s "-screen 0 1280x1024x24" "$root/build/bin/bench_preview" "$@"
