#!/usr/bin/env bash
# Runs a build's tests with ctest, and then names every check that was skipped, with its
# reason: a skipped check did not run, so it fails the run unless CORVANE_ALLOW_SKIPS=1 says
# skipping is meant.
#   scripts/run-tests.sh BUILD_DIR [ctest options]
set -uo pipefail
build=$1
shift
log=$(mktemp)
trap 'rm -f "$log"' EXIT
ctest --test-dir "$build" --output-on-failure "$@" 2>&1 | tee "$log"
status=${PIPESTATUS[0]}

mapfile -t skipped < <(sed -n '/The following tests did not run:/,/^$/p' "$log" |
  sed -nE 's/^[[:space:]]*[0-9]+ - (.*) \(Skipped\)$/\1/p')
# The real game files live beside the project (../shared/realdata); a machine without them
# cannot run the checks that read them. Those skips are named, but are not the machine's fault.
realdata=$(cd "$(dirname "$0")/.." && pwd)/../shared/realdata
unexplained=0
if [ ${#skipped[@]} -gt 0 ]; then
  echo "== ${#skipped[@]} check(s) skipped in $build:" >&2
  for name in "${skipped[@]}"; do
    pattern="^$(printf '%s' "$name" | sed 's/[.[\*^$()+?{|]/\\&/g')\$"
    reason=$(ctest --test-dir "$build" -R "$pattern" -V 2>&1 | grep -A1 -E ': Skipped$' | tail -n 1 |
      sed -E 's/^[0-9]+: //')
    echo "  $name: ${reason:-no reason given}" >&2
    if [ -d "$realdata" ] || ! printf '%s' "$reason" | grep -q 'real'; then unexplained=$((unexplained + 1)); fi
  done
  [ -d "$realdata" ] || echo "The real game files are not at $realdata: the checks above that read them did not run." >&2
  if [ "$unexplained" -gt 0 ] && [ "${CORVANE_ALLOW_SKIPS:-0}" != 1 ]; then
    echo "A skipped check is a check that did not run. Install what it needs (scripts/install-deps.sh)," \
      "or set CORVANE_ALLOW_SKIPS=1 to accept the skips above." >&2
    [ "$status" -eq 0 ] && status=1
  fi
fi
exit "$status"
