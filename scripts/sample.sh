#!/usr/bin/env bash
# Installs what is missing, builds, writes the bundled sample working folder to sample/ and
# exports every LOD of its models as OBJ, printing each file written.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
echo "== building (a fresh machine: about 10 minutes on 2 cores)" >&2
"$root/scripts/build.sh" -DCORVANE_TESTS=OFF >&2
echo "== writing the sample to sample/ and exporting it" >&2
rm -rf "$root/sample"
"$root/build/bin/corvane-sample" "$root/sample" >/dev/null
cd "$root/sample"
"$root/build/bin/corvane-cli" obj --all xmodel/*
