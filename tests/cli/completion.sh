#!/bin/bash
# The bash completion of corvane-cli and tintora, as bash-completion runs it: the commands and
# options come from the programs' own --help, option values and files as each option takes.
#   completion.sh SOURCE_DIR BIN_DIR
source_dir=$1
bin_dir=$2
if [ ! -f /usr/share/bash-completion/bash_completion ]; then
  echo "bash-completion is not installed (scripts/install-deps.sh installs it): completion was not tried"
  exit 77
fi
source /usr/share/bash-completion/bash_completion
source "$source_dir/data/completion/corvane-cli"
source "$source_dir/data/completion/tintora"
PATH="$bin_dir:$PATH"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir xmodel && touch xmodel/lamp a.iwi b.gsc

status=0
# complete WORDS...: what the completion offers for the last word, one line, sorted.
complete_line() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  COMPREPLY=()
  "_${1//-/_}" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() {
  local want=$1
  shift
  local got
  got=$(complete_line "$@")
  if [ "$got" != "$want" ]; then
    echo "completing \"$*\" offered \"$got\", not \"$want\"" >&2
    status=1
  fi
}
expect "gltf " corvane-cli gl
expect "catalog " corvane-cli cat
expect "--version " corvane-cli --vers
expect "--view " corvane-cli gltf --vi
expect "front " corvane-cli render --view fr
expect "xmodel " corvane-cli obj xm
expect "b.gsc " corvane-cli gltf --character b
expect "--tildes " tintora --til
expect "a.iwi " tintora a
exit $status
