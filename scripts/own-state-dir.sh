#!/usr/bin/env bash
# Runs one test program with a state folder of its own. The library makes
# its machine-wide objects (the store's read/write mutex, the shared block)
# in the state folder as it loads, before any test can point it elsewhere:
# test programs that ctest runs at the same time would otherwise wait on
# each other's mutex, and a test's timing would depend on its neighbours.
set -uo pipefail
state=$(mktemp -d)
trap 'rm -rf "$state"' EXIT
chmod 755 "$state"
ZRSCHED_STATE_DIR=$state "$@"
