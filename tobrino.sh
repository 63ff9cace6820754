#!/usr/bin/env bash
# Sets up, builds and runs the terminal front end on a WAV file. Without an
# argument it converts a copy of the bundled sample in build/sample/ (the
# repository itself is left as it is); a file given is converted beside
# itself, as the command does.
#   ./tobrino.sh [FILE.wav]
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install_deps.sh" build >&2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tobrino >/dev/null
tobrino=$root/build/tobrino
if [ $# -eq 0 ]; then
  sample=$root/build/sample
  mkdir -p "$sample"
  cp "$root/samples/voice.wav" "$sample/voice.wav"
  rm -f "$sample/voice.au"
  "$tobrino" "$sample/voice.wav"
  echo "Converted the bundled sample: $sample/voice.au" >&2
else
  exec "$tobrino" "$@"
fi
