#!/usr/bin/env bash
# Runs the UI driver under Wine on a display of its own: a fresh Xvfb, with a Wine virtual desktop
# on it so that windows are drawn with their frames, and Wine's own fonts (Tahoma, Marlett) at
# hand. Takes the screenshots that the driver asks for.
#   run-under-xvfb.sh WINE_RUN DRIVER_EXE B64PDF_EXE SAMPLE_B64 SAMPLE_PDF OUT_DIR CLI_EXE VERSION
# OUT_DIR receives work/ (the files of the run), screenshots/*.png and ui-result.txt.
set -euo pipefail
wine_run=$1 driver=$2 program=$3 sample=$4 expected=$5 out=$6 cli=$7 version=$8
here=$(cd "$(dirname "$0")" && pwd)

# A runner that cannot run this build here says why and exits with 77: the test is skipped.
"$wine_run" --version >/dev/null

rm -rf "$out/work" "$out/screenshots" "$out/ui-result.txt" "$out/display"
mkdir -p "$out/work" "$out/screenshots"

# Xvfb picks a free display and writes its number to descriptor 3.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$out/display" 2>"$out/xvfb.log" &
xvfb=$!
cleanup() { kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; }
trap cleanup EXIT
trap 'exit 1' INT TERM
for _ in $(seq 100); do
  [ -s "$out/display" ] && break
  sleep 0.1
done
[ -s "$out/display" ] || { echo "Xvfb did not start" >&2; cat "$out/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(cat "$out/display")"
export FONTCONFIG_FILE="$here/wine-fonts.conf"

windows_path() { "$wine_run" winepath -w "$1"; }
args=()
for path in "$driver" "$program" "$sample" "$expected" "$out/work" "$out/screenshots" \
            "$out/ui-result.txt" "$cli"; do
  args+=("$(windows_path "$path")")
done
args+=("$version")

# The virtual desktop does not pass the driver's exit code on: the result file tells.
"$wine_run" explorer "/desktop=b64pdf-ui-$$,800x600" "${args[@]}" &
run=$!
while kill -0 "$run" 2>/dev/null; do
  for request in "$out"/screenshots/*.request; do
    [ -e "$request" ] || continue
    import -display "$DISPLAY" -window root "${request%.request}.png" || true
    rm -f "$request"
  done
  sleep 0.2
done
wait "$run" || true

[ -f "$out/ui-result.txt" ] || { echo "the driver left no result" >&2; exit 1; }
grep -q ', 0 failed$' "$out/ui-result.txt"
