#!/usr/bin/env bash
# Renders each manual page given as an argument with groff at its strictest
# (every warning on, as a terminal would show it) and fails on any word groff
# says about it. Exit 77: skipped (no groff).
set -uo pipefail
command -v groff >/dev/null || exit 77
failures=0
for page in "$@"; do
  said=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
  if [ -n "$said" ]; then
    echo "$page:"
    echo "$said"
    failures=$((failures + 1))
  fi
done
((failures == 0))
