#!/usr/bin/env bash
# Sets up and runs every test: the native unit and command tests, the tests
# under the sanitizers, the fuzzing corpus, the Windows program end to end
# under Wine, and its release archive.
#   ./test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc)
"$root/tools/install_deps.sh" test

echo "== native build and tests"
cmake -S "$root" -B "$root/build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$root/build" -j"$jobs"
ctest --test-dir "$root/build" -j"$jobs" --output-on-failure

echo "== unit tests under ASan and UBSan"
sanitizer_env=(env ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)
cmake -S "$root" -B "$root/build-sanitize" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOBRINO_SANITIZE=address,undefined >/dev/null
cmake --build "$root/build-sanitize" -j"$jobs" --target unit_tests fault_tests tobrino
"${sanitizer_env[@]}" "$root/build-sanitize/tests/unit/unit_tests" --gtest_brief=1

echo "== fault tests on real file systems, the command under ASan and UBSan"
"${sanitizer_env[@]}" "$root/build-sanitize/tests/faults/fault_tests"

echo "== unit tests under TSan, abort requests from another thread among them"
cmake -S "$root" -B "$root/build-tsan" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTOBRINO_SANITIZE=thread >/dev/null
cmake --build "$root/build-tsan" -j"$jobs" --target unit_tests
TSAN_OPTIONS=halt_on_error=1 "$root/build-tsan/tests/unit/unit_tests" --gtest_brief=1

echo "== fuzzing corpus and seeds replayed under ASan and UBSan"
CC=clang CXX=clang++ cmake -S "$root" -B "$root/build-fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-fuzz" -j"$jobs" --target wave_fuzzer make_fuzz_seeds
rm -rf "$root/build-fuzz/seeds" && mkdir "$root/build-fuzz/seeds"
"$root/build-fuzz/fuzz/make_fuzz_seeds" "$root/build-fuzz/seeds"
"${sanitizer_env[@]}" "$root/build-fuzz/fuzz/wave_fuzzer" -runs=0 -timeout=60 \
  "$root/fuzz/corpus" "$root/build-fuzz/seeds"

echo "== the Windows program: the built file, and end to end under Wine"
cmake -S "$root" -B "$root/build-win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$root/build-win" -j"$jobs"
cmake -S "$root" -B "$root/build-wine" -DCMAKE_BUILD_TYPE=Release \
  -DTOBRINO_WIN_BUILD_DIR="$root/build-win" >/dev/null
cmake --build "$root/build-wine" -j"$jobs" --target tobrino wine_driver exe_tests release_tests
ctest --test-dir "$root/build-wine" -L exe --output-on-failure
ctest --test-dir "$root/build-wine" -L wine --output-on-failure

echo "== the release archive: its contents, made again in another folder, unpacked and run under Wine"
cmake --build "$root/build-win" -j"$jobs" --target release
ctest --test-dir "$root/build-wine" -L release --output-on-failure
