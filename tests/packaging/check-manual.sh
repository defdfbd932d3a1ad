#!/bin/sh
# The manual page against the program: every option that --help lists is
# described, the exit statuses 0, 1 and 2 are, and groff reads the page
# without a warning.
# Usage: check-manual.sh PROGRAM MANUAL_PAGE
set -eu
program=$1
page=$2
fail() { echo "check-manual: $*" >&2; exit 1; }

options=$(QT_QPA_PLATFORM=offscreen "$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
[ -n "$options" ] || fail "--help lists no options"
for option in $options; do
  [ "$option" = --help-all ] && continue
  # groff writes a minus as \- in the page's source.
  escaped=$(printf '%s' "$option" | sed 's/-/\\\\-/g')
  grep -q -- "$escaped" "$page" || fail "the manual page does not describe $option"
done
section=$(sed -n '/^\.SH EXIT STATUS/,/^\.SH /p' "$page")
for status in 0 1 2; do
  printf '%s\n' "$section" | grep -qx "\.B $status" || fail "the manual page does not give exit status $status"
done
warnings=$(groff -man -Tutf8 -ww -z "$page" 2>&1)
[ -z "$warnings" ] || fail "groff: $warnings"
echo "check-manual: $(printf '%s\n' "$options" | wc -l) options and 3 exit statuses described"
