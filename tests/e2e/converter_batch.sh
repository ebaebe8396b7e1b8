#!/usr/bin/env bash
# The converter from a script, in a folder of its own, with no terminal and
# no TERM: `tallyverse --records examples/A/*.TXT` writes the reviewed DIF
# file, `tallyverse` its lines with nothing after them (a text file), the
# same from the capture with LF line ends, and the CSV of the example opens
# in Python's csv module with one trading day to a row and the right numbers.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no python3).
set -euo pipefail
build=$1
source=$2
command -v python3 >/dev/null || exit 77
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/examples/A"
cp "$source/examples/A/QUOTES.TXT" "$work/examples/A/"
cd "$work"
tallyverse=$build/converter/tallyverse

env -u TERM "$tallyverse" --records examples/A/*.TXT </dev/null 2>"$work/report" >"$work/out"
[ "$(cat "$work/report")" = "tallyverse: examples/A/QUOTES.TXT: 39 lines -> examples/A/QUOTES.DIF" ]
[ ! -s "$work/out" ]
cmp "$work/examples/A/QUOTES.DIF" "$source/examples/expected/QUOTES.DIF"

# The plain DIF file: the reviewed one up to its end mark.
env -u TERM "$tallyverse" -o plain.DIF examples/A/QUOTES.TXT </dev/null 2>/dev/null
size=$(stat -c %s plain.DIF)
cmp -n "$size" plain.DIF "$source/examples/expected/QUOTES.DIF"
[ "$(head -c $((size + 1)) "$source/examples/expected/QUOTES.DIF" | tail -c 1 | od -An -tu1)" -eq 26 ]
[ "$(tail -c 5 plain.DIF | od -An -c | tr -d ' ')" = 'EOD\r\n' ]
tr -d '\r' <examples/A/QUOTES.TXT >unix.txt
env -u TERM "$tallyverse" unix.txt </dev/null 2>/dev/null
cmp unix.DIF plain.DIF

env -u TERM "$tallyverse" --format csv -o - examples/A/QUOTES.TXT </dev/null 2>/dev/null >"$work/quotes.csv"
python3 - "$work/quotes.csv" <<'PYTHON'
import csv, sys
with open(sys.argv[1], newline="") as f:
    rows = list(csv.reader(f))
assert rows[0] == ["Date", "High", "Low", "Close", "Volume"], rows[0]
days = rows[1:]
assert len(days) == 34, len(days)
assert all(len(day) == 5 for day in days)
first = days[0]
assert first[0] == "1984-01-03" and [float(x) for x in first[1:]] == [23.5, 22.75, 23.0, 6214.0], first
decimal = [day for day in days if day[0] == "1984-01-26"][0]
assert [float(x) for x in decimal[1:]] == [25.25, 24.625, 24.625, 8791.0], decimal
assert days[-1][0] == "1984-02-17" and float(days[-1][3]) == 24.625, days[-1]
for day in days:
    high, low, close, volume = (float(x) for x in day[1:])
    assert low <= close <= high and volume > 0, day
PYTHON
echo "converter batch: ok"
