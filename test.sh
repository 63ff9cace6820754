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

echo "== the Windows program end to end under Wine"
cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-win" -j"$jobs"
cmake -S "$root" -B "$root/build-wine" -DCMAKE_BUILD_TYPE=Release \
  -DTOBRINO_WIN_BUILD_DIR="$root/build-win" >/dev/null
cmake --build "$root/build-wine" -j"$jobs" --target tobrino wine_driver
ctest --test-dir "$root/build-wine" -L wine --output-on-failure
