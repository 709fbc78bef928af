#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing Morwick
# need, when any is missing. Uses sudo when not run as root.
#   deps.sh            the native build, the window and its tests
#   deps.sh windows    also the MinGW-w64 cross build and Wine, with the
#                      English and Korean locales the Windows tests run under
#   deps.sh sanitizers also gcc's AddressSanitizer and UBSan runtimes
#   deps.sh fuzz       also clang and its libFuzzer and sanitizer runtimes
#   deps.sh package    also what the Debian package is made and checked with
#                      (help2man for the manual page, dpkg-dev, fakeroot,
#                      lintian)
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  googletest libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  fonts-nanum qt6-translations-l10n
  xvfb xauth
  e2fsprogs
)
locales=()
if [ "${1:-}" = windows ]; then
  packages+=(g++-mingw-w64-x86-64-posix wine wine64 locales xz-utils zip unzip)
  locales=(en_US.UTF-8 ko_KR.UTF-8)
elif [ "${1:-}" = sanitizers ]; then
  packages+=(libasan8 libubsan1)
elif [ "${1:-}" = fuzz ]; then
  packages+=(clang libclang-rt-14-dev)
elif [ "${1:-}" = package ]; then
  packages+=(help2man dpkg-dev fakeroot lintian)
fi

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# A locale is usable once `locale -a` lists it (as en_US.utf8).
for l in "${locales[@]}"; do
  short="${l%.UTF-8}.utf8"
  locale -a 2>/dev/null | grep -qx "$short" && continue
  echo "Generating locale: $l"
  "${sudo_cmd[@]}" sed -i "s/^# *\(${l//./\\.} UTF-8\)/\1/" /etc/locale.gen
  grep -q "^$l UTF-8" /etc/locale.gen || echo "$l UTF-8" | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
done
