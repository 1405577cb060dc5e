#!/usr/bin/env bash
# Builds the fuzz targets (libFuzzer, clang, AddressSanitizer and UndefinedBehaviorSanitizer),
# replays their seed corpora and past crashes, then fuzzes each target for FUZZ_SECONDS (60 by
# default). A crash stops the script; its input is left in build/fuzz/crashes/<target>/: copy it
# to fuzz/regressions/<target>/ once fixed, and every build replays it from then on.
#   scripts/fuzz.sh [TARGET...]   targets: decoder extract output_name sender_name (all by default)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/deps.sh native fuzz

seconds="${FUZZ_SECONDS:-60}"
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(decoder extract output_name sender_name)

cmake --preset fuzz
cmake --build --preset fuzz
ctest --preset fuzz

export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
symbolizer=/usr/lib/llvm-14/bin/llvm-symbolizer
[ -x "$symbolizer" ] && export ASAN_SYMBOLIZER_PATH="$symbolizer"
for target in "${targets[@]}"; do
  work="build/fuzz/corpus/$target"
  crashes="build/fuzz/crashes/$target"
  mkdir -p "$work" "$crashes"
  dict=()
  [ -f "fuzz/$target.dict" ] && dict=("-dict=fuzz/$target.dict")
  echo "== fuzzing $target for ${seconds}s"
  # New inputs go to the work corpus; the committed seeds are only read.
  if ! "build/fuzz/fuzz/fuzz_$target" -max_total_time="$seconds" -print_final_stats=1 \
      -artifact_prefix="$crashes/" "${dict[@]}" "$work" "fuzz/corpus/$target" \
      >"build/fuzz/$target.log" 2>&1; then
    tail -n 60 "build/fuzz/$target.log"
    echo "fuzz_$target found a crash: its input is in $crashes/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb' "build/fuzz/$target.log" |
    tr '\n' ' '
  echo
  # The extraction target says which buffer sizes its inputs picked.
  grep -E '^sizes explored' "build/fuzz/$target.log" || true
done
