#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The packages' hand-written files pass the checks Debian's tools make: the manual page (as
# configured into the build tree) draws no message from mandoc's lint, groff's warnings or man's,
# and has a NAME line that whatis can read; the desktop entry passes desktop-file-validate.
set -euo pipefail
page=$1 desktop_entry=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# no_output WHAT COMMAND...: COMMAND succeeds and writes nothing on either stream.
no_output() {
  local what=$1
  shift
  if ! "$@" >"$work/out" 2>&1 || [ -s "$work/out" ]; then
    cat "$work/out" >&2
    echo "$what: $*" >&2
    return 1
  fi
}
no_output "mandoc lint" mandoc -Tlint "$page"
no_output "groff warnings" groff -ww -man -z "$page"
man --warnings -l "$page" >"$work/rendered" 2>"$work/man-warnings"
[ ! -s "$work/man-warnings" ] || { cat "$work/man-warnings" >&2; exit 1; }
grep -q "EXIT STATUS" "$work/rendered"
lexgrog "$page" | grep -q ': "bresenham-viewer - '
no_output "desktop entry" desktop-file-validate "$desktop_entry"
