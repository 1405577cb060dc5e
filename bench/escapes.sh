#!/usr/bin/env bash
# The shapes of text that escapes or another alphabet give, against plain MIME text of the same
# document: URL-safe text, JSON with "\r\n" escapes and XML with "&#13;&#10;" references, each
# `b64pdf-cli -o - > /dev/null`, the runs of all four interleaved, median seconds and the ratio
# to MIME.
#   bench/escapes.sh [-r RUNS] [-s MIB] [-d SCRATCH]   (9 runs, 200 MiB, ${TMPDIR:-/tmp}/b64pdf-bench)
# B64PDF_KERNEL=avx2 forces the AVX2 kernel.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=9
mib=200
scratch="${TMPDIR:-/tmp}/b64pdf-bench"
while getopts "r:s:d:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    s) mib=$OPTARG ;;
    d) scratch=$OPTARG ;;
    *) sed -n '2,7p' "$0" >&2; exit 2 ;;
  esac
done
cli="$root/build/linux/src/b64pdf-cli"
[ -x "$cli" ] || { echo "build b64pdf-cli first (cmake --build --preset linux)" >&2; exit 1; }
mkdir -p "$scratch/escapes"
cd "$scratch/escapes"
for kind in mime json urlsafe; do
  [ -s "$kind-$mib" ] || python3 "$root/bench/make_sources.py" "$kind" "$mib" "$kind-$mib"
done
# The same lines with each CR LF written as XML character references.
[ -s "xml-$mib" ] || python3 - "mime-$mib" "xml-$mib" <<'PY'
import sys
with open(sys.argv[1], "rb") as src, open(sys.argv[2], "wb") as dst:
    for piece in iter(lambda: src.read(1 << 24), b""):
        dst.write(piece.replace(b"\r\n", b"&#13;&#10;"))
PY
kinds=(mime urlsafe json xml)
declare -A times
for ((r = 0; r < runs; r++)); do
  for kind in "${kinds[@]}"; do
    start=$(date +%s.%N)
    "$cli" -o - "$kind-$mib" > /dev/null
    times[$kind]+="$(echo "$(date +%s.%N) - $start" | bc) "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
base=$(echo "${times[mime]}" | median)
printf "%-8s %10s %8s\n" source seconds "x mime"
for kind in "${kinds[@]}"; do
  t=$(echo "${times[$kind]}" | median)
  printf "%-8s %10.3f %8.2f\n" "$kind" "$t" "$(echo "$t / $base" | bc -l)"
done
