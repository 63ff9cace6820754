#!/usr/bin/env bash
# How session.sh judges the steps of a session: a run of the driver by the
# verdict that the driver writes once its report is complete, whatever status
# its Wine process then ends with; a run that gave no verdict once more,
# unless a check had failed in it; a process that does not end after its
# verdict is ended; wineboot by whether it completed the prefix. Stand-ins for
# wine, wineboot, wineserver and Xvfb, first on PATH, play each case.
#   session_test.sh SESSION_SH
set -euo pipefail
session_sh=$(realpath "$1")
work=$(mktemp -d)
trap '"$session_sh" stop "$work/session" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
mkdir -p "$work/bin" "$work/state"

# The driver: "run" plays the case named by its first scenario, "hold" the
# case in FAKE_HOLD; a held desktop lasts until wineserver -k.
cat >"$work/bin/wine" <<'FAKE'
#!/usr/bin/env bash
set -eu
unix() { printf '%s' "${1#Z:}" | tr '\\' /; }
runs() { echo x >>"$FAKE_STATE/$1.runs"; wc -l <"$FAKE_STATE/$1.runs"; }
if [ "$2" = hold ]; then
  run=$(runs hold)
  verdict=$(unix "$3")
  case $FAKE_HOLD in
    ready) ;;
    no_verdict_once) [ "$run" -gt 1 ] || exit 127 ;;
    no_verdict_ever) exit 127 ;;
    refuses) echo "failed: no window could be shown" >"$verdict"; exit 1 ;;
  esac
  echo ready >"$verdict"
  until [ -e "$FAKE_STATE/killed" ]; do sleep 0.1; done
  exit 0
fi
[ "$2" = run ] && [ "$5" = --verdict ] || exit 3
verdict=$(unix "$6")
name=$7
run=$(runs "$name")
give() { echo "$1" >"$verdict"; }
echo "  ok     0.00 a check of $name"
case $name in
  passed) give passed; exit 0 ;;
  passed_then_wine_crashes) give passed; echo "Inconsistency detected by ld.so: dl-fini.c: 87"; exit 127 ;;
  failed) echo "  FAIL   0.01 a check"; give failed; exit 1 ;;
  failed_then_wine_crashes) echo "  FAIL   0.01 a check"; give failed; exit 134 ;;
  skipped_then_wine_crashes) give skipped; exit 127 ;;
  no_verdict_once) [ "$run" -eq 1 ] && exit 127; give passed; exit 0 ;;
  no_verdict_ever) exit 127 ;;
  failed_check_then_no_verdict) echo "  FAIL   0.01 a check"; exit 127 ;;
  passed_then_hangs) give passed; exec sleep 600 ;;
esac
exit 3
FAKE
# wineboot notes the time first and says when the prefix is complete; a
# second run on a prefix whose time is noted would change nothing.
cat >"$work/bin/wineboot" <<'FAKE'
#!/usr/bin/env bash
set -eu
echo x >>"$FAKE_STATE/wineboot.runs"
run=$(wc -l <"$FAKE_STATE/wineboot.runs")
[ -e "$WINEPREFIX/.update-timestamp" ] && exit 0
echo 1676758571 >"$WINEPREFIX/.update-timestamp"
complete() {
  touch "$WINEPREFIX/complete"
  echo "wine: configuration in L\"$WINEPREFIX\" has been updated."
}
case $FAKE_WINEBOOT in
  ok) complete ;;
  crashes_after_completing) complete; exit 127 ;;
  crashes_before_completing_once) [ "$run" -gt 1 ] || exit 127; complete ;;
  crashes_before_completing) exit 127 ;;
