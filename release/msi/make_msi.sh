#!/usr/bin/env bash
# Makes the Windows installer of a cross build with wixl (msitools):
#   make_msi.sh WXS EXE README ICON VERSION UPGRADE_CODE PRODUCT_CODE PACKAGE_CODE EPOCH OUT
#       EPOCH the date of the package and its files (SOURCE_DATE_EPOCH when
#       set wins over it), OUT the .msi
#
# The same inputs give the same bytes. wixl dates its summary information
# with the time it runs and gives the package a random code; it takes each
# file's date in the cabinet from the file, in local time. So the files are
# copied and dated at the epoch, both tools run in UTC, and msibuild writes
# the package code and the two dates over wixl's.
set -euo pipefail
[ $# -eq 10 ] || {
  sed -n '2,5s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
wxs=$1 exe=$2 readme=$3 icon=$4 version=$5 upgrade_code=$6 product_code=$7 package_code=$8
out=${10}
epoch=${SOURCE_DATE_EPOCH:-$9}
for tool in wixl msibuild msiinfo; do
  command -v "$tool" >/dev/null || {
    echo "make_msi.sh: $tool is missing: run tools/install_deps.sh release" >&2
    exit 1
  }
done
export TZ=UTC

# wixl finds the sources by names relative to the folder of the .wxs.
work=$out.files
rm -rf "$work" "$out"
mkdir -p "$work"
cp "$wxs" "$work/tobrino.wxs"
cp "$exe" "$work/tobrino.exe"
cp "$readme" "$work/readme.txt"
cp "$icon" "$work/au.ico"
touch -d "@$epoch" "$work"/*
(cd "$work" && wixl -a x64 -D Version="$version" -D UpgradeCode="$upgrade_code" \
  -D ProductCode="$product_code" -D Exe=tobrino.exe -D Readme=readme.txt -D Icon=au.ico \
  -o "$out.part" tobrino.wxs)

# The summary information's revision number is the package code; 12 and 13
# are the dates it was made and last saved.
date=$(date -d "@$epoch" '+%Y/%m/%d %H:%M:%S')
printf 'PropertyId\tValue\r\ni2\tl255\r\n_SummaryInformation\tPropertyId\r\n9\t{%s}\r\n12\t%s\r\n13\t%s\r\n' \
  "$package_code" "$date" "$date" >"$work/_SummaryInformation.idt"
(cd "$work" && msibuild "$out.part" -i _SummaryInformation.idt)
mv "$out.part" "$out"
rm -rf "$work"

echo "$out"
echo "  $(stat -c %s "$out") bytes, SHA-256 $(sha256sum "$out" | cut -d' ' -f1)"
echo "  ProductCode {$product_code}, PackageCode {$package_code}, UpgradeCode {$upgrade_code}"
msiinfo export "$out" File | tail -n +4 | awk -F'\t' '{ printf "  %10d  %s\n", $4, $3 }'
