#!/usr/bin/env bash
# Benchmark (not a test): the instructions the two programs spend on their
# work, counted by callgrind, so the figures are the same from run to run and
# from a busy machine to an idle one.
#
#   bench/instructions.sh                      # builds the bench preset, then counts
#   bench/instructions.sh FILTER TALLYVERSE    # counts these (optimised) binaries
#   cmake --build --preset bench --target instructions
#
# Two measurements, each a run on a full input minus the same command on a
# baseline input, so that what every run costs whatever its input (loading,
# relocation, the command line, opening and closing the files) does not count:
#
#   filter --upper SOURCE OUTPUT   a 32 KB source (32766 bytes of text in lines
#                                  of 64, then the code 26 at the last position
#                                  a copy reaches) minus a source holding only
#                                  the code 26: instructions per copied byte.
#   tallyverse FILE                a quote file of 250 lines (the most a
#                                  conversion loads: 4 header lines and 246
#                                  trading days) minus one of 5 lines (the
#                                  header and one day): per converted line.
#
# With each, the five functions that cost the most in that difference, by
# self cost (the instructions of the function's own code, not those of what
# it calls; what the compiler inlined counts for the function it was inlined
# into), per byte or per line as the total.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
if [ $# -eq 0 ]; then
  root=$(dirname "$here")
  (cd "$root" && cmake --preset bench >/dev/null &&
    cmake --build --preset bench --target tallyverse-filter tallyverse >/dev/null)
  filter=$root/build/bench/filter/tallyverse-filter
  tallyverse=$root/build/bench/converter/tallyverse
elif [ $# -eq 2 ]; then
  filter=$(realpath "$1")
  tallyverse=$(realpath "$2")
else
  echo "usage: $0 [FILTER TALLYVERSE]" >&2
  exit 2
fi
for tool in valgrind callgrind_annotate; do
  command -v "$tool" >/dev/null || { echo "$0: needs $tool (valgrind)" >&2; exit 1; }
done

# The refreshes are known by name (see count below); a program whose refresh
# has another name would have them counted again, by the clock.
for program in "$filter" "$tallyverse"; do
  symbols=$(nm -C "$program")
  for function in 'runtime::Console::State::flush()' 'runtime::Console::~Console()'; do
    grep -qF "$function" <<<"$symbols" ||
      { echo "$0: $program has no $function to leave out" >&2; exit 1; }
  done
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

# The filter's sources. 32767 is the last position a 16-bit count reads.
awk 'BEGIN {
  line = "The quick brown fox jumps over the lazy dog, 0123456789 times.\r\n"
  while (length(text) < 32766) text = text line
  printf "%s\032", substr(text, 1, 32766) }' >SOURCE.TXT
printf '\032' >EMPTY.TXT
source_bytes=32766

# A quote file of the header and DAYS trading days, as a capture holds them.
quote_file() {
  awk -v days="$1" 'BEGIN {
    printf "QVX  QUILLVALE EXPRESS CORP  DAILY HISTORICAL QUOTES\r\n\r\n"
    printf "DATE        HIGH      LOW       CLOSE     VOLUME (100S)\r\n"
    printf " --------  --------  --------  --------  --------\r\n"
    split("    | 1/8| 1/4| 3/8| 1/2| 5/8| 3/4| 7/8", f, "|")
    for (d = 0; d < days; d++) {
      printf "%02d/%02d/84%6d%s%6d%s%6d%s%10d\r\n", 1 + int(d / 21), 1 + d % 21,
        20 + d % 7, f[1 + d % 8], 19 + d % 5, f[1 + (d + 3) % 8], 20 + d % 6,
        f[1 + (d + 5) % 8], 1000 + d * 37
    }
    printf "\032" }'
}
quote_file 246 >FULL.TXT
quote_file 1 >BASE.TXT
line_count=245

# Runs the command under callgrind into the profile NAME.
#
# The console's refreshes of the screen are not counted: output that streams
# reaches the terminal every 1/30 s of real time (here the screen of a
# command-line run, which shows nothing), so how many refreshes a run makes
# depends on how fast the machine runs it under valgrind, not on its input.
# Collection stops on entry to a refresh, and to the console's end, which
# draws the last one, and starts again on their return.
count() {
  local name=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" -q \
    '--toggle-collect=runtime::Console::State::flush()' \
    '--toggle-collect=runtime::Console::~Console()' --collect-atstart=yes \
    "$@" 2>"$work/$name.err" ||
    { echo "$0: $* failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
}

total() { awk '/^totals:/ { print $2 }' "$work/$1.out"; }

# Self cost by function: "COST NAME" lines, the file before the name and the
# object after it left off, and the pieces of one function summed.
by_function() {
  callgrind_annotate --threshold=100 --inclusive=no "$work/$1.out" |
    awk '/^ *[0-9,]+ +\( *[0-9.]+%\) +/ && !/PROGRAM TOTALS/ {
      cost = $1; gsub(",", "", cost)
      name = $0
      sub(/^ *[0-9,]+ +\( *[0-9.]+%\) +/, "", name)
      sub(/ \[[^]]*\]$/, "", name)
      # "file:function": the file has no "::" in it, the function may.
      if (match(name, /^[^:]*:[^:]/)) name = substr(name, RLENGTH)
      sum[name] += cost
    }
    END { for (n in sum) print sum[n], n }'
}

# Prints the figure per unit and the top five functions of FULL minus BASE.
report() {
  local full=$1 base=$2 units=$3 unit=$4
  local difference=$(($(total "$full") - $(total "$base")))
  awk -v d="$difference" -v u="$units" -v unit="$unit" 'BEGIN {
    printf "  %.1f instructions per %s (%d instructions over %d)\n", d / u, unit, d, u }'
  echo "  top five functions by self cost, instructions per $unit:"
  by_function "$base" >"$work/$base.functions"
  by_function "$full" | awk -v u="$units" -v base="$work/$base.functions" '
    BEGIN { while ((getline row < base) > 0) { n = index(row, " "); b[substr(row, n + 1)] = substr(row, 1, n - 1) } }
    { n = index($0, " "); name = substr($0, n + 1); printf "%.1f\t%s\n", (substr($0, 1, n - 1) - b[name]) / u, name }' |
    sort -rn -k1,1 | head -5 | awk -F '\t' '{ printf "  %8.1f  %s\n", $1, $2 }'
}

count filter-full "$filter" --upper SOURCE.TXT FULL.OUT
count filter-base "$filter" --upper EMPTY.TXT BASE.OUT
# The copy did the work counted: the source upper-cased, then the end mark
# added at the close (32768 bytes, whole records).
{ tr a-z A-Z <SOURCE.TXT; printf '\032'; } | cmp -s - FULL.OUT ||
  { echo "$0: the filter's output is not the source upper-cased" >&2; exit 1; }
count tallyverse-full "$tallyverse" FULL.TXT
count tallyverse-base "$tallyverse" BASE.TXT
grep -q ': 250 lines' tallyverse-full.err || { echo "$0: the conversion did not load 250 lines" >&2; exit 1; }

echo "Instructions counted by callgrind; each figure is the run on the full input minus the"
echo "same command on a baseline input, so start-up and the end of the program do not count;"
echo "refreshes of the (unseen) screen, which come by the clock, are left out."
echo
echo "filter --upper SOURCE OUTPUT: 32 KB source minus a source of the code 26 alone"
report filter-full filter-base "$source_bytes" "copied byte"
echo
echo "tallyverse FILE: 250 quote lines minus 5"
report tallyverse-full tallyverse-base "$line_count" "converted line"
