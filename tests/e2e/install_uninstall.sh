#!/usr/bin/env bash
# The uninstall target takes away exactly what the install wrote: installed
# into a fresh prefix and uninstalled, the prefix is empty again, folders
# included, also for an install under a DESTDIR (as cpack makes one). A file
# of the user's in a folder the install made, and a folder that was there
# before the install, stay.
# Arguments: BUILD_DIR SOURCE_DIR. The install tests take turns
# (RESOURCE_LOCK): each install rewrites the build's install_manifest.txt.
set -euo pipefail
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

listing() { (cd "$1" && find . -mindepth 1 | LC_ALL=C sort); }

# Twice, so that a second install over the first (every file "Up-to-date")
# still leaves nothing after the uninstall.
mkdir "$work/prefix"
for round in 1 2; do
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  cmake --install "$build" --prefix "$work/prefix" >/dev/null
  [ -n "$(listing "$work/prefix")" ] || { echo "round $round: the install wrote nothing"; exit 1; }
  cmake --build "$build" --target uninstall >/dev/null
  left=$(listing "$work/prefix")
  [ -z "$left" ] || { echo "round $round: left after uninstall:"; echo "$left"; exit 1; }
done

# Under a DESTDIR: install_manifest.txt names the files without it, and the
# uninstall (run without DESTDIR) still removes them there and only there.
mkdir "$work/stage"
DESTDIR="$work/stage" cmake --install "$build" --prefix /tallyverse-uninstall-test >/dev/null
[ -x "$work/stage/tallyverse-uninstall-test/bin/tallyverse" ] || { echo "the DESTDIR install wrote no program"; exit 1; }
cmake --build "$build" --target uninstall >/dev/null
left=$(listing "$work/stage")
[ -z "$left" ] || { echo "left under DESTDIR after uninstall:"; echo "$left"; exit 1; }

# What was not the install's stays: a folder that was there before it, and a
# file that the user put in a folder the install made.
mkdir -p "$work/prefix/share/man"
cmake --install "$build" --prefix "$work/prefix" >/dev/null
touch "$work/prefix/bin/mine"
cmake --build "$build" --target uninstall >/dev/null
left=$(listing "$work/prefix")
expected="./bin
./bin/mine
./share
./share/man"
if [ "$left" != "$expected" ]; then
  echo "uninstall took what was not the install's:"
  diff <(echo "$expected") <(echo "$left") || true
  exit 1
fi
echo "uninstall ok"
