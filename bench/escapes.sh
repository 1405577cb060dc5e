#!/usr/bin/env bash
# The shapes of text that escapes or another alphabet give, against plain MIME text of the same
# document: URL-safe text, JSON with "\r\n" escapes and XML with "&#13;&#10;" references, each
# `b64pdf-cli -o - > /dev/null`, the runs of all four interleaved, median seconds and the ratio
# to MIME.
#   bench/escapes.sh [-r RUNS] [-s MIB] [-d SCRATCH]   (3 runs, 200 MiB, ${TMPDIR:-/tmp}/b64pdf-bench)
# B64PDF_KERNEL=avx2 forces the AVX2 kernel.
set -euo pipefail
usage=2,7
options="s:"
mib=200
option() { mib=$2; }
source "$(dirname "$0")/common.sh"
root=$PWD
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
    read -r seconds _ < <(measure "$cli" -o - "$kind-$mib")
    times[$kind]+="$seconds "
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
base=$(echo "${times[mime]}" | median)
printf "%-8s %10s %8s\n" source seconds "x mime"
for kind in "${kinds[@]}"; do
  t=$(echo "${times[$kind]}" | median)
  printf "%-8s %10.3f %8.2f\n" "$kind" "$t" "$(echo "$t / $base" | bc -l)"
done
