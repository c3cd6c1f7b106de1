#!/usr/bin/env bash
# Sourced by the picture scripts: builds what is missing and makes $work, a scratch working
# folder whose model folders link to the real CoD4 data (which stays read-only), removed at exit.
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh" >&2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Files are linked one by one, so that "xmodel/.." is the scratch folder, never the real data.
for sub in xmodel xmodelparts xmodelsurfs materials; do
  mkdir "$work/$sub"
  ln -s "$root/../shared/realdata/cod4/$sub"/* "$work/$sub/"
done
mkdir "$work/obj" "$work/images" "$work/xanim"
# The compiled animations beside them, for the preview's animation list.
ln -s "$root/../shared/realdata/cod4-anim/xanim"/* "$work/xanim/"
# Qt wants a runtime folder of the user's; a bare environment has none, so a private one is made.
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  mkdir -m 700 "$work/.runtime"
  export XDG_RUNTIME_DIR="$work/.runtime"
fi
