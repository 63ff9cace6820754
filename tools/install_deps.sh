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

# The tests under Wine stand for a Japanese and an English system.
if [ "$what" = test ]; then
  for name in ja_JP en_US; do
    locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8$" && continue
    echo "Generating the $name.UTF-8 locale"
    "${sudo_cmd[@]}" sed -i "s/^# *\($name.UTF-8 UTF-8\)/\1/" /etc/locale.gen
    grep -q "^$name.UTF-8 UTF-8" /etc/locale.gen || echo "$name.UTF-8 UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
    "${sudo_cmd[@]}" locale-gen >/dev/null
  done
fi
