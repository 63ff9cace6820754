#!/usr/bin/env bash
# Checks the Debian package of the native build.
#   deb_check.sh contents DEB SOURCE EPOCH
#       its entries (owners, permissions, one date), the control file and its
#       dependencies on the packages of the binary's libraries, the md5sums,
#       and each file: the stripped command, the manual pages and completions
#       as the sources have them, the copyright file, a changelog that
#       dpkg-parsechangelog reads
#   deb_check.sh lintian DEB
#       lintian finds no error and no warning (its notes are shown)
#   deb_check.sh installed DEB SOURCE
#       as root: dpkg -i, then the command from another folder converts a
#       file with the settings of $XDG_CONFIG_HOME/tobrino/au.ini, man finds
#       both pages; dpkg -r leaves nothing of the package
set -euo pipefail
usage() {
  sed -n '2,14s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
[ $# -ge 2 ] || usage
action=$1
deb=$2
[ -f "$deb" ] || { echo "no package at $deb: build the native build's target deb first" >&2; exit 1; }
. "$(dirname "$0")/checks.sh"

# The packaged files, each with the file of the repository it is made from.
files=(
  "usr/bin/tobrino|"
  "usr/share/bash-completion/completions/tobrino|release/completion/tobrino.bash"
  "usr/share/doc/tobrino/changelog.gz|"
  "usr/share/doc/tobrino/copyright|"
  "usr/share/man/ja/man1/tobrino.1.gz|app/posix/ja/tobrino.1"
  "usr/share/man/man1/tobrino.1.gz|app/posix/tobrino.1"
  "usr/share/zsh/vendor-completions/_tobrino|release/completion/_tobrino"
)

# Every folder on the way to a file, then the file, as tar lists them.
expected_entries() {
  local entry path
  {
    echo "./"
    for entry in "${files[@]}"; do
      path=${entry%%|*}
      while [ "$path" != . ]; do
        path=$(dirname "$path")
        [ "$path" = . ] || echo "./$path/"
      done
      echo "./${entry%%|*}"
    done
  } | LC_ALL=C sort -u
}

contents() {
  [ $# -eq 2 ] || usage
  local source=$1 epoch=${SOURCE_DATE_EPOCH:-$2}
  dpkg-deb --fsys-tarfile "$deb" | tar -tv --full-time --utc >"$work/listing"
  check "the entries are the package's files and their folders" \
    same "$(awk '{ print $6 }' "$work/listing" | LC_ALL=C sort)" "$(expected_entries)"
  check "every entry is root's" same "$(awk '{ print $2 }' "$work/listing" | sort -u)" "root/root"
  check "folders 0755, the command 0755, every other file 0644" \
    same "$(awk '{ print $1, $6 }' "$work/listing" | awk '
      { want = $2 ~ /\/$/ || $2 == "./usr/bin/tobrino" ? "rwxr-xr-x" : "rw-r--r--" }
      substr($1, 2) != want { print "wrong mode", $0 }')" ""
  check "every entry dated at $epoch" \
    same "$(awk '{ print $4, $5 }' "$work/listing" | sort -u)" "$(date -u -d "@$epoch" '+%F %T')"

  dpkg-deb -x "$deb" "$work/root"
  dpkg-deb -e "$deb" "$work/control"
  local root=$work/root control=$work/control/control entry path from
  check "the control file's own fields" same "$(grep -E '^(Package|Version|Architecture|Section):' "$control")" \
    "$(printf 'Package: tobrino\nVersion: %s\nArchitecture: %s\nSection: sound' \
      "$("$root/usr/bin/tobrino" --version | awk 'NR == 1 { print $2 }')" "$(dpkg --print-architecture)")"
  local depends needed owner multiarch
  depends=", $(sed -n 's/^Depends: //p' "$control")"
  multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
  for needed in $(readelf -d "$root/usr/bin/tobrino" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    owner=$(dpkg -S "*/$multiarch/$needed" 2>/dev/null | grep -v diversion | head -n1 | cut -d: -f1)
    check "Depends names ${owner:-the package of $needed} (of $needed) with a version" \
      test -n "$owner" -a "${depends#*, $owner (>= }" != "$depends"
  done
  check "md5sums lists every file, with its sum" \
    same "$(cd "$root" && md5sum -c "$work/control/md5sums" 2>&1 | grep -vc ': OK$' || true)/$(wc -l <"$work/control/md5sums")" \
    "0/${#files[@]}"

  check "the command is stripped (no symbol table, no comment)" \
    same "$(readelf -S -W "$root/usr/bin/tobrino" | grep -cE ' \.(symtab|comment) ' || true)" 0
  check "the command runs" same "$("$root/usr/bin/tobrino" --version | head -n1)" "Tobrino  $(sed -n 's/^Version: //p' "$control")"
  for entry in "${files[@]}"; do
    path=${entry%%|*}
    from=${entry#*|}
    [ -n "$from" ] || continue
    if [[ $path == *.gz ]]; then
      check "$path is $from, compressed without a name or a date" \
        same "$(gzip -dc "$root/$path" | cmp - "$source/$from" && od -An -tx1 -j3 -N5 "$root/$path")" \
        " 00 00 00 00 00"
    else
      check "$path is $from" cmp "$root/$path" "$source/$from"
    fi
  done
  check "the copyright file is in the machine-readable format" \
    same "$(head -n1 "$root/usr/share/doc/tobrino/copyright")" \
    "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"
  gzip -dc "$root/usr/share/doc/tobrino/changelog.gz" >"$work/changelog"
  check "dpkg-parsechangelog reads the changelog: the package and its version" \
    same "$(dpkg-parsechangelog -l "$work/changelog" -S Source)/$(dpkg-parsechangelog -l "$work/changelog" -S Version)" \
    "tobrino/$(sed -n 's/^Version: //p' "$control")"
  local heading
  while read -r heading; do
    check "the changelog holds the section \"$heading\"" grep -qF "  * ${heading//\*\*/}" "$work/changelog"
  done < <(sed -n 's/^## //p' "$source/CHANGELOG.md")
}

lint() {
  [ $# -eq 0 ] || usage
  local status=0
  lintian --fail-on error,warning --display-info --pedantic "$deb" >"$work/lintian" 2>&1 ||
    status=$?
  grep -v 'running with root privileges' "$work/lintian" || true
  check "lintian: no error, no warning" same "$status" 0
}

# As root only: the package goes onto this system and off it again. One at a
# time, should two checks run at once.
installed() {
  [ $# -eq 1 ] || usage
  local source=$1
  if [ "$(id -u)" -ne 0 ]; then
    echo "skipped: dpkg -i needs root (CI runs as root)"
    exit 77
  fi
  exec 9>/tmp/tobrino-deb-check.lock
  flock 9
  if dpkg-query -W -f='${Status}' tobrino 2>/dev/null | grep -q 'ok installed'; then
    echo "skipped: the package tobrino is installed on this system, which this check would remove"
    exit 77
  fi
  # What the package makes, and of its folders those that are there before.
  dpkg-deb --fsys-tarfile "$deb" | tar -t | sed 's|^\./|/|; s|/$||' | grep -v '^$' >"$work/paths"
  local path
  while read -r path; do [ -e "$path" ] && echo "$path"; done <"$work/paths" >"$work/before"
  trap 'dpkg -r tobrino >/dev/null 2>&1 || true; rm -rf "$work"' EXIT

  check "dpkg -i installs it" dpkg -i "$deb"
  check "the command is found on the PATH" same "$(command -v tobrino)" /usr/bin/tobrino
  check "man finds the page" same "$(man -w tobrino)" /usr/share/man/man1/tobrino.1.gz
  check "man finds the Japanese page in Japanese" \
    same "$(LC_ALL=ja_JP.UTF-8 man -w tobrino)" /usr/share/man/ja/man1/tobrino.1.gz
  check "bash finds the completion where bash-completion looks" \
    same "$(bash -c 'source /usr/share/bash-completion/completions/tobrino; complete -p tobrino')" \
    "complete -F _tobrino tobrino"

  # A stereo file in one folder, the command run from another, with a user's
  # settings in the XDG folder: ConvertToMono=0 keeps both channels, where
  # the defaults would mix them.
  local home=$work/home config=$work/config
  mkdir -p "$home" "$config/tobrino" "$work/rec" "$work/elsewhere" "$work/mixed"
  printf '[Parameters]\nWarnOverWrite=0\nMessage=0\nConvertToMono=0\n' >"$config/tobrino/au.ini"
  cp "$source/samples/voice.wav" "$work/rec/voice.wav"
  cp "$source/samples/voice.wav" "$work/mixed/voice.wav"
  check "the settings mode names the XDG folder's au.ini" \
    grep -qF ": $config/tobrino/au.ini" <(cd "$work/elsewhere" && HOME=$home XDG_CONFIG_HOME=$config \
      tobrino </dev/null 2>&1 >/dev/null)
  check "the command converts a file of another folder" \
    bash -c 'cd "$1" && HOME="$2" XDG_CONFIG_HOME="$3" tobrino ../rec/voice.wav </dev/null' \
    convert "$work/elsewhere" "$home" "$config"
  # The AU header's channel count, big-endian at byte 20.
  check "the AU file has both channels, as that au.ini says" \
    same "$(od -An -tx1 -j20 -N4 "$work/rec/voice.au" 2>/dev/null)" " 00 00 00 02"
  (cd "$work/elsewhere" && HOME=$home XDG_CONFIG_HOME=$work/empty tobrino -q ../mixed/voice.wav </dev/null) || true
  check "without that au.ini the channels are mixed into one" \
    same "$(od -An -tx1 -j20 -N4 "$work/mixed/voice.au" 2>/dev/null)" " 00 00 00 01"

  check "dpkg -r removes it" dpkg -r tobrino
  check "dpkg knows nothing of it any more" \
    same "$(dpkg-query -W -f='${db:Status-Status}' tobrino 2>/dev/null || echo not-installed)" not-installed
  local left
  left=$(while read -r path; do [ -e "$path" ] && echo "$path"; done <"$work/paths" | grep -vxFf "$work/before" || true)
  check "nothing of it is left" same "$left" ""
}

case $action in
  contents) shift 2 && contents "$@" ;;
  lintian) shift 2 && lint "$@" ;;
  installed) shift 2 && installed "$@" ;;
  *) usage ;;
esac
echo "$failures failed"
[ "$failures" -eq 0 ]
