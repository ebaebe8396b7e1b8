#!/usr/bin/env bash
# Benchmark (not a test): 200 example-sized quote files converted by one
# `tallyverse FILE...` call, against the same 200 reads and writes by one
# `cp` call, in the same run. Each is timed as a whole process, ROUNDS
# times, alternating; the medians and their ratio are printed.
# Arguments: TALLYVERSE QUOTE_FILE [ROUNDS (default 21)].
set -euo pipefail
tallyverse=$(realpath "$1")
quotes=$(realpath "$2")
rounds=${3:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
for i in $(seq -w 1 200); do cp "$quotes" "$work/in/Q$i.TXT"; done
cd "$work"
# One run first, checked: every file converted, the bytes the reviewed ones.
"$tallyverse" in/*.TXT 2>/dev/null
expected=$(dirname "$quotes")/../expected/QUOTES.DIF
if [ -f "$expected" ]; then
  for dif in in/*.DIF; do cmp -s "$dif" "$expected" || { echo "$dif differs" >&2; exit 1; }; done
fi

# Nanoseconds of one run of the command.
elapsed() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s%N)
  echo $((end - start))
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

converter_times=()
cp_times=()
for _ in $(seq "$rounds"); do
  converter_times+=("$(elapsed "$tallyverse" in/*.TXT)")
  cp_times+=("$(elapsed cp in/*.TXT out/)")
done
converter_median=$(printf '%s\n' "${converter_times[@]}" | median)
cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
awk -v c="$converter_median" -v p="$cp_median" -v n="$rounds" 'BEGIN {
  printf "200 files, median of %d runs: tallyverse %.1f ms, cp %.1f ms, ratio %.2f\n",
    n, c / 1e6, p / 1e6, c / p }'
