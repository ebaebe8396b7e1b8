#!/usr/bin/env bash
# Runs the fuzz targets of the `fuzz` preset, each for the given number of
# seconds (default 60), one after another, and fails on the first finding.
#
#   fuzz/run.sh                     # every target, 60 s each
#   fuzz/run.sh 600 renderer_fuzz   # one target for ten minutes
#
# Each target starts from its seed corpus in fuzz/corpus/<name> (read, never
# written) and keeps what it learns in build/fuzz/corpus/<name>, so a later
# run goes on from there. A finding is saved in build/fuzz/findings/ and its
# path printed; reproduce it with `build/fuzz/fuzz/<target> <path>`.
set -euo pipefail
cd "$(dirname "$0")/.."

seconds="${1:-60}"
shift || true
targets=("$@")
if ((${#targets[@]} == 0)); then
  targets=(number_text_fuzz key_decoder_fuzz line_editor_fuzz read_line_fuzz
           converter_fuzz filter_loop_fuzz file_name_fuzz renderer_fuzz)
fi

build=build/fuzz
[ -d "$build" ] || cmake --preset fuzz >/dev/null
cmake --build --preset fuzz >/dev/null

mkdir -p "$build/findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
for target in "${targets[@]}"; do
  seeds="fuzz/corpus/${target%_fuzz}"
  learned="$build/corpus/${target%_fuzz}"
  mkdir -p "$learned"
  echo "== $target for ${seconds} s"
  if ! "$build/fuzz/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$build/findings/$target-" \
      "$learned" "$seeds" >"$build/findings/$target.log" 2>&1; then
    tail -n 40 "$build/findings/$target.log"
    echo "FINDING in $target: see $build/findings/" >&2
    exit 1
  fi
  grep -E '^stat::number_of_executed_units' "$build/findings/$target.log" || true
done
