#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing, and the
# Khronos glTF validator (npm) the tests run on every glTF file they write.
#   scripts/install-deps.sh
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

packages=(
  cmake ninja-build g++ pkg-config       # build
  libzip-dev                             # the games' archives
  libsquish-dev libpng-dev               # glTF textures: DXT decoding, PNG writing
  nlohmann-json3-dev                     # the tests read the glTF files' JSON
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev  # the window programs
  xvfb xauth fonts-dejavu-core libgl1-mesa-dri           # a display for the windows' tests and screenshots
  libegl-dev libegl-mesa0 libfreetype-dev  # pictures without a display: EGL (Mesa), their names
  clang libclang-rt-14-dev               # sanitizer and fuzzing builds
  clang-format                           # the sources' formatting, checked by the tests
  libgtest-dev libgmock-dev libbenchmark-dev
  assimp-utils imagemagick               # independent readers of what the tests write
  util-linux                             # unshare: the full-disk test without root
  git                                    # the formatting check lists the sources it tracks
  file dpkg-dev                          # cpack's Debian packages and their dependencies
  libjs-three                            # the catalog page's 3D view (three.js, copied beside it)
  chromium                               # the catalog page tried in a browser by the tests
  bash-completion                        # the command-line programs' completion, tried by the tests
)
# The glTF validator runs on Node.js; a machine that has its own keeps it.
command -v node >/dev/null || packages+=(nodejs npm)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "== installing ${#missing[@]} Debian packages and what they need (a fresh machine: about 250" \
    "packages, 5 to 10 minutes): ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  # One line a package set up, so that a long installation shows how it goes.
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}" 2>&1 |
    { grep --line-buffered -E '^(Setting up|E:|W:)' || true; } >&2
  still=()
  for p in "${missing[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || still+=("$p")
  done
  if [ ${#still[@]} -gt 0 ]; then
    echo "install-deps: these packages could not be installed: ${still[*]}" >&2
    exit 1
  fi
fi

validator="$root/.cache/gltf-validator"
if [ ! -d "$validator/node_modules/gltf-validator" ]; then
  echo "== installing the Khronos glTF validator (npm) into .cache/gltf-validator" >&2
  if ! npm install --prefix "$validator" --no-audit --no-fund gltf-validator@2.0.0-dev.3.10 >&2; then
    echo "install-deps: the glTF validator could not be installed; the glTF tests that run it will" \
      "fail (CORVANE_ALLOW_SKIPS=1 lets them skip)" >&2
  fi
fi

player="$root/.cache/gltf-player"
if [ ! -d "$player/node_modules/three" ]; then
  echo "== installing three.js (npm) into .cache/gltf-player, to play exported animations" >&2
  if ! npm install --prefix "$player" --no-audit --no-fund three@0.170.0 >&2; then
    echo "install-deps: three.js could not be installed; the test that plays exported animations" \
      "in it will fail (CORVANE_ALLOW_SKIPS=1 lets it skip)" >&2
  fi
fi
