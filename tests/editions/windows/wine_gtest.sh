#!/bin/sh
# Runs a GoogleTest program under Wine: wine_gtest.sh EXE, with the prefix
# in the environment. It passes when the program ends with status 0 and has
# reported its tests; a program that Wine ended before its tests ran (its
# client cut off from the server ends with status 0 and says nothing) fails,
# and a run that printed nothing at all is named as such in the log.
set -u
out=$(mktemp "${TMPDIR:-/tmp}/wine_gtest.XXXXXX")
trap 'rm -f "$out"' EXIT
wine "$@" >"$out" 2>&1
status=$?
cat "$out"
if [ ! -s "$out" ]; then
  echo "wine_gtest.sh: wine ended with status $status and no output: $1 did not start"
  exit 1
fi
if [ "$status" -eq 0 ] && ! grep -q '^\[  PASSED  \] ' "$out"; then
  echo "wine_gtest.sh: status 0, but $1 reported no passed tests"
  exit 1
fi
exit "$status"
