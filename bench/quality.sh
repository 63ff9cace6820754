#!/usr/bin/env bash
# How the AU files sound, as a player decodes them: the signal-to-noise
# ratio of voice and of tones, and what is left of a 6 kHz tone (which must
# not fold down to 2 kHz), for tobrino's default output, its standard output
# (--standard), sox's µ-law and ffmpeg's. Every AU file is decoded by sox to
# 16-bit linear; the reference is the input resampled to 8 kHz by sox in 16
# bits (and mixed to mono, as every coder mixes the stereo inputs).
# bench/quality.py does the arithmetic and prints the table.
#
#   bench/quality.sh [--dir DIR] [--build-dir DIR] [--no-record]
#
#   --dir DIR        scratch folder (default /tmp/tobrino-quality)
#   --build-dir DIR  the Release tree to build tobrino and make_wav in
#                    (default build-bench/)
#   --no-record      leave bench/quality.md as it is
#
# Prints the table and leaves it in DIR/results.md; unless --no-record, also
# in bench/quality.md, stamped with the date, the commit and this command
# line, so that no figure of it is ever copied by hand.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
command_line="bench/quality.sh${*:+ $*}"
scratch=/tmp/tobrino-quality
build=$root/build-bench
record=1
while [ $# -gt 0 ]; do
  case $1 in
    --dir) scratch=$2; shift 2 ;;
    --build-dir) build=$2; shift 2 ;;
    --no-record) record=0; shift ;;
    *) echo "usage: $0 [--dir DIR] [--build-dir DIR] [--no-record]" >&2; exit 2 ;;
  esac
done
for tool in cmake sox ffmpeg python3; do
  command -v "$tool" >/dev/null || { echo "quality: $tool is missing (tools/install_deps.sh test)" >&2; exit 1; }
done

echo "== building (Release) in $build" >&2
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target tobrino make_wav >/dev/null

mkdir -p "$scratch/in" "$scratch/au" "$scratch/raw"
scratch=$(cd "$scratch" && pwd)
# The command with settings of its own: no questions, no message, the mix on.
mkdir -p "$scratch/bin"
cp "$build/tobrino" "$scratch/bin/tobrino"
printf '[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=1\nStandardMuLaw=0\n' \
  >"$scratch/bin/au.ini"

# The inputs, 44.1 kHz 16-bit mono, and one of 8-bit stereo that every coder
# mixes to mono: name | how it is made.
wav=$build/tools/make_wav
inputs=(
  "voice-sample  | sox $root/samples/voice.wav -c 1 {out}"
  "voice-like    | $wav --rate 44100 --channels 1 --seconds 12 --signal voice {out}"
  "melody-8bit   | $wav --rate 44100 --bits 8 --channels 2 --seconds 12 --signal melody {out}"
  "tone-3dB      | $wav --rate 44100 --channels 1 --seconds 4 --signal tone --frequency 1000 --level -3 {out}"
  "tone-20dB     | $wav --rate 44100 --channels 1 --seconds 4 --signal tone --frequency 1000 --level -20 {out}"
  "tone-40dB     | $wav --rate 44100 --channels 1 --seconds 4 --signal tone --frequency 1000 --level -40 {out}"
  "tone6k-3dB    | $wav --rate 44100 --channels 1 --seconds 4 --signal tone --frequency 6000 --level -3 {out}"
)
# The coders: name | command line ({in} the WAV file, {out} the AU file).
coders=(
  "default  | $scratch/bin/tobrino -q --specified -o {out} {in}"
  "standard | $scratch/bin/tobrino -q --standard -o {out} {in}"
  "sox      | sox {in} -r 8000 -c 1 -e u-law {out}"
  "ffmpeg   | ffmpeg -nostdin -v error -y -i {in} -ar 8000 -ac 1 -c:a pcm_mulaw {out}"
)

trim() {
  local s=$1
  s=${s#"${s%%[![:space:]]*}"}
  printf '%s' "${s%"${s##*[![:space:]]}"}"
}
run() {  # run LINE IN OUT: the line with {in} and {out} filled in, split on blanks
  local line=${1//\{in\}/$2}
  line=${line//\{out\}/$3}
  local -
  set -f
  # shellcheck disable=SC2086
  $line
}

: >"$scratch/inputs.tsv"
for entry in "${inputs[@]}"; do
  name=$(trim "${entry%%|*}")
  # (make_wav describes what it made on its standard output: not needed here)
  run "$(trim "${entry#*|}")" "" "$scratch/in/$name.wav" >/dev/null
  sox "$scratch/in/$name.wav" -r 8000 -c 1 -t raw -e signed -b 16 "$scratch/raw/$name.reference.raw"
  for coder in "${coders[@]}"; do
    who=$(trim "${coder%%|*}")
    rm -f "$scratch/au/$name.$who.au"
    run "$(trim "${coder#*|}")" "$scratch/in/$name.wav" "$scratch/au/$name.$who.au"
    # -V1: sox would warn that a 24-byte header has no room for a note.
    sox -V1 "$scratch/au/$name.$who.au" -t raw -e signed -b 16 "$scratch/raw/$name.$who.raw"
  done
  printf '%s\n' "$name" >>"$scratch/inputs.tsv"
done
# The voice-like signal once more in the telephone band alone: the reference
# and every decoded file through the same low-pass of sox at 3.3 kHz, so that
# what the standard output's filter takes away above 3.4 kHz, and sox keeps,
# counts on neither side.
for who in reference default standard sox ffmpeg; do
  sox -t raw -r 8000 -e signed -b 16 -c 1 "$scratch/raw/voice-like.$who.raw" \
    -t raw -e signed -b 16 "$scratch/raw/voice-like-band.$who.raw" sinc -t 200 -3300
done
printf '%s\n' voice-like-band >>"$scratch/inputs.tsv"
printf '%s\n' "$(sox --version 2>&1 | sed 's/^sox: *//')" "$(ffmpeg -version | head -n 1 | cut -d' ' -f1-3)" \
  >"$scratch/versions.txt"

python3 "$root/bench/quality.py" "$scratch" | tee "$scratch/results.md"
echo "(also in $scratch/results.md)" >&2
if [ "$record" = 1 ]; then
  commit=$(git -C "$root" rev-parse --short HEAD 2>/dev/null || echo unknown)
  {
    printf '# How the AU files sound

'
    printf 'Written by `bench/quality.sh`; do not edit. Measured on %s at commit %s by `%s`.

' \
      "$(date -u '+%Y-%m-%d %H:%M UTC')" "$commit" "$command_line"
    cat "$scratch/results.md"
  } >"$root/bench/quality.md"
  echo "(recorded in bench/quality.md)" >&2
fi
