#!/usr/bin/env bash
# Makes the screen pictures afresh from the programs and fails when any of
# them differs from the one in docs/screens, or one is missing or left over,
# or when the README shows a picture that is not drawn.
# Arguments: the screen_pictures program, the source folder.
set -euo pipefail
program=$1
source=$2
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$program" "$source" "$fresh"
if ! diff -r "$source/docs/screens" "$fresh" >"$fresh.diff" 2>&1; then
  head -20 "$fresh.diff"
  rm -f "$fresh.diff"
  echo "docs/screens is stale; if the new screens are right, refresh it from the repository root: cmake --build --preset dev --target screen_pictures && build/dev/tools/screens/screen_pictures . docs/screens"
  exit 1
fi
rm -f "$fresh.diff"
# Every picture the README shows is one the programs draw.
for shown in $(grep -o 'docs/screens/[A-Za-z0-9_-]*\.svg' "$source/README.md" | sort -u); do
  [ -f "$fresh/${shown#docs/screens/}" ] || { echo "README shows $shown, which is not drawn"; exit 1; }
done
echo "pictures up to date"
