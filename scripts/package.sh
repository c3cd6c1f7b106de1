#!/usr/bin/env bash
# Installs what building needs (packaging included), builds the programs without the tests,
# and makes the Debian packages in build-package/: corvane, libtintora0, libtintora-dev.
#   sudo apt install ./build-package/*.deb
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install-deps.sh"
for tool in dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null; then
    echo "package: $tool is missing, so the packages' dependencies cannot be found (Debian: dpkg-dev, file)" >&2
    exit 1
  fi
done
echo "== building (about 10 minutes on 2 cores)" >&2
cmake -S "$root" -B "$root/build-package" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_TESTS=OFF >/dev/null
ninja -C "$root/build-package" >&2
echo "== packaging" >&2
rm -f "$root/build-package"/*.deb
(cd "$root/build-package" && cpack -G DEB) >&2
ls "$root/build-package"/*.deb
