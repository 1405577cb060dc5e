#!/usr/bin/env bash
# The whole-process benchmark: b64pdf-cli against base64 -d -i, cp and cat on the same inputs, in
# one run. Builds the linux preset, generates the inputs (one document filling each) in a scratch
# directory outside the tree, and prints for every command the median wall time of its runs, the
# throughput in GB/s of input, the peak resident memory (GNU time) and the ratios of the targets.
#
#   bench/run.sh [-r RUNS] [-s "1M 100M 1G"] [-k "mime lf64 line blank16"] [-d SCRATCH] [-K]
#     -r  runs of each command (median taken; default 5)
#     -s  input sizes (default "1M 100M 1G")
#     -k  input shapes (default all four)
#     -d  scratch directory (default ${TMPDIR:-/tmp}/b64pdf-bench); the inputs stay there for the
#         next run, the outputs are deleted after each run
#     -K  keep the build as it is (no package check, no configure and build)
#
# Every command starts with the source in the page cache and without dirty pages of an earlier
# run (outputs are deleted and the file system synced between runs, outside the timing).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

runs=5
sizes="1M 100M 1G"
shapes="mime lf64 line blank16"
scratch="${TMPDIR:-/tmp}/b64pdf-bench"
build=1
while getopts "r:s:k:d:K" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    s) sizes=$OPTARG ;;
    k) shapes=$OPTARG ;;
    d) scratch=$OPTARG ;;
    K) build=0 ;;
    *) sed -n '2,16p' "$0" >&2; exit 2 ;;
  esac
done

case "$scratch" in "$root"|"$root"/*) echo "the scratch directory must lie outside the tree" >&2; exit 2 ;; esac

if [ "$build" = 1 ]; then
  scripts/deps.sh native bench
  cmake --preset linux >/dev/null
  cmake --build --preset linux -j2 --target b64pdf-cli b64pdf-bench-input >/dev/null
fi
[ -x /usr/bin/time ] || { echo "GNU time is missing: scripts/deps.sh bench" >&2; exit 1; }
cli="$root/build/linux/src/b64pdf-cli"
make_input="$root/build/linux/bench/b64pdf-bench-input"

mkdir -p "$scratch"
timing="$scratch/time.txt"

# Runs "$@" once with its output in the file $out ("" for /dev/null); prints "seconds kib".
measure() {
  local out=$1; shift
  local start end
  start=$(date +%s%N)
  /usr/bin/time -v -o "$timing" bash -c 'out=$1; shift; exec "$@" >"${out:-/dev/null}"' _ "$out" "$@"
  end=$(date +%s%N)
  awk -v ns=$((end - start)) '/Maximum resident set size/ { printf "%.6f %d\n", ns / 1e9, $NF }' "$timing"
}

# Median seconds and largest peak memory of the runs recorded in a file of "seconds kib" lines.
summary() {
  sort -n "$1" | awk '
    { t[NR] = $1; if ($2 > m) m = $2 }
    END { n = NR; med = n % 2 ? t[(n + 1) / 2] : (t[n / 2] + t[n / 2 + 1]) / 2; print med, m }'
}

commands="cli stdout base64_file base64_null cp cat"

# run NAME: one run of a command, appended to its record; its output deleted and synced after.
run() {
  case $1 in
    cli) measure "" "$cli" "$src" ;;
    stdout) measure "" "$cli" -o - "$src" ;;
    base64_file) measure "$scratch/out.bin" base64 -d -i "$src" ;;
    base64_null) measure "" base64 -d -i "$src" ;;
    cp) measure "" cp "$src" "$scratch/copy.b64" ;;
    cat) measure "" cat "$src" ;;
  esac >>"$scratch/record.$1"
  rm -f "$scratch/$shape-$size"_*.pdf "$scratch/out.bin" "$scratch/copy.b64"
  sync
}

label() {
  case $1 in
    cli) echo "b64pdf-cli SRC" ;;
    stdout) echo "b64pdf-cli -o - SRC > /dev/null" ;;
    base64_file) echo "base64 -d -i SRC > OUT" ;;
    base64_null) echo "base64 -d -i SRC > /dev/null" ;;
    cp) echo "cp SRC DST" ;;
    cat) echo "cat SRC > /dev/null" ;;
  esac
}

printf '%s, %s cores; kernel: %s\n' "$(lscpu | sed -n 's/^Model name: *//p')" "$(nproc)" \
  "${B64PDF_KERNEL:-the fastest that runs}"
printf 'commit %s; runs per command: %d (median wall time; peak RSS the largest of the runs)\n' \
  "$(git rev-parse --short HEAD 2>/dev/null || echo '?')" "$runs"

for size in $sizes; do
  for shape in $shapes; do
    src="$scratch/$shape-$size.b64"
    [ -s "$src" ] || "$make_input" "$shape" "$size" "$src" >/dev/null
    bytes=$(stat -c %s "$src")
    cat "$src" >/dev/null  # into the page cache
    rm -f "$scratch/$shape-$size"_*.pdf

    # Rounds of every command in turn, so that a slow spell of the machine hits them all.
    for name in $commands; do : >"$scratch/record.$name"; done
    for ((round = 0; round < runs; round++)); do
      for name in $commands; do run "$name"; done
    done

    printf '\n== %s, %s: %d bytes\n' "$shape" "$size" "$bytes"
    printf '%-36s %10s %9s %10s\n' command "seconds" "GB/s" "peak MiB"
    declare -A sec=() kib=()
    for name in $commands; do
      read -r "sec[$name]" "kib[$name]" < <(summary "$scratch/record.$name")
      awk -v l="$(label "$name")" -v s="${sec[$name]}" -v k="${kib[$name]}" -v b="$bytes" \
        'BEGIN { printf "%-36s %10.4f %9.2f %10.1f\n", l, s, b / s / 1e9, k / 1024 }'
    done
    awk -v cli="${sec[cli]}" -v out="${sec[stdout]}" -v b64f="${sec[base64_file]}" \
      -v b64n="${sec[base64_null]}" -v cp="${sec[cp]}" -v cat="${sec[cat]}" 'BEGIN {
        printf "b64pdf-cli / cp:                     %6.2f  (target <= 1)\n", cli / cp
        printf "base64 -d -i > OUT / b64pdf-cli:     %6.1f  (target >= 6)\n", b64f / cli
        printf "b64pdf-cli -o - / cat:               %6.2f  (target <= 1.5)\n", out / cat
        printf "base64 -d -i > null / b64pdf -o -:   %6.1f  (target >= 15)\n", b64n / out
      }'
  done
done
rm -f "$timing" "$scratch"/record.*
