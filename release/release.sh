#!/usr/bin/env bash
# Makes the three files of a release and prints each one's SHA-256: the
# Debian package from the native build (its target deb), the zip archive and
# the Windows installer from the cross build (its target release).
#   release/release.sh [NATIVE_BUILD CROSS_BUILD]
#       the two build folders, build/ and build-win/ unless given; a folder
#       not yet configured is configured here, without its tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
[ $# -eq 0 ] || [ $# -eq 2 ] || {
  sed -n '2,7s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
native=${1:-$root/build}
cross=${2:-$root/build-win}
"$root/tools/install_deps.sh" release

configure() {  # configure FOLDER ARGS...: once, or as it is configured already
  local folder=$1
  shift
  local fresh=()
  [ -f "$folder/CMakeCache.txt" ] || fresh=(-DBUILD_TESTING=OFF "$@")
  cmake -S "$root" -B "$folder" "${fresh[@]}" >/dev/null
}
configure "$native"
cmake --build "$native" -j"$(nproc)" --target deb
configure "$cross" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake"
cmake --build "$cross" -j"$(nproc)" --target release

version=$(sed -n 's/^project(tobrino VERSION \([^ ]*\) .*/\1/p' "$root/CMakeLists.txt")
echo
echo "The release $version, SHA-256:"
for file in "$native"/tobrino_"$version"_*.deb "$cross/tobrino-$version-win64.zip" \
  "$cross/tobrino-$version-win64.msi"; do
  [ -f "$file" ] || { echo "release.sh: $file was not made" >&2; exit 1; }
  echo "  $(sha256sum "$file" | cut -d' ' -f1)  $file"
done
