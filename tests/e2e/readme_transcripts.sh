#!/usr/bin/env bash
# The README's transcripts are what the programs write. A transcript is a
# fenced block opened by ```console (indented or not, as in a list item):
# a line that begins with "$ " is a command, and the lines after it, up to
# the next command or the end of the block, are what that command writes.
#
# The blocks run in the README's order, in one fresh folder holding a copy
# of the example files (examples/A/QUOTES.TXT and the captures
# examples/many/**/*.TXT, never what a run left there), as a reader who
# follows the README in a fresh checkout runs them: a command sees what the
# commands before it did (a file, a database). Each block is one bash,
# started in that folder (a cd holds to the end of its block). A command
# runs with tallyverse and tallyverse-filter of the build first on PATH, no
# standard input (/dev/null), standard output and standard error into one
# file, in the order written (as `CMD >out 2>&1` gives: no terminal, so no
# progress line), in the C.UTF-8 locale, TZ=UTC and an empty HOME (no
# ~/.sqliterc). Its status is not compared: a transcript shows what the
# command writes.
#
# The output must be the block's lines byte for byte, with two allowances:
# CR LF in the output counts as a line end (a CSV file's rows end in CR LF;
# a terminal shows them as any line), and the time of a load in a line
# "... loaded as PATH at 2027-01-04T07:38:12Z; skipped" (the captures'
# loaded_at, the clock's time in UTC) matches any such time.
# A difference fails with the README's line of the command and a diff.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no sqlite3, which a
# transcript runs).
set -euo pipefail
build=$1
source=$2
readme=$source/README.md
command -v sqlite3 >/dev/null || { echo "sqlite3 is not installed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/bin" "$work/home"
ln -s "$build/converter/tallyverse" "$work/bin/tallyverse"
ln -s "$build/filter/tallyverse-filter" "$work/bin/tallyverse-filter"

# The blocks, one folder each: cmd.N the command, line.N its line in the
# README, expected.N the lines under it (each ended by LF).
awk -v out="$work/blocks" '
  function strip(text) {  # the indentation of the fence, taken from each line
    return substr(text, 1, length(indent)) == indent ? substr(text, length(indent) + 1) : text
  }
  !inside && /^ *```console$/ {
    inside = 1; indent = $0; sub(/```console$/, "", indent)
    block++; n = 0; dir = out "/" block
    system("mkdir -p \"" dir "\"")
    next
  }
  inside && /^ *```$/ { inside = 0; next }
  inside {
    text = strip($0)
    if (substr(text, 1, 2) == "$ ") {
      n++
      printf "%s\n", substr(text, 3) > (dir "/cmd." n); close(dir "/cmd." n)
      printf "%d\n", NR > (dir "/line." n); close(dir "/line." n)
      printf "" > (dir "/expected." n); close(dir "/expected." n)
    } else if (n == 0) {
      printf "README.md:%d: a transcript begins with a command (\"$ \")\n", NR > "/dev/stderr"
      bad = 1
    } else {
      printf "%s\n", text >> (dir "/expected." n); close(dir "/expected." n)
    }
  }
  END {
    if (inside) { print "README.md: a transcript is not closed" > "/dev/stderr"; bad = 1 }
    exit bad
  }
' "$readme"
[ -d "$work/blocks" ] || { echo "README.md holds no transcript (\`\`\`console block)"; exit 1; }

# What a run shows that may differ from the README: CR LF as a line end,
# and the time of an earlier load.
comparable() {
  sed -E -e 's/\r$//' \
    -e 's/^(.*: already in .*, loaded as .* at )[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z(; skipped)$/\1TIME\2/' "$1"
}

folder=$work/examples
mkdir -p "$folder/A"
cp "$source/examples/A/QUOTES.TXT" "$folder/A/"
(cd "$source/examples" && find many -type f -name '*.TXT' -print0) |
  while IFS= read -r -d '' capture; do
    mkdir -p "$folder/$(dirname "$capture")"
    cp "$source/examples/$capture" "$folder/$capture"
  done

failed=0
commands=0
blocks=$(find "$work/blocks" -mindepth 1 -maxdepth 1 -type d | wc -l)
for ((block = 1; block <= blocks; block++)); do
  dir=$work/blocks/$block
  count=$(find "$dir" -maxdepth 1 -name 'cmd.*' | wc -l)
  {
    echo 'cd "$1" || exit 1'
    for ((n = 1; n <= count; n++)); do
      printf 'eval "$(cat %q)" </dev/null >%q 2>&1\n' "$dir/cmd.$n" "$dir/actual.$n"
    done
  } >"$dir/run.sh"
  env -i PATH="$work/bin:$PATH" HOME="$work/home" LC_ALL=C.UTF-8 TZ=UTC \
    ${ASAN_OPTIONS:+ASAN_OPTIONS="$ASAN_OPTIONS"} ${UBSAN_OPTIONS:+UBSAN_OPTIONS="$UBSAN_OPTIONS"} \
    bash --noprofile --norc "$dir/run.sh" "$folder" || true
  for ((n = 1; n <= count; n++)); do
    commands=$((commands + 1))
    comparable "$dir/expected.$n" >"$dir/want.$n"
    comparable "$dir/actual.$n" >"$dir/got.$n"
    if ! cmp -s "$dir/want.$n" "$dir/got.$n"; then
      failed=$((failed + 1))
      echo "README.md:$(cat "$dir/line.$n"): \$ $(cat "$dir/cmd.$n")"
      diff -u --label "README.md" --label "what it writes" "$dir/want.$n" "$dir/got.$n" || true
    fi
  done
done
echo "transcripts: $((commands - failed)) passed, $failed failed"
[ "$failed" -eq 0 ]
