# Sourced by the whole-process benchmarks after `set -euo pipefail`, with `usage` set to the
# lines of the script's header that tell its use: reads -r RUNS and -d SCRATCH (and the letters of
# `options`, getopts style, handed to the script's `option LETTER ARG`), installs what is missing,
# builds b64pdf-cli, and gives `runs`, `scratch`, `cli` and `measure`.
cd "$(dirname "$0")/.."
runs=3
scratch="${TMPDIR:-/tmp}/b64pdf-bench"
while getopts "r:d:${options:-}" opt; do
  case $opt in
    r) runs=$OPTARG ;;
    d) scratch=$OPTARG ;;
    \?) sed -n "${usage}p" "$0" >&2; exit 2 ;;
    *) option "$opt" "${OPTARG:-}" ;;
  esac
done
scripts/deps.sh native bench
cmake --preset linux >/dev/null
cmake --build --preset linux -j2 --target b64pdf-cli >/dev/null
cli="$PWD/build/linux/src/b64pdf-cli"
mkdir -p "$scratch"

# seconds and peak KiB of one run of "$@", its standard output discarded
measure() {
  /usr/bin/time -f "%e %M" -o "$scratch/time.txt" "$@" >/dev/null
  cat "$scratch/time.txt"
}
