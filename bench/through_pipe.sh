#!/bin/sh
# The benchmark's pipe: the WAV file through a pipe from cat into the command,
# which reads its standard input once, in order.
#   through_pipe.sh TOBRINO WAV OUT.au
set -e
cat "$2" | "$1" -o "$3" -
