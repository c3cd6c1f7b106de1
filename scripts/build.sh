#!/usr/bin/env bash
# Configures and builds the suite into build/ (programs in build/bin, libraries in build/lib).
# Extra arguments go to cmake, e.g. -DCORVANE_TESTS=OFF.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cmake -S "$root" -B "$root/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
ninja -C "$root/build"