esac
FAKE
cat >"$work/bin/wineserver" <<'FAKE'
#!/usr/bin/env bash
[ "${1:-}" = -k ] && touch "$FAKE_STATE/killed"
exit 0
FAKE
# The display's process goes by the name Xvfb, as session.sh checks before
# it ends it: a copy of sleep under that name.
mkdir -p "$work/display"
cp "$(command -v sleep)" "$work/display/Xvfb"
cat >"$work/bin/Xvfb" <<FAKE
#!/usr/bin/env bash
echo 99 >&3
exec 3>&- "$work/display/Xvfb" 600
FAKE
# The native command and the input maker.
cat >"$work/bin/tobrino" <<'FAKE'
#!/usr/bin/env bash
cp "$1" "${1%.wav}.au"
FAKE
cat >"$work/bin/make_inputs" <<'FAKE'
#!/usr/bin/env bash
mkdir -p "$1/inputs" && echo RIFF >"$1/inputs/voice.wav" && echo "voice 1" >"$1/references.txt"
FAKE
chmod +x "$work/bin"/*
touch "$work/driver.exe" "$work/tobrino.exe"

failures=0
check() {
  if [ "$1" = "$2" ]; then
    echo "  ok   $3: $1"
  else
    echo "  FAIL $3: $1 (expected $2)"
    failures=$((failures + 1))
  fi
}
runs_of() {
  if [ -f "$work/state/$1.runs" ]; then wc -l <"$work/state/$1.runs"; else echo 0; fi
}
session() {
  PATH="$work/bin:$PATH" FAKE_STATE="$work/state" SESSION_EXIT_GRACE=1 "$session_sh" "$@"
}
says() {
  if grep -qF "$1" "$work/log"; then found=yes; else found=no; fi
  check "$found" yes "$2: the log says \"$1\""
}

echo "== session start"
# wineboot's case, the hold step's case, exit code, runs of wineboot and of
# the hold step, a line the log must hold
while IFS='|' read -r wineboot hold code boots holds text; do
  name="wineboot $wineboot, hold $hold"
  rm -f "$work/state"/*
  status=0
  FAKE_WINEBOOT=$wineboot FAKE_HOLD=$hold session start "$work/session" "$work/driver.exe" \
    "$work/tobrino.exe" "$work/bin/tobrino" "$work/bin/make_inputs" >"$work/log" 2>&1 || status=$?
  echo "-- $name"
  check "$status" "$code" "$name: exit code"
  check "$(runs_of wineboot)" "$boots" "$name: runs of wineboot"
  check "$(runs_of hold)" "$holds" "$name: runs of the hold step"
  says "$text" "$name"
  if [ "$code" -eq 0 ]; then
    check "$(cat "$work/session/refs/voice-m1/voice.au")" RIFF "$name: the reference made"
    check "$(cat "$work/session/display")" 99 "$name: the display noted"
    if [ -e "$work/session/prefix/complete" ]; then complete=yes; else complete=no; fi
    check "$complete" yes "$name: the prefix completed"
  fi
  [ "$status" = "$code" ] || cat "$work/log"
  processes=$(cat "$work/session/hold.pid" "$work/session/xvfb.pid" 2>/dev/null || true)
  session stop "$work/session"
  # They end a moment after stop; an ended process that nobody has reaped yet
  # still has its pid.
  for _ in $(seq 100); do
    left=0
    for pid in $processes; do
      stat=$(ps -o stat= -p "$pid" 2>/dev/null) && [ "${stat#Z}" = "$stat" ] && left=$((left + 1))
    done
    [ $left -gt 0 ] || break
    sleep 0.1
  done
  check "$left" 0 "$name: no process of the session left after stop"
done <<'CASES'
ok|ready|0|1|1|converting the references with the native command
crashes_after_completing|ready|0|1|1|wineboot ended with status 127 after the prefix was complete
crashes_before_completing_once|ready|0|2|1|before the prefix was complete (attempt 1)
crashes_before_completing|ready|1|2|0|wineboot failed twice
ok|no_verdict_once|0|1|2|before its verdict (attempt 1)
ok|no_verdict_ever|1|1|2|could not set up the session twice
ok|refuses|1|1|1|failed: no window could be shown
CASES

echo "== scenarios"
mkdir -p "$work/session"
echo 99 >"$work/session/display"
# scenario, exit code of session.sh, runs of the driver, a line the log must
# hold
while IFS='|' read -r name code runs text; do
  rm -f "$work/state"/*
  status=0
  session scenario "$work/session" driver.exe tobrino.exe "$name" >"$work/log" 2>&1 || status=$?
  echo "-- $name"
  check "$status" "$code" "$name: exit code"
  check "$(runs_of "$name")" "$runs" "$name: runs of the driver"
  says "$text" "$name"
  check "$(grep -c "a check of $name" "$work/log")" "$runs" "$name: every report in the log"
  check "$(find "$work/session" -name 'verdict-*' -o -name 'report-*' | wc -l)" 0 \
    "$name: no verdict or report left"
  [ "$status" = "$code" ] || cat "$work/log"
done <<'CASES'
passed|0|1|the driver is started
passed_then_wine_crashes|0|1|ended with status 127, which the verdict does not explain
failed|1|1|FAIL   0.01 a check
failed_then_wine_crashes|1|1|ended with status 134, which the verdict does not explain
skipped_then_wine_crashes|77|1|ended with status 127, which the verdict does not explain
no_verdict_once|0|2|the step did not finish; it is run once more
no_verdict_ever|1|2|the step did not finish twice
failed_check_then_no_verdict|1|1|a check had failed before: the step is not run again
passed_then_hangs|0|1|had not ended 1 s after its verdict; it is ended
CASES

[ "$failures" -eq 0 ] || {
  echo "$failures checks failed"
  exit 1
}
