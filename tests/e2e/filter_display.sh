#!/usr/bin/env bash
# One filter run in a real terminal with the echo on: names on drive A, the
# questions (with an ignored key), then a copy long enough to scroll the
# screen. The echo is checked on the screen as the terminal shows it and the
# output file byte for byte.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
# shellcheck source=tmux_helpers.bash
. "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
tmux_begin filter-display "$build/filter/tallyverse-filter"
mkdir "$work/A"

# Twenty lines ended by a lone CR; the second line holds a byte above 127
# (225, which folds to "a") and a tab. The copy stops at the code 26, so
# what follows it is never read.
{
  for i in $(seq -w 1 20); do
    if [ "$i" = 02 ]; then printf 'line %s \341\tend\r' "$i"; else printf 'line %s\r' "$i"; fi
  done
  printf 'last\032never read'
} >"$work/A/SOURCE.TXT"
cp "$work/A/SOURCE.TXT" "$work/source.copy"

# What the output must hold: upper case, 225 -> A, each CR expanded to CR LF,
# the code 26 copied and the end mark of the close, in whole 128-byte records.
# The rest of the last record is what the record buffer still holds from the
# record before it (zeros when there is only one record).
{
  for i in $(seq -w 1 20); do
    if [ "$i" = 02 ]; then printf 'LINE %s A\tEND\r\n' "$i"; else printf 'LINE %s\r\n' "$i"; fi
  done
  printf 'LAST\032\032'
} >"$work/expected"
size=$(stat -c %s "$work/expected")
last_start=$(((size - 1) / 128 * 128))
if ((last_start == 0)); then
  truncate -s 128 "$work/expected"
else
  tail -c +$((last_start - 128 + size - last_start + 1)) "$work/expected" | head -c $((128 - size + last_start)) >"$work/tail"
  cat "$work/tail" >>"$work/expected"
fi

start_program

wait_for "Enter source filename ?"
expect_row 1 "Filter for text files."
expect_row 2 "Press space to close files and end"
expect_row 3 ""
keys "  a:source.txt" Enter
wait_for "Enter output filename ?"
keys "A:OUT.TXT" Enter
wait_for "Filter control chars [Y or N]"
keys n
wait_for "Convert all lower case to upper case [Y or N]"
keys y
wait_for "Convert values greater than 127 to less than 128 [Y or N]"
# An ignored key leaves the question as it is.
keys x
sleep 0.3
expect_row 8 "Convert values greater than 127 to less than 128 [Y or N]"
keys Y
wait_for "Expand <CR> to <CR><LF> [Y or N]"
expect_row 8 "Convert values greater than 127 to less than 128 [Y or N]Y"
keys y
wait_for "Display file during translate  [Y or N]"
expect_row 6 "Filter control chars [Y or N]N"
expect_row 7 "Convert all lower case to upper case [Y or N]Y"
expect_row 9 "Expand <CR> to <CR><LF> [Y or N]Y"
keys y
wait_for "STATUS=0"

# Every expanded CR was echoed as one line break, so the lines follow each
# other with no blank rows; the code 26 shows as its glyph.
last=$(screen | grep -n -F "LAST→" | cut -d: -f1)
[ -n "$last" ] || { echo "no LAST→ on the screen"; screen; exit 1; }
expect_row $((last - 1)) "LINE 20"
expect_row $((last - 19)) "LINE 02 A       END"
for i in $(seq 3 19); do expect_row $((last - 21 + i)) "$(printf 'LINE %02d' "$i")"; done
screen | grep -qF "never" && { echo "read past the code 26"; screen; exit 1; }

cmp "$work/A/OUT.TXT" "$work/expected"
cmp "$work/A/SOURCE.TXT" "$work/source.copy"
echo "filter display ok"
