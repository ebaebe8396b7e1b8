#!/usr/bin/env bash
# Benchmark (not a test): scripted conversions of many captures with the
# default jobs, beside one job, 4 jobs (the default before it followed the
# work) and all the processors, and beside a peer doing the same work, all
# in the same run. The captures are made here (bench/captures.py):
#
#   REAL   2,000 captures of 20 to 2,000 trading days (51 kB on average)
#   MANY   20,000 captures of 20 to 400 days (12 kB)
#   SMALL  2,000 captures of 34 days, the example's size (4 kB)
#
# and each conversion writes into a fresh folder (made, and afterwards
# removed, outside the time taken). Rows printed:
#
#   REAL to XLSX   --jobs 1, 4, the default and all; Python's openpyxl
#                  (write_only, one process) writing the same rows, on every
#                  PEER_EVERY-th capture, its time scaled to all of them
#   MANY to XLSX   the default and 4; DIF of the same captures
#   MANY to DIF and to CSV   --jobs 1, 4, the default and all; cp of the
#                  same files into a fresh folder
#   SMALL to DIF   the default and 4; cp
#
# Each is a whole process timed from outside; the commands of a row run in
# turn, round after round, and the medians of ROUNDS runs are printed with
# their ratios. Before the timed rounds, one run of each output is checked:
# every FILE written, and the workbooks of the default jobs byte for byte
# those of one job.
#
# With BEFORE, another build of tallyverse (the one before a change), every
# row also times that build's default jobs, in the same rounds.
#
# Arguments: TALLYVERSE [ROUNDS (default 5)]
# Environment: PEER_EVERY (default 10), PYTHON (default /usr/bin/python3,
# which has Debian's python3-openpyxl; without openpyxl the peer is left
# out), BEFORE.
set -euo pipefail
tallyverse=$(realpath "$1")
before=${BEFORE:+$(realpath "$BEFORE")}
rounds=${2:-5}
peer_every=${PEER_EVERY:-10}
python=${PYTHON:-/usr/bin/python3}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
out=$work/out

python3 "$here/captures.py" "$work/real" 2000 20 2000 1
python3 "$here/captures.py" "$work/many" 20000 20 400 2
python3 "$here/captures.py" "$work/small" 2000 34 34 3
processors=$(nproc)
all=$((processors < 16 ? processors : 16))
have_openpyxl=0
"$python" -c 'import openpyxl' 2>/dev/null && have_openpyxl=1

