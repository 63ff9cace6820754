#!/usr/bin/env bash
# The benchmark: the native tobrino command end to end against sox, ffmpeg and
# `cat FILE > /dev/null` (the cost of just reading the file), the same command
# on all CPUs, and the Windows program under Wine when it has been built; then
# the conversion core alone under Google Benchmark. This script runs the
# commands; bench/report.py turns their figures into the Markdown report.
#
#   bench/run.sh [--runs N] [--cpus LIST] [--dir SCRATCH] [--exe TOBRINO.EXE] [--inputs LIST]
#                [--build-dir DIR] [--no-core] [--no-record]
#
#   --runs N        timed rounds (default 5); medians are reported
#   --cpus LIST     CPUs the pinned commands run on, as taskset takes them
#                   (default: the two CPUs least busy over one second before
#                   the timing starts)
#   --dir DIR       scratch folder for inputs and outputs (default
#                   /tmp/tobrino-bench); the inputs are made once and kept there
#   --exe PATH      the Windows program (default build-win/tobrino.exe);
#                   skipped when absent
#   --inputs L      only these inputs, by name, comma-separated
#                   (s44,m48,e11,h96,s44-3h,rf64-12h,s44-1s)
#   --build-dir DIR the Release tree to build in (default build-bench/)
#   --no-core       leave out the Google Benchmark of the core
#   --no-record     leave bench/results.md and README.md as they are
#
# Builds a Release tree, makes the inputs with make_wav, runs every command
# once untimed, then times them round robin, round after round, so that a
# drift of the machine meets all of them alike. Wall time is taken around each
# command; peak resident memory and user + system time come from
# /usr/bin/time. Leaves the figures in DIR (times.tsv has every single run),
# prints the report and leaves it in DIR/results.md; unless --no-record, also
# in bench/results.md, stamped with the date, the commit and this command line,
# and its headline table in README.md between the two bench: markers, so that
# no figure there is ever copied by hand.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
# The command line as given, for the stamp of the recorded report.
invocation=bench/run.sh
[ $# -eq 0 ] || invocation+=$(printf ' %q' "$@")
runs=5
cpus=
scratch=/tmp/tobrino-bench
exe=
core=1
record=1
only=
build=$root/build-bench
usage="usage: $0 [--runs N] [--cpus LIST] [--dir DIR] [--exe PATH] [--inputs LIST] [--build-dir DIR] [--no-core] [--no-record]"
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --dir) scratch=$2; shift 2 ;;
    --exe) exe=$2; shift 2 ;;
    --inputs) only=,$2,; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --no-core) core=0; shift ;;
    --no-record) record=0; shift ;;
    *) echo "$usage" >&2; exit 2 ;;
  esac
done
case $runs in '' | *[!0-9]* | 0) echo "bench: --runs takes a whole number from 1" >&2; exit 2 ;; esac

# Inputs: name | make_wav's arguments, or "sparse-rf64 RATE BITS CHANNELS
# SECONDS" for an RF64 file whose samples are a hole in the file system (zeros,
# made in no time, taking no room). h96 is the six-channel input that is much
# to read and little to write; s44-3h and rf64-12h are there for the memory of
# long inputs, s44-1s for the time a command takes to start and end.
inputs=(
  "s44      | --rate 44100 --bits 16 --channels 2 --seconds 3600 --signal melody"
  "m48      | --rate 48000 --bits 16 --channels 1 --seconds 3600 --signal melody"
  "e11      | --rate 11025 --bits 8 --channels 2 --seconds 600 --signal melody"
  "h96      | --rate 96000 --bits 24 --channels 6 --seconds 600 --signal melody"
  "s44-3h   | --rate 44100 --bits 16 --channels 2 --seconds 10800 --signal melody"
  "rf64-12h | sparse-rf64 44100 16 2 43200"
  "s44-1s   | --rate 44100 --bits 16 --channels 2 --seconds 1 --signal melody"
)

