#!/usr/bin/env bash
# Sources that are all shortcut and no document: 50 MB of the 20 characters
# "JVBERi0xLjQKJeLjz9M," repeated (short stretches that each spell a header) and 50 MB of "=",
# against plain MIME text of the same size, in one run: the medians and their ratios to MIME
# (the aim: within 10 times).
#   bench/pathological.sh [-r RUNS] [-d SCRATCH]   (3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
set -euo pipefail
usage=2,6
source "$(dirname "$0")/common.sh"
root=$PWD
size=$((50 * 1000 * 1000))
dir="$scratch/pathological"
mkdir -p "$dir"
cd "$dir"
[ -s mime ] || python3 "$root/bench/make_sources.py" mime 48 mime
[ -s spelled ] || python3 -c "import sys; p = b'JVBERi0xLjQKJeLjz9M,'; \
sys.stdout.buffer.write((p * ($size // len(p) + 1))[:$size])" > spelled
[ -s padding ] || head -c "$size" /dev/zero | tr '\0' '=' > padding

# Median seconds of RUNS runs of the program over FILE into /dev/null (no document is found in
# the pathological sources: the run fails, as it should).
median() {
  local i
  for ((i = 0; i < runs; i++)); do
    measure "$cli" -o - "$1" >/dev/null 2>&1 || true
    tail -n 1 "$scratch/time.txt" | cut -d' ' -f1
  done | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

base=$(median mime)
printf '%-10s %8s %8s\n' source seconds ratio
printf '%-10s %8.2f %8s\n' mime "$base" 1
for f in spelled padding; do
  t=$(median "$f")
  printf '%-10s %8.2f %8.1f\n' "$f" "$t" "$(echo "$t / $base" | bc -l)"
done
