#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is missing.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config       # build
  libzip-dev                             # the games' archives
  qt6-base-dev libqt6opengl6-dev libglu1-mesa-dev  # the window programs
  xvfb xauth fonts-dejavu-core libgl1-mesa-dri           # a display for the windows' tests and screenshots
  clang libclang-rt-14-dev               # sanitizer and fuzzing builds
  libgtest-dev libgmock-dev libbenchmark-dev
  assimp-utils imagemagick               # independent readers of what the tests write
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
sudo=""
[ "$(id -u)" -ne 0 ] && sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
