#!/usr/bin/env bash
# Sets up, builds and runs the terminal front end on a WAV file (by default the
# bundled sample), writing the AU file beside it.
#   ./tobrino.sh [FILE.wav]
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
"$root/tools/install_deps.sh" build >&2
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build" -j"$(nproc)" --target tobrino >/dev/null
input=${1:-"$root/samples/voice.wav"}
exec "$root/build/shell/posix/tobrino" "$input"