# The commands, one a line; a new command or variant is one more line.
#   name | inputs it runs on | modes | CPUs | command line | ratios
# modes: "mix keep" runs it with the mix on and off (au.ini's ConvertToMono), once
#   each; "any" once per input, its figures serving both.
# CPUs: "pinned" to --cpus, or "all" (not pinned).
# In the command line, {bin} is the folder of the native command that has the
#   mode's au.ini beside it, {exe} the Windows program that has it, {wav} the
#   input, {winwav} its path as Windows sees it, {out} the output channels,
#   {tmp} a folder for the peers' output, {bench} this folder. The words are
#   split on blanks.
# ratios: columns "A ÷ B" of the report, each the median of the rounds' own ratio.
commands=(
  "tobrino     | s44 m48 e11 h96 s44-3h rf64-12h s44-1s | mix keep | pinned | {bin}/tobrino {wav} |"
  "sox         | s44 m48 e11 h96                        | mix keep | pinned | sox {wav} -r 8000 -c {out} -e u-law {tmp}/sox.au | sox/tobrino"
  "ffmpeg      | s44 m48 e11 h96                        | mix keep | pinned | ffmpeg -nostdin -v error -y -i {wav} -ar 8000 -ac {out} -c:a pcm_mulaw {tmp}/ffmpeg.au | ffmpeg/tobrino"
  "cat         | s44 m48 e11 h96 s44-3h rf64-12h        | any      | pinned | cat {wav} | tobrino/cat"
  "pipe        | s44                                    | mix keep | pinned | {bench}/through_pipe.sh {bin}/tobrino {wav} {tmp}/pipe.au | pipe/tobrino"
  "tobrino-all | s44 m48 e11 h96                        | mix keep | all    | {bin}/tobrino {wav} | tobrino/tobrino-all"
  "standard    | s44 m48 e11 s44-3h rf64-12h            | mix keep | pinned | {bin}/tobrino --standard {wav} | sox/standard ffmpeg/standard standard/tobrino"
  "wine        | s44 m48 e11 s44-1s                     | mix keep | pinned | wine {exe} {winwav} | wine/tobrino"
)

