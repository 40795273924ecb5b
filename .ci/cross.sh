#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite cross-built for aarch64 and 32-bit x86 (presets aarch64, i686): the
# aarch64 programs run under qemu-aarch64, the i686 ones on this processor in 32-bit mode
# (see cmake/toolchains/i686-linux-gnu.cmake). The install and consumer tests are not
# registered there: they configure projects of their own with the host's compiler.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build

for target in aarch64 i686; do
  start=$SECONDS
  cmake --workflow --preset "$target" | tee "build/$target-workflow.log"
  tests=$(sed -n 's/^100% tests passed, 0 tests failed out of \([0-9]*\)$/\1/p' \
              "build/$target-workflow.log")
  [[ -n "$tests" ]]
  .ci/suite-figures.sh "$target" require-death-tests
  echo "cross $target: $tests tests passed in $((SECONDS - start)) s" |
    tee -a build/ci-figures.txt
done
