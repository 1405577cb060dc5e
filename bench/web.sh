#!/usr/bin/env bash
# The web page against b64pdf-cli: the same MIME source (100 MB by default) through the page in
# headless Chromium (its Worker, the WebAssembly SIMD kernel) and through the native b64pdf-cli
# with the scalar kernel, RUNS times each; prints every run, the medians and their ratio (the
# page's until "ok", and until the browser saved the documents), and the
# page's memory growth (all of the browser's processes, at their peak) beside the documents'
# size.
#
#   bench/web.sh [-r RUNS] [-s SIZE] [-d SCRATCH]
set -euo pipefail
usage=2,8
size=100M
options="s:"
option() { size=$2; }
source "$(dirname "$0")/common.sh"
scripts/deps.sh web
cmake --build --preset linux -j2 --target b64pdf-bench-input >/dev/null
cmake --preset web >/dev/null
cmake --build --preset web -j2 --target b64pdf_site >/dev/null

src="$scratch/mime-$size.b64"
[ -s "$src" ] || build/linux/bench/b64pdf-bench-input mime "$size" "$src" >/dev/null
printf '%s, %s cores; %s: %d bytes; %d runs each\n' "$(lscpu | sed -n 's/^Model name: *//p')" \
  "$(nproc)" "$src" "$(stat -c %s "$src")" "$runs"

median() { sort -n | awk '{ t[NR] = $1 } END { print NR % 2 ? t[(NR + 1) / 2] : (t[NR / 2] + t[NR / 2 + 1]) / 2 }'; }

echo "== b64pdf-cli, B64PDF_KERNEL=scalar (seconds, peak KiB)"
: >"$scratch/cli.txt"
for ((i = 0; i < runs; i++)); do
  B64PDF_KERNEL=scalar measure "$cli" -o "$scratch/out.pdf" "$src" | tee -a "$scratch/cli.txt"
  rm -f "$scratch/out.pdf"
done
echo "== the page"
/usr/bin/python3 bench/web_page.py build/web/site "$src" "$runs" | tee "$scratch/page.txt"

cli_median=$(median <"$scratch/cli.txt")
page_median=$(awk '{ print $1 }' "$scratch/page.txt" | median)
saved_median=$(awk '{ print $6 }' "$scratch/page.txt" | median)
awk -v c="$cli_median" -v p="$page_median" -v s="$saved_median" \
  'BEGIN { printf "median: b64pdf-cli (scalar) %.3f s, page %.3f s to \"ok\" (%.3f s to the " \
                  "documents saved): the page takes %.2f times as long\n", c, p, s, p / c }'
