#!/usr/bin/env bash
# Makes the release archive again in a fresh cross build of its own and
# compares it with ARCHIVE byte for byte: the same commit, another folder.
#   tests/release/rebuild_and_compare.sh SOURCE FOLDER ARCHIVE
set -euo pipefail
[ $# -eq 3 ] || {
  sed -n '2,4s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
source_dir=$1
folder=$2
archive=$3
[ -f "$archive" ] || {
  echo "no archive at $archive: build the cross build's target release first" >&2
  exit 1
}
rm -rf "$folder"
cmake -S "$source_dir" -B "$folder" -DCMAKE_TOOLCHAIN_FILE="$source_dir/cmake/mingw-w64-x86_64.cmake" \
  -DBUILD_TESTING=OFF >/dev/null
cmake --build "$folder" -j"$(nproc)" --target release >"$folder.log" 2>&1 || {
  cat "$folder.log"
  exit 1
}
again=$folder/$(basename "$archive")
if cmp "$archive" "$again"; then
  echo "the same $(stat -c %s "$archive") bytes from $folder: $(sha256sum "$archive" | cut -d' ' -f1)"
else
  echo "the archive differs when built in $folder" >&2
  exit 1
fi