trim() {
  local s=$1
  s=${s#"${s%%[![:space:]]*}"}
  printf '%s' "${s%"${s##*[![:space:]]}"}"
}

if [ -n "$only" ]; then
  chosen=()
  for entry in "${inputs[@]}"; do
    case $only in *",$(trim "${entry%%|*}"),"*) chosen+=("$entry") ;; esac
  done
  [ ${#chosen[@]} -gt 0 ] || { echo "bench: no input is named in --inputs" >&2; exit 2; }
  inputs=("${chosen[@]}")
fi
if [ -z "$exe" ]; then
  for candidate in "$root/build-win/tobrino.exe"; do
    if [ -f "$candidate" ]; then exe=$candidate; break; fi
  done
fi

for tool in cmake taskset /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (tools/install_deps.sh test)" >&2; exit 1; }
done
# Found out before the long run, not after it.
if [ "$record" = 1 ]; then
  python3 "$root/bench/report.py" --check "$root" || { echo "bench: or run with --no-record" >&2; exit 1; }
fi

echo "== building (Release) in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
targets=(tobrino make_wav)
[ "$core" = 1 ] && targets+=(core_bench)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

mkdir -p "$scratch/out"
scratch=$(cd "$scratch" && pwd)
case $scratch in *[[:space:]]*) echo "bench: the scratch folder must not contain blanks" >&2; exit 2 ;; esac
tmp=$scratch/out

# sparse_rf64 OUT RATE BITS CHANNELS SECONDS: an RF64 header whose ds64 chunk
# holds the data size, then that many bytes of a hole.
sparse_rf64() {
  python3 - "$@" <<'END'
import struct, sys
out, rate, bits, channels, seconds = sys.argv[1], *map(int, sys.argv[2:6])
block = channels * bits // 8
size = rate * seconds * block
ds64 = b"ds64" + struct.pack("<IQQQI", 28, 0, size, rate * seconds, 0)
fmt = b"fmt " + struct.pack("<IHHIIHH", 16, 1, channels, rate, rate * block, block, bits)
head = b"RF64" + struct.pack("<I", 0xFFFFFFFF) + b"WAVE" + ds64 + fmt + b"data"
head += struct.pack("<I", 0xFFFFFFFF)
with open(out, "wb") as f:
    f.write(head)
    f.truncate(len(head) + size)
END
}

# A stamp beside each input records how it was made, so that a changed
# generator or argument list makes it anew; it is written only once the file
# is whole.
generator_sum=$(cksum <"$build/tools/make_wav" | cut -d' ' -f1)
: >"$scratch/inputs.tsv"
for entry in "${inputs[@]}"; do
  name=$(trim "${entry%%|*}")
  args=$(trim "${entry#*|}")
  stamp="$generator_sum $args"
  if [ ! -f "$scratch/$name.wav" ] || [ "$(cat "$scratch/$name.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "== making $name.wav ($args)" >&2
    rm -f "$scratch/$name.stamp"
    case $args in
      sparse-rf64*)
        # shellcheck disable=SC2086
        sparse_rf64 "$scratch/$name.wav.part" ${args#sparse-rf64} ;;
      *)
        # shellcheck disable=SC2086
        "$build/tools/make_wav" $args "$scratch/$name.wav.part" ;;
    esac
    mv "$scratch/$name.wav.part" "$scratch/$name.wav"
    echo "$stamp" >"$scratch/$name.stamp"
  fi
  printf '%s\t%s\n' "$name" "$scratch/$name.wav" >>"$scratch/inputs.tsv"
done

# The two CPUs that did least over one second, as "a,b".
quiet_cpus() {
  local before after
  before=$(grep '^cpu[0-9]' /proc/stat)
  sleep 1
  after=$(grep '^cpu[0-9]' /proc/stat)
  # Busy time is everything but idle and iowait (fields 5 and 6).
  paste <(echo "$before") <(echo "$after") | awk '{
      n = NF / 2; busy0 = 0; busy1 = 0
      for (i = 2; i <= n; ++i) if (i != 5 && i != 6) { busy0 += $i; busy1 += $(n + i) }
      print busy1 - busy0, substr($1, 4)
    }' | sort -n | head -n 2 | awk '{ print $2 }' | sort -n | paste -sd, -
}
if [ -z "$cpus" ]; then
  cpus=$(quiet_cpus)
  echo "== the two least busy CPUs: $cpus" >&2
fi

# The native command, twice, each copy with its own au.ini beside it (the
# command reads au.ini from the folder of the running executable).
for mode in mix keep; do
  mkdir -p "$scratch/bin-$mode"
  cp "$build/tobrino" "$scratch/bin-$mode/tobrino"
  mono=$([ "$mode" = mix ] && echo 1 || echo 0)
  printf '[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=%s\n' "$mono" \
    >"$scratch/bin-$mode/au.ini"
done

: >"$scratch/meta.tsv"
meta() { printf '%s\t%s\n' "$1" "$2" >>"$scratch/meta.tsv"; }
meta date "$(date -u '+%Y-%m-%d %H:%M UTC')"
meta command "$invocation"
commit=$(git -C "$root" describe --always --dirty 2>/dev/null || true)
[ -z "$commit" ] || meta commit "$commit"

have_wine=0
xvfb_pid=
cleanup() {
  if [ "$have_wine" = 1 ]; then WINEPREFIX="$scratch/wine" wineserver -k 2>/dev/null || true; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
trap cleanup EXIT

if [ -n "$exe" ] && [ -f "$exe" ] && command -v wine >/dev/null; then
  have_wine=1
  for mode in mix keep; do
    mkdir -p "$scratch/win-$mode"
    cp "$exe" "$scratch/win-$mode/tobrino.exe"
    cp "$scratch/bin-$mode/au.ini" "$scratch/win-$mode/au.ini"
  done
  export WINEPREFIX="$scratch/wine" WINEDEBUG=-all
  if [ -z "${DISPLAY:-}" ]; then
    # The progress window needs a display: a virtual one, for this run only.
    command -v Xvfb >/dev/null || { echo "bench: Xvfb is missing" >&2; exit 1; }
    display=:$((90 + RANDOM % 100))
    Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
    sleep 1
  fi
  if [ ! -d "$WINEPREFIX" ]; then
    echo "== making a Wine prefix in $WINEPREFIX" >&2
    mkdir -p "$WINEPREFIX"
    wineboot --init >/dev/null 2>&1 || true
  fi
  wineserver -k 2>/dev/null || true
  # A server that stays up for the whole run, so that each start does not
  # pay for one; pinned like everything else.
  taskset -c "$cpus" wineserver -p
  echo "== Windows program: $exe" >&2
else
  echo "== Windows program: skipped (no ${exe:-build-win/tobrino.exe} or no wine)" >&2
  meta skipped "the Windows program (no ${exe:-build-win/tobrino.exe} or no wine)"
fi

# Little-endian fields of the WAV header.
field() { od -An -t"u$3" -j"$2" -N"$3" "$1" | tr -d ' '; }

# The jobs of one round, in order: "input|mode|command|cpus|command line".
# commands.tsv keeps the commands that can run here, for the report.
: >"$scratch/commands.tsv"
for entry in "${commands[@]}"; do
  IFS='|' read -r name on modes pin line ratios <<<"$entry"
  name=$(trim "$name"); line=$(trim "$line")
  case $line in
    *'{exe}'*) [ "$have_wine" = 1 ] || continue ;;
    '{bin}/'* | '{bench}/'*) ;;
    *) command -v "${line%% *}" >/dev/null || { meta skipped "$name (no ${line%% *})"; continue; } ;;
  esac
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$name" "$(trim "$on")" "$(trim "$modes")" "$(trim "$pin")" \
    "$(trim "$ratios" | grep . || echo -)" "$line" >>"$scratch/commands.tsv"
