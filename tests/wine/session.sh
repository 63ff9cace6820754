#!/usr/bin/env bash
# One session of the Windows program's end-to-end tests: an Xvfb display, a
# fresh Wine prefix with one persistent wineserver, the test inputs and the
# native command's reference outputs, all kept in the folder SESSION, and when
# run as root a small tmpfs at SESSION/full for the scenarios that fill a disk.
#
#   session.sh start SESSION DRIVER PROGRAM NATIVE INPUTS
#       DRIVER the test driver (driver.exe), PROGRAM the tobrino.exe under
#       test, NATIVE the native tobrino command that makes the references,
#       INPUTS the native tool that writes the inputs (make_inputs)
#   session.sh scenario SESSION DRIVER PROGRAM [--locale LOCALE] [--shots FOLDER] NAME...
#       runs the driver's scenarios NAME... in the session, their Wine in
#       LOCALE: japanese (the default), english, japanese_on_1252 or
#       english_on_932
#   session.sh bare SESSION FOLDER PROGRAM [ARGUMENT...]
#       runs the Windows program PROGRAM under the session's Wine, on a
#       Japanese system, in FOLDER, with no display at all (no DISPLAY); ends
#       with the program's exit status
#   session.sh stop SESSION
#
# Each step of the driver is judged by the verdict it writes once its report
# is complete, not by the exit status of its Wine process: Wine may end a
# process abnormally at its exit, after the verdict (its own teardown under
# load). A step that gave no verdict is run once more, unless its report shows
# a failed check already: what the program did wrong is never tried again.
set -euo pipefail

# How long a driver that has given its verdict may take to end, in seconds.
exit_grace=${SESSION_EXIT_GRACE:-30}

usage() {
  sed -n '2,19s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action=$1
# Absolute: Wine takes a prefix only by its absolute path.
session=$(realpath -m "$2")
shift 2

# A Unix path as Wine's Z: drive shows it.
windows_path() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

# The system that Wine stands for: Wine takes a process's ANSI code page from
# its LC_CTYPE and its user interface language from its LC_MESSAGES, and a
# program it starts shares them. Every step runs on a Japanese system (code
# page 932, the Japanese user interface) unless told otherwise.
set_locale() {
  unset LC_ALL LC_CTYPE LC_MESSAGES LANGUAGE
  case $1 in
    japanese) export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8 ;;
    english) export LANG=en_US.UTF-8 LC_ALL=en_US.UTF-8 ;;
    japanese_on_1252) export LANG=en_US.UTF-8 LC_MESSAGES=ja_JP.UTF-8 ;;
    english_on_932) export LANG=ja_JP.UTF-8 LC_MESSAGES=en_US.UTF-8 ;;
    *) fail "no locale $1" ;;
  esac
}

wine_environment() {
  export WINEPREFIX="$session/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No prompt to install Mono or Gecko: neither is needed.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  set_locale "${1:-japanese}"
  if [ -s "$session/display" ]; then
    DISPLAY=":$(head -n1 "$session/display")"
    export DISPLAY
  fi
}

fail() {
  echo "session.sh: $*" >&2
  exit 1
}

# The small file system of the session, where the scenarios fill the disk.
release_full_disk() {
  if mountpoint -q "$session/full" 2>/dev/null; then
    # A process that still holds a file there cannot keep it mounted.
    umount "$session/full" 2>/dev/null || umount -l "$session/full" ||
      fail "cannot unmount $session/full"
  fi
}

# Mounts it when running as root; else the file full-disk tells why not, and
# the scenarios that need it are skipped.
mount_full_disk() {
  mkdir -p "$session/full"
  if [ "$(id -u)" -ne 0 ]; then
    echo "not running as root, so no small file system can be mounted" >"$session/full-disk"
  elif mount -t tmpfs -o size=4m,mode=0777 tobrino-full "$session/full" \
    2>"$session/mount.log" </dev/null; then
    echo "mounted" >"$session/full-disk"
    echo "a 4 MiB tmpfs mounted at $session/full"
  else
    echo "mounting a tmpfs failed: $(cat "$session/mount.log")" >"$session/full-disk"
  fi
}

# Whether the process PID (a child of this script) is still running.
running() {
  kill -0 "$1" 2>/dev/null
}

# Waits until the file $2 holds the verdict of the process $1, or the process
# has ended, or $3 seconds (unlimited when empty) have passed.
await_verdict() {
  local pid=$1 file=$2 limit=${3:-} waited=0
  until [ -s "$file" ] || ! running "$pid"; do
    if [ -n "$limit" ] && [ $waited -ge $((limit * 10)) ]; then return 1; fi
    sleep 0.1
    waited=$((waited + 1))
  done
}

