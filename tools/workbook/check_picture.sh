#!/usr/bin/env bash
# Makes the README's workbook picture afresh, from the workbook the converter
# writes of the example capture, and fails when it differs from the one in
# docs/workbook, or when the README does not show it.
# Arguments: the tallyverse program, the source folder. Exit 77: skipped (no
# python3).
set -euo pipefail
program=$1
source=$2
python=/usr/bin/python3
[ -x "$python" ] || { echo "no $python: skipped"; exit 77; }
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
cp "$source/examples/A/QUOTES.TXT" "$fresh/"
(cd "$fresh" && "$program" --format xlsx --quiet QUOTES.TXT)
"$python" "$source/tools/workbook/workbook_picture.py" "$fresh/QUOTES.xlsx" "$fresh/QUOTES.svg"
if ! cmp -s "$source/docs/workbook/QUOTES.svg" "$fresh/QUOTES.svg"; then
  diff "$source/docs/workbook/QUOTES.svg" "$fresh/QUOTES.svg" | head -20 || true
  echo "docs/workbook/QUOTES.svg is stale; if the new picture is right, refresh it from the repository root: (cd examples/A && ../../build/dev/converter/tallyverse --format xlsx -o /tmp/QUOTES.xlsx QUOTES.TXT) && tools/workbook/workbook_picture.py /tmp/QUOTES.xlsx docs/workbook/QUOTES.svg"
  exit 1
fi
grep -q 'docs/workbook/QUOTES\.svg' "$source/README.md" ||
  { echo "README does not show docs/workbook/QUOTES.svg"; exit 1; }
echo "workbook picture up to date"
