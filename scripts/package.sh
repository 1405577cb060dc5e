#!/usr/bin/env bash
# Builds the release packages into dist/ and checks them as a user gets them:
#   dist/b64pdf-cli_VERSION_ARCH.deb   b64pdf-cli, its man page and README (linux preset)
#   dist/b64pdf-VERSION-win32.zip      B64Pdf.exe, b64pdf-cli.exe and README (win32 preset)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native windows package

version() { sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "build/$1/CMakeCache.txt"; }
rm -rf dist
mkdir -p dist

cmake --preset linux >/dev/null
cmake --build --preset linux --target b64pdf-cli b64pdf_man
cpack --preset linux
cmake --preset win32 >/dev/null
cmake --build --preset win32 --target b64pdf-cli B64Pdf
cpack --preset win32
rm -rf dist/_CPack_Packages

bash tests/package/check-deb.sh "dist/b64pdf-cli_$(version linux)_$(dpkg --print-architecture).deb" \
  . "$(version linux)"
bash tests/package/check-zip.sh "dist/b64pdf-$(version win32)-win32.zip" . "$(version win32)" win32
ls -l dist
