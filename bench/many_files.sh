#!/usr/bin/env bash
# Many small sources in one run: 10,000 files of one mail each (a text part and a PDF of about
# 20 KiB), all given to one `b64pdf-cli -n -d DIR` run, against `cat` of them all, in one run.
#   bench/many_files.sh [-r RUNS] [-d SCRATCH]   (default 3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
set -euo pipefail
usage=2,4
source "$(dirname "$0")/common.sh"
mails="$scratch/mails"
if [ ! -s "$mails/9999.eml" ]; then
  rm -rf "$mails" && mkdir -p "$mails"
  python3 bench/make_mailbox.py 10000 270 "$scratch/mails.mbox"
  # One mail a file, without the mailbox's "From " line.
  python3 - "$scratch/mails.mbox" "$mails" <<'PY'
import sys
with open(sys.argv[1], "rb") as f:
    mails = f.read().split(b"From office@example.org Mon Dec 14 09:00:00 2026\n")[1:]
for i, mail in enumerate(mails):
    with open("%s/%d.eml" % (sys.argv[2], i), "wb") as out:
        out.write(mail)
PY
  rm "$scratch/mails.mbox"
fi
mapfile -t files < <(find "$mails" -name '*.eml' | sort)
cat "${files[@]}" >/dev/null

out="$scratch/many-out"
echo "files: ${#files[@]}, $(cat "${files[@]}" | wc -c) bytes; commit $(git rev-parse --short HEAD)"
for ((round = 0; round < runs; round++)); do
  rm -rf "$out" && mkdir -p "$out" && sync
  read -r run kib < <(measure "$cli" -n -q -d "$out" "${files[@]}")
  written=$(ls "$out" | wc -l)
  read -r cat _ < <(measure cat "${files[@]}")
  awk -v r="$run" -v c="$cat" -v k="$kib" -v w="$written" 'BEGIN {
    printf "-n -d: %.3f s (%d files, peak %.1f MiB)   cat: %.3f s   ratio %.2f\n", r, w, k / 1024, c, r / c }'
done
rm -rf "$out" "$scratch/time.txt"
