#!/usr/bin/env bash
# A full disk in a real terminal: under a file-size limit the DIF file cannot
# be written whole. The converter reports the full disk with its message,
# clears the screen, shows TRY AGAIN and asks for the output name again; the
# partly written file stays, in whole 128-byte records.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
# shellcheck source=tmux_helpers.bash
. "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
tmux_begin tallyverse-full "$build/converter/tallyverse"
example_drive "$source"

# 1 KiB (bash counts -f in blocks of 1024 bytes): the quote file reads, the
# DIF file of the example (about 4 KiB) does not fit.
start_program "ulimit -f 1; "

convert_example_up_to_output_prompt
keys Enter

wait_for "ERROR!!!!  DISK FULL.  PLEASE USE ANOTHER DATA DISK"
wait_for "TRY AGAIN"
expect_row 8 "TRY AGAIN"
wait_for "Press <Return> for same filename with .DIF filespec:"

size=$(stat -c %s "$work/A/QUOTES.DIF")
echo "partly written DIF file: $size bytes"
((size > 0 && size <= 1024 && size % 128 == 0)) || { echo "bad partial size"; exit 1; }
head -c 5 "$work/A/QUOTES.DIF" | grep -q TABLE

# Ctrl-C ends the program from the prompt.
keys C-c
wait_for "STATUS=130"
echo "disk full ok"
