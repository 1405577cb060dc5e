#!/usr/bin/env bash
# Builds everything and runs every test: natively, and both Windows builds under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
# Each part says how long it took: the whole must stay well inside CI's time limit.
part_start=$SECONDS
part() {
  echo "== $1: $((SECONDS - part_start)) s"
  part_start=$SECONDS
}

scripts/deps.sh native windows package fuzz web
part "packages installed"

# A small full disk for the tests that fill one: a 1 MiB tmpfs named in B64PDF_FULL_DISK_DIR.
# Mounting needs root; without it those tests are skipped and say why.
full_disk="$(mktemp -d)"
if mount -t tmpfs -o size=1m b64pdf-full-disk "$full_disk" 2>/dev/null; then
  export B64PDF_FULL_DISK_DIR="$full_disk"
  trap 'umount "$full_disk" && rmdir "$full_disk"' EXIT
else
  rmdir "$full_disk"
fi

cmake --preset linux
cmake --build --preset linux
part "linux build"
ctest --preset linux
part "linux tests (with the .deb and the man page)"

# The whole native suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks
# included), then a short run of every fuzz target (FUZZ_SECONDS each, 60 by default).
cmake --preset asan
cmake --build --preset asan
part "asan build"
ctest --preset asan
part "asan tests"
# The tests that run the worker threads, under ThreadSanitizer.
cmake --preset tsan
cmake --build --preset tsan
part "tsan build"
ctest --preset tsan
part "tsan tests"
scripts/fuzz.sh
part "fuzz build and runs"

cmake --preset win64
cmake --build --preset win64
part "win64 build"
scripts/wine-prefix.sh
part "Wine prefix"
ctest --preset win64
part "win64 tests under 64-bit Wine"

# The 32-bit release build, the one people get, with its zip, under 32-bit Wine (skipped, with
# the reason, where the kernel runs no 32-bit programs).
cmake --preset win32
cmake --build --preset win32
part "win32 build"
ctest --preset win32
part "win32 tests under 32-bit Wine"

# The web page: the core in WebAssembly, its tests under node, then the page in headless Chromium.
cmake --preset web
cmake --build --preset web
part "web build"
ctest --preset web
part "web tests (node and headless Chromium)"
