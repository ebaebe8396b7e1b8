#!/usr/bin/env bash
# Benchmark (not a test): the instructions the two programs spend on their
# work, counted by callgrind, so the figures are the same from run to run and
# from a busy machine to an idle one.
#
#   bench/instructions.sh                      # builds the bench preset, then counts
#   bench/instructions.sh FILTER TALLYVERSE    # counts these (optimised) binaries
#   cmake --build --preset bench --target instructions
#
# First, three whole processes as a user runs them, start-up and all (every
# instruction of the process, the unseen screen's refreshes included), each
# beside its peer counted in the same run:
#
#   filter --upper on 32 KB        beside  tr a-z A-Z
#   filter --upper on 100 MB       beside  tr a-z A-Z  (only where the filter
#                                  copies a file that long: one whose output
#                                  is records stops at 32,767 bytes, and the
#                                  figure says "skipped")
#   tallyverse on 2,000 captures   beside  cp of the same files, per file,
#                                  one capture after another (--jobs=1); with
#                                  strace at hand, syscalls per file too, also
#                                  with the default jobs
#
# Then measurements, each a run on a full input minus the same command on
# a baseline input, so that what every run costs whatever its input (loading,
# relocation, the command line, opening and closing the files) does not count:
#
#   filter --upper SOURCE OUTPUT   a 32 KB source (32766 bytes of text in lines
#                                  of 64, then the code 26 at the last position
#                                  a copy reaches) minus a source holding only
#                                  the code 26: instructions per copied byte.
#   tallyverse FILE                a quote file of 250 lines (the most a
#                                  conversion loads: 4 header lines and 246
#                                  trading days) minus one of 5 lines (the
#                                  header and one day): per converted line;
#                                  and the same to CSV (--format csv).
#
#   tallyverse --format csv FILE, --format xlsx FILE
#                                  the same two quote files as tables: per CSV
#                                  line beside the DIF file's and beside an
#                                  awk program writing the same lines, and
#                                  per workbook row with each library's
#                                  share of it.
#
# With each, the five functions that cost the most in that difference, by
# self cost (the instructions of the function's own code, not those of what
# it calls; what the compiler inlined counts for the function it was inlined
# into), per byte or per line as the total; and for the copy, its figure for
# each kind of option set (none, folding, dropping, the CR rules).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(dirname "$here")
if [ $# -eq 0 ]; then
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

capture=$root/examples/A/QUOTES.TXT
[ -f "$capture" ] || { echo "$0: needs the example capture $capture" >&2; exit 1; }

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

# Every instruction of one process, start-up and the end included.
whole() {
  local name=$1
  shift
  valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" -q "$@" 2>"$work/$name.err" ||
    { echo "$0: $* failed:" >&2; cat "$work/$name.err" >&2; exit 1; }
}

# Whether OUTPUT is SOURCE upper-cased: the same bytes; or those but the
# code 26 that ends the source, which a plain copy stops at without writing;
# or those and the end mark that an output of records closes with.
upper_cased() {
  local source=$1 output=$2 size out
  size=$(stat -c %s "$source")
  out=$(stat -c %s "$output")
  [ "$out" -ge $((size - 1)) ] || return 1
  tr a-z A-Z <"$source" | cmp -s -n "$((out < size ? out : size))" - "$output" || return 1
  case $((out - size)) in
    -1) [ "$(tail -c 1 "$source" | od -An -tu1 | tr -d ' ')" = 26 ] ;;
    0) return 0 ;;
    1) [ "$(tail -c 1 "$output" | od -An -tu1 | tr -d ' ')" = 26 ] ;;
    *) return 1 ;;
  esac
}

# "NAME: N instructions; PEER M (ratio)" for two profiles.
beside() {
  local label=$1 ours=$2 peer=$3 peer_label=$4 per=${5:-1} unit=${6:-}
  awk -v l="$label" -v a="$(total "$ours")" -v b="$(total "$peer")" -v p="$per" -v u="$unit" \
    -v pl="$peer_label" 'BEGIN {
      printf "  %-34s %14.0f instructions%s; %s %.0f (%.2fx)\n", l, a / p, u, pl, b / p, a / b }'
}

