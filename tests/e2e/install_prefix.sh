#!/usr/bin/env bash
# The package as a user gets it: the build installed into a fresh prefix holds
# exactly the two programs, their manual pages, their bash completion and the
# documents; man finds both pages there, and the installed programs answer
# --version.
# Arguments: BUILD_DIR SOURCE_DIR. Exit 77: skipped (no man).
set -euo pipefail
build=$1
command -v man >/dev/null || exit 77
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
[ -n "$version" ] || { echo "no project version in $build/CMakeCache.txt"; exit 1; }

expected="bin/tallyverse
bin/tallyverse-filter
share/bash-completion/completions/tallyverse
share/bash-completion/completions/tallyverse-filter
share/doc/tallyverse/LICENSE
share/doc/tallyverse/README.md
share/doc/tallyverse/docs/screens/conversion-end.svg
share/doc/tallyverse/docs/screens/drive-screen.svg
share/doc/tallyverse/docs/screens/file-screen.svg
share/doc/tallyverse/docs/screens/filter-echo.svg
share/doc/tallyverse/docs/screens/notice.svg
share/doc/tallyverse/docs/workbook/QUOTES.svg
share/doc/tallyverse/examples/A/QUOTES.TXT
share/man/man1/tallyverse-filter.1
share/man/man1/tallyverse.1"
installed=$(cd "$prefix" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
if [ "$installed" != "$expected" ]; then
  echo "installed files differ from the package's list:"
  diff <(echo "$expected") <(echo "$installed") || true
  exit 1
fi

for page in tallyverse tallyverse-filter; do
  found=$(man -M "$prefix/share/man" -w "$page" 2>/dev/null) || { echo "man finds no $page page"; exit 1; }
  [ "$found" = "$prefix/share/man/man1/$page.1" ] || { echo "man found $found for $page"; exit 1; }
  man -l "$found" 2>/dev/null | grep -q "^NAME" || { echo "man -l renders no NAME for $page"; exit 1; }
  # The package and its release, in the footer of every page.
  head -1 "$found" | grep -qF "\"tallyverse $version\"" || { echo "$page page is not of version $version"; exit 1; }
done

for program in tallyverse tallyverse-filter; do
  answer=$("$prefix/bin/$program" --version </dev/null)
  [ "$answer" = "$program $version" ] || { echo "$program --version: '$answer'"; exit 1; }
done
echo "install ok: $(wc -l <<<"$installed") files, version $version"
