#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole suite built with clang++ (preset clang), warnings as errors.
source "$(dirname "$0")/lib.sh"

cmake --workflow --preset clang | tee build/clang-workflow.log
tests=$(passed_tests build/clang-workflow.log)
figure "clang: ${tests:-0} tests passed"
[[ -n "$tests" ]]
