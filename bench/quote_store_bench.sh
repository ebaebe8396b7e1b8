#!/usr/bin/env bash
# Benchmark (not a test): a folder of captures (2,000 realistic captures of
# 20 to 2,000 days each of 400 symbols, made by captures.py unless a folder
# is given) loaded by `tallyverse --format sqlite` into a new quote database
# and made one history by `tallyverse --history --format csv`, beside the
# CSV conversion of the same files by `tallyverse --format csv --output-dir`
# and Python's sqlite3 module doing the same inserts (executemany into the
# same table, one transaction), in one run, the two databases compared row
# for row. Each is timed as a whole process ROUNDS times, in turn; the
# medians of the wall time and of the largest resident size are printed,
# and the ratios the goals are set in. Then each choice of the load's and
# the history's tuning, once, by quote_store_bench.
# Arguments: QUOTE_STORE_BENCH TALLYVERSE [FOLDER] [ROUNDS (default 5)].
set -euo pipefail
bench=$(realpath "$1")
tallyverse=$(realpath "$2")
rounds=${4:-5}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if [ -n "${3:-}" ]; then
  corpus=$(realpath "$3")
else
  corpus=$work/corpus
  # Realistic captures of 400 symbols, so that their days overlap.
  /usr/bin/python3 "$(dirname "$0")/captures.py" "$corpus" 2000 20 2000 2000 400
