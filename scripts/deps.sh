#!/usr/bin/env bash
# Installs the Debian packages that the named parts of the build need, where they are missing.
#   native   the native build and its tests
#   windows  the MinGW-w64 cross builds and Wine (with Xvfb, Wine's fonts and ImageMagick for
#            the screenshots of the UI test) to run them
#   fuzz     clang with libFuzzer and the sanitizers' run-times, llvm-symbolizer for their reports
#   bench    Google Benchmark and GNU time
set -euo pipefail

declare -A groups=(
  [native]="cmake ninja-build g++ googletest python3 qpdf r-doc-pdf"
  [windows]="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine wine64 xvfb xauth fonts-wine imagemagick"
  [fuzz]="clang libclang-rt-14-dev llvm-14"
  [bench]="libbenchmark-dev time coreutils"
)

missing=()
for group in "$@"; do
  for pkg in ${groups[$group]:?unknown group $group}; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "ok installed" || missing+=("$pkg")
  done
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
