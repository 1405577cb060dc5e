#!/usr/bin/env bash
# Builds everything and runs every test: natively, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native windows fuzz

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
ctest --preset linux

# The whole native suite again under AddressSanitizer and UndefinedBehaviorSanitizer (leaks
# included), then a short run of every fuzz target (FUZZ_SECONDS each, 60 by default).
cmake --preset asan
cmake --build --preset asan
ctest --preset asan
scripts/fuzz.sh

cmake --preset win64
cmake --build --preset win64
scripts/wine-prefix.sh
ctest --preset win64

# The 32-bit release build: built, not run (32-bit programs cannot run here).
cmake --preset win32
cmake --build --preset win32
