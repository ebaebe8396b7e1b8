#!/usr/bin/env bash
# What the programs do with the terminal's environment, in a real terminal:
# TERM unset, empty or "dumb" is refused with one line and status 1 before
# anything is drawn; NO_COLOR draws the converter's screens without colour,
# bright text in bold and highlighted text in reverse video.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
# shellcheck source=tmux_helpers.bash
. "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
tmux_begin etiquette "$build/converter/tallyverse"
example_drive "$source"

# --- TERM: one line, status 1, nothing drawn, the terminal as it was --------
for each in "$build/converter/tallyverse" "$build/filter/tallyverse-filter"; do
  for setting in "TERM=dumb" "TERM=" "unset TERM"; do
    # The modes are read again before STATUS shows, so that they are there when
    # the check reads them.
    start_pane "stty -a >before; $setting; $(printf %q "$each"); status=\$?; stty -a >after; echo STATUS=\$status; sleep 30"
    wait_for "STATUS="
    shown=$(screen | sed '/^$/d')
    name=${each##*/}
    expected_line="$name: needs a terminal that places the cursor (TERM is \"${setting#TERM=}\")"
    [ "$setting" = "unset TERM" ] && expected_line="$name: needs a terminal that places the cursor (TERM is \"\")"
    first=$(head -1 <<<"$shown")
    if [ "${first#"$expected_line"}" = "$first" ] || [ "$(sed -n 2p <<<"$shown")" = "" ] ||
       [ "$(tail -1 <<<"$shown")" != "STATUS=1" ]; then
      echo "$name with $setting: want one line '$expected_line...' and STATUS=1, got:"
      screen
      exit 1
    fi
    cmp -s "$work/before" "$work/after" || { echo "$name with $setting: terminal modes changed"; exit 1; }
    state=$(tmux -L "$session" display-message -p -t "$session" '#{alternate_on} #{cursor_flag}')
    [ "$state" = "0 1" ] || { echo "$name with $setting: something was drawn ($state)"; exit 1; }
    tmux -L "$session" kill-session -t "$session"
  done
done

# --- NO_COLOR: the same screens in the terminal's own colours ---------------
start_program "NO_COLOR=1 "
wait_for "Press any Key" 30
coloured() { tmux -L "$session" capture-pane -p -e -t "$session"; }
title=$(coloured)
# Row 4 of the title screen: "***** Tallyverse *****" in bright white.
grep -F "Tallyverse" <<<"$(sed -n 4p <<<"$title")" | grep -qF $'\e[1m' ||
  { echo "no bold title:"; sed -n 4p <<<"$title" | cat -v; exit 1; }
keys x
wait_for "Select drive for data retrieval"
# The drive letters end the screen: once the last is there, row 14 is whole.
wait_for "D    E"
drive=$(coloured)
# Row 14: the drive letters highlighted (0 on 7), so in reverse video.
sed -n 14p <<<"$drive" | grep -qF $'\e[7m A ' ||
  { echo "drive letters not in reverse video:"; sed -n 14p <<<"$drive" | cat -v; exit 1; }
# No colour anywhere: no SGR sets a foreground or background (39 and 49, the
# terminal's defaults, are how tmux reports the absence of one).
colour_sgr=$'\e\\[([0-9;]*;)?(3[0-8]|4[0-8]|9[0-7]|10[0-7])(;[0-9;]*)?m'
if grep -qE "$colour_sgr" <<<"$title$drive"; then
  echo "a colour was drawn:"
  grep -E "$colour_sgr" <<<"$title$drive" | cat -v | head -3
  exit 1
fi
keys C-c
wait_for "STATUS=130"
echo "terminal etiquette ok"
