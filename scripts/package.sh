#!/usr/bin/env bash
# Builds the release packages into dist/ and checks them as a user gets them:
#   dist/b64pdf-cli_VERSION_ARCH.deb   b64pdf-cli, its man page and README (linux preset)
#   dist/b64pdf-VERSION-win32.zip      B64Pdf.exe, b64pdf-cli.exe and README (win32 preset)
#   dist/b64pdf-web.zip                the web page's files in b64pdf-web/ (web preset)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native windows package web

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
cmake --preset web >/dev/null
cmake --build --preset web --target b64pdf_site
rm -rf build/web/package && mkdir -p build/web/package
cp -r build/web/site build/web/package/b64pdf-web
(cd build/web/package && cmake -E tar cf ../../../dist/b64pdf-web.zip --format=zip b64pdf-web)

bash tests/package/check-deb.sh "dist/b64pdf-cli_$(version linux)_$(dpkg --print-architecture).deb" \
  . "$(version linux)"
bash tests/package/check-zip.sh "dist/b64pdf-$(version win32)-win32.zip" . "$(version win32)" win32
for file in index.html outputs.js page.js page.css engine.js; do
  unzip -l dist/b64pdf-web.zip "b64pdf-web/$file" >/dev/null || { echo "b64pdf-web.zip lacks $file"; exit 1; }
done
ls -l dist