whole_figures() {
  echo "Whole processes, start-up included, each beside its peer in this run (callgrind):"
  whole upper-32k "$filter" --upper SOURCE.TXT SMALL.OUT
  upper_cased SOURCE.TXT SMALL.OUT || { echo "$0: the filter's 32 KB output is not the source upper-cased" >&2; exit 1; }
  sh -c 'exec valgrind --tool=callgrind --callgrind-out-file="$1" -q tr a-z A-Z <"$2" >"$3"' - \
    "$work/tr-32k.out" SOURCE.TXT SMALL.TR
  beside "filter --upper, 32 KB" upper-32k tr-32k "tr"

  head -c $((100 * 1024 * 1024)) <(yes 'The quick brown fox jumps over the lazy dog, 0123456789 times.') >BIG.TXT
  if "$filter" --upper BIG.TXT BIG.OUT 2>/dev/null && upper_cased BIG.TXT BIG.OUT; then
    whole upper-100m "$filter" --upper BIG.TXT BIG.OUT
    sh -c 'exec valgrind --tool=callgrind --callgrind-out-file="$1" -q tr a-z A-Z <"$2" >"$3"' - \
      "$work/tr-100m.out" BIG.TXT BIG.TR
    beside "filter --upper, 100 MB" upper-100m tr-100m "tr"
  else
    echo "  filter --upper, 100 MB             skipped: the filter does not copy a file that long"
  fi
  rm -f BIG.TXT BIG.OUT BIG.TR

  local files=2000 i
  mkdir captures copies
  for i in $(seq -w 1 "$files"); do cp "$capture" "captures/Q$i.TXT"; done
  # One capture after another: the instructions a capture costs, without the
  # hand-over of jobs between threads.
  whole convert-2000 "$tallyverse" --quiet --jobs=1 captures/*.TXT
  [ "$(ls captures/*.DIF | wc -l)" = "$files" ] ||
    { echo "$0: the conversion did not write $files DIF files" >&2; exit 1; }
  whole cp-2000 cp captures/*.TXT copies/
  beside "tallyverse --jobs=1, 2,000 captures" convert-2000 cp-2000 "cp" "$files" " a file"
  if command -v strace >/dev/null; then
    # Into fresh folders, as the first run wrote them; then with the
    # default jobs, whose threads add their hand-overs.
    rm captures/*.DIF copies/*
    strace -f -c -o convert.strace "$tallyverse" --quiet --jobs=1 captures/*.TXT 2>/dev/null
    rm captures/*.DIF
    strace -f -c -o jobs.strace "$tallyverse" --quiet captures/*.TXT 2>/dev/null
    strace -f -c -o cp.strace cp captures/*.TXT copies/
    awk -v f="$files" 'FNR == 1 { n++ } /^100.00/ { c[n] = $4 }
      END { printf "  %-34s %14.1f syscalls a file (default jobs %.1f); cp %.1f\n", "",
              c[1] / f, c[2] / f, c[3] / f }' convert.strace jobs.strace cp.strace
  else
    echo "  (syscalls a file: skipped, no strace)"
  fi
  rm -rf captures copies
  echo
}

whole_figures

count filter-full "$filter" --upper SOURCE.TXT FULL.OUT
count filter-base "$filter" --upper EMPTY.TXT BASE.OUT
# The copy did the work counted: the source upper-cased, then the end mark
# added at the close (32768 bytes, whole records).
upper_cased SOURCE.TXT FULL.OUT ||
  { echo "$0: the filter's output is not the source upper-cased" >&2; exit 1; }
count tallyverse-full "$tallyverse" FULL.TXT
count tallyverse-base "$tallyverse" BASE.TXT
grep -q ': 250 lines' tallyverse-full.err || { echo "$0: the conversion did not load 250 lines" >&2; exit 1; }
count csv-full "$tallyverse" --format csv FULL.TXT
count csv-base "$tallyverse" --format csv BASE.TXT
grep -q ': 250 lines -> FULL.csv, 0 lines left out' csv-full.err ||
  { echo "$0: the CSV conversion did not take 246 trading days" >&2; exit 1; }

echo "Instructions counted by callgrind; each figure is the run on the full input minus the"
echo "same command on a baseline input, so start-up and the end of the program do not count;"
echo "refreshes of the (unseen) screen, which come by the clock, are left out."
echo
echo "filter --upper SOURCE OUTPUT: 32 KB source minus a source of the code 26 alone"
report filter-full filter-base "$source_bytes" "copied byte"
echo
echo "the same copy for each kind of option set, instructions per copied byte:"
for options in "" "--fold-high" "--drop-controls" "--truncate-high" "--drop-controls --upper" \
  "--expand-cr" "--compress-crlf" "--drop-controls --upper --expand-cr"; do
  # (Word splitting of the options is meant.)
  # shellcheck disable=SC2086
  count options-full "$filter" $options SOURCE.TXT FULL.OUT
  # shellcheck disable=SC2086
  count options-base "$filter" $options EMPTY.TXT BASE.OUT
  awk -v o="${options:-(none)}" -v d="$(($(total options-full) - $(total options-base)))" \
    -v u="$source_bytes" 'BEGIN { printf "  %-40s %6.1f\n", o, d / u }'
done
echo
echo "tallyverse FILE: 250 quote lines minus 5"
report tallyverse-full tallyverse-base "$line_count" "converted line"

# The tables a scripted run writes from the same captures, each its own
# output's rows: per CSV line, per workbook row (with the share of each
# library in it), beside the DIF file's lines and an awk program that
# writes the same CSV lines.
count xlsx-full "$tallyverse" --format xlsx FULL.TXT
count xlsx-base "$tallyverse" --format xlsx BASE.TXT
# shellcheck disable=SC2016  # awk's own $0, not the shell's
csv_awk='BEGIN { OFS = ","; print "Date,High,Low,Close,Volume"
  split("    | 1/8| 1/4| 3/8| 1/2| 5/8| 3/4| 7/8", f, "|")
  for (i = 1; i <= 8; i++) eighths[f[i]] = (i - 1) / 8 }
function figure(field) { return substr(field, 1, 6) + eighths[substr(field, 7, 4)] }
{ sub(/\r$/, "") }
/^[0-9][0-9]\/[0-9][0-9]\/[0-9][0-9]/ {
  year = substr($0, 7, 2); year = (year < 69 ? "20" : "19") year
  print year "-" substr($0, 1, 2) "-" substr($0, 4, 2), figure(substr($0, 9, 10)), figure(substr($0, 19, 10)),
    figure(substr($0, 29, 10)), substr($0, 39, 10) + 0 }'
# (The awk program's lines end in LF, the converter's in CR LF.)
awk "$csv_awk" FULL.TXT >FULL.awk.csv
tr -d '\r' <FULL.csv | cmp -s - FULL.awk.csv ||
  { echo "$0: the awk program's CSV is not the converter's" >&2; exit 1; }
sh -c 'exec valgrind --tool=callgrind --callgrind-out-file="$1" -q awk "$2" "$3" >/dev/null' - \
  "$work/awk-full.out" "$csv_awk" FULL.TXT
sh -c 'exec valgrind --tool=callgrind --callgrind-out-file="$1" -q awk "$2" "$3" >/dev/null' - \
  "$work/awk-base.out" "$csv_awk" BASE.TXT

# Self cost by the library it is in (the object callgrind names after each
# function), as "COST OBJECT" lines.
by_object() {
  callgrind_annotate --threshold=100 --inclusive=no "$work/$1.out" |
    awk '/^ *[0-9,]+ +\( *[0-9.]+%\) +/ && !/PROGRAM TOTALS/ {
      cost = $1; gsub(",", "", cost)
      object = "(no object named)"
      if (match($0, /\[[^]]*\]$/)) object = substr($0, RSTART + 1, RLENGTH - 2)
      n = split(object, parts, "/"); sum[parts[n]] += cost
    }
    END { for (o in sum) print sum[o], o }'
}

per_line() { echo $((($(total "$1") - $(total "$2")) / line_count)); }
echo
echo "tallyverse FILE as tables, 250 quote lines minus 5 (246 trading days minus 1):"
awk -v csv="$(per_line csv-full csv-base)" -v dif="$(per_line tallyverse-full tallyverse-base)" \
  -v awk_line="$(per_line awk-full awk-base)" 'BEGIN {
    printf "  --format csv  %8d instructions per line; the DIF file %d (%.2fx); awk writing the same lines %d (%.2fx)\n",
      csv, dif, csv / dif, awk_line, csv / awk_line }'
echo "  --format csv, top five functions by self cost, instructions per line:"
report csv-full csv-base "$line_count" "line" | tail -5
xlsx_row=$(per_line xlsx-full xlsx-base)
printf '  --format xlsx %8d instructions per row, by library:\n' "$xlsx_row"
by_object xlsx-base >"$work/xlsx-base.objects"
by_object xlsx-full | awk -v base="$work/xlsx-base.objects" -v u="$line_count" -v row="$xlsx_row" '
  BEGIN { while ((getline r < base) > 0) { n = index(r, " "); b[substr(r, n + 1)] = substr(r, 1, n - 1) } }
  { n = index($0, " "); o = substr($0, n + 1); d = (substr($0, 1, n - 1) - b[o]) / u
    if (d > 0) printf "%.1f\t%s\n", d, o }' |
  sort -rn -k1,1 | head -6 |
  awk -F '\t' -v row="$xlsx_row" '{ printf "  %8.1f  %4.1f%%  %s\n", $1, 100 * $1 / row, $2 }'