fi
files=("$corpus"/*)

# Python's sqlite3 doing the same inserts: each capture read by the same
# rule (a valid MM/DD/YY, four whole figures), then executemany into the
# same table, the later capture's day replacing the earlier's, in one
# transaction. It prints the seconds of its inserts alone.
cat >"$work/python_load.py" <<'EOF'
import datetime, os, sqlite3, sys, time
database, paths = sys.argv[1], sys.argv[2:]
def figure(field):
    parts = field.split()
    if len(parts) == 1:
        return float(parts[0])
    whole, fraction = parts
    top, bottom = fraction.split("/")
    return int(whole) + int(top) / int(bottom)
def days(path):
    with open(path, "rb") as f:
        text = f.read().split(b"\x1a")[0].decode("latin-1")
    lines = text.replace("\r\n", "\n").split("\n")
    symbol = lines[0].split(" ")[0]
    for line in lines[4:]:
        if len(line) < 48:
            continue
        try:
            date = datetime.datetime.strptime(line[:8], "%m/%d/%y").date().isoformat()
            values = [figure(line[8 + 10 * i:18 + 10 * i]) for i in range(4)]
        except ValueError:
            continue
        volume = int(values[3]) if values[3] == int(values[3]) else values[3]
        yield (symbol, date, values[0], values[1], values[2], volume, path)
if os.path.exists(database):
    os.remove(database)
db = sqlite3.connect(database, isolation_level=None)
db.execute("BEGIN IMMEDIATE")
db.execute("CREATE TABLE quotes (symbol TEXT NOT NULL, date TEXT NOT NULL, high REAL, low REAL, "
           "close REAL, volume INTEGER, source TEXT, PRIMARY KEY (symbol, date)) WITHOUT ROWID")
inserting = 0.0
for path in paths:
    rows = list(days(path))
    start = time.perf_counter()
    db.executemany("INSERT OR REPLACE INTO quotes VALUES (?, ?, ?, ?, ?, ?, ?)", rows)
    inserting += time.perf_counter() - start
start = time.perf_counter()
db.execute("COMMIT")
db.close()
print("inserts %.3f" % (inserting + time.perf_counter() - start))
EOF

# "SECONDS MAX_RSS_KB" of one run of the command, its output in $work/last.
measure() {
  /usr/bin/time -f "%e %M" -o "$work/time" "$@" >"$work/last" 2>&1 || {
    cat "$work/last" >&2
    exit 1
  }
  cat "$work/time"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

names=(csv database history python)
declare -A seconds rss
python_inserts=()
for _ in $(seq "$rounds"); do
  rm -rf "$work/out" && mkdir "$work/out"
  read -r s m < <(measure "$tallyverse" --quiet --jobs 4 --format csv --output-dir "$work/out" "${files[@]}")
  seconds[csv]+="$s "; rss[csv]+="$m "
  # The program itself, as a user runs it: a new database, one history.
  rm -f "$work/quotes.db"
  read -r s m < <(measure "$tallyverse" --quiet --jobs 4 --format sqlite -o "$work/quotes.db" "${files[@]}")
  seconds[database]+="$s "; rss[database]+="$m "
  database_line=$(tail -1 "$work/last")
  read -r s m < <(measure "$tallyverse" --quiet --jobs 4 --history --format csv -o "$work/history.csv" "${files[@]}")
  seconds[history]+="$s "; rss[history]+="$m "
  read -r s m < <(measure /usr/bin/python3 "$work/python_load.py" "$work/python.db" "${files[@]}")
  seconds[python]+="$s "; rss[python]+="$m "
  python_inserts+=("$(awk '/^inserts/ { print $2 }' "$work/last")")
done

rows=$(/usr/bin/python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM quotes').fetchone()[0])" "$work/quotes.db")
python_rows=$(/usr/bin/python3 -c "import sqlite3,sys; print(sqlite3.connect(sys.argv[1]).execute('SELECT count(*) FROM quotes').fetchone()[0])" "$work/python.db")
echo "${#files[@]} captures; the database: $database_line"
# The same rule makes the same table: the later capture's day wins.
differing=$(/usr/bin/python3 -c "
import sqlite3, sys
db = sqlite3.connect(sys.argv[1])
db.execute('ATTACH ? AS p', (sys.argv[2],))
print(db.execute('SELECT count(*) FROM (SELECT symbol, date, high, low, close, volume, source FROM quotes '
                 'EXCEPT SELECT symbol, date, high, low, close, volume, source FROM p.quotes)').fetchone()[0])
" "$work/quotes.db" "$work/python.db")
echo "rows in the database $rows, in Python's $python_rows; rows of the one not in the other: $differing"
printf '%-52s %10s %12s\n' "measurement (median of $rounds)" "seconds" "max RSS MB"
declare -A median_of
for name in "${names[@]}"; do
  median_of[$name]=$(tr ' ' '\n' <<<"${seconds[$name]}" | grep . | median)
  m=$(tr ' ' '\n' <<<"${rss[$name]}" | grep . | median)
  case $name in
    csv) what="tallyverse --format csv --output-dir, 4 jobs" ;;
    database) what="tallyverse --format sqlite, a new database, 4 jobs" ;;
    history) what="tallyverse --history --format csv, 4 jobs" ;;
    python) what="Python sqlite3, executemany, one transaction" ;;
  esac
  printf '%-52s %10s %12s\n' "$what" "${median_of[$name]}" "$((m / 1024))"
done
printf '%-52s %10s\n' "  of which Python's inserts alone" "$(printf '%s\n' "${python_inserts[@]}" | median)"
awk -v d="${median_of[database]}" -v c="${median_of[csv]}" -v p="${median_of[python]}" \
  -v h="${median_of[history]}" 'BEGIN {
    printf "database / CSV conversion   %.2f   (goal: at most 2)\n", d / c
    printf "database / Python           %.2f   (goal: below 0.2)\n", d / p
    printf "history / CSV conversion    %.2f\n", h / c
  }'

echo "the load's choices, by quote_store_bench, one run each (seconds, max RSS MB):"
for choice in "--rows-per-insert 1" "--rows-per-insert 16" "--rows-per-insert 64" "--rows-per-insert 256" \
              "--page-size 4096" "--page-size 16384" "--page-size 65536" \
              "--cache-kib 2048" "--cache-kib 8192" "--cache-kib 32768"; do
  # shellcheck disable=SC2086
  read -r s m < <(measure "$bench" load "$work/quotes.db" "$corpus" --jobs 4 $choice)
  printf '  %-24s %8s %8s\n' "$choice" "$s" "$((m / 1024))"
done
echo "the history's memory before its temporary file, one run each:"
for kib in 1024 8192 65536; do
  read -r s m < <(measure "$bench" history "$work/history.csv" "$corpus" --jobs 4 --memory-kib "$kib")
  printf '  %-24s %8s %8s\n' "--memory-kib $kib" "$s" "$((m / 1024))"
done
