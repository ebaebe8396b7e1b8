#!/usr/bin/env bash
# Job control in a real terminal, under an interactive shell: a program
# stopped from outside (kill -TSTP, as a window manager or another shell
# does) gives the terminal back as on exit, so the shell's "Stopped" line and
# its prompt are drawn in the terminal's own colours, with the cursor shown
# and typed commands echoed; after fg the program's screen is drawn again
# whole and its keys work at once (no Enter needed). Both programs.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
# shellcheck source=tmux_helpers.bash
. "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
tmux_begin job-control "$build/converter/tallyverse"
example_drive "$source"

# The pid of the program the pane's shell runs in the foreground.
program_pid() {
  local pid="" tries=0
  while [ -z "$pid" ] && ((tries < 100)); do
    pid=$(pgrep -P "$(pane_pid)" | head -1) || pid=""
    [ -n "$pid" ] || sleep 0.1
    tries=$((tries + 1))
  done
  [ -n "$pid" ] || { echo "no program under the shell"; screen; exit 1; }
  echo "$pid"
}

pane_state() { tmux -L "$session" display-message -p -t "$session" '#{cursor_flag}'; }

# Stops the program from outside and checks the shell has the terminal back:
# its Stopped line, a prompt, the cursor shown, an echoed command in the
# terminal's own colours.
stop_and_check_shell() {  # pid
  kill -TSTP "$1"
  wait_for "Stopped"
  [ "$(pane_state)" = "1" ] || { echo "cursor hidden at the shell"; screen; exit 1; }
  keys "echo typed-at-the-shell" Enter
  wait_for "typed-at-the-shell"
  # Echoed as typed (the command line) and then printed: twice on the pane.
  local count
  count=$(screen | grep -c "typed-at-the-shell") || count=0
  ((count >= 2)) || { echo "the command was not echoed"; screen; exit 1; }
  # The colours in force where the shell drew its prompt and the command
  # (cells after them on the row may keep the program's, as after an exit).
  local line
  line=$(tmux -L "$session" capture-pane -p -e -t "$session" | grep "echo typed-at-the-shell" | tail -1)
  line=${line%%typed-at-the-shell*}
  if grep -qE $'\e\\[[0-9;]*(3[0-7]|4[0-7]|9[0-7])m' <<<"$line"; then
    echo "the shell's line is drawn in the program's colours:"
    cat -v <<<"$line"
    exit 1
  fi
}

# --- the converter, stopped at its title screen ---------------------------
start_pane "PS1='shell\$ ' exec bash --norc --noprofile -i"
wait_for 'shell$'
keys "$(printf %q "$program")" Enter
wait_for "Press any Key" 30
pid=$(program_pid)
stop_and_check_shell "$pid"
keys "fg; echo AFTER=\$?" Enter
# Drawn again whole: the title, and the shell's lines gone. (fg's line ends
# with the job's status, for the check at the end.)
wait_for "Press any Key"
expect_row 1 "                            **** Cobaltfield *****"
if screen | grep -q "typed-at-the-shell"; then echo "not drawn again whole"; screen; exit 1; fi
[ "$(pane_state)" = "0" ] || { echo "cursor shown on the title screen"; screen; exit 1; }
# A single key, no Enter: raw mode again.
keys x
wait_for "Select drive for data retrieval"
keys C-c
wait_for "AFTER=130"

# --- the filter, stopped at its first question ----------------------------
keys "clear; $(printf %q "$build/filter/tallyverse-filter")" Enter
wait_for "?" 30
pid=$(program_pid)
stop_and_check_shell "$pid"
keys "fg; echo AFTER=\$?" Enter
wait_for "?"
if screen | grep -q "typed-at-the-shell"; then echo "filter not drawn again whole"; screen; exit 1; fi
keys C-c
wait_for "AFTER=130"
echo "job control ok"
