#!/usr/bin/env bash
# --list of 300,000 tiny documents, one a line (each a Base64 line of its own), against `cat` of
# the same file: time and peak memory, which must stay within 5 s and 32 MiB.
#   bench/listing.sh [-r RUNS] [-d SCRATCH]   (default 3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
set -euo pipefail
usage=2,4
source "$(dirname "$0")/common.sh"
source_file="$scratch/list-300k.txt"
if [ ! -s "$source_file" ]; then
  python3 - "$source_file" <<'PY'
import base64, sys
with open(sys.argv[1], "w") as out:
    for i in range(300000):
        doc = b"%%PDF-1.4\n%d\n%%%%EOF\n" % i
        out.write(base64.b64encode(doc).decode() + "\n")
PY
fi
echo "source: $(wc -c <"$source_file") bytes; commit $(git rev-parse --short HEAD)"
for ((round = 0; round < runs; round++)); do
  read -r run kib < <(measure "$cli" -l -q "$source_file")
  lines=$("$cli" -l -q "$source_file" | wc -l)
  read -r cat _ < <(measure cat "$source_file")
  awk -v r="$run" -v c="$cat" -v k="$kib" -v n="$lines" 'BEGIN {
    printf "--list: %.3f s (%d lines, peak %.1f MiB)   cat: %.3f s\n", r, n, k / 1024, c }'
done
rm -f "$scratch/time.txt"
