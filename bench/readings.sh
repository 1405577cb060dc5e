#!/usr/bin/env bash
# The benchmark of the readings: how many bytes of each kind of source b64pdf-cli reads, and how
# long it takes against cat and cp and against plain MIME text of the same size, in one run.
# Sources (bench/make_sources.py): MIME text and a mail whose part headers end in
# "Content-Transfer-Encoding: base64" of 1 GiB; JSON with escapes, URL-safe text, UTF-16 text, a
# quoted reply (the whole-text reading) and sources without a document of 200 MiB.
#   bench/readings.sh [-r RUNS] [-d SCRATCH] [-K]   (3 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
# B64PDF_KERNEL=avx2 forces the AVX2 kernel.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
runs=3
scratch="${TMPDIR:-/tmp}/b64pdf-bench"
build=1
while getopts "r:d:K" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    d) scratch=$OPTARG ;;
    K) build=0 ;;
    *) sed -n '2,9p' "$0" >&2; exit 2 ;;
  esac
done
if [ "$build" = 1 ]; then
  scripts/deps.sh native bench
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j2 --target b64pdf-cli >/dev/null
fi
cli="$root/build/linux/src/b64pdf-cli"
mkdir -p "$scratch/readings"
cd "$scratch/readings"

source_of() {  # KIND MIB: the file, made once
  local f="$1-$2M"
  [ -s "$f" ] || python3 "$root/bench/make_sources.py" "$1" "$2" "$f"
  echo "$f"
}

# Median seconds and largest peak MiB of RUNS runs of "$@" (standard output to /dev/null).
timed() {
  local i
  for ((i = 0; i < runs; i++)); do
    rm -f ./*_.pdf copy.out
    sync
    /usr/bin/time -f "%e %M" -o time.txt "$@" >/dev/null 2>&1 || true
    tail -n 1 time.txt
  done | sort -n | awk '{ t[NR] = $1; if ($2 > m) m = $2 } END { printf "%.3f %.1f\n", t[int((NR + 1) / 2)], m / 1024 }'
  rm -f ./*_.pdf copy.out
}

# Bytes read from the source FILE by `b64pdf-cli -o /dev/null FILE`, per byte of it.
reads() {
  strace -e trace=openat,read -e signal=none -o strace.txt "$cli" -o /dev/null "$1" >/dev/null 2>&1 || true
  awk -v f="$1" -v size="$(stat -c %s "$1")" '
    /openat\(/ && index($0, "\"" f "\"") { split($NF, r, " "); fd = $NF }
    fd != "" && $0 ~ "^read\\(" fd "," { n += $NF }
    END { printf "%.4f", n / size }' strace.txt
  rm -f strace.txt
}

printf '%s, %s cores; kernel: %s; commit %s; %d runs a command (median; peak RSS the largest)\n' \
  "$(lscpu | sed -n 's/^Model name: *//p')" "$(nproc)" "${B64PDF_KERNEL:-the fastest that runs}" \
  "$(git -C "$root" rev-parse --short HEAD)" "$runs"
printf '%-10s %6s %9s %8s %9s %8s %8s %7s\n' source MiB "-o - s" "/cat" "beside s" "/cp" "reads" "RSS MiB"
declare -A sec
row() {  # NAME FILE
  local f=$2 out cat beside cp r
  cat "$f" >/dev/null
  read -r out mib < <(timed "$cli" -o - "$f")
  read -r cat _ < <(timed cat "$f")
  read -r beside bmib < <(timed "$cli" "$f")
  read -r cp _ < <(timed cp "$f" copy.out)
  r=$(reads "$f")
  sec[$1]=$out
  awk -v n="$1" -v s="$(stat -c %s "$f")" -v o="$out" -v c="$cat" -v b="$beside" -v p="$cp" \
    -v r="$r" -v m="$mib" -v bm="$bmib" 'BEGIN {
      printf "%-10s %6d %9.3f %8.2f %9.3f %8.2f %8s %7.1f\n", n, s / 1048576, o, o / c, b, b / p, r, (m > bm ? m : bm) }'
}
row mime1G "$(source_of mime 1024)"
row mail1G "$(source_of mail 1024)"
for kind in mime json urlsafe utf16 quoted text jsonrec nul newlines; do
  row "$kind" "$(source_of "$kind" 200)"
done
awk -v mail="${sec[mail1G]}" -v mime1="${sec[mime1G]}" -v mime="${sec[mime]}" \
  -v json="${sec[json]}" -v url="${sec[urlsafe]}" -v utf16="${sec[utf16]}" -v quoted="${sec[quoted]}" \
  -v text="${sec[text]}" -v jsonrec="${sec[jsonrec]}" -v nul="${sec[nul]}" -v nl="${sec[newlines]}" 'BEGIN {
    printf "\nagainst MIME text of the same size (-o -):\n"
    printf "mail, 1 GiB   %5.2f (target <= 1.1)\n", mail / mime1
    printf "JSON escapes  %5.2f (target <= 2.0)\n", json / mime
    printf "URL-safe      %5.2f (target <= 2.0)\n", url / mime
    printf "UTF-16        %5.2f (target <= 2.5)\n", utf16 / mime
    printf "quoted reply  %5.2f (target <= 3.0)\n", quoted / mime
    printf "no document: text %.2f, JSON %.2f, NUL %.2f, newlines %.2f (target <= 2.0)\n",
      text / mime, jsonrec / mime, nul / mime, nl / mime }'
rm -f time.txt
