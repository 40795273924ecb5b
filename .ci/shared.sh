#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The suite against a shared library (preset shared), whose exported symbols the packaging
# tests check.
source "$(dirname "$0")/lib.sh"

cmake --workflow --preset shared | tee build/shared-workflow.log
tests=$(passed_tests build/shared-workflow.log)
figure "shared: ${tests:-0} tests passed"
[[ -n "$tests" ]]
