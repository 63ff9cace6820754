#!/usr/bin/env bash
# Makes the Debian package of a native build: what `cmake --install` puts
# under /usr, the binary stripped, the manual pages and the changelog
# compressed, the zsh completion in Debian's folder for packaged ones, the
# copyright file, and a control file whose dependencies dpkg-shlibdeps finds
# in the binary.
#   make_deb.sh BUILD SOURCE VERSION MAINTAINER EPOCH OUT
#       BUILD the native build, SOURCE the repository, EPOCH the date of
#       every entry (SOURCE_DATE_EPOCH when set wins over it), OUT the .deb
#
# The same build gives the same bytes: every entry is dated at the epoch,
# owned by root, with the permissions set here whatever the umask; dpkg-deb
# sorts the entries and dates its own members at SOURCE_DATE_EPOCH, and
# gzip -n stores neither a name nor a date.
set -euo pipefail
[ $# -eq 6 ] || {
  sed -n '2,10s/^# \{0,1\}//p' "$0" >&2
  exit 2
}
build=$1 source=$2 version=$3 maintainer=$4 out=$6
epoch=${SOURCE_DATE_EPOCH:-$5}
here=$(cd "$(dirname "$0")" && pwd)
for tool in dpkg-deb dpkg-shlibdeps gzip strip; do
  command -v "$tool" >/dev/null || {
    echo "make_deb.sh: $tool is missing: run tools/install_deps.sh release" >&2
    exit 1
  }
done

# The package's tree, beside the debian/control that dpkg-shlibdeps reads.
work=$build/deb
root=$work/debian/tobrino
rm -rf "$work" "$out"
mkdir -p "$root"
DESTDIR=$root cmake --install "$build" --prefix /usr >"$work/install.log" ||
  { cat "$work/install.log" >&2; exit 1; }

# As Debian's own tools leave a package: no symbol table, no comment or note
# sections of the compiler.
strip --remove-section=.comment --remove-section=.note --strip-unneeded "$root/usr/bin/tobrino"
find "$root/usr/share/man" -type f -name '*.[0-9]' -exec gzip -9n {} +
# zsh's folder for the completions of packages; site-functions is the local
# administrator's.
mkdir -p "$root/usr/share/zsh/vendor-completions"
mv "$root/usr/share/zsh/site-functions/_tobrino" "$root/usr/share/zsh/vendor-completions/"
rmdir "$root/usr/share/zsh/site-functions"

doc=$root/usr/share/doc/tobrino
mkdir -p "$doc"
sed "s/@YEAR@/$(date -u -d "@$epoch" +%Y)/" "$here/copyright" >"$doc/copyright"
"$here/debian_changelog.sh" "$source/CHANGELOG.md" tobrino "$version" "$maintainer" \
  "$(date -u -R -d "@$epoch")" | gzip -9n >"$doc/changelog.gz"

# Permissions as Debian's tools set them, whatever the umask.
find "$root" -type d -exec chmod 0755 {} +
find "$root" -type f -exec chmod 0644 {} +
chmod 0755 "$root/usr/bin/tobrino"

# Depends: the packages of the binary's shared libraries, at the versions of
# the symbols it uses (dpkg-shlibdeps knows the package's tree by its DEBIAN).
mkdir -p "$root/DEBIAN"
printf 'Source: tobrino\n\nPackage: tobrino\nArchitecture: any\n' >"$work/debian/control"
depends=$(cd "$work" && dpkg-shlibdeps -O debian/tobrino/usr/bin/tobrino | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || { echo "make_deb.sh: dpkg-shlibdeps found no dependency" >&2; exit 1; }

# The installed size in KiB, as dpkg-gencontrol counts it: each file rounded
# up to a whole KiB, each folder one.
size=$(find "$root/usr" -type f -printf '%s\n' | awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
size=$((size + $(find "$root/usr" -type d | wc -l)))

sed -e "s/@VERSION@/$version/" -e "s/@ARCHITECTURE@/$(dpkg --print-architecture)/" \
  -e "s/@MAINTAINER@/$maintainer/" -e "s/@INSTALLED_SIZE@/$size/" -e "s/@DEPENDS@/$depends/" \
  "$here/control.in" >"$root/DEBIAN/control"
(cd "$root" && find usr -type f | LC_ALL=C sort | xargs md5sum) >"$root/DEBIAN/md5sums"
chmod 0644 "$root/DEBIAN/control" "$root/DEBIAN/md5sums"
chmod 0755 "$root/DEBIAN"

find "$root" -exec touch -h -d "@$epoch" {} +
SOURCE_DATE_EPOCH=$epoch dpkg-deb --root-owner-group -Zxz --build "$root" "$out" >/dev/null

echo "$out"
echo "  $(stat -c %s "$out") bytes, SHA-256 $(sha256sum "$out" | cut -d' ' -f1)"
dpkg-deb --contents "$out" | awk '{ print "  " $0 }'
