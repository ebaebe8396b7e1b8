#!/usr/bin/env bash
# A full disk in a real terminal: under a file-size limit the DIF file cannot
# be written whole. The converter reports the full disk with its message,
# clears the screen, shows TRY AGAIN and asks for the output name again; the
# partly written file stays, in whole 128-byte records.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
command -v tmux >/dev/null || exit 77
program=$build/converter/tallyverse
[ -x "$program" ] || { echo "missing $program"; exit 1; }

work=$(mktemp -d)
session=tallyverse-full-$$
cleanup() { tmux -L "$session" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp -r "$source/examples/A" "$work/A"

screen() { tmux -L "$session" capture-pane -p -t "$session"; }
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

# 1 KiB (bash counts -f in blocks of 1024 bytes): the quote file reads, the
# DIF file of the example (about 4 KiB) does not fit.
tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 -c "$work" \
  "ulimit -f 1; TERM=xterm-256color $program; echo STATUS=\$?; sleep 30"

wait_for "Press any Key" 30
tmux -L "$session" send-keys -t "$session" x
wait_for "Select drive for data retrieval"
tmux -L "$session" send-keys -t "$session" A
wait_for "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:"
tmux -L "$session" send-keys -t "$session" QUOTES.TXT Enter
wait_for "Press <Return> for same filename with .DIF filespec:"
tmux -L "$session" send-keys -t "$session" Enter

wait_for "ERROR!!!!  DISK FULL.  PLEASE USE ANOTHER DATA DISK"
wait_for "TRY AGAIN"
row8=$(screen | sed -n 8p | sed 's/[[:space:]]*$//')
[ "$row8" = "TRY AGAIN" ] || { echo "row 8: [$row8]"; screen; exit 1; }
wait_for "Press <Return> for same filename with .DIF filespec:"

size=$(stat -c %s "$work/A/QUOTES.DIF")
echo "partly written DIF file: $size bytes"
((size > 0 && size <= 1024 && size % 128 == 0)) || { echo "bad partial size"; exit 1; }
head -c 5 "$work/A/QUOTES.DIF" | grep -q TABLE

# Ctrl-C ends the program from the prompt.
tmux -L "$session" send-keys -t "$session" C-c
wait_for "STATUS=130"
echo "disk full ok"