# The command a label names, run on the FILEs of the corpus folder it is
# started in (files), into $out: cp, openpyxl, or [before-]FORMAT-JOBS.
run() {
  case $1 in
    cp) cp "${files[@]}" "$out/" ;;
    openpyxl) "$python" "$here/openpyxl_peer.py" "$out" "${sample[@]}" ;;
    *)
      local program=$tallyverse label=$1 options=()
      if [ "${label#before-}" != "$label" ]; then
        program=$before
        label=${label#before-}
      fi
      local format=${label%%-*} jobs=${label#*-}
      [ "$jobs" = default ] || options=(--jobs "$jobs")
      "$program" --quiet --format "$format" "${options[@]}" --output-dir "$out" "${files[@]}"
      ;;
  esac
}

declare -A times  # label -> microseconds of each run
fresh() { rm -rf "$out" && mkdir "$out"; }
timed() {
  fresh
  local start=$EPOCHREALTIME
  run "$1" >/dev/null 2>&1 || { echo "$0: $1 failed" >&2; exit 1; }
  local end=$EPOCHREALTIME
  times[$1]+="$((${end/./} - ${start/./})) "
}

# round LABEL...: ROUNDS rounds of the labels in turn, the order reversed
# every other round.
rounds_of() {
  local r label labels=("$@")
  for r in $(seq "$rounds"); do
    if ((r % 2 == 0)); then
      local reversed=()
      for label in "${labels[@]}"; do reversed=("$label" "${reversed[@]}"); done
      for label in "${reversed[@]}"; do timed "$label"; done
    else
      for label in "${labels[@]}"; do timed "$label"; done
    fi
  done
}

# The median of a label's runs, in seconds.
median() {
  tr ' ' '\n' <<<"${times[$1]}" | grep . | sort -n |
    awk '{ v[NR] = $1 } END { printf "%.3f", v[int((NR + 1) / 2)] / 1e6 }'
}
ratio() { awk -v a="$(median "$1")" -v b="$(median "$2")" 'BEGIN { printf "%.2fx", a / b }'; }
line() { printf '  %-28s %8s s  %s\n' "$1" "$(median "$2")" "${3:-}"; }
# The labels of the build before for a row's default (none without one).
with_before() {
  befores=()
  [ -z "$before" ] || befores=("before-$1")
}
before_line() {
  [ -z "$before" ] ||
    line "default, the build before" "before-$1" "the default now $(ratio "$1" "before-$1") of it"
}

# Every FILE of the corpus has its output in $out, of the format's extension.
written() {
  local count extension=$1
  [ "$1" = dif ] && extension=DIF
  count=$(find "$out" -name "*.$extension" | wc -l)
  [ "$count" = "${#files[@]}" ] || { echo "$0: $count of ${#files[@]} .$1 files written" >&2; exit 1; }
}

echo "Scripted runs on $processors processors (all: --jobs $all), median of $rounds runs each:"

cd "$work/real"
files=(*.TXT)
sample=()
for ((i = 0; i < ${#files[@]}; i += peer_every)); do sample+=("${files[i]}"); done
fresh && run xlsx-1 2>/dev/null && written xlsx && mv "$out" "$work/one"
fresh && run xlsx-default 2>/dev/null && written xlsx
diff -r -q "$work/one" "$out" >/dev/null ||
  { echo "$0: the workbooks of the default jobs are not those of one job" >&2; exit 1; }
rm -rf "$work/one"
with_before xlsx-default
labels=(xlsx-1 xlsx-4 xlsx-default "xlsx-$all" "${befores[@]}")
[ "$have_openpyxl" = 1 ] && labels+=(openpyxl)
rounds_of "${labels[@]}"
echo "2,000 captures of 20-2,000 days to XLSX:"
line "--jobs 1" xlsx-1
line "--jobs 4" xlsx-4 "$(ratio xlsx-4 xlsx-1) of --jobs 1"
line "default" xlsx-default "$(ratio xlsx-default xlsx-1) of --jobs 1, $(ratio xlsx-default xlsx-4) of --jobs 4"
line "--jobs $all (all)" "xlsx-$all" "$(ratio "xlsx-$all" xlsx-1) of --jobs 1"
before_line xlsx-default
if [ "$have_openpyxl" = 1 ]; then
  scaled=$(awk -v s="$(median openpyxl)" -v n="${#sample[@]}" -v f="${#files[@]}" \
    'BEGIN { printf "%.3f", s * f / n }')
  awk -v s="$scaled" -v one="$(median xlsx-1)" -v d="$(median xlsx-default)" -v n="${#sample[@]}" \
    'BEGIN { printf "  %-28s %8.3f s  (%d of the captures, scaled); --jobs 1 %.3fx of it, default %.3fx\n",
      "openpyxl, write_only", s, n, one / s, d / s }'
else
  echo "  openpyxl, write_only         left out: $python has no openpyxl"
fi
times=()

cd "$work/many"
files=(*.TXT)
for format in dif csv; do
  fresh && run "$format-default" 2>/dev/null && written "$format"
done
with_before xlsx-default
rounds_of xlsx-default xlsx-4 dif-default "${befores[@]}"
echo "20,000 captures of 20-400 days to XLSX:"
line "default" xlsx-default "$(ratio xlsx-default xlsx-4) of --jobs 4"
line "--jobs 4" xlsx-4
before_line xlsx-default
line "DIF of the same, default" dif-default "XLSX is $(ratio xlsx-default dif-default) of it"
times=()
for format in dif csv; do
  with_before "$format-default"
  rounds_of "$format-1" "$format-4" "$format-default" "$format-$all" cp "${befores[@]}"
  echo "20,000 captures of 20-400 days to ${format^^}:"
  line "--jobs 1" "$format-1"
  line "--jobs 4" "$format-4" "$(ratio "$format-4" "$format-1") of --jobs 1"
  line "default" "$format-default" "$(ratio "$format-default" "$format-4") of --jobs 4, $(ratio "$format-default" cp) of cp"
  line "--jobs $all (all)" "$format-$all" "$(ratio "$format-$all" "$format-4") of --jobs 4"
  before_line "$format-default"
  line "cp of the same files" cp
  times=()
done

cd "$work/small"
files=(*.TXT)
fresh && run dif-default 2>/dev/null && written dif
with_before dif-default
rounds_of dif-default dif-4 cp "${befores[@]}"
echo "2,000 captures of 34 days (4 kB) to DIF:"
line "default" dif-default "$(ratio dif-default dif-4) of --jobs 4, $(ratio dif-default cp) of cp"
line "--jobs 4" dif-4
before_line dif-default
line "cp of the same files" cp
