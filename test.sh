#!/usr/bin/env bash
# Sets up and runs every test: the native unit, settings, command and fault
# tests, the same under the sanitizers, the fuzzing corpus, the Windows
# program (the built file, and end to end under Wine) and the release: the
# archive, the Windows installer and the Debian package. Builds in
# build-test/, a tree of its own. A stage that finds no test fails.
#   ./test.sh
set -euo pipefail
root=$(cd "$(dirname "$0")" && pwd)
out=$root/build-test
jobs=$(nproc)
"$root/tools/install_deps.sh" test

configure() {  # configure FOLDER ARGS...
  local folder=$1
  shift
  cmake -S "$root" -B "$out/$folder" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=ON "$@" \
    >/dev/null
}
run_ctest() {  # run_ctest FOLDER ARGS...
  local folder=$1
  shift
  ctest --test-dir "$out/$folder" --output-on-failure --no-tests=error "$@"
}
sanitizer_env=(env ASAN_OPTIONS=abort_on_error=1:detect_leaks=1
  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1)

# Every label runs in some stage: the native stage and the sanitizers' take
# all but wine (unit, settings, resources, cli, faults, bench), the Windows
# stage exe and wine, the last release.
echo "== native build and tests"
configure native -DCMAKE_BUILD_TYPE=Release
cmake --build "$out/native" -j"$jobs"
run_ctest native -j"$jobs" -LE wine

echo "== unit, settings, command and fault tests under ASan and UBSan"
configure sanitize -DTOBRINO_SANITIZE=address,undefined
cmake --build "$out/sanitize" -j"$jobs"
"${sanitizer_env[@]}" ctest --test-dir "$out/sanitize" --output-on-failure --no-tests=error \
  -j"$jobs" -LE wine

echo "== unit tests under TSan, abort requests from another thread among them"
configure tsan -DTOBRINO_SANITIZE=thread
cmake --build "$out/tsan" -j"$jobs" --target unit_tests
TSAN_OPTIONS=halt_on_error=1 run_ctest tsan -j"$jobs" -L unit

echo "== fuzzing corpus and seeds replayed under ASan and UBSan"
CC=clang CXX=clang++ cmake -S "$root" -B "$out/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$out/fuzz" -j"$jobs" --target wave_fuzzer make_fuzz_seeds
rm -rf "$out/fuzz/seeds" && mkdir "$out/fuzz/seeds"
"$out/fuzz/fuzz/make_fuzz_seeds" "$out/fuzz/seeds"
for corpus in "$root/fuzz/corpus" "$out/fuzz/seeds"; do
  [ -n "$(ls -A "$corpus")" ] || { echo "no inputs in $corpus" >&2; exit 1; }
done
# Each input once, in groups of 16 on every CPU (a few take seconds under the
# sanitizers); a failing input fails its group, and xargs then fails.
find "$root/fuzz/corpus" "$out/fuzz/seeds" -type f -print0 | sort -z |
  xargs -0 -n 16 -P "$jobs" "${sanitizer_env[@]}" "$out/fuzz/fuzz/wave_fuzzer" -timeout=60 \
    -artifact_prefix="$out/fuzz/"

echo "== the Windows program: the built file, and end to end under Wine"
# The cross build makes the driver of the tests under Wine too, and takes the
# release archive's zip writer from the native build.
cmake -S "$root" -B "$out/win" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DBUILD_TESTING=OFF -DTOBRINO_WINE_DRIVER=ON -DTOBRINO_HOST_BUILD_DIR="$out/native" >/dev/null
cmake --build "$out/win" -j"$jobs"
configure wine -DCMAKE_BUILD_TYPE=Release -DTOBRINO_WIN_BUILD_DIR="$out/win"
cmake --build "$out/wine" -j"$jobs" --target tobrino wine_inputs exe_tests release_tests
run_ctest wine -L exe
run_ctest wine -L wine

echo "== the release: the archive, the installer and the Debian package, made by one command;" \
  "their contents, made again in other folders, installed under Wine and by dpkg"
"$root/release/release.sh" "$out/wine" "$out/win"
run_ctest wine -L release
