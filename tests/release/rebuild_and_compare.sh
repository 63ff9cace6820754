#!/usr/bin/env bash
# Makes release files again in a fresh build of their own and compares each
# with the one made before byte for byte: the same commit, another folder.
#   tests/release/rebuild_and_compare.sh SOURCE FOLDER TARGET FILE... [-- CMAKE_ARGUMENT...]
#       builds TARGET in FOLDER, configured with the arguments after --, and
#       compares FOLDER/<name of FILE> with each FILE
set -euo pipefail
[ $# -ge 4 ] || {
  sed -n '2,6s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
source_dir=$1
folder=$2
target=$3
shift 3
files=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do
  files+=("$1")
  shift
done
[ $# -eq 0 ] || shift
for file in "${files[@]}"; do
  [ -f "$file" ] || {
    echo "no file at $file: build the target $target first" >&2
    exit 1
  }
done
rm -rf "$folder"
cmake -S "$source_dir" -B "$folder" -DBUILD_TESTING=OFF "$@" >/dev/null
cmake --build "$folder" -j"$(nproc)" --target "$target" >"$folder.log" 2>&1 || {
  cat "$folder.log"
  exit 1
}
status=0
for file in "${files[@]}"; do
  again=$folder/$(basename "$file")
  if cmp "$file" "$again"; then
    echo "the same $(stat -c %s "$file") bytes from $folder: $(sha256sum "$file" | cut -d' ' -f1)"
  else
    echo "$(basename "$file") differs when built in $folder" >&2
    status=1
  fi
done
exit $status
