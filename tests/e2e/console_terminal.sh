#!/usr/bin/env bash
# The console on a real terminal (tmux): glyphs and colours as the model holds
# them, keys decoded, a line typed, the CPU idle while a key is awaited, and
# the terminal given back on every way out (normal end, Ctrl-C, SIGTERM,
# SIGHUP, a crash). Also the refusals: arguments, no terminal, too small.
# The input notice (signal-driven word of typed bytes) sits on a descriptor
# of the program's own: the terminal description it shares with the shell
# never gets the asynchronous mode, during the run or after any way out.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
command -v tmux >/dev/null || exit 77
demo=$build/runtime/testing/console_demo
[ -x "$demo" ] || { echo "missing $demo"; exit 1; }

work=$(mktemp -d)
socket=console-e2e-$$
cleanup() { tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
# No status line, so the pane is the whole 80x25 window.
printf 'set -g status off\nset -g escape-time 0\n' >"$work/tmux.conf"

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
t() { tmux -L "$socket" "$@"; }
screen() { t capture-pane -p -t "$1"; }
row() { screen "$1" | sed -n "$2p"; }
wait_for() {  # session text
  local tries=0
  until screen "$1" | grep -qF -- "$2"; do
    sleep 0.1
    tries=$((tries + 1))
    if ((tries > 100)); then
      fail "$1: never showed '$2'"
      screen "$1"
      return 1
    fi
  done
}

# Starts the demo in a session of the given size, between two stty reports.
# The status shows only once the second report is written, so a check that
# waits for it never reads that report half-written.
start() {  # session columns rows
  local wrapper="$work/$1.sh"
  cat >"$wrapper" <<SCRIPT
stty -a >"$work/$1.before"
"$demo"
status=\$?
stty -a >"$work/$1.after"
echo "status=\$status"
exec sleep 300
SCRIPT
  if [ -z "${TMUX_STARTED:-}" ]; then
    t -f "$work/tmux.conf" new-session -d -s "$1" -x "$2" -y "$3" "TERM=xterm-256color bash $wrapper"
    TMUX_STARTED=1
  else
    t new-session -d -s "$1" -x "$2" -y "$3" "TERM=xterm-256color bash $wrapper"
  fi
}
demo_pid() { pgrep -P "$(t display-message -p -t "$1" '#{pane_pid}')" -x console_demo; }
# Whether descriptor fd of process pid has O_ASYNC (octal 020000) set.
async_on() {  # pid fd
  local flags
  flags=$(awk '/^flags:/ { print $2 }' "/proc/$1/fdinfo/$2")
  (( (8#$flags & 8#20000) != 0 ))
}
given_back() {  # session expected-status
  wait_for "$1" "status=$2" || return 0
  cmp -s "$work/$1.before" "$work/$1.after" || fail "$1: terminal modes not given back"
  local state
  state=$(t display-message -p -t "$1" '#{cursor_flag} #{wrap_flag} #{alternate_on}')
  [ "$state" = "1 1 0" ] || fail "$1: cursor/auto-wrap/alternate screen are '$state', want '1 1 0'"
  # The pane's process now is the wrapper's "sleep", on the shell's terminal.
  local shell
  shell=$(t display-message -p -t "$1" '#{pane_pid}')
  if async_on "$shell" 0; then fail "$1: the shell's terminal was left in asynchronous mode"; fi
}

# --- the whole run: screen, keys, line, CPU, normal end ---------------------
start main 80 25
wait_for main "Press keys, Enter to go on"
[ "$(row main 1)" = "                                 Console demo" ] || fail "title row: '$(row main 1)'"
[ "$(row main 2)" = "                                 ════════════" ] || fail "rule row"
[ "$(row main 3)" = " ☺☻♥♦♣♠.◘..♂..♫☼►◄↕‼¶§▬↨↑↓→←..▲▼" ] || fail "glyphs 0-31: '$(row main 3)'"
[ "$(row main 6)" = '`abcdefghijklmnopqrstuvwxyz{|}~⌂' ] || fail "glyphs 96-127"
[ "$(row main 7)" = "ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒ" ] || fail "glyphs 128-159"
[ "$(row main 8)" = "áíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐" ] || fail "glyphs 160-191"
[ "$(row main 9)" = "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" ] || fail "glyphs 192-223"
# Code 255 is a no-break space, which capture-pane does not trim.
[ "$(row main 10)" = "αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■"$'\xc2\xa0' ] || fail "glyphs 224-255: '$(row main 10)'"
[ "$(row main 14)" = "╓──╖ ║║ ╙──╜" ] || fail "frame"
# Colours: PC 1 (blue) is ANSI 4, PC 4 (red) ANSI 1, 6 (brown) ANSI 3; 8-15 bright.
colours=$(t capture-pane -p -e -t main | sed -n 11,13p)
for want in $'\e[30m\e[47mF0' $'\e[34m\e[40mF1' $'\e[36mF3' $'\e[31mF4' $'\e[33mF6' \
            $'\e[90mF8' $'\e[94mF9' $'\e[97mF5' $'\e[44mB1' $'\e[41mB4' $'\e[43mB6' \
            $'\e[5m\e[93m\e[41mBLINK'; do
  grep -qF -- "$want" <<<"$colours" || fail "colour $(printf %q "$want") not on the terminal"
done

pid=$(demo_pid main)
# The notice is armed on a descriptor of the terminal opened anew, and only there.
if async_on "$pid" 0; then fail "asynchronous mode on the shared terminal descriptor"; fi
tty=$(readlink "/proc/$pid/fd/0")
armed=0
for fd in /proc/"$pid"/fd/*; do
  n=${fd##*/}
  [ "$n" != 0 ] && [ "$(readlink "$fd")" = "$tty" ] && async_on "$pid" "$n" && armed=1
done
((armed)) || fail "no descriptor of $tty with the input notice armed"

# Waiting for a key: under 1% of a core.
ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hertz=$(getconf CLK_TCK)
seconds=3
before=$(ticks); sleep "$seconds"; after=$(ticks)
used=$((after - before))
limit=$((hertz * seconds / 100))
echo "CPU while waiting for a key: $used ticks in $seconds s (limit below $limit at $hertz/s)"
((used < limit)) || fail "CPU while waiting: $used ticks"

# A resize during the wait: redrawn at the top left, still waiting.
t resize-window -t main -x 100 -y 30
sleep 0.3
[ "$(row main 9)" = "└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀" ] || fail "after a resize: '$(row main 9)'"
t resize-window -t main -x 80 -y 25
sleep 0.3

# Keys: tmux sends the xterm forms.
key() {  # tmux-key expected-codes
  t send-keys -t main "$1"
  local tries=0
  until [ "$(row main 16)" = "key $2" ]; do
    sleep 0.1
    tries=$((tries + 1))
    ((tries < 50)) || { fail "key $1: row 16 is '$(row main 16)', want 'key $2'"; return; }
  done
}
key Up "0 72"
key F1 "0 59"
key F12 "0 134"
key C-Left "0 115"
key C-PageDown "0 118"
key Delete "0 83"
key Escape "27"
key BSpace "8"
key é "130"
key a "97"
t send-keys -t main Enter
wait_for main "Type a line:"
t send-keys -t main "hello" Left Left X Home Enter
wait_for main "You typed [helXo]"
wait_for main "Exiting at "
given_back main 0
# The last screen stays, with the shell's output right below it.
exiting=$(screen main | grep -n "Exiting at" | cut -d: -f1)
status_row=$(screen main | grep -n "status=0" | cut -d: -f1)
((status_row == exiting + 1)) || fail "prompt on row $status_row, want $((exiting + 1))"

# --- signals ------------------------------------------------------------------
start ctrlc 80 25
wait_for ctrlc "Press keys"
t send-keys -t ctrlc C-c
given_back ctrlc 130
for signal in TERM HUP; do
  session=sig$signal
  start "$session" 80 25
  wait_for "$session" "Press keys"
  kill -s "$signal" "$(demo_pid "$session")"
  code=$((128 + $(kill -l "$signal")))
  given_back "$session" "$code"
done
# A crash: the terminal is given back and the process still dies of it.
start crash 80 25
wait_for crash "Press keys"
kill -s SEGV "$(demo_pid crash)"
given_back crash 139

# --- refusals -----------------------------------------------------------------
start small 60 20
wait_for small "status=1"
screen small | grep -qF "at least 80 columns by 24 rows" || fail "no sentence for a small terminal"
start rows24 80 24
wait_for rows24 "Press keys"
t send-keys -t rows24 C-c
given_back rows24 130
set +e
"$demo" </dev/null >"$work/notty.out" 2>&1; code=$?
set -e
((code == 1)) || fail "no terminal: status $code"
grep -q "needs a terminal" "$work/notty.out" || fail "no terminal: no message"
set +e
"$demo" extra >"$work/args.out" 2>&1; code=$?
set -e
((code == 2)) || fail "argument: status $code"
[ "$(wc -l <"$work/args.out")" -eq 1 ] || fail "argument: not one line"

echo "$failures failed"
((failures == 0))
