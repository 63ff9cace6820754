# What zsh lists for a command line, with the completions of a folder on its
# function path: the line is typed into an interactive zsh on a
# pseudo-terminal, then the key that lists the choices; the listing is what
# the shell writes between the line and the line drawn again below it, given
# one completion a line.
#   zsh -f zsh_completions.zsh FOLDER LINE
zmodload zsh/zpty

# Reads what the shell writes until a line begins with MARK (which the shell
# computes, so that the echo of the command typed does not match).
read_until() {
  local chunk waited=0
  while (( waited++ < 400 )); do
    chunk=
    if zpty -r -t shell chunk; then
      output+=$chunk
      [[ $output == *$'\n'$1* ]] && return 0
    else
      sleep 0.05
    fi
  done
  print -u2 "zsh gave no answer within 20 s: $output"
  exit 1
}

zpty shell "TERM=dumb PS1='> ' zsh -f -i"
output=
zpty -w shell "unset zle_bracketed_paste; setopt no_prompt_cr no_prompt_sp no_beep;" \
  "fpath=(${(q)1} \$fpath); autoload -Uz compinit; compinit -u -D; LISTMAX=0;" \
  "bindkey -e; print -r -- \$((6 * 7))ready"
read_until 42ready
# The line, the key that lists the choices at its end (^D), the line emptied
# (^U), and a command whose output says that all is done.
output=
zpty -w -n shell "$2"$'\x04\x15'"print -r -- \$((6 * 7))done"$'\n'
read_until 42done
zpty -d shell
# The listing's words one a line, unquoted, their descriptions left out.
listing=0 cr=$'\r' nl=$'\n'
for line in "${(@f)${output//$cr/$nl}}"; do
  if (( listing )); then
    [[ $line == '> '* || $line == *'$((6 * 7))done'* ]] && break
    for word in ${(z)${line%%  -- *}}; do print -r -- ${(Q)word}; done
  elif [[ $line == ("> "|)"$2" ]]; then
    listing=1
  fi
done
