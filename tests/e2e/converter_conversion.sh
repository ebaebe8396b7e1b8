#!/usr/bin/env bash
# One whole conversion of the example drive in a real terminal, with real
# pauses: the notice, the title, the drive and file screens, the loading and
# conversion, the output name, the convert-another question and the exit.
# The DIF file must equal the reviewed copy byte for byte.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
command -v tmux >/dev/null || exit 77
program=$build/converter/tallyverse
[ -x "$program" ] || { echo "missing $program"; exit 1; }

work=$(mktemp -d)
session=tallyverse-conversion-$$
cleanup() { tmux -L "$session" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp -r "$source/examples/A" "$work/A"

screen() { tmux -L "$session" capture-pane -p -t "$session"; }
# Waits up to $2 seconds (default 20) for the text to appear on the screen.
wait_for() {
  local text=$1 limit=${2:-20} waited=0
  until screen | grep -qF -- "$text"; do
    sleep 0.2
    waited=$((waited + 1))
    if ((waited > limit * 5)); then
      echo "timed out waiting for: $text"
      screen
      exit 1
    fi
  done
}
expect_row() {  # row number (1-based), exact text of the row without trailing blanks
  local got
  got=$(screen | sed -n "${1}p" | sed 's/[[:space:]]*$//')
  if [ "$got" != "$2" ]; then
    echo "row $1: expected [$2]"
    echo "row $1:      got [$got]"
    screen
    exit 1
  fi
}

tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 -c "$work" \
  "TERM=xterm-256color $program; echo STATUS=\$?; sleep 30"

wait_for "User-Supported Software"
expect_row 2 "                 ************** COBALTFIELD ***************"
expect_row 4 "                           User-Supported Software"
expect_row 10 "      ║                    ***** Cobaltfield *****                   ║"

wait_for "Press any Key" 30
expect_row 1 "                            **** Cobaltfield *****"
expect_row 4 "                     ║      ***** Tallyverse *****      ║"
tmux -L "$session" send-keys -t "$session" x

wait_for "Select drive for data retrieval"
expect_row 1 "                                 Tallyverse"
expect_row 14 "                      A    B    C    D    E"
tmux -L "$session" send-keys -t "$session" A

wait_for "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:"
expect_row 6 "AVAILABLE FILES ON DISK: A:"
expect_row 7 "QUOTES  .TXT"
tmux -L "$session" send-keys -t "$session" QUOTES.TXT Enter

wait_for "Press <Return> for same filename with .DIF filespec:"
expect_row 8 "File conversion of :QUOTES.TXT: completed."
expect_row 20 "           File contains  39  lines of data."
tmux -L "$session" send-keys -t "$session" Enter

wait_for "Want to convert another"
expect_row 14 "Saving the Output File as: A:QUOTES.DIF"
tmux -L "$session" send-keys -t "$session" n

wait_for "STATUS=0"
screen | grep -q "^Exiting at [0-2][0-9]:[0-5][0-9]:[0-5][0-9]" || { echo "no exit time"; screen; exit 1; }

cmp "$work/A/QUOTES.DIF" "$source/examples/expected/QUOTES.DIF"
cmp "$work/A/QUOTES.TXT" "$source/examples/A/QUOTES.TXT"
echo "conversion ok"
