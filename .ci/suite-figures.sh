#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Reads the figures of one test-suite run from CTest's log and records them:
#   .ci/suite-figures.sh <preset> [require-death-tests]
# Prints the property suite's and the allocation-failure test's lines and, when asked, fails unless the accessor assertion
# death test really ran (it skips itself in builds with NDEBUG).
source "$(dirname "$0")/lib.sh"

preset=$1
log="build/$preset/Testing/Temporary/LastTest.log"
property=$(grep -h 'sequences × .* operations, seed ' "$log" | tail -n 1 || true)
if [[ -z "$property" ]]; then
  echo "$preset: the property suite printed no figure" >&2
  exit 1
fi
figure "property ($preset): $property"
allocation=$(grep -h '^allocation failure: ' "$log" | tail -n 1 || true)
if [[ -z "$allocation" ]]; then
  echo "$preset: the allocation-failure test printed no figure" >&2
  exit 1
fi
figure "$allocation ($preset)"
if [[ ${2:-} == require-death-tests ]]; then
  if ! grep -q '^\[       OK \] AccessorAssertionDeathTest' "$log"; then
    echo "$preset: the accessor assertion death test did not run and pass" >&2
    exit 1
  fi
  figure "assertions ($preset): out-of-range accessor death test passed"
fi
