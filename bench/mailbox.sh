#!/usr/bin/env bash
# The benchmark of --all: a mailbox of about 1 GiB holding 1,000 mails with one PDF each, every
# document written beside it by `b64pdf-cli --all`, against `cat` and `cp` of the mailbox, in one
# run; then the same into a directory under the senders' names (`--all -n -d`), with the progress
# line on a terminal and without it (`-q`), against plain --all.
#   bench/mailbox.sh [-r RUNS] [-d SCRATCH]   (default 3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
set -euo pipefail
usage=2,6
source "$(dirname "$0")/common.sh"
mkdir -p "$scratch/mailbox"
src="$scratch/mailbox.mbox"
[ -s "$src" ] || { python3 bench/make_mailbox.py 1000 1024 "$src.new" && mv "$src.new" "$src"; }
cat "$src" >/dev/null

echo "mailbox: $(stat -c %s "$src") bytes, $(grep -c '^From ' "$src") mails; commit $(git rev-parse --short HEAD)"
# The command line "$@" to run on a terminal of its own (script(1)), so that it draws progress.
on_terminal() {
  printf '%q ' "$@"
}
out="$scratch/mailbox-out"
for ((round = 0; round < runs; round++)); do
  rm -rf "$scratch"/mailbox_*.pdf "$out"
  sync
  read -r all allKib < <(measure "$cli" --all "$src")
  files=$(ls "$scratch" | grep -c '^mailbox_.*\.pdf$')
  read -r cat _ < <(measure cat "$src")
  rm -f "$scratch/mailbox-copy" && sync
  read -r copy _ < <(measure cp "$src" "$scratch/mailbox-copy")
  rm -f "$scratch/mailbox-copy"
  rm -f "$scratch"/mailbox_*.pdf
  mkdir -p "$out"
  sync
  read -r named namedKib < <(measure "$cli" --all -n -q -d "$out" "$src")
  namedFiles=$(ls "$out" | grep -c '\.pdf$')
  rm -rf "$out" && mkdir -p "$out" && sync
  read -r drawn _ < <(measure script -qec "$(on_terminal "$cli" --all -n -d "$out" "$src")" /dev/null)
  rm -rf "$out" && mkdir -p "$out" && sync
  read -r quiet _ < <(measure script -qec "$(on_terminal "$cli" --all -n -q -d "$out" "$src")" /dev/null)
  awk -v a="$all" -v c="$cat" -v k="$allKib" -v f="$files" -v n="$named" -v nk="$namedKib" \
      -v nf="$namedFiles" -v d="$drawn" -v q="$quiet" -v p="$copy" 'BEGIN {
    printf "--all: %.3f s (%d files, peak %.1f MiB)   cat: %.3f s   ratio %.2f   cp: %.3f s   ratio %.2f\n", a, f, k / 1024, c, a / c, p, a / p
    printf "--all -n -d: %.3f s (%d files, peak %.1f MiB)   ratio to --all %.2f\n", n, nf, nk / 1024, n / a
    printf "on a terminal: progress %.3f s   -q %.3f s   ratio %.2f\n", d, q, d / q }'
done
rm -rf "$scratch"/mailbox_*.pdf "$out" "$scratch/time.txt"
