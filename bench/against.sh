#!/usr/bin/env bash
# This build against a baseline build of b64pdf-cli on 1 GiB of MIME text holding one document:
# `-o - > /dev/null` beside `cat`, and the file beside the source beside `cp`, with the kernel
# the machine picks, with B64PDF_KERNEL=avx2, and on one core (taskset -c 0). The runs of all
# the commands are interleaved round by round; median seconds, peak MiB and the ratios.
#   bench/against.sh -b BASELINE [-r RUNS] [-d SCRATCH]   (5 runs, ${TMPDIR:-/tmp}/b64pdf-bench)
set -euo pipefail
usage=2,6
options="b:"
baseline=
option() { baseline=$2; }
source "$(dirname "$0")/common.sh"
[ -n "$baseline" ] || { sed -n "${usage}p" "$0" >&2; exit 2; }
src="$scratch/mime-1G.txt"
[ -s "$src" ] || build/linux/bench/b64pdf-bench-input mime 1073741824 "$src" >/dev/null
out="$scratch/against"
rm -rf "$out" && mkdir -p "$out"
lscpu | sed -n 's/^Model name: *//p'

declare -A times peaks
names=()
# run NAME COMMAND...: one run, its output file (if any) deleted and the disk synced after it
run() {
  local name=$1
  shift
  [[ " ${names[*]} " == *" $name "* ]] || names+=("$name")
  read -r seconds kib < <(measure "$@")
  times[$name]+="$seconds "
  peaks[$name]=$(( ${peaks[$name]:-0} > kib ? ${peaks[$name]:-0} : kib ))
  rm -f "$out"/*
  sync
}
for ((r = 0; r < runs; r++)); do
  run cat cat "$src"
  run cp cp "$src" "$out/copy"
  for kernel in "" avx2; do
    for build in new base; do
      bin=$cli
      [ "$build" = base ] && bin=$baseline
      k=${kernel:-default}
      run "$build/$k/-o-" env B64PDF_KERNEL=$kernel "$bin" -q -o - "$src"
      run "$build/$k/beside" env B64PDF_KERNEL=$kernel "$bin" -q -d "$out" "$src"
      [ -z "$kernel" ] && run "$build/one-core/-o-" taskset -c 0 "$bin" -q -o - "$src"
    done
  done
done
median() { tr ' ' '\n' | grep . | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
cat_s=$(echo "${times[cat]}" | median)
cp_s=$(echo "${times[cp]}" | median)
printf "%-24s %8s %9s %8s\n" command seconds "peak MiB" ratio
for name in "${names[@]}"; do
  t=$(echo "${times[$name]}" | median)
  case $name in *beside) base=$cp_s; by=cp ;; *) base=$cat_s; by=cat ;; esac
  printf "%-24s %8.3f %9.1f %8s\n" "$name" "$t" "$(echo "${peaks[$name]} / 1024" | bc -l)" \
    "$(printf '%.2f' "$(echo "$t / $base" | bc -l)") x $by"
done
