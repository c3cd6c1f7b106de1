#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the unit and end-to-end
# tests, the same tests under AddressSanitizer and UndefinedBehaviorSanitizer, and a short run
# of every fuzz target.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
# Qt wants a runtime folder of the user's; a bare environment has none, so a private one is made.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
  trap 'rm -rf "$XDG_RUNTIME_DIR"' EXIT
fi
"$root/scripts/install-deps.sh"

echo "== formatting" >&2
"$root/scripts/check-format.sh"

echo "== build and test" >&2
"$root/scripts/build.sh" -DCORVANE_TESTS=ON -DCORVANE_BENCH=ON -DCORVANE_WERROR=ON
"$root/scripts/run-tests.sh" "$root/build" -j "$jobs"

echo "== sanitizers and fuzzing (clang)" >&2
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-sanitize" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCORVANE_TESTS=ON -DCORVANE_SANITIZE=ON -DCORVANE_FUZZ=ON -DCORVANE_GUI=OFF -DCORVANE_RENDER=OFF -DCORVANE_WERROR=ON >/dev/null
ninja -C "$root/build-sanitize"
# The exhaustive number comparisons run a twentieth of their values here.
CORVANE_TEST_SCALE=20 ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  "$root/scripts/run-tests.sh" "$root/build-sanitize" -j "$jobs"
"$root/scripts/fuzz.sh" "$root/build-sanitize" "${FUZZ_SECONDS:-20}"

echo "== the conversion library's threads (ThreadSanitizer)" >&2
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-tsan" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCORVANE_TESTS=ON -DCORVANE_GUI=OFF -DCORVANE_RENDER=OFF \
  -DCMAKE_CXX_FLAGS=-fsanitize=thread -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread \
  -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread >/dev/null
ninja -C "$root/build-tsan" tintora_tests
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/bin/tintora_tests" --gtest_filter='Reporter.*:Program.*'

echo "== all tests passed" >&2
