#!/usr/bin/env bash
# Grows the committed fuzzing corpus: fuzzes from fresh seeds and fuzz/corpus
# for SECONDS (default 1800) with two workers (TOBRINO_FUZZ_JOBS of them when
# set), then replaces fuzz/corpus with the merge of everything found, keeping
# only inputs that add coverage. TOBRINO_FUZZ_BUILD names the build folder.
#   fuzz/grow_corpus.sh [SECONDS]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-1800}
build=${TOBRINO_FUZZ_BUILD:-$root/build-fuzz}  # where it builds
CC=clang CXX=clang++ cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target wave_fuzzer make_fuzz_seeds
fuzzer="$build/fuzz/wave_fuzzer"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/grown" "$work/merged"
"$build/fuzz/make_fuzz_seeds" "$work/grown"
if [ -d "$root/fuzz/corpus" ]; then cp "$root/fuzz/corpus"/* "$work/grown"/; fi

# Inputs stay small so that runs stay fast: at 1 Hz every input frame gives
# 8000 output frames, and nothing else caps the work of one input.
(cd "$work" && "$fuzzer" -jobs=${TOBRINO_FUZZ_JOBS:-2} -workers=${TOBRINO_FUZZ_JOBS:-2} -max_len=1024 -timeout=10 \
  -max_total_time="$seconds" -print_final_stats=1 grown >/dev/null 2>&1) || true
grep -h -E '^stat::(number_of_executed_units|average_exec_per_sec)|^==.*ERROR' "$work"/fuzz-*.log
if ls "$work"/crash-* "$work"/leak-* "$work"/timeout-* "$work"/oom-* >/dev/null 2>&1; then
  echo "grow_corpus: the fuzzer found a failure; see $work" >&2
  trap - EXIT
  exit 1
fi

"$fuzzer" -merge=1 "$work/merged" "$work/grown" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files'
rm -rf "$root/fuzz/corpus"
mkdir "$root/fuzz/corpus"
cp "$work/merged"/* "$root/fuzz/corpus"/
echo "fuzz/corpus: $(ls "$root/fuzz/corpus" | wc -l) inputs"
