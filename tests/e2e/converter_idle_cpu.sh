#!/usr/bin/env bash
# While the title screen waits for a key, the converter sleeps in the kernel:
# it must use under 1% of a core.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
# shellcheck source=tmux_helpers.bash
. "$(dirname "${BASH_SOURCE[0]}")/tmux_helpers.bash"
tmux_begin tallyverse-idle "$build/converter/tallyverse"
example_drive "$source"

# exec, so that the pane's process is the converter itself.
start_pane "exec $(printf %q "$program")"
wait_for "Press any Key" 30
expect_idle "$(pane_pid)" 10
