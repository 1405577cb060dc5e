#!/usr/bin/env bash
# A PDF two layers of Base64 deep. Sources (bench/make_nested.py): a mail of 1 GiB whose
# attachments are images and a zip of random bytes, with a PDF of 4 MiB as the last one, and the
# same mail as a mail API's raw message (JSON, the mail as URL-safe Base64 on one line, 1.4 GiB).
# `b64pdf-cli -o - SRC > /dev/null`, two commands run in turn (A B A B ...), the ratio A/B taken
# pair by pair: the mail, this build against BASELINE (aim: within 1.1 times); the raw message
# against the mail, this build (aim: within 2 times). Medians; peak RSS of every command (aim:
# 32 MiB); the exit status of each command and whether what it writes is the PDF.
#   bench/nested.sh [-r RUNS] [-d SCRATCH] [-b BASELINE] [-K]   (3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
#     -b  the b64pdf-cli to compare the mail with (without it that pair is left out)
#     -K  keep the sources (2.4 GiB) in SCRATCH/nested for the next run; deleted otherwise
# B64PDF_KERNEL=avx2 forces the AVX2 kernel in both builds.
set -euo pipefail
usage=2,12
invoked=$PWD
baseline=""
keep=0
options=b:K
option() {
  case $1 in
    b) baseline=$(cd "$invoked" && realpath "$2") ;;
    K) keep=1 ;;
  esac
}
source "$(dirname "$0")/common.sh"
root=$PWD
dir="$scratch/nested"
[ "$keep" = 1 ] || trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir"
cd "$dir"
if [ ! -e made ]; then
  python3 "$root/bench/make_nested.py" 1024 .
  touch made
fi
cat mail.eml raw.json >/dev/null

# One run of "$@" into /dev/null: "seconds peak-KiB".
run_once() {
  local start end
  start=$(date +%s%N)
  /usr/bin/time -f "%M" -o time.txt "$@" >/dev/null 2>&1 || true
  end=$(date +%s%N)
  echo "$(((end - start) / 1000)) $(tail -n 1 time.txt)" | awk '{ printf "%.6f %d\n", $1 / 1e6, $2 }'
}

# The exit status of `CLI -o - SRC` and what it writes.
check() {  # LABEL CLI SRC
  local status=0 writes
  "$2" -o - "$3" >got.pdf 2>err.txt || status=$?
  if cmp -s got.pdf doc.pdf; then
    writes="the PDF"
  elif [ -s got.pdf ]; then
    writes="$(stat -c %s got.pdf) bytes that are not the PDF"
  else
    writes="nothing: $(head -n 1 err.txt)"
  fi
  printf '%-28s %4d  %s\n' "$1" "$status" "$writes"
  rm -f got.pdf err.txt
}

median() {  # COLUMN: of the lines on standard input
  cut -d' ' -f"$1" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}
largest() {  # COLUMN
  cut -d' ' -f"$1" | sort -g | tail -n 1
}

# RUNS runs of `A-CLI -o - A-SRC` and `B-CLI -o - B-SRC` in turn, one line of figures.
versus() {  # LABEL A-CLI A-SRC B-CLI B-SRC AIM
  local i a ka b kb
  for ((i = 0; i < runs; i++)); do
    read -r a ka < <(run_once "$2" -o - "$3")
    read -r b kb < <(run_once "$4" -o - "$5")
    echo "$a $b $(echo "$a / $b" | bc -l) $ka $kb"
  done >pairs.txt
  printf '%-32s %8.3f %8.3f %6.2f %7s %7.1f %7.1f\n' "$1" "$(median 1 <pairs.txt)" \
    "$(median 2 <pairs.txt)" "$(median 3 <pairs.txt)" "<= $6" \
    "$(echo "$(largest 4 <pairs.txt) / 1024" | bc -l)" "$(echo "$(largest 5 <pairs.txt) / 1024" | bc -l)"
  rm -f pairs.txt
}

printf '%s, %s cores; kernel: %s; commit %s; %d pairs of runs (medians; peak RSS the largest)\n' \
  "$(lscpu | sed -n 's/^Model name: *//p')" "$(nproc)" "${B64PDF_KERNEL:-the fastest that runs}" \
  "$(git -C "$root" rev-parse --short HEAD)" "$runs"
printf 'mail.eml %d bytes, raw.json %d bytes, the PDF %d bytes\n\n' \
  "$(stat -c %s mail.eml)" "$(stat -c %s raw.json)" "$(stat -c %s doc.pdf)"
printf '%-28s %4s  %s\n' "-o - SRC" exit writes
check "this build, mail" "$cli" mail.eml
[ -z "$baseline" ] || check "baseline, mail" "$baseline" mail.eml
check "this build, raw message" "$cli" raw.json

printf '\n%-32s %8s %8s %6s %7s %7s %7s\n' "A against B" "A s" "B s" "A/B" aim "A MiB" "B MiB"
[ -z "$baseline" ] || versus "mail: this build / baseline" "$cli" mail.eml "$baseline" mail.eml 1.1
versus "this build: raw / mail" "$cli" raw.json "$cli" mail.eml 2.0
echo "peak RSS: aim <= 32 MiB"
rm -f time.txt
