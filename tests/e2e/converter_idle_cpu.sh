#!/usr/bin/env bash
# While the title screen waits for a key, the converter sleeps in the kernel:
# it must use under 1% of a core.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
command -v tmux >/dev/null || exit 77
program=$build/converter/tallyverse
[ -x "$program" ] || { echo "missing $program"; exit 1; }

work=$(mktemp -d)
session=tallyverse-idle-$$
cleanup() { tmux -L "$session" kill-server 2>/dev/null || true; rm -rf "$work"; }
trap cleanup EXIT
cp -r "$source/examples/A" "$work/A"

screen() { tmux -L "$session" capture-pane -p -t "$session"; }
tmux -L "$session" new-session -d -s "$session" -x 80 -y 25 -c "$work" "TERM=xterm-256color exec $program"
waited=0
until screen | grep -qF "Press any Key"; do
  sleep 0.2
  waited=$((waited + 1))
  ((waited < 150)) || { echo "no title screen"; screen; exit 1; }
done
pid=$(tmux -L "$session" display-message -p -t "$session" '#{pane_pid}')

ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
hertz=$(getconf CLK_TCK)
seconds=10
before=$(ticks)
sleep "$seconds"
after=$(ticks)
used=$((after - before))
# Under 1% of a core over the interval, in clock ticks.
limit=$((hertz * seconds / 100))
echo "CPU while waiting: $used ticks in $seconds s (limit below $limit, $hertz ticks/s)"
((used < limit)) || exit 1
