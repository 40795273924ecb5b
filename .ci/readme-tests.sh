#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The README's test command, as a user runs it; its log gives .ci/run its closing tally.
source "$(dirname "$0")/lib.sh"

cmake --workflow --preset dev 2>&1 | tee build/ci-dev.log
.ci/suite-figures.sh dev require-death-tests
