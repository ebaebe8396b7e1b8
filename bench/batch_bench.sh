#!/usr/bin/env bash
# Benchmark (not a test): 2,000 example-sized quote files converted to CSV by
# one `tallyverse --format csv FILE...` call, against the same 2,000 reads
# and writes by one `cp` call, in the same run; then converted to DIF files
# (the scripted default) into a fresh folder, against `cp` into a fresh
# folder, so that every output is new for both. Each is timed as a whole
# process, ROUNDS times, alternating; the medians and their ratios are
# printed; the last lines give the DIF files with --jobs 1 and 4 as well,
# and 200 of the files as workbooks. With a second program (OTHER, an
# earlier build), each run of TALLYVERSE is followed by one of OTHER, and
# its medians and ratio are printed beside.
# Arguments: TALLYVERSE QUOTE_FILE [ROUNDS (default 21)] [FILES (default 2000)] [OTHER].
set -euo pipefail
tallyverse=$(realpath "$1")
quotes=$(realpath "$2")
rounds=${3:-21}
files=${4:-2000}
other=${5:+$(realpath "$5")}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/in" "$work/out"
for i in $(seq -w 1 "$files"); do cp "$quotes" "$work/in/Q$i.TXT"; done
cd "$work"
# One run first, checked: every file converted, the DIF files the reviewed
# ones (with --records; without, their lines up to the end mark), and one
# CSV file per capture.
expected=$(dirname "$quotes")/../expected/QUOTES.DIF
"$tallyverse" --records --quiet in/*.TXT
if [ -f "$expected" ]; then
  for dif in in/*.DIF; do cmp -s "$dif" "$expected" || { echo "$dif differs" >&2; exit 1; }; done
fi
"$tallyverse" --quiet in/*.TXT
if [ -f "$expected" ]; then
  size=$(stat -c %s in/Q$(seq -w 1 "$files" | head -1).DIF)
  for dif in in/*.DIF; do
    [ "$(stat -c %s "$dif")" = "$size" ] && cmp -s -n "$size" "$dif" "$expected" ||
      { echo "$dif differs" >&2; exit 1; }
  done
fi
"$tallyverse" --quiet --format csv in/*.TXT
[ "$(ls in/*.csv | wc -l)" = "$files" ]
rm in/*.DIF in/*.csv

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
  converter_times+=("$(elapsed "$tallyverse" --format csv --output-dir out in/*.TXT)")
  cp_times+=("$(elapsed cp in/*.TXT out/)")
done
# Into a fresh folder each time: the folder made anew is timed for both.
fresh() {
  rm -rf fresh
  mkdir fresh
  "$@"
}
dif_times=()
fresh_cp_times=()
other_times=()
for _ in $(seq "$rounds"); do
  dif_times+=("$(elapsed fresh "$tallyverse" --quiet --output-dir fresh in/*.TXT)")
  fresh_cp_times+=("$(elapsed fresh cp in/*.TXT fresh/)")
  if [ -n "$other" ]; then
    other_times+=("$(elapsed fresh "$other" --quiet --output-dir fresh in/*.TXT)")
  fi
done
dif_median=$(printf '%s\n' "${dif_times[@]}" | median)
fresh_cp_median=$(printf '%s\n' "${fresh_cp_times[@]}" | median)
converter_median=$(printf '%s\n' "${converter_times[@]}" | median)
cp_median=$(printf '%s\n' "${cp_times[@]}" | median)
awk -v c="$converter_median" -v p="$cp_median" -v n="$rounds" -v f="$files" 'BEGIN {
  printf "%d files, median of %d runs: tallyverse --format csv %.1f ms, cp %.1f ms, ratio %.2f\n",
    f, n, c / 1e6, p / 1e6, c / p }'
awk -v c="$dif_median" -v p="$fresh_cp_median" -v n="$rounds" -v f="$files" 'BEGIN {
  printf "%d files into a fresh folder, median of %d runs: tallyverse (DIF) %.1f ms, cp %.1f ms, ratio %.2f\n",
    f, n, c / 1e6, p / 1e6, c / p }'
if [ -n "$other" ]; then
  other_median=$(printf '%s\n' "${other_times[@]}" | median)
  awk -v o="$other_median" -v c="$dif_median" -v p="$fresh_cp_median" 'BEGIN {
    printf "  the other program (DIF) %.1f ms, ratio to cp %.2f; this one against it %.2f\n",
      o / 1e6, o / p, c / o }'
fi

# The same into a fresh folder, one FILE at a time and with 4 at once, so
# that what the jobs at once (the default) gain or lose shows beside it.
for jobs in 1 4; do
  jobs_times=()
  for _ in $(seq "$rounds"); do
    jobs_times+=("$(elapsed fresh "$tallyverse" --quiet --jobs "$jobs" --output-dir fresh in/*.TXT)")
  done
  jobs_median=$(printf '%s\n' "${jobs_times[@]}" | median)
  awk -v c="$jobs_median" -v p="$fresh_cp_median" -v n="$rounds" -v f="$files" -v j="$jobs" 'BEGIN {
    printf "%d files into a fresh folder, median of %d runs: tallyverse --jobs %d %.1f ms, cp %.1f ms, ratio %.2f\n",
      f, n, j, c / 1e6, p / 1e6, c / p }'
done

# 200 of the files as workbooks into a fresh folder (with libxlsxwriter).
mkdir some
captures=(in/*.TXT)
if "$tallyverse" --quiet --format xlsx --output-dir some "${captures[0]}" 2>/dev/null; then
  rm -f some/*.xlsx
  for capture in "${captures[@]:0:200}"; do cp "$capture" some/; done
  xlsx_times=()
  other_xlsx_times=()
  for _ in $(seq "$rounds"); do
    xlsx_times+=("$(elapsed fresh "$tallyverse" --quiet --format xlsx --output-dir fresh some/*.TXT)")
    if [ -n "$other" ]; then
      other_xlsx_times+=("$(elapsed fresh "$other" --quiet --format xlsx --output-dir fresh some/*.TXT)")
    fi
  done
  xlsx_median=$(printf '%s\n' "${xlsx_times[@]}" | median)
  awk -v c="$xlsx_median" -v n="$rounds" 'BEGIN {
    printf "200 workbooks into a fresh folder, median of %d runs: tallyverse %.1f ms\n", n, c / 1e6 }'
  if [ -n "$other" ]; then
    other_xlsx_median=$(printf '%s\n' "${other_xlsx_times[@]}" | median)
    awk -v o="$other_xlsx_median" -v c="$xlsx_median" 'BEGIN {
      printf "  the other program %.1f ms; this one against it %.2f\n", o / 1e6, c / o }'
  fi
fi
