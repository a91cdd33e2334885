#!/usr/bin/env bash
# Runs one Windows test program under wine64; ctest starts every Windows
# test program through this script. Wine has been seen, once in some
# thousands of runs, to end a program before its main() with no output at
# all: such a run, and only such a run, is repeated once. A program that
# reached its main() (GoogleTest's main prints its first line at once)
# answers for itself, failure included.
set -uo pipefail
output=$(mktemp)
trap 'rm -f "$output"' EXIT
for attempt in 1 2; do
  # Only the standard output is looked at: Wine writes its own messages to
  # the error output, which passes through untouched.
  /usr/lib/wine/wine64 "$@" | tee "$output"
  status=${PIPESTATUS[0]}
  if [[ $status -eq 0 ]] || grep -q '^Running main() from' "$output"; then
    exit "$status"
  fi
  if [[ $attempt -eq 1 ]]; then
    echo "== Wine ended $1 before its main() (status $status); running it once more" >&2
  fi
done
exit "$status"
