#!/usr/bin/env bash
# One release, told the same everywhere: project(VERSION ...) in
# CMakeLists.txt, the top entry of NEWS.md ("## VERSION — DATE"), what the
# installed programs answer to --version, and the .TH line of each installed
# manual page (the release in its footer, NEWS.md's date as its date).
# Arguments: BUILD_DIR SOURCE_DIR.
set -euo pipefail
build=$1
source_dir=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

failed=0
differs() { echo "$1"; failed=1; }

version=$(sed -n 's/^project(tallyverse VERSION \([0-9.]*\) .*/\1/p' "$source_dir/CMakeLists.txt")
[[ $version =~ ^[0-9]+\.[0-9]+\.[0-9]+$ ]] || { echo "no project(tallyverse VERSION ...) in CMakeLists.txt"; exit 1; }

top=$(grep -m1 '^## ' "$source_dir/NEWS.md")
# A second release on one day gives its time of day too (" HH:MM").
if [[ ! $top =~ ^"## "([0-9.]+)" — "([0-9]{4}-[0-9]{2}-[0-9]{2})(" "[0-2][0-9]:[0-5][0-9])?$ ]]; then
  echo "NEWS.md's top entry is not \"## VERSION — YYYY-MM-DD [HH:MM]\": $top"
  exit 1
fi
news_version=${BASH_REMATCH[1]}
news_date=${BASH_REMATCH[2]}
[ "$news_version" = "$version" ] || differs "NEWS.md's top entry is $news_version, CMakeLists.txt says $version"
date -d "$news_date" +%F >/dev/null 2>&1 || differs "NEWS.md's top date $news_date is no date"

cmake --install "$build" --prefix "$prefix" >/dev/null
for program in tallyverse tallyverse-filter; do
  answer=$("$prefix/bin/$program" --version </dev/null)
  [ "$answer" = "$program $version" ] || differs "$program --version: '$answer', not '$program $version'"

  page_name=${program^^}
  th=$(head -1 "$prefix/share/man/man1/$program.1")
  expected=".TH $page_name 1 $news_date \"tallyverse $version\" \"User Commands\""
  [ "$th" = "$expected" ] || differs "$program.1: '$th', not '$expected'"
done
[ "$failed" -eq 0 ] || exit 1
echo "release $version of $news_date everywhere"
