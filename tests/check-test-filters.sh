#!/usr/bin/env bash
# Each test program of a folder holds the tests of several files, and each
# file's CTest test runs its own tests by name (cmake/GlimTests.cmake reads
# the names from the file). Checks that every test of every program is run by
# exactly one CTest test: a test the reading missed would never run.
# Input: lines of "<ctest name> <program> <filter>".
set -euo pipefail
table=$1

names() { # program [filter]
  "$1" --gtest_list_tests ${2:+"--gtest_filter=$2"} |
    awk '/^[^ ]/ { suite = $1; next } /^  / { print suite $1 }'
}

status=0
declare -A runs
programs=$(cut -d' ' -f2 "$table" | sort -u)
while read -r test program filter; do
  found=$(names "$program" "$filter")
  if [ -z "$found" ]; then
    echo "$test runs no test of $program" >&2
    status=1
  fi
  for name in $found; do runs["$program $name"]=$((${runs["$program $name"]:-0} + 1)); done
done <"$table"
for program in $programs; do
  for name in $(names "$program"); do
    count=${runs["$program $name"]:-0}
    if [ "$count" -ne 1 ]; then
      echo "$name in $(basename "$program") is run by $count CTest tests" >&2
      status=1
    fi
  done
done
exit $status
