# bash completion for tobrino: its options, and as its arguments the WAV
# files (*.wav in any case) and the folders, which stand for the WAV files
# below them. After -o (--output) any file or folder, the place of the AU
# files; after "--" only arguments.

_tobrino_arguments() {  # _tobrino_arguments WORD: the folders and WAV files that begin with WORD
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -d -- "$1"; compgen -f -X '!*.[Ww][Aa][Vv]' -- "$1")
}

_tobrino_output() {  # _tobrino_output WORD: any file or folder that begins with WORD
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

_tobrino() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD - 1]} i
  COMPREPLY=()
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _tobrino_arguments "$cur"
      return
    fi
  done
  # bash takes "--output=PATH" as three words, "--output", "=" and PATH,
  # where "=" breaks words (as it does by default).
  local before=
  ((COMP_CWORD < 2)) || before=${COMP_WORDS[COMP_CWORD - 2]}
  if [[ $cur == = && $prev == --output ]]; then
    _tobrino_output ""
    return
  fi
  if [[ $prev == -o || $prev == --output || ($prev == = && $before == --output) ]]; then
    _tobrino_output "$cur"
    return
  fi
  case $cur in
    --output=*) _tobrino_output "${cur#--output=}" ;;
    -*)
      mapfile -t COMPREPLY < <(compgen -W '-y --yes -n --no-clobber -q --quiet -o --output
        --standard --specified -h --help -V --version' -- "$cur")
      ;;
    *) _tobrino_arguments "$cur" ;;
  esac
}

complete -F _tobrino tobrino
