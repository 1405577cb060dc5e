#!/usr/bin/env bash
# Many FILEs that name their documents alike: 3,000 JSON answers, each naming its document
# `scan.pdf`, in one `b64pdf-cli -n -d DIR` run (which numbers them scan (2).pdf ... scan
# (3000).pdf) against the same run without -n (time-stamped names), in one run.
#   bench/one_name.sh [-r RUNS] [-d SCRATCH]   (default 3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
set -euo pipefail
usage=2,5
source "$(dirname "$0")/common.sh"
answers="$scratch/answers"
count=3000
if [ ! -s "$answers/$((count - 1)).json" ]; then
  rm -rf "$answers" && mkdir -p "$answers"
  python3 - "$answers" "$count" <<'PY'
import base64, os, random, sys
random.seed(20)
for i in range(int(sys.argv[2])):
    body = bytes(random.choice(b"abcdefghij \n") for _ in range(2000))
    doc = b"%PDF-1.7\n" + body + b"\n%%EOF\n"
    with open(os.path.join(sys.argv[1], "%d.json" % i), "w") as out:
        out.write('{"fileName":"scan.pdf","data":"%s"}' % base64.b64encode(doc).decode())
PY
fi
mapfile -t files < <(find "$answers" -name '*.json' | sort)
cat "${files[@]}" >/dev/null

out="$scratch/one-name-out"
echo "files: ${#files[@]}, one sender name; commit $(git rev-parse --short HEAD)"
for ((round = 0; round < runs; round++)); do
  rm -rf "$out" && mkdir -p "$out" && sync
  read -r named kib < <(measure "$cli" -n -q -d "$out" "${files[@]}")
  written=$(ls "$out" | wc -l)
  rm -rf "$out" && mkdir -p "$out" && sync
  read -r stamped _ < <(measure "$cli" -q -d "$out" "${files[@]}")
  awk -v n="$named" -v s="$stamped" -v k="$kib" -v w="$written" 'BEGIN {
    printf "-n -d: %.3f s (%d files, peak %.1f MiB)   -d: %.3f s   ratio %.2f\n", n, w, k / 1024, s, n / s }'
done
rm -rf "$out" "$scratch/time.txt"
