#!/usr/bin/env bash
# One whole conversion of the example drive in a real terminal, with real
# pauses: the notice, the title, the drive and file screens, the loading and
# conversion, the output name, the convert-another question and the exit.
# The DIF file must equal the reviewed copy byte for byte.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
# shellcheck source=tmux_helpers.bash
. "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
tmux_begin tallyverse-conversion "$build/converter/tallyverse"
example_drive "$source"

start_program

wait_for "User-Supported Software"
expect_row 2 "                 ************** COBALTFIELD ***************"
expect_row 4 "                           User-Supported Software"
expect_row 10 "      ║                    ***** Cobaltfield *****                   ║"

wait_for "Press any Key" 30
expect_row 1 "                            **** Cobaltfield *****"
expect_row 4 "                     ║      ***** Tallyverse *****      ║"
keys x

wait_for "Select drive for data retrieval"
expect_row 1 "                                 Tallyverse"
expect_row 14 "                      A    B    C    D    E"
keys A

wait_for "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:"
expect_row 6 "AVAILABLE FILES ON DISK: A:"
expect_row 7 "QUOTES  .TXT"
keys QUOTES.TXT Enter

wait_for "Press <Return> for same filename with .DIF filespec:"
expect_row 8 "File conversion of :QUOTES.TXT: completed."
expect_row 20 "           File contains  39  lines of data."
keys Enter

wait_for "Want to convert another"
expect_row 14 "Saving the Output File as: A:QUOTES.DIF"
keys n

wait_for "STATUS=0"
screen | grep -q "^Exiting at [0-2][0-9]:[0-5][0-9]:[0-5][0-9]" || { echo "no exit time"; screen; exit 1; }

cmp "$work/A/QUOTES.DIF" "$source/examples/expected/QUOTES.DIF"
cmp "$work/A/QUOTES.TXT" "$source/examples/A/QUOTES.TXT"
echo "conversion ok"
