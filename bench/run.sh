#!/usr/bin/env bash
# The benchmark: the native tobrino command end to end against sox and ffmpeg
# (and the Windows program under Wine, when it has been built), then the
# conversion core alone under Google Benchmark.
#
#   bench/run.sh [--runs N] [--cpus LIST] [--dir SCRATCH] [--exe TOBRINO.EXE] [--inputs LIST]
#                [--no-core]
#
#   --runs N     timed runs of every command (default 5); medians are reported
#   --cpus LIST  CPUs every command is pinned to, as taskset takes them
#                (default: the two CPUs least busy over one second before
#                the timing starts)
#   --dir DIR    scratch folder for inputs and outputs (default
#                /tmp/tobrino-bench); the inputs are made once and kept there
#   --exe PATH   the Windows program (default build-win/tobrino.exe, else
#                build-win/shell/win32/tobrino.exe); skipped when absent
#   --inputs L   only these inputs, by name, comma-separated (s44,m48,e11)
#   --no-core    leave out the Google Benchmark of the core
#
# Builds a Release tree in build-bench/, makes three inputs with make_wav
# (1 hour of 44.1 kHz 16-bit stereo, 1 hour of 48 kHz 16-bit mono, 10 minutes
# of 11025 Hz 8-bit stereo), runs every command once untimed, then times them
# round robin, run after run, so that a drift of the machine meets all of them
# alike. Wall time is taken around each command, peak resident memory from
# /usr/bin/time. Prints a Markdown report and leaves it in DIR/results.md.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
runs=5
cpus=
scratch=/tmp/tobrino-bench
exe=
core=1
only=
while [ $# -gt 0 ]; do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --cpus) cpus=$2; shift 2 ;;
    --dir) scratch=$2; shift 2 ;;
    --exe) exe=$2; shift 2 ;;
    --inputs) only=,$2,; shift 2 ;;
    --no-core) core=0; shift ;;
    *) echo "usage: $0 [--runs N] [--cpus LIST] [--dir DIR] [--exe PATH] [--inputs LIST] [--no-core]" >&2; exit 2 ;;
  esac
done
if [ -z "$exe" ]; then
  for candidate in "$root/build-win/tobrino.exe" "$root/build-win/shell/win32/tobrino.exe"; do
    if [ -f "$candidate" ]; then exe=$candidate; break; fi
  done
fi

for tool in cmake taskset /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "bench: $tool is missing (tools/install_deps.sh test)" >&2; exit 1; }
done

build=$root/build-bench
echo "== building (Release) in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
targets=(tobrino make_wav)
[ "$core" = 1 ] && targets+=(core_bench)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]}" >/dev/null

mkdir -p "$scratch/out"
scratch=$(cd "$scratch" && pwd)
case $scratch in *[[:space:]]*) echo "bench: the scratch folder must not contain blanks" >&2; exit 2 ;; esac

# Inputs: name, then make_wav's arguments. A stamp beside each file records
# how it was made, so a changed generator or argument list makes it anew.
inputs=(
  "s44|--rate 44100 --bits 16 --channels 2 --seconds 3600 --signal melody"
  "m48|--rate 48000 --bits 16 --channels 1 --seconds 3600 --signal melody"
  "e11|--rate 11025 --bits 8 --channels 2 --seconds 600 --signal melody"
)
if [ -n "$only" ]; then
  chosen=()
  for entry in "${inputs[@]}"; do
    case $only in *",${entry%%|*},"*) chosen+=("$entry") ;; esac
  done
  inputs=("${chosen[@]}")
