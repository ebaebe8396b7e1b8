#!/usr/bin/env bash
# A resize during the converter's notice (its ten seconds of pause) in a real
# terminal: made 80x24 the notice is drawn again at once, rows 1 to 24 with
# the star rule still on row 2; back at 80x25 it is drawn again, and the
# title that follows is whole, with nothing of the notice left on it.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
# shellcheck source=tmux_helpers.bash
. "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
tmux_begin resize "$build/converter/tallyverse"
example_drive "$source"

resize() { tmux -L "$session" resize-window -t "$session" -x 80 -y "$1"; }
star_rule="                 ************** COBALTFIELD ***************"

start_program
wait_for "COBALTFIELD" 30
expect_row 2 "$star_rule"
resize 24
expect_row 2 "$star_rule"
expect_row 1 ""
resize 25
expect_row 2 "$star_rule"
expect_row 1 ""
wait_for "Press any Key" 30
expect_row 1 "                            **** Cobaltfield *****"
# Nothing of the notice under the title.
if screen | grep -qE "COBALTFIELD|User-Supported"; then
  echo "the notice is left on the title screen:"
  screen
  exit 1
fi
keys C-c
wait_for "STATUS=130"
echo "resize during the notice ok"
