#!/usr/bin/env bash
# One session of the Windows program's end-to-end tests: an Xvfb display, a
# fresh Wine prefix with one persistent wineserver, the test inputs and the
# native command's reference outputs, all kept in the folder SESSION, and when
# run as root a small tmpfs at SESSION/full for the scenarios that fill a disk.
#
#   session.sh start SESSION DRIVER PROGRAM NATIVE
#       DRIVER the test driver (driver.exe), PROGRAM the tobrino.exe under
#       test, NATIVE the native tobrino command that makes the references
#   session.sh scenario SESSION DRIVER PROGRAM [--shots FOLDER] NAME...
#       runs the driver's scenarios NAME... in the session
#   session.sh stop SESSION
set -euo pipefail

usage() {
  sed -n '2,12s/^# \{0,1\}//p' "$0" >&2
  exit 2
}

[ $# -ge 2 ] || usage
action=$1
session=$2
shift 2

# A Unix path as Wine's Z: drive shows it.
windows_path() {
  local p
  p=$(realpath -m "$1")
  printf 'Z:%s' "${p//\//\\}"
}

wine_environment() {
  export WINEPREFIX="$session/prefix" WINEARCH=win64 WINEDEBUG=-all
  # No prompt to install Mono or Gecko: neither is needed.
  export WINEDLLOVERRIDES="mscoree,mshtml="
  # The program's texts are Shift-JIS: the ANSI code page must be 932.
  export LANG=ja_JP.UTF-8 LC_ALL=ja_JP.UTF-8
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

start() {
  [ $# -eq 3 ] || usage
  local driver=$1 program=$2 native=$3
  [ -f "$driver" ] || fail "no test driver at $driver"
  [ -f "$program" ] || fail "no Windows program at $program: build the cross build first"
  [ -x "$native" ] || fail "no native command at $native"
  for tool in Xvfb wine wineserver wineboot; do
    command -v "$tool" >/dev/null || fail "$tool is missing: run tools/install_deps.sh test"
  done
  locale -a 2>/dev/null | grep -qi '^ja_JP\.utf-\?8$' ||
    fail "the ja_JP.UTF-8 locale is missing: run tools/install_deps.sh test"

  release_full_disk
  rm -rf "$session"
  mkdir -p "$session"
  mount_full_disk
  # Every process started here outlives this script: none may keep its
  # standard streams, or whoever reads them would wait for ever.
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
  wineserver -p </dev/null >"$session/wineserver.log" 2>&1
  echo "creating the Wine prefix"
  wineboot -i </dev/null >"$session/wineboot.log" 2>&1 || fail "wineboot failed: $(cat "$session/wineboot.log")"
  # There is no window manager: windows that Wine leaves to one would wait for
  # it in vain (two seconds at every hide).
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f </dev/null \
    >>"$session/wineboot.log" 2>&1 || fail "cannot set up the Wine prefix"

  echo "bringing up the window system"
  wine "$driver" warm-up </dev/null >>"$session/wineboot.log" 2>&1 ||
    fail "no window could be shown: $(cat "$session/wineboot.log")"
  # One process keeps the desktop for the whole session (wineserver -k ends
  # it): else each scenario's program would start a desktop process of its own.
  wine "$driver" hold </dev/null >"$session/hold.log" 2>&1 &

  echo "writing the inputs"
  wine "$driver" inputs "$(windows_path "$session")" </dev/null >"$session/inputs.log" 2>&1 ||
    fail "the driver could not write the inputs: $(cat "$session/inputs.log")"

  echo "converting the references with the native command"
  local mono
  for mono in 0 1; do
    mkdir -p "$session/native-m$mono"
    cp "$native" "$session/native-m$mono/tobrino"
    printf '[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=%s\n' "$mono" \
      >"$session/native-m$mono/au.ini"
  done
  local name
  while read -r name mono; do
    local dir="$session/refs/$name-m$mono"
    mkdir -p "$dir"
    cp "$session/inputs/$name.wav" "$dir/"
    "$session/native-m$mono/tobrino" "$dir/$name.wav" </dev/null ||
      fail "the native command refused $name.wav"
    [ -f "$dir/$name.au" ] || fail "the native command wrote no $name.au"
    echo "  $name.wav, ConvertToMono=$mono: $(stat -c %s "$dir/$name.au") bytes"
  done <"$session/references.txt"
}

scenario() {
  [ $# -ge 3 ] || usage
  local driver=$1 program=$2
  shift 2
  [ -s "$session/display" ] || fail "no session in $session: start it first"
  wine_environment
  # The driver's report goes through a file: a helper process that Wine starts
  # on the way may outlive the driver, and must not keep the caller's output
  # open after it.
  local report="$session/report-$$.log" status=0
  echo "session.sh: the driver is started at $(date +%s.%N)"
  wine "$driver" run "$(windows_path "$session")" "$(windows_path "$program")" "$@" \
    </dev/null >"$report" 2>&1 || status=$?
  cat "$report"
  rm -f "$report"
  return "$status"
}

stop() {
  [ -d "$session" ] || return 0
  wine_environment
  wineserver -k 2>/dev/null || true
  release_full_disk
  if [ -f "$session/xvfb.pid" ]; then
    kill "$(cat "$session/xvfb.pid")" 2>/dev/null || true
    rm -f "$session/xvfb.pid" "$session/display"
  fi
}

case $action in
  start) start "$@" ;;
  scenario) scenario "$@" ;;
  stop) stop ;;
  *) usage ;;
esac
