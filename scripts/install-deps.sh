#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config       # build
  libzip-dev                             # the games' archives
  libsquish-dev libpng-dev               # glTF textures: DXT decoding, PNG writing
  nlohmann-json3-dev                     # the tests read the glTF files' JSON
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev  # the window programs
  xvfb xauth fonts-dejavu-core libgl1-mesa-dri           # a display for the windows' tests and screenshots
  clang libclang-rt-14-dev               # sanitizer and fuzzing builds
  clang-format                           # the sources' formatting, checked by the tests
  libgtest-dev libgmock-dev libbenchmark-dev
  assimp-utils imagemagick               # independent readers of what the tests write
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}" >&2
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -qq
  $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The Khronos glTF validator (npm), which the tests run on every glTF file they write; without
# Node.js the tests skip it.
root=$(cd "$(dirname "$0")/.." && pwd)
validator="$root/.cache/gltf-validator"
if [ ! -d "$validator/node_modules/gltf-validator" ] && command -v npm >/dev/null; then
  npm install --prefix "$validator" --no-audit --no-fund gltf-validator@2.0.0-dev.3.10 >/dev/null 2>&1 ||
    echo "The glTF validator could not be installed; the tests skip it." >&2
fi
