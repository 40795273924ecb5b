#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite cross-built for aarch64, 32-bit x86, ppc64le, s390x (big-endian) and
# riscv64 (presets aarch64, i686, ppc64le, s390x, riscv64): the programs run under qemu's
# user-mode emulators, the i686 ones on this processor in 32-bit mode (see
# cmake/toolchains/i686-linux-gnu.cmake). The install and consumer tests are not
# registered there: they configure projects of their own with the host's compiler.
source "$(dirname "$0")/lib.sh"

for target in aarch64 i686 ppc64le s390x riscv64; do
  start=$SECONDS
  cmake --workflow --preset "$target" | tee "build/$target-workflow.log"
  tests=$(passed_tests "build/$target-workflow.log")
  [[ -n "$tests" ]]
  .ci/suite-figures.sh "$target" require-death-tests
  figure "cross $target: $tests tests passed in $((SECONDS - start)) s"
done
