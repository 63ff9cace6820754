#!/usr/bin/env bash
# Makes the README's pictures of tobrino.exe: the progress window and each of
# its message boxes and the Save As dialog, the settings window and the About
# box, as the end-to-end scenarios show them under Xvfb and Wine, saved as PNG
# files in docs/; and the English ones (named -en) as they show on an English
# system.
#   tests/wine/screenshots.sh [BUILD [--locale LOCALE] [SCENARIO...]]
# BUILD is a native build configured with -DTOBRINO_WIN_BUILD_DIR (by default
# build-wine; test.sh makes build-test/wine); the SCENARIOs, when given, make
# only their own pictures, run in LOCALE (see session.sh; japanese unless
# given).
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$root/build-wine}")
shift $(($# > 0 ? 1 : 0))
locale=japanese
if [ "${1:-}" = --locale ]; then
  locale=$2
  shift 2
fi
scenarios=("$@")
english_scenarios=()
if [ ${#scenarios[@]} -eq 0 ]; then
  scenarios=(progress_window refused_inputs finished_conversions overwrite_question access_failure
    batch_refusal_names_file settings_window about_box)
  english_scenarios=(english_boxes english_settings_window)
fi
[ -f "$build/CMakeCache.txt" ] || {
  echo "screenshots.sh: no build in $build (run test.sh, or configure one)" >&2
  exit 1
}
win_build=$(sed -n 's/^TOBRINO_WIN_BUILD_DIR:PATH=//p' "$build/CMakeCache.txt")
[ -n "$win_build" ] || {
  echo "screenshots.sh: $build was configured without TOBRINO_WIN_BUILD_DIR" >&2
  exit 1
}
command -v convert >/dev/null || {
  echo "screenshots.sh: ImageMagick's convert is missing: run tools/install_deps.sh test" >&2
  exit 1
}

# The cross build makes the driver when it is configured with -DTOBRINO_WINE_DRIVER=ON.
cmake --build "$win_build" -j"$(nproc)"
driver=$win_build/tests/wine/driver/driver.exe
[ -f "$driver" ] || {
  echo "screenshots.sh: no driver in $win_build: configure it with -DTOBRINO_WINE_DRIVER=ON" >&2
  exit 1
}
cmake --build "$build" -j"$(nproc)" --target tobrino wine_inputs
program=$win_build/tobrino.exe
session=$build/tests/wine/screenshots
session_sh=$root/tests/wine/session.sh

trap '"$session_sh" stop "$session"' EXIT
"$session_sh" start "$session" "$driver" "$program" "$build/tobrino" \
  "$build/tests/wine/wine_inputs"
mkdir -p "$session/shots"
shots_windows="Z:${session//\//\\}\\shots"
shoot() {  # shoot LOCALE SCENARIO...
  local in=$1
  shift
  "$session_sh" scenario "$session" "$driver" "$program" --locale "$in" --shots "$shots_windows" \
    "$@" >>"$session/shots.log" 2>&1 || {
    cat "$session/shots.log"
    echo "screenshots.sh: a scenario failed; no picture was replaced" >&2
    exit 1
  }
}
: >"$session/shots.log"
shoot "$locale" "${scenarios[@]}"
if [ ${#english_scenarios[@]} -gt 0 ]; then shoot english "${english_scenarios[@]}"; fi

count=0
for bmp in "$session/shots"/*.bmp; do
  name=$(basename "$bmp" .bmp)
  convert "$bmp" -strip "$root/docs/$name.png"
  echo "docs/$name.png"
  count=$((count + 1))
done
[ "$count" -gt 0 ] || {
  echo "screenshots.sh: no picture was taken" >&2
  exit 1
}
