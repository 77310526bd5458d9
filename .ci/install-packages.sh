#!/usr/bin/env bash
# Installs the Debian packages that the build, the tests and CI need and that a
# fresh machine may lack. Safe to run again.
set -euo pipefail

# zlib for the PNG previews (and its MinGW-w64 build for tesmo.exe), libpng
# to decode them in the tests, and the bare-metal ARM toolchain that links the
# art into a program (tesmo_add_assets ... EMBED), and the mGBA emulator
# library that the hardware test runs the starting program in.
packages=(cmake ninja-build g++ clang make googletest libgtest-dev libclang-rt-14-dev groff-base man-db
          g++-mingw-w64-x86-64-posix wine64 wine64-preloader locales dpkg-dev lintian
          zlib1g-dev libz-mingw-w64-dev libpng-dev gcc-arm-none-eabi binutils-arm-none-eabi libmgba-dev)
missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
