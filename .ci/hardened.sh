#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test suite in an optimised build with fortified libc calls, the standard library's
# assertions and stack protection (preset hardened).
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

cmake --workflow --preset hardened | tee build/hardened-workflow.log
tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' build/hardened-workflow.log)
flags="$(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' build/hardened/CMakeCache.txt) \
$(sed -n 's/^CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=//p' build/hardened/CMakeCache.txt)"
line="hardened: ${tests:-0} tests passed (${flags})"
echo "$line" | tee -a build/ci-figures.txt
[[ -n "$tests" ]]
