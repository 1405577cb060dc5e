#!/usr/bin/env bash
# Installs the Debian packages that the named parts of the build need, where they are missing.
#   native   the native build and its tests
#   windows  the MinGW-w64 cross builds and Wine to run them (with Xvfb, Wine's fonts and
#            ImageMagick for the screenshots of the UI test); 32-bit Wine too where the machine
#            runs 32-bit programs (see below)
#   package  the Debian package and the zip: dpkg-shlibdeps, unzip to list the zip, man to
#            check the man page
#   fuzz     clang with libFuzzer and the sanitizers' run-times, llvm-symbolizer for their reports
#   bench    Google Benchmark and GNU time
#   web      Emscripten for the WebAssembly build, node to test it, headless Chromium with its
#            driver and Selenium for the page's test
set -euo pipefail

declare -A groups=(
  [native]="cmake ninja-build g++ googletest python3 qpdf r-doc-pdf"
  [windows]="g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix binutils-mingw-w64-i686 wine wine64 xvfb xauth fonts-wine imagemagick"
  [package]="dpkg-dev unzip man-db groff-base"
  [fuzz]="clang libclang-rt-14-dev llvm-14"
  [bench]="libbenchmark-dev time coreutils strace bsdutils"
  [web]="emscripten nodejs node-acorn chromium chromium-driver python3-selenium"
)

sudo=""
[ "$(id -u)" -eq 0 ] || sudo=sudo
# Another apt run on the machine holds the lock for a while: wait for it instead of failing.
apt=(apt-get -o DPkg::Lock::Timeout=600)
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "ok installed"; }
install() {
  echo "Installing: $*"
  DEBIAN_FRONTEND=noninteractive $sudo "${apt[@]}" install -y -qq --no-install-recommends "$@"
}

missing=()
for group in "$@"; do
  for pkg in ${groups[$group]:?unknown group $group}; do
    installed "$pkg" || missing+=("$pkg")
  done
done
if [ ${#missing[@]} -gt 0 ]; then
  $sudo "${apt[@]}" update -qq
  install "${missing[@]}"
fi

# 32-bit Wine runs the tests of the win32 build. It needs the i386 architecture in dpkg and a
# kernel that runs 32-bit programs, which the i386 C library shows. Where the kernel does not,
# wine32 stays out: Debian's `wine` would take its 32-bit loader even for 64-bit programs, and
# the win32 tests are skipped, saying so.
if [[ " $* " == *" windows "* ]] && ! installed wine32:i386; then
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    $sudo dpkg --add-architecture i386
    $sudo "${apt[@]}" update -qq
  fi
  installed libc6:i386 || install libc6:i386
  if /lib/ld-linux.so.2 --version >/dev/null 2>&1; then
    install wine32:i386
  else
    echo "This machine's kernel runs no 32-bit programs: wine32 left out, win32 tests skipped"
  fi
fi
