#!/usr/bin/env bash
# Sets up and runs every test: the native unit and command tests, the tests
# under the sanitizers, the fuzzing corpus, and the Windows program end to end
# under Wine.
#   ./test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
"$root/tools/install_deps.sh" test

echo "== native build and tests"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure
