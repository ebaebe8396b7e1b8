#!/usr/bin/env bash
# The README's run command and its test command, one after the other: the run
# command converts the example in examples/A and leaves A/QUOTES.DIF there;
# run a second time it replaces that file. The end-to-end conversion test must
# then still pass on that source tree. A copy of the example folders stands in
# for the source tree, so this test never writes into the real one.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no tmux).
set -euo pipefail
build=$1
source=$2
here=$(dirname "${BASH_SOURCE[0]}")
# shellcheck source=tmux_helpers.bash
. "$here/tmux_helpers.bash"
tmux_begin readme-compose "$build/converter/tallyverse"

tree=$work/source
mkdir -p "$tree/examples/A" "$tree/examples/expected"
cp "$source/examples/A/QUOTES.TXT" "$tree/examples/A/"
cp "$source/examples/expected/QUOTES.DIF" "$tree/examples/expected/"

# The run command's conversion, keyed as the README says, from examples/.
readme_run() {  # run-number
  start_pane "cd $(printf %q "$tree/examples") && $(printf %q "$program"); echo STATUS=\$?; sleep 30"
  convert_example_up_to_output_prompt
  keys Enter
  wait_for "Want to convert another"
  keys n
  wait_for "STATUS=0"
  tmux -L "$session" kill-session -t "$session"
  cmp "$tree/examples/A/QUOTES.DIF" "$source/examples/expected/QUOTES.DIF" ||
    { echo "run $1 of the run command wrote another DIF file"; exit 1; }
}

readme_run 1
readme_run 2
# A second listing entry, as the file screen of run 2 showed it.
ls "$tree/examples/A"

bash "$here/converter_conversion.sh" "$build" "$tree" ||
  { echo "the conversion test fails after the run command"; exit 1; }
echo "run command then test command ok"
