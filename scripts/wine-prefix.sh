#!/usr/bin/env bash
# Boots the Wine prefix once, so that the first Windows test does not pay for it (about 15 s).
set -euo pipefail
prefix="${WINEPREFIX:-$HOME/.wine}"
[ -f "$prefix/system.reg" ] && exit 0
echo "Booting the Wine prefix in $prefix"
LC_ALL=C.UTF-8 WINEDEBUG=-all /usr/lib/wine/wine64 wineboot -i >/dev/null 2>&1 || true
wineserver -w 2>/dev/null || true