fi
generator_sum=$(cksum <"$build/tools/make_wav" | cut -d' ' -f1)
for entry in "${inputs[@]}"; do
  name=${entry%%|*}
  args=${entry#*|}
  stamp="$generator_sum $args"
  if [ ! -f "$scratch/$name.wav" ] || [ "$(cat "$scratch/$name.stamp" 2>/dev/null)" != "$stamp" ]; then
    echo "== making $name.wav ($args)" >&2
    # shellcheck disable=SC2086
    "$build/tools/make_wav" $args "$scratch/$name.wav"
    echo "$stamp" >"$scratch/$name.stamp"
  fi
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
  cp "$build/shell/posix/tobrino" "$scratch/bin-$mode/tobrino"
  mono=$([ "$mode" = mix ] && echo 1 || echo 0)
  printf '[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=%s\n' "$mono" \
    >"$scratch/bin-$mode/au.ini"
done

have_sox=0; command -v sox >/dev/null && have_sox=1
have_ffmpeg=0; command -v ffmpeg >/dev/null && have_ffmpeg=1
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
fi

# Prints "SECONDS KIB" for one run of the command; fails when it fails
# (under Wine, when it fails twice in a row).
measure() {
  local before after rss status tries=1
  [ "$1" = wine ] && tries=2
  while :; do
    before=$EPOCHREALTIME
    status=0
    /usr/bin/time -f '%M' -o "$scratch/out/rss" taskset -c "$cpus" "$@" >/dev/null \
      2>"$scratch/out/stderr" || status=$?
    after=$EPOCHREALTIME
    [ "$status" = 0 ] && break
    tries=$((tries - 1))
    if [ "$tries" = 0 ]; then
      echo "bench: failed with status $status: $*" >&2
      cat "$scratch/out/stderr" "$scratch/out/rss" >&2
      exit 1
    fi
    echo "bench: status $status, once more: $*" >&2
  done
  rss=$(tail -n 1 "$scratch/out/rss")
  awk -v a="$before" -v b="$after" -v r="$rss" 'BEGIN { printf "%.4f %d\n", b - a, r }'
}

median() { tr ' ' '\n' | grep . | sort -g | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.4f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# Little-endian fields of the WAV header.
field() { od -An -t"u$3" -j"$2" -N"$3" "$1" | tr -d ' '; }

declare -A command_line times memory
rows=()
for entry in "${inputs[@]}"; do
  name=${entry%%|*}
  wav=$scratch/$name.wav
  channels=$(field "$wav" 22 2)
  for mode in mix keep; do
    out=$([ "$mode" = mix ] && echo 1 || echo "$channels")
    row="$name|$mode"
    rows+=("$row")
    command_line["$row|tobrino"]="$scratch/bin-$mode/tobrino $wav"
    [ "$have_sox" = 1 ] && command_line["$row|sox"]="sox $wav -r 8000 -c $out -e u-law $scratch/out/sox.au"
    [ "$have_ffmpeg" = 1 ] &&
      command_line["$row|ffmpeg"]="ffmpeg -nostdin -v error -y -i $wav -ar 8000 -ac $out -c:a pcm_mulaw $scratch/out/ffmpeg.au"
    if [ "$have_wine" = 1 ]; then
      command_line["$row|wine"]="wine $scratch/win-$mode/tobrino.exe $(winepath -w "$wav" 2>/dev/null)"
    fi
  done
done

tools=(tobrino sox ffmpeg wine)
run_all() {
  local row tool
  for row in "${rows[@]}"; do
    for tool in "${tools[@]}"; do
      [ -n "${command_line["$row|$tool"]:-}" ] || continue
      # shellcheck disable=SC2086
      set -- ${command_line["$row|$tool"]}
      result=$(measure "$@")
      times["$row|$tool"]+="${result% *} "
      memory["$row|$tool"]+="${result#* } "
    done
  done
}

echo "== warming up (every command once, untimed)" >&2
run_all
for key in "${!times[@]}"; do times[$key]=; memory[$key]=; done

# The Windows program must write the very bytes of the native command.
same_bytes=
if [ "$have_wine" = 1 ]; then
  same_bytes=yes
  for entry in "${inputs[@]}"; do
    name=${entry%%|*}
    for mode in mix keep; do
      measure "$scratch/bin-$mode/tobrino" "$scratch/$name.wav" >/dev/null
      cp "$scratch/$name.au" "$scratch/out/native.au"
      # shellcheck disable=SC2086
      measure ${command_line["$name|$mode|wine"]} >/dev/null
      cmp -s "$scratch/$name.au" "$scratch/out/native.au" || same_bytes=no
    done
  done
fi

load_at_start=$(cut -d' ' -f1-3 /proc/loadavg)
for ((r = 1; r <= runs; ++r)); do
  echo "== run $r of $runs" >&2
  run_all
done

# Every timed run, for a look at the spread behind the medians.
for row in "${rows[@]}"; do
  for tool in "${tools[@]}"; do
    [ -n "${times["$row|$tool"]:-}" ] || continue
    printf '%s\t%s\t%s\t%s\n' "${row%%|*}" "${row#*|}" "$tool" "${times["$row|$tool"]}"
  done
done >"$scratch/times.tsv"

# The memory the conversion is allowed: SampleBuffer + OutputBuffer + 32 MiB.
limit_kib() {
  local wav=$1 mode=$2 channels rate block data frames kept output
  channels=$(field "$wav" 22 2)
  rate=$(field "$wav" 24 4)
  block=$(field "$wav" 32 2)
  data=$(field "$wav" 40 4)
  frames=$((data / block))
  kept=$channels
  [ "$mode" = mix ] && [ "$channels" = 2 ] && kept=1
  output=$(((frames * 8000 / rate + 1) * kept))
  echo $((((frames + 1) * kept * 2 + output) / 1024 + 32 * 1024))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "") print "-"; else printf "%.1f×", a / b }'; }
mib() { awk -v k="$1" 'BEGIN { if (k == "") print "-"; else printf "%.0f", k / 1024 }'; }
secs() { [ -n "$1" ] && printf '%.3f' "$1" || printf -- '-'; }

report=$scratch/results.md
{
  model=$(lscpu | sed -n 's/^Model name: *//p' | head -n 1)
  memory_total=$(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo)
  echo "Machine: $model, $(nproc) CPUs online, $memory_total memory; every command pinned to CPUs $cpus (taskset);"
  echo "load average $load_at_start when the timing began."
  echo "Medians of $runs runs, wall time end to end; peak resident memory (median) from /usr/bin/time;"
  echo "every run's time in $scratch/times.tsv."
  echo
  echo "| input | mix | out ch | tobrino s | sox s | ffmpeg s | sox ÷ tobrino | ffmpeg ÷ tobrino | tobrino MiB | allowed MiB | sox MiB | ffmpeg MiB | Wine s | Wine ÷ tobrino |"
  echo "|---|---|---|---|---|---|---|---|---|---|---|---|---|---|"
  for row in "${rows[@]}"; do
    name=${row%%|*}
    mode=${row#*|}
    wav=$scratch/$name.wav
    channels=$(field "$wav" 22 2)
    out=$([ "$mode" = mix ] && echo 1 || echo "$channels")
    declare -A m=() k=()
    for tool in "${tools[@]}"; do
      m[$tool]=
      k[$tool]=
      if [ -n "${times["$row|$tool"]:-}" ]; then
        m[$tool]=$(echo "${times["$row|$tool"]}" | median)
        k[$tool]=$(echo "${memory["$row|$tool"]}" | median)
      fi
    done
    describe="$(field "$wav" 24 4) Hz $(field "$wav" 34 2)-bit ${channels} ch"
    printf '| %s %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s | %s |\n' \
      "$name" "($describe)" "$([ "$mode" = mix ] && echo on || echo off)" "$out" \
      "$(secs "${m[tobrino]}")" "$(secs "${m[sox]}")" "$(secs "${m[ffmpeg]}")" \
      "$(ratio "${m[sox]}" "${m[tobrino]}")" "$(ratio "${m[ffmpeg]}" "${m[tobrino]}")" \
      "$(mib "${k[tobrino]}")" "$(mib "$(limit_kib "$wav" "$mode")")" \
      "$(mib "${k[sox]}")" "$(mib "${k[ffmpeg]}")" \
      "$(secs "${m[wine]}")" "$(ratio "${m[wine]}" "${m[tobrino]}")"
    if [ "$row" = "s44|mix" ]; then
      target_sox=$(awk -v a="${m[sox]}" -v b="${m[tobrino]}" 'BEGIN { print (a != "" && a / b >= 6) ? "met" : "not met" }')
      target_ffmpeg=$(awk -v a="${m[ffmpeg]}" -v b="${m[tobrino]}" 'BEGIN { print (a != "" && a / b >= 5) ? "met" : "not met" }')
      target_memory=$([ "${k[tobrino]}" -le "$(limit_kib "$wav" "$mode")" ] && echo met || echo "not met")
      target_wine=$([ -n "${m[wine]}" ] && awk -v a="${m[wine]}" -v b="${m[tobrino]}" 'BEGIN { print (a / b <= 1.5) ? "met" : "not met" }' || echo "not measured (no Windows build)")
    fi
  done
  echo
  echo "Targets on s44 with the mix on: ≥ 6× sox: $target_sox; ≥ 5× ffmpeg: $target_ffmpeg;" \
    "memory within SampleBuffer + OutputBuffer + 32 MiB: $target_memory; Wine within 1.5× native: $target_wine."
  [ -n "$same_bytes" ] && echo "The Windows program wrote the same bytes as the native command on every input: $same_bytes."
  echo
  if [ "$core" = 1 ]; then
    echo "Core alone (Google Benchmark, one CPU, medians of 5): input frames per second of the channel loop, values per second of the compander."
    echo
    echo "| benchmark | time per pass | items per second | outputs per second |"
    echo "|---|---|---|---|"
    taskset -c "${cpus%%,*}" "$build/bench/core_bench" --benchmark_repetitions=5 \
      --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
      awk -F, '/_median"/ {
        name = $1; gsub(/"|_median/, "", name)
        outputs = ($11 != "") ? sprintf("%.0f M/s", $11 / 1e6) : "-"
        printf "| %s | %.3f %s | %.0f M/s | %s |\n", name, $3, $5, $7 / 1e6, outputs
      }'
  fi
} | tee "$report"
echo "(also in $report)" >&2
