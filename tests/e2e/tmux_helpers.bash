# What the tmux end-to-end scripts share: a tmux server of the script's own, an
# 80x25 session, waiting for a text on the pane, checking one row, typing keys,
# and reading a process's CPU time. Sourced, not run (so its name does not end
# in .sh, which would make it a test of its own).
#
#   . "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
#   tmux_begin tallyverse-conversion "$build/converter/tallyverse"
#   start_program
#   wait_for "Press any Key" 30
#   keys x
#   expect_row 1 "                                 Tallyverse"
#
# tmux_begin sets $program, $work (a temporary folder, the pane's working
# folder, removed at exit) and $session (also the name of the tmux server's
# socket, so that nothing here touches a tmux the user runs). A failed check
# prints the pane and exits 1.

# Exits 77 (skipped) without tmux, 1 when the program is not built.
tmux_begin() {  # session-prefix program
  command -v tmux >/dev/null || exit 77
  program=$2
  [ -x "$program" ] || { echo "missing $program"; exit 1; }
  work=$(mktemp -d)
  session=$1-$$
  trap tmux_cleanup EXIT
}

tmux_cleanup() {
  tmux -L "$session" kill-server 2>/dev/null || true
  rm -rf "$work"
}

# Runs a shell command in a new 80x25 session. The programs need a TERM that
# names a real terminal; the one the tests run under may be unset or "dumb".
# A script may end its session and start another; a session that only keeps
# the server alive stands beside them, so that the next session never meets a
# server still exiting after the last one ended.
start_pane() {  # shell-command
  tmux -L "$session" has-session -t keep-server 2>/dev/null ||
    tmux -L "$session" new-session -d -s keep-server -x 80 -y 25 "sleep 86400"
  tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 -c "$work" \
    "TERM=xterm-256color; export TERM; $1"
}

# Runs $program in the pane after an optional shell prefix, then shows its exit
# status as STATUS=n and keeps the pane open long enough to read it.
# shellcheck disable=SC2120 # (the prefix is optional)
start_program() {  # [shell-prefix]
  start_pane "${1:-}$(printf %q "$program"); echo STATUS=\$?; sleep 30"
}

# Puts the example drive's input, the tracked quote file, into $work/A, and
# nothing else: a run of the README's command leaves QUOTES.DIF (and perhaps
# more) in examples/A, and a copy of the whole folder would list it on the
# file screen.
example_drive() {  # source-dir
  mkdir -p "$work/A"
  cp "$1/examples/A/QUOTES.TXT" "$work/A/QUOTES.TXT"
}

keys() { tmux -L "$session" send-keys -t "$session" "$@"; }
screen() { tmux -L "$session" capture-pane -p -t "$session"; }
pane_pid() { tmux -L "$session" display-message -p -t "$session" '#{pane_pid}'; }

# Waits up to `seconds` (default 20) for the text to appear on the pane. The
# pane is captured whole before grep reads it, so an early grep -q cannot
# make the capture fail under pipefail; a failed capture counts as not yet.
wait_for() {  # text [seconds]
  local text=$1 limit=${2:-20} waited=0 shown
  while :; do
    shown=$(screen) || shown=""
    grep -qF -- "$text" <<<"$shown" && return 0
    sleep 0.2
    waited=$((waited + 1))
    if ((waited > limit * 5)); then
      echo "timed out waiting for: $text"
      screen
      exit 1
    fi
  done
}

# The converter's dialogue from its notice to the output-name prompt, on
# drive A and the example's quote file.
convert_example_up_to_output_prompt() {
  wait_for "Press any Key" 30
  keys x
  wait_for "Select drive for data retrieval"
  keys A
  wait_for "TYPE IN ENTIRE FILE NAME AND PRESS RETURN:"
  keys QUOTES.TXT Enter
  wait_for "Press <Return> for same filename with .DIF filespec:"
}

# Checks a row of the pane, allowing up to 10 seconds for it to settle: the
# programs bring the terminal up to date on a clock as well as before each
# wait, so a pane caught just as wait_for saw its text may still be drawing
# the rest of that screen (slowly, under the sanitizers on a loaded machine).
expect_row() {  # row (1-based), exact text of the row without trailing blanks
  local got tries=0
  while :; do
    got=$(screen | sed -n "${1}p" | sed 's/[[:space:]]*$//') || got=""
    [ "$got" = "$2" ] && return 0
    tries=$((tries + 1))
    if ((tries > 50)); then
      echo "row $1: expected [$2]"
      echo "row $1:      got [$got]"
      screen
      exit 1
    fi
    sleep 0.2
  done
}

# Clock ticks (user + system) the process has used so far.
cpu_ticks() {  # pid
  awk '{ print $14 + $15 }' "/proc/$1/stat"
}

# Fails unless the process uses under 1% of a core over the interval: a wait
# for a key must sleep in the kernel.
expect_idle() {  # pid seconds
  local pid=$1 seconds=$2 hertz before after used limit
  hertz=$(getconf CLK_TCK)
  before=$(cpu_ticks "$pid")
  sleep "$seconds"
  after=$(cpu_ticks "$pid")
  used=$((after - before))
  limit=$((hertz * seconds / 100))
  echo "CPU while waiting: $used ticks in $seconds s (limit below $limit, $hertz ticks/s)"
  ((used < limit)) || exit 1
}
