#!/usr/bin/env bash
# Installs the Debian packages that building and testing need. Runs apt-get
# only for what is missing; uses sudo when not root.
#   tools/install_deps.sh build     the native build (compiler, CMake, GoogleTest)
#   tools/install_deps.sh release   that and what the release needs: the cross
#                                   compiler, the Debian package's and the
#                                   Windows installer's tools
#   tools/install_deps.sh test      everything the whole test suite needs
set -euo pipefail
what=${1:-test}

packages=(g++ cmake make googletest libgtest-dev libgmock-dev zlib1g-dev)
if [ "$what" = release ] || [ "$what" = test ]; then
  packages+=(
    g++-mingw-w64-x86-64                                   # the Windows program
    dpkg-dev                                               # the Debian package's dependencies
    wixl msitools                                          # the Windows installer
  )
fi
if [ "$what" = test ]; then
  packages+=(
    wine wine64 xvfb xauth locales                         # the Windows build under Wine
    sox ffmpeg                                             # independent AU readers, benchmark peers
    clang libclang-rt-14-dev                               # fuzzing and sanitizers
    libbenchmark-dev time python3 imagemagick x11-apps     # benchmark, screenshots
    linux-perf                                             # the benchmark's profile by thread
    fonts-ipafont-gothic fonts-wine                        # Japanese text and caption buttons under Wine
    unzip                                                  # an independent reader of the release archive
    man-db                                                 # the manual page checked with man --warnings
    lintian                                                # the Debian package checked
    zsh                                                    # its zsh completion tried
  )
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The tests under Wine stand for a Japanese and an English system; the
# terminal command's tests speak to a Japanese terminal in EUC-JP and an
# English one in ISO-8859-1 too. Each locale as locale -a names it, and its
# line in /etc/locale.gen.
if [ "$what" = test ]; then
  generate=0
  while read -r listed line; do
    locale -a 2>/dev/null | grep -qix "$listed" && continue
    echo "Generating the $line locale"
    "${sudo_cmd[@]}" sed -i "s/^# *\($line\)\$/\1/" /etc/locale.gen
    grep -qx "$line" /etc/locale.gen || echo "$line" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    generate=1
  done <<'LOCALES'
ja_JP.utf8 ja_JP.UTF-8 UTF-8
en_US.utf8 en_US.UTF-8 UTF-8
ja_JP.eucjp ja_JP.EUC-JP EUC-JP
en_US.iso88591 en_US ISO-8859-1
LOCALES
  [ "$generate" = 0 ] || "${sudo_cmd[@]}" locale-gen >/dev/null
fi
