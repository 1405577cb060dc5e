#!/usr/bin/env bash
# The Windows release zip as a user gets it: exactly B64Pdf.exe, b64pdf-cli.exe and the README in
# one folder; each program a PE of the build's width, B64Pdf.exe a GUI and b64pdf-cli.exe a
# console program, importing only DLLs that Windows itself holds (the builds link statically).
# With a runner, the zipped b64pdf-cli.exe is run on the sample under Wine instead.
#   check-zip.sh PACKAGE.zip|BUILD_DIR SOURCE_DIR VERSION win32|win64 [RUNNER]
# Given a build directory, the zip is first made from it by CPack into a scratch directory.
set -euo pipefail
package=$1 source=$2 version=$3 name=$4 runner=${5:-}
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -n "$runner" ]; then
  # A runner that cannot run this build here says why and exits with 77: the test is skipped.
  "$runner" --version >/dev/null
fi
if [ -d "$package" ]; then
  cpack -G ZIP --config "$package/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log"; fail "cpack could not make the zip"; }
  package=$(echo "$scratch"/cpack/*.zip)
fi
folder="b64pdf-$version-$name"
[ "$(basename "$package")" = "$folder.zip" ] ||
  fail "the zip is named $(basename "$package"), not $folder.zip"

listed=$(unzip -Z1 "$package" | grep -v '/$' | sort)
expected=$(printf '%s\n' "$folder/B64Pdf.exe" "$folder/README.md" "$folder/b64pdf-cli.exe" | sort)
[ "$listed" = "$expected" ] || fail "the zip holds: $(echo $listed)"
unzip -q "$package" -d "$scratch/unzipped"
dir="$scratch/unzipped/$folder"
cmp -s "$dir/README.md" "$source/README.md" || fail "README differs"

if [ -n "$runner" ]; then
  cp "$source/examples/sample.b64" "$scratch/scan.b64"
  "$runner" "$dir/b64pdf-cli.exe" -o "$scratch/named.pdf" "$scratch/scan.b64" >/dev/null
  cmp "$scratch/named.pdf" "$source/examples/sample.pdf" || fail "the zipped program's document differs"
  "$runner" "$dir/b64pdf-cli.exe" --version | grep -qF "$version" || fail "--version does not say $version"
  echo "$(basename "$package"): the zipped b64pdf-cli.exe gives the sample's document"
  exit 0
fi

case "$name" in
  win32) format=pei-i386 objdump=i686-w64-mingw32-objdump ;;
  win64) format=pei-x86-64 objdump=x86_64-w64-mingw32-objdump ;;
  *) fail "unknown build $name" ;;
esac
# The DLLs of every Windows installation that these programs may import.
system_dlls=" advapi32.dll comctl32.dll comdlg32.dll gdi32.dll kernel32.dll msvcrt.dll ole32.dll
  shell32.dll shlwapi.dll user32.dll version.dll "
check_exe() {
  local exe=$1 subsystem=$2 headers dll
  headers=$("$objdump" -p "$dir/$exe")
  grep -q "file format $format\$" <<<"$headers" || fail "$exe is not $format"
  grep -Eq "^Subsystem[[:space:]]+[0-9a-f]+[[:space:]]+\\($subsystem\\)" <<<"$headers" ||
    fail "$exe is not a $subsystem program: $(grep ^Subsystem <<<"$headers")"
  for dll in $(sed -n 's/^[[:space:]]*DLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z'); do
    [[ "$system_dlls" == *" $dll "* ]] || fail "$exe imports $dll, which Windows does not hold"
  done
  grep -q "DLL Name: KERNEL32.dll" <<<"$headers" || fail "$exe shows no imports"
}
check_exe B64Pdf.exe "Windows GUI"
check_exe b64pdf-cli.exe "Windows CUI"
echo "$(basename "$package"): contents, $format GUI and console programs, system DLLs only"
