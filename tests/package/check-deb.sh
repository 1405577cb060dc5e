#!/usr/bin/env bash
# The Debian package of b64pdf-cli, as a user installs it: its name and fields, dependencies
# computed from the binary, and the installed program run on the sample. It is unpacked into a
# scratch root with dpkg -x, so the machine's own installation is never touched.
#   check-deb.sh PACKAGE.deb|BUILD_DIR SOURCE_DIR VERSION
# Given a build directory, the package is first made from it by CPack into the scratch directory.
set -euo pipefail
package=$1 source=$2 version=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

if [ -d "$package" ]; then
  cpack -G DEB --config "$package/CPackConfig.cmake" -B "$scratch/cpack" >"$scratch/cpack.log" ||
    { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
  package=$(echo "$scratch"/cpack/*.deb)
fi
arch=$(dpkg --print-architecture)
[ "$(basename "$package")" = "b64pdf-cli_${version}_${arch}.deb" ] ||
  fail "the package is named $(basename "$package"), not b64pdf-cli_${version}_${arch}.deb"

field() { dpkg-deb -f "$package" "$1"; }
[ "$(field Package)" = b64pdf-cli ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version)"
[ "$(field Architecture)" = "$arch" ] || fail "Architecture: $(field Architecture)"
depends=$(field Depends)
# dpkg-shlibdeps names the C library with its least version, which no hand-written list does.
grep -Eq '(^|, )libc6 \(>= [0-9.]+\)' <<<"$depends" || fail "Depends lacks libc6: '$depends'"
for dependency in $(sed 's/([^)]*)//g; s/,/ /g' <<<"$depends"); do
  dpkg-query -W -f='${Status}' "$dependency" 2>/dev/null | grep -q "ok installed" ||
    fail "dependency $dependency is not installed here"
done

root="$scratch/root"
dpkg -x "$package" "$root"
cli="$root/usr/bin/b64pdf-cli"
[ -x "$cli" ] || fail "no executable usr/bin/b64pdf-cli"
for file in usr/share/man/man1/b64pdf-cli.1.gz usr/share/doc/b64pdf-cli/README.md; do
  [ -f "$root/$file" ] || fail "no $file"
done
cmp -s "$root/usr/share/doc/b64pdf-cli/README.md" "$source/README.md" || fail "README differs"
ldd "$cli" | grep -q "not found" && fail "unresolved libraries: $(ldd "$cli")"
warnings=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/b64pdf-cli.1.gz" 2>&1 >/dev/null)
[ -z "$warnings" ] || fail "the installed man page warns: $warnings"

# The installed program on the sample: beside the source, and to a named path.
work="$scratch/work"
mkdir "$work"
cp "$source/examples/sample.b64" "$work/scan.b64"
written=$(cd "$work" && "$cli" scan.b64)
case "$written" in
  scan_[0-9][0-9]_[0-9][0-9]_[0-9][0-9]_[0-9][0-9][0-9]_.pdf) ;;
  *) fail "printed '$written', not a time-stamped name" ;;
esac
cmp "$work/$written" "$source/examples/sample.pdf" || fail "the document beside the source differs"
"$cli" -o "$work/named.pdf" "$work/scan.b64" >/dev/null
cmp "$work/named.pdf" "$source/examples/sample.pdf" || fail "the document at -o PATH differs"
"$cli" --version | grep -qF "$version" || fail "--version does not say $version"
echo "$(basename "$package"): fields, dependencies ($depends), files and the installed program"
