#!/usr/bin/env bash
# tobrino.exe where there is no display (no DISPLAY): neither mode can show
# its window, so nothing is converted or written, and the exit status is 1.
#   no_display_test.sh SESSION_SH SESSION PROGRAM
set -euo pipefail
session_sh=$1
session=$2
program=$3
work=$(mktemp -d)
log=$(mktemp)
trap 'rm -rf "$work" "$log"' EXIT
cp "$program" "$work/tobrino.exe"
cp "$session/inputs/voice16s.wav" "$work/voice.wav"
printf '[Parameters]\r\nWarnOverWrite=0\r\nMessage=1\r\nConvertToMono=1\r\n' >"$work/au.ini"
listing() { (cd "$work" && ls -A | sort | tr '\n' ' '); }
before=$(listing)
ini=$(md5sum <"$work/au.ini")
failed=0
for mode in converter settings; do
  args=()
  [ $mode = converter ] && args=(voice.wav)
  status=0
  timeout 120 "$session_sh" bare "$session" "$work" tobrino.exe "${args[@]}" >"$log" 2>&1 ||
    status=$?
  if [ $status -eq 1 ]; then
    echo "ok: $mode mode without a display ends with exit status 1"
  else
    echo "FAIL: $mode mode without a display ends with exit status $status, not 1:"
    cat "$log"
    failed=1
  fi
  if [ "$(listing)" = "$before" ] && [ "$(md5sum <"$work/au.ini")" = "$ini" ]; then
    echo "ok: $mode mode wrote nothing: $before"
  else
    echo "FAIL: $mode mode left $(listing) where there was $before, or changed au.ini"
    failed=1
  fi
done
exit $failed
