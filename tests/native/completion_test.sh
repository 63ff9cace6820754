#!/usr/bin/env bash
# The shell completions tried in a folder of WAV files, other files and
# folders: what each offers after a word, against the options that the
# command's --help names.
#   completion_test.sh bash COMPLETION TOBRINO
#   completion_test.sh zsh COMPLETION TOBRINO
#       bash calls the completion function as readline would; zsh lists the
#       completions of a line typed in an interactive shell on a
#       pseudo-terminal
set -euo pipefail
[ $# -eq 3 ] || {
  sed -n '2,9s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
shell=$1 completion=$(realpath "$2") tobrino=$(realpath "$3")
here=$(cd "$(dirname "$0")" && pwd)
failures=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Every option of --help, in both spellings, "--" (the end of the options) left out.
options=$(LC_ALL=C "$tobrino" --help | sed -n 's/^  \(-[^ ].*\)/\1/p' |
  sed 's/  .*//; s/ PATH//g; s/, /\n/g' | grep -vx -- '--' | sort)
[ "$(wc -l <<<"$options")" -ge 10 ] || { echo "--help names too few options: $options" >&2; exit 1; }
long_options=$(grep -- '^--' <<<"$options")

cd "$work"
mkdir "sub dir" rec
touch -- a.wav B.WAV notes.txt "my voice.wav" -x.wav
[ "$shell" != bash ] || [ "$(bash -c 'source "$0"; complete -p tobrino' "$completion")" = \
  "complete -F _tobrino tobrino" ] || { echo "  FAIL  complete does not name _tobrino" && failures=1; }

case $shell in
  bash)
    # complete LINE...: the words of a command line, the last one being
    # completed; the offers sorted, one a line.
    complete_line() {
      bash -c 'source "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _tobrino
        printf "%s\n" "${COMPREPLY[@]}"' complete "$completion" "$@" | sort
    }
    ;;
  zsh)
    command -v zsh >/dev/null || { echo "zsh is missing: run tools/install_deps.sh test" >&2; exit 1; }
    # complete WORD...: the words typed as one line, then the key that lists
    # what completes it.
    complete_line() {
      zsh -f "$here/zsh_completions.zsh" "$(dirname "$completion")" "$*" | sort
    }
    ;;
  *)
    echo "no shell $shell" >&2
    exit 2
    ;;
esac

check() {  # check WHAT EXPECTED LINE...
  local what=$1 expected=$2
  shift 2
  local got
  got=$(complete_line "$@")
  if [ "$got" = "$(sort <<<"$expected")" ]; then
    echo "  ok    $what"
  else
    printf '  FAIL  %s\n    got:      %s\n    expected: %s\n' "$what" "${got//$'\n'/ | }" \
      "$(sort <<<"$expected" | tr '\n' '|')"
    failures=$((failures + 1))
  fi
}

everything=$'B.WAV\n-x.wav\na.wav\nmy voice.wav\nnotes.txt\nrec/\nsub dir/'
wav_and_folders=$(grep -v notes.txt <<<"$everything")
if [ "$shell" = bash ]; then
  # bash gets the folders' names alone; readline adds the slash.
  everything=${everything//\//}
  wav_and_folders=${wav_and_folders//\//}
fi
check "after -- every option with its long name" "$long_options" tobrino --
if [ "$shell" = bash ]; then
  check "after - every option of --help" "$options" tobrino -
else
  # zsh offers the arguments that begin with - beside the options.
  check "after - every option of --help, and -x.wav" "$options"$'\n-x.wav' tobrino -
fi
check "an argument: the WAV files in any case and the folders" "$wav_and_folders" tobrino ""
check "an argument that begins with a name" "my voice.wav" tobrino my
check "after -o any file or folder" "$everything" tobrino -o ""
check "after --output any file or folder" "$everything" tobrino --output ""
check "after \"--\" a name that begins with - is an argument" "-x.wav" tobrino -q -- -
if [ "$shell" = bash ]; then
  # Where "=" breaks words, as it does unless told otherwise.
  check "after --output= any file or folder" "$everything" tobrino --output = ""
  check "after --output=n the files that begin with n" "notes.txt" tobrino --output = n
fi

echo "$failures failed"
[ "$failures" -eq 0 ]
