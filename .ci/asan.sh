#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite built with AddressSanitizer, LeakSanitizer and UBSan (preset asan).
# Zero reports is the pass condition; the planted faults must have been caught, which
# proves that the sanitizers are really compiled in and stop the run.
source "$(dirname "$0")/lib.sh"

cmake --workflow --preset asan | tee build/asan-workflow.log
log=build/asan/Testing/Temporary/LastTest.log
tests=$(passed_tests build/asan-workflow.log)
reports=$(grep -c -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$log" || true)
planted=$(grep -c '^\[       OK \] PlantedFaultDeathTest\.' "$log" || true)
line="asan: ${tests:-0} tests passed, ${reports} sanitizer reports, ${planted} of 3 planted faults caught"
figure "$line"
if [[ -z "$tests" || $reports -ne 0 || $planted -ne 3 ]]; then
  echo "asan: failed" >&2
  exit 1
fi
.ci/suite-figures.sh asan require-death-tests
