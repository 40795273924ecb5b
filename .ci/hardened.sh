#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The test suite in an optimised build with fortified libc calls, the standard library's
# assertions and stack protection (preset hardened).
source "$(dirname "$0")/lib.sh"

cmake --workflow --preset hardened | tee build/hardened-workflow.log
tests=$(passed_tests build/hardened-workflow.log)
flags="$(sed -n 's/^CMAKE_CXX_FLAGS:STRING=//p' build/hardened/CMakeCache.txt) \
$(sed -n 's/^CMAKE_CXX_FLAGS_RELWITHDEBINFO:STRING=//p' build/hardened/CMakeCache.txt)"
line="hardened: ${tests:-0} tests passed (${flags})"
figure "$line"
[[ -n "$tests" ]]
