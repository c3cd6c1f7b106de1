#!/bin/sh
# Every program answers --version (its name and the project's version, one line) and --help
# (its usage on standard output), exit 0, with no display to open.
#   programs-answer.sh VERSION PROGRAM...
version=$1
shift
status=0
for program in "$@"; do
  name=$(basename "$program")
  [ "$name" = tintora_cli ] && name=tintora
  said=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --version)
  if [ $? -ne 0 ] || [ "$said" != "$name $version" ]; then
    echo "$program --version said \"$said\", not \"$name $version\"" >&2
    status=1
  fi
  helped=$(env -u DISPLAY -u WAYLAND_DISPLAY "$program" --help)
  if [ $? -ne 0 ] || ! printf '%s\n' "$helped" | head -n 1 | grep -q "^usage: $name"; then
    echo "$program --help did not begin with its usage: \"$(printf '%s\n' "$helped" | head -n 1)\"" >&2
    status=1
  fi
done
exit $status