# Ends the process $1 when it has not ended $exit_grace seconds after its
# verdict, and gives its exit status in `status`.
collect() {
  local pid=$1 waited=0
  while running "$pid" && [ $waited -lt $((exit_grace * 10)) ]; do
    sleep 0.1
    waited=$((waited + 1))
  done
  if running "$pid"; then
    echo "session.sh: the process had not ended ${exit_grace} s after its verdict; it is ended"
    kill "$pid" 2>/dev/null || true
  fi
  status=0
  wait "$pid" || status=$?
}

# Wine's own fonts (Marlett draws the caption buttons, Tahoma and the others
# stand in for Windows' fonts) are put in the prefix's font folder before any
# process reads it: this build of Wine does not find them where the package
# installs them, and each wineserver lists the fonts only once, when the
# first program needs them.
add_wine_fonts() {
  local fonts=/usr/share/wine/fonts
  [ -f "$fonts/marlett.ttf" ] || fail "Wine's fonts are missing in $fonts: run tools/install_deps.sh test"
  mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
  cp "$fonts"/* "$WINEPREFIX/drive_c/windows/Fonts/"
}

# wineboot has no verdict of its own; it says when the prefix is complete.
make_prefix() {
  local attempt status
  for attempt in 1 2; do
    status=0
    wineboot -i </dev/null >"$session/wineboot.log" 2>&1 || status=$?
    if [ $status -eq 0 ]; then return 0; fi
    if grep -q 'has been updated' "$session/wineboot.log"; then
      echo "wineboot ended with status $status after the prefix was complete; the prefix is taken"
      return 0
    fi
    echo "wineboot ended with status $status before the prefix was complete (attempt $attempt)"
    # It would take the prefix for complete, once it has noted the time.
    rm -f "$WINEPREFIX/.update-timestamp"
  done
  fail "wineboot failed twice: $(cat "$session/wineboot.log")"
}

# The driver's hold step, which sets up the prefix, brings up the window
# system and then keeps the desktop until the session ends.
start_hold() {
  local attempt pid verdict status
  for attempt in 1 2; do
    rm -f "$session/hold.verdict"
    # Every process started here outlives this script: none may keep its
    # standard streams, or whoever reads them would wait for ever.
    wine "$driver" hold "$(windows_path "$session/hold.verdict")" </dev/null \
      >"$session/hold.log" 2>&1 &
    pid=$!
    echo "$pid" >"$session/hold.pid"
    await_verdict "$pid" "$session/hold.verdict" 120 || true
    verdict=$(cat "$session/hold.verdict" 2>/dev/null || true)
    case $verdict in
      ready) return 0 ;;
      failed*) fail "the driver could not set up the session: $verdict: $(cat "$session/hold.log")" ;;
    esac
    if running "$pid"; then
      kill "$pid" 2>/dev/null || true
      echo "the driver gave no verdict within 120 s (attempt $attempt)"
    else
      status=0
      wait "$pid" || status=$?
      echo "the driver ended with status $status before its verdict (attempt $attempt): $(cat "$session/hold.log")"
    fi
  done
  fail "the driver could not set up the session twice"
}

# The native command's outputs that the scenarios compare the program's with.
# A reference of StandardMuLaw=1 lies in a folder named with -standard.
make_references() {
  local mono standard
  for mono in 0 1; do
    for standard in 0 1; do
      local bin="$session/native-m$mono$([ "$standard" = 1 ] && echo -standard)"
      mkdir -p "$bin"
      cp "$native" "$bin/tobrino"
      printf '[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=%s\nStandardMuLaw=%s\n' \
        "$mono" "$standard" >"$bin/au.ini"
    done
  done
  local name
  while read -r name mono standard; do
    local suffix
    suffix=$([ "${standard:-0}" = 1 ] && echo -standard || true)
    local dir="$session/refs/$name-m$mono$suffix"
    mkdir -p "$dir"
    cp "$session/inputs/$name.wav" "$dir/"
    "$session/native-m$mono$suffix/tobrino" "$dir/$name.wav" </dev/null ||
      fail "the native command refused $name.wav"
    [ -f "$dir/$name.au" ] || fail "the native command wrote no $name.au"
    echo "  $name.wav, ConvertToMono=$mono, StandardMuLaw=${standard:-0}: $(stat -c %s "$dir/$name.au") bytes"
  done <"$session/references.txt"
}

start() {
  [ $# -eq 4 ] || usage
  local driver=$1 program=$2 native=$3 inputs=$4
  [ -f "$driver" ] || fail "no test driver at $driver"
  [ -f "$program" ] || fail "no Windows program at $program: build the cross build first"
  [ -x "$native" ] || fail "no native command at $native"
  [ -x "$inputs" ] || fail "no input maker at $inputs"
  for tool in Xvfb wine wineserver wineboot; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run tools/install_deps.sh test"
  done
  for name in ja_JP en_US; do
    locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8$" ||
      fail "the $name.UTF-8 locale is missing: run tools/install_deps.sh test"
  done

  # A session left in the folder keeps its wineserver (persistent) and its
  # display until it is stopped: once its prefix is removed, no later stop
  # could reach that server.
  stop
  rm -rf "$session"
  mkdir -p "$session"
  mount_full_disk

  echo "writing the inputs"
  "$inputs" "$session" </dev/null || fail "the inputs could not be written"
  # The references are made while Wine sets up (the slow one takes seconds).
  make_references </dev/null >"$session/references.log" 2>&1 &
  local references=$!

  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp \
    3>"$session/display" </dev/null >"$session/xvfb.log" 2>&1 &
  echo $! >"$session/xvfb.pid"
  local waited=0
  until [ -s "$session/display" ]; do
    kill -0 "$(cat "$session/xvfb.pid")" 2>/dev/null || fail "Xvfb did not start: $(cat "$session/xvfb.log")"
    [ $waited -lt 300 ] || fail "Xvfb gave no display within 30 s"
    sleep 0.1
    waited=$((waited + 1))
  done
  wine_environment
  echo "display $DISPLAY, prefix $WINEPREFIX"

  mkdir -p "$WINEPREFIX"
  add_wine_fonts
  wineserver -p </dev/null >"$session/wineserver.log" 2>&1
  echo "creating the Wine prefix"
  make_prefix
  echo "setting up the prefix and bringing up the window system"
  start_hold
  echo "converting the references with the native command"
  local status=0
  wait "$references" || status=$?
  cat "$session/references.log"
  [ $status -eq 0 ] || fail "the references could not be made"
}

scenario() {
  [ $# -ge 3 ] || usage
  local driver=$1 program=$2 locale=japanese
  shift 2
  if [ "$1" = --locale ]; then
    [ $# -ge 3 ] || usage
    locale=$2
    shift 2
  fi
  [ -s "$session/display" ] || fail "no session in $session: start it first"
  wine_environment "$locale"
  local attempt pid verdict report verdict_file code
  for attempt in 1 2; do
    # The report goes through a file: a helper process that Wine starts on the
    # way may outlive the driver, and must not keep the caller's output open.
    report="$session/report-$$-$attempt.log"
    verdict_file="$session/verdict-$$-$attempt"
    rm -f "$report" "$verdict_file"
    echo "session.sh: the driver is started at $(date +%s.%N)"
    wine "$driver" run "$(windows_path "$session")" "$(windows_path "$program")" \
      --verdict "$(windows_path "$verdict_file")" "$@" </dev/null >"$report" 2>&1 &
    pid=$!
    await_verdict "$pid" "$verdict_file"
    collect "$pid"
    cat "$report"
    verdict=$(cat "$verdict_file" 2>/dev/null || true)
    local failed_check=0
    grep -q '^  FAIL' "$report" && failed_check=1
    rm -f "$report" "$verdict_file"
    case $verdict in
      passed) code=0 ;;
      failed) code=1 ;;
      skipped) code=77 ;;
      *) code= ;;
    esac
    if [ -n "$code" ]; then
      if [ "$status" -ne "$code" ]; then
        echo "session.sh: the driver's verdict is \"$verdict\"; its Wine process then ended with" \
          "status $status, which the verdict does not explain: Wine's own ending, the verdict stands"
      fi
      return "$code"
    fi
    echo "session.sh: the driver ended with status $status without a verdict"
    if [ $failed_check -eq 1 ]; then
      echo "session.sh: a check had failed before: the step is not run again"
      return 1
    fi
    [ $attempt -eq 2 ] || echo "session.sh: the step did not finish; it is run once more"
  done
  echo "session.sh: the step did not finish twice"
  return 1
}

bare() {
  [ $# -ge 2 ] || usage
  local folder=$1
  shift
  [ -d "$session/prefix" ] || fail "no session in $session: start it first"
  wine_environment
  unset DISPLAY
  cd "$folder"
  exec wine "$@" </dev/null
}

stop() {
  [ -d "$session" ] || return 0
  wine_environment
  wineserver -k 2>/dev/null || true
  release_full_disk
  if [ -f "$session/xvfb.pid" ]; then
    # Only while that process is still the session's display: a file left
    # from long ago may name a process that has nothing to do with it.
    local pid
    pid=$(cat "$session/xvfb.pid")
    if [ "$(ps -o comm= -p "$pid" 2>/dev/null)" = Xvfb ]; then kill "$pid" 2>/dev/null || true; fi
    rm -f "$session/xvfb.pid" "$session/display"
  fi
}

case $action in
  start) start "$@" ;;
  scenario) scenario "$@" ;;
  bare) bare "$@" ;;
  stop) stop ;;
  *) usage ;;
esac
