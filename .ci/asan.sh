#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite built with AddressSanitizer, LeakSanitizer and UBSan (preset asan).
# Zero reports is the pass condition; the planted faults must have been caught, which
# proves that the sanitizers are really compiled in and stop the run.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

cmake --workflow --preset asan | tee build/asan-workflow.log
log=build/asan/Testing/Temporary/LastTest.log
tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' build/asan-workflow.log)
reports=$(grep -c -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" || true)
planted=$(grep -c '^\[       OK \] PlantedFaultDeathTest\.' "$log" || true)
line="asan: ${tests:-0} tests passed, ${reports} sanitizer reports, ${planted} of 3 planted faults caught"
echo "$line" | tee -a build/ci-figures.txt
if [[ -z "$tests" || $reports -ne 0 || $planted -ne 3 ]]; then
  echo "asan: failed" >&2
  exit 1
fi
.ci/suite-figures.sh asan require-death-tests
