#!/usr/bin/env bash
# The benchmark of --all: a mailbox of about 1 GiB holding 1,000 mails with one PDF each, every
# document written beside it by `b64pdf-cli --all`, against `cat` of the mailbox, in one run.
#   bench/mailbox.sh [-r RUNS] [-d SCRATCH]   (default 3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
runs=3
scratch="${TMPDIR:-/tmp}/b64pdf-bench"
while getopts "r:d:" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    d) scratch=$OPTARG ;;
    *) sed -n '2,4p' "$0" >&2; exit 2 ;;
  esac
done
scripts/deps.sh native bench
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target b64pdf-cli >/dev/null
cli="$PWD/build/linux/src/b64pdf-cli"
mkdir -p "$scratch/mailbox"
src="$scratch/mailbox.mbox"
[ -s "$src" ] || { python3 bench/make_mailbox.py 1000 1024 "$src.new" && mv "$src.new" "$src"; }
cat "$src" >/dev/null

# seconds and peak KiB of one run of "$@", its standard output discarded
measure() {
  /usr/bin/time -f "%e %M" -o "$scratch/time.txt" "$@" >/dev/null
  cat "$scratch/time.txt"
}
echo "mailbox: $(stat -c %s "$src") bytes, $(grep -c '^From ' "$src") mails; commit $(git rev-parse --short HEAD)"
for ((round = 0; round < runs; round++)); do
  rm -f "$scratch"/mailbox_*.pdf
  sync
  read -r all allKib < <(measure "$cli" --all "$src")
  files=$(ls "$scratch" | grep -c '^mailbox_.*\.pdf$')
  read -r cat _ < <(measure cat "$src")
  awk -v a="$all" -v c="$cat" -v k="$allKib" -v f="$files" 'BEGIN {
    printf "--all: %.3f s (%d files, peak %.1f MiB)   cat: %.3f s   ratio %.2f\n", a, f, k / 1024, c, a / c }'
done
rm -f "$scratch"/mailbox_*.pdf "$scratch/time.txt"
