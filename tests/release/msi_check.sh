#!/usr/bin/env bash
# Checks the Windows installer of the cross build as msitools read it: per
# user without elevation, its codes and version, where it puts the program,
# its two shortcuts, the upgrade of an earlier version, the dates of its
# summary, and the files in its cabinet, the very exe and readme.txt of the
# build.
#   msi_check.sh MSI EXE README VERSION UPGRADE_CODE PRODUCT_CODE PACKAGE_CODE EPOCH
set -euo pipefail
[ $# -eq 8 ] || {
  sed -n '2,7s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
msi=$1 exe=$2 readme=$3 version=$4 upgrade={$5} product={$6} package={$7}
epoch=${SOURCE_DATE_EPOCH:-$8}
[ -f "$msi" ] || { echo "no installer at $msi: build the cross build's target release first" >&2; exit 1; }
. "$(dirname "$0")/checks.sh"
export TZ=UTC

# A table's rows, its three header lines left out, without carriage returns.
table() { msiinfo export "$msi" "$1" | tail -n +4 | tr -d '\r'; }
summary() { msiinfo suminfo "$msi" | sed -n "s/^$1: //p"; }
property() { table Property | awk -F'\t' -v name="$1" '$1 == name { print $2 }'; }

check "the package code" same "$(summary 'Revision number (UUID)')" "$package"
check "made and saved at $epoch" same "$(summary Created)/$(summary 'Last saved')" \
  "$(date -d "@$epoch" '+%a %b %e %T %Y')/$(date -d "@$epoch" '+%a %b %e %T %Y')"
# Word count: 2, a compressed cabinet; 8, no elevation needed.
check "compressed, and installed without administrator rights" same "$(summary Source)" "10 (a)"
check "for x64" same "$(summary Template)" "x64;1033"
check "the product's name, version and codes" \
  same "$(property ProductName) $(property ProductVersion) $(property ProductCode) $(property UpgradeCode)" \
  "Tobrino $version $product $upgrade"
check "no ALLUSERS: a per-user installation" same "$(property ALLUSERS)" ""

check "the program's folder: Programs\\Tobrino in the user's local application data" \
  same "$(table Directory | awk -F'\t' '{ print $1 "<" $2 "=" $3 }' |
    grep -E '^(INSTALLDIR|UserProgramsFolder)<' | sort)" \
  "$(printf 'INSTALLDIR<UserProgramsFolder=Tobrino\nUserProgramsFolder<LocalAppDataFolder=Programs')"
check "the Start menu's and Send To's shortcuts to the installed exe, without arguments" \
  same "$(table Shortcut | awk -F'\t' '{ print $2 "|" $3 "|" $5 "|" $6 }' | sort)" \
  "$(printf 'ProgramMenuFolder|Tobrino|[INSTALLDIR]tobrino.exe|\nSendToFolder|Tobrino|[INSTALLDIR]tobrino.exe|')"
check "every component's key path in the user's registry" \
  same "$(table Registry | awk -F'\t' '{ print $2 }' | sort -u)/$(table Component | awk -F'\t' '{ print $4 }' | sort -u)" \
  "1/4"
check "an earlier version is found and removed first" \
  same "$(table Upgrade | awk -F'\t' '$3 == "'"$version"'" && $2 == "" { print $1, $7 }')/$(table InstallExecuteSequence | cut -f1 | grep -c '^RemoveExistingProducts$')" \
  "$upgrade WIX_UPGRADE_DETECTED/1"

(cd "$work" && msiextract "$msi" >/dev/null)
check "the cabinet holds the program and readme.txt" \
  same "$(cd "$work" && find . -type f | sort)" \
  "$(printf './Programs/Tobrino/readme.txt\n./Programs/Tobrino/tobrino.exe')"
check "the program is the cross build's exe" cmp "$work/Programs/Tobrino/tobrino.exe" "$exe"
check "readme.txt is the archive's" cmp "$work/Programs/Tobrino/readme.txt" "$readme"

echo "$failures failed"
[ "$failures" -eq 0 ]
