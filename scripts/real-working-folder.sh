#!/usr/bin/env bash
# Sourced by the picture scripts: builds what is missing and makes $work, a scratch working
# folder whose model folders link to the real CoD4 data (which stays read-only), removed at exit.
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for sub in xmodel xmodelparts xmodelsurfs materials; do
  ln -s "$root/../shared/realdata/cod4/$sub" "$work/$sub"
done
mkdir "$work/obj" "$work/images"