done
jobs=()
for entry in "${inputs[@]}"; do
  input=$(trim "${entry%%|*}")
  wav=$scratch/$input.wav
  channels=$(field "$wav" 22 2)
  winwav=
  [ "$have_wine" = 1 ] && winwav=$(winepath -w "$wav" 2>/dev/null)
  for mode in mix keep; do
    out=$([ "$mode" = mix ] && [ "$channels" -ge 2 ] && echo 1 || echo "$channels")
    while IFS=$'\t' read -r name on modes pin _ line; do
      case " $on " in *" $input "*) ;; *) continue ;; esac
      if [ "$modes" = any ]; then
        [ "$mode" = mix ] || continue
        row_mode=any
      else
        case " $modes " in *" $mode "*) ;; *) continue ;; esac
        row_mode=$mode
      fi
      line=${line//\{bin\}/"$scratch/bin-$mode"}
      line=${line//\{exe\}/"$scratch/win-$mode/tobrino.exe"}
      line=${line//\{wav\}/"$wav"}
      line=${line//\{winwav\}/"$winwav"}
      line=${line//\{out\}/"$out"}
      line=${line//\{tmp\}/"$tmp"}
      line=${line//\{bench\}/"$root/bench"}
      jobs+=("$input|$row_mode|$name|$pin|$line")
    done <"$scratch/commands.tsv"
  done
done

# Prints "SECONDS KIB CPU-SECONDS" for one run of a command line; fails when it
# fails (under Wine, when it fails twice in a row).
measure() {
  local pin=$1 before after status tries=1 pinning=()
  shift
  [ "$pin" = pinned ] && pinning=(taskset -c "$cpus")
  [ "$1" = wine ] && tries=2
  while :; do
    before=$EPOCHREALTIME
    status=0
    /usr/bin/time -f '%M %U %S' -o "$tmp/usage" "${pinning[@]}" "$@" >/dev/null \
      2>"$tmp/stderr" || status=$?
    after=$EPOCHREALTIME
    [ "$status" = 0 ] && break
    tries=$((tries - 1))
    if [ "$tries" = 0 ]; then
      echo "bench: failed with status $status: $*" >&2
      cat "$tmp/stderr" "$tmp/usage" >&2
      exit 1
    fi
    echo "bench: status $status, once more: $*" >&2
  done
  tail -n 1 "$tmp/usage" | awk -v a="$before" -v b="$after" '{ printf "%.4f %d %.2f\n", b - a, $1, $2 + $3 }'
}

# One run of every job; with a round number, the figures go to times.tsv.
run_round() {
  local round=$1 job input mode name pin line result seconds kib cpu
  local -
  set -f  # the command lines are split on blanks, never globbed
  for job in "${jobs[@]}"; do
    IFS='|' read -r input mode name pin line <<<"$job"
    # shellcheck disable=SC2086
    result=$(measure "$pin" $line)
    [ -n "$round" ] || continue
    read -r seconds kib cpu <<<"$result"
    printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$round" "$input" "$mode" "$name" "$seconds" "$kib" "$cpu" \
      >>"$scratch/times.tsv"
  done
}

echo "== warming up (every command once, untimed)" >&2
run_round ""

# The Windows program must write the very bytes of the native command.
if [ "$have_wine" = 1 ]; then
  same_bytes=yes
  for job in "${jobs[@]}"; do
    IFS='|' read -r input mode name pin line <<<"$job"
    [ "$name" = wine ] || continue
    measure pinned "$scratch/bin-$mode/tobrino" "$scratch/$input.wav" >/dev/null
    cp "$scratch/$input.au" "$tmp/native.au"
    # shellcheck disable=SC2086
    measure "$pin" $line >/dev/null
    cmp -s "$scratch/$input.au" "$tmp/native.au" || same_bytes=no
  done
  meta same_bytes "$same_bytes"
fi

: >"$scratch/times.tsv"
meta load_start "$(cut -d' ' -f1-3 /proc/loadavg)"
grep '^cpu[0-9]' /proc/stat >"$scratch/stat-before"
started=$EPOCHREALTIME
for ((r = 1; r <= runs; ++r)); do
  echo "== round $r of $runs" >&2
  run_round "$r"
done
ended=$EPOCHREALTIME
grep '^cpu[0-9]' /proc/stat >"$scratch/stat-after"
meta load_end "$(cut -d' ' -f1-3 /proc/loadavg)"
meta timed_seconds "$(awk -v a="$started" -v b="$ended" 'BEGIN { printf "%.1f", b - a }')"

meta runs "$runs"
meta cpus "$cpus"
meta all_cpus "$(nproc)"
meta cpus_online "$(grep -c '^cpu[0-9]' /proc/stat)"
meta model "$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)"
meta memory "$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)"
meta system "$(uname -sr), $(sed -n 's/^PRETTY_NAME="\(.*\)"/\1/p' /etc/os-release 2>/dev/null)"
meta version "$(c++ --version | head -n 1)"
command -v sox >/dev/null && meta version "$(sox --version 2>&1 | sed 's/^sox: *//')"
command -v ffmpeg >/dev/null && meta version "$(ffmpeg -version 2>/dev/null | head -n 1 | cut -d' ' -f1-3)"
[ "$have_wine" = 1 ] && meta version "$(wine --version)"

rm -f "$scratch/core.csv"
if [ "$core" = 1 ]; then
  echo "== the core alone" >&2
  taskset -c "${cpus%%,*}" "$build/bench/core_bench" --benchmark_repetitions=5 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv >"$scratch/core.csv" 2>/dev/null
fi

# Where the time goes: perf's samples of the hour with the mix on, on the
# pinned CPUs, by thread and by function, for the command, its standard
# output and the pipe; only where perf is installed (Debian's linux-perf)
# and may record.
rm -f "$scratch/threads.tsv"
profile() {  # profile NAME COMMAND...
  local name=$1
  shift
  perf record -q -o "$tmp/perf.data" -- taskset -c "$cpus" "$@" >/dev/null 2>&1 || return 0
  perf report -i "$tmp/perf.data" --sort pid --stdio 2>/dev/null |
    awk -v n="$name" '$1 ~ /%$/ { printf "%s\tthread\t%s\t%s\n", n, $1, $2 }' >>"$scratch/threads.tsv"
  perf report -i "$tmp/perf.data" --sort pid,sym --stdio 2>/dev/null |
    awk -v n="$name" '$1 ~ /%$/ && shown < 8 {
      share = $1; who = $2; sub(/^ *[^ ]+ +[^ ]+ +/, "")
      printf "%s\tfunction\t%s\t%s %s\n", n, share, who, $0; ++shown }' >>"$scratch/threads.tsv"
}
if command -v perf >/dev/null && [ -f "$scratch/s44.wav" ] &&
  perf record -q -o "$tmp/perf.data" -- true >/dev/null 2>&1; then
  echo "== where the time goes (perf)" >&2
  profile tobrino "$scratch/bin-mix/tobrino" "$scratch/s44.wav"
  profile standard "$scratch/bin-mix/tobrino" --standard "$scratch/s44.wav"
  profile pipe "$root/bench/through_pipe.sh" "$scratch/bin-mix/tobrino" "$scratch/s44.wav" "$tmp/pipe.au"
  rm -f "$tmp/perf.data" "$tmp/perf.data.old"
fi

python3 "$root/bench/report.py" "$scratch" | tee "$scratch/results.md"
echo "(also in $scratch/results.md)" >&2
if [ "$record" = 1 ]; then
  python3 "$root/bench/report.py" --record "$root" "$scratch"
  echo "(recorded in bench/results.md, and its headline in README.md)" >&2
fi
