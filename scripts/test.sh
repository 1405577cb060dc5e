#!/usr/bin/env bash
# Builds everything and runs every test: natively, and the Windows build under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native windows

cmake --preset linux
cmake --build --preset linux
ctest --preset linux

cmake --preset win64
cmake --build --preset win64
scripts/wine-prefix.sh
ctest --preset win64

# The 32-bit release build: built, not run (32-bit programs cannot run here).
cmake --preset win32
cmake --build --preset win32
