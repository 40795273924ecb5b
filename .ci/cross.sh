#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole test suite cross-built for aarch64, 32-bit x86, ppc64le, s390x (big-endian) and
# riscv64 (presets aarch64, i686, ppc64le, s390x, riscv64): the programs run under qemu's
# user-mode emulators, the i686 ones on this processor in 32-bit mode (see
# cmake/toolchains/i686-linux-gnu.cmake). The install and consumer tests are not
# registered there: they configure projects of their own with the host's compiler.
# The five targets build and run side by side (each with its presets' 4 jobs), as most
# of their time is one emulated process at a time; their logs are checked one by one.
source "$(dirname "$0")/lib.sh"

targets=(aarch64 i686 ppc64le s390x riscv64)
declare -A pids seconds
start=$SECONDS
for target in "${targets[@]}"; do
  (
    begin=$SECONDS
    status=0
    cmake --workflow --preset "$target" >"build/$target-workflow.log" 2>&1 || status=$?
    echo "$((SECONDS - begin))" >"build/$target-workflow.seconds"
    exit $status
  ) &
  pids[$target]=$!
done

failed=0
for target in "${targets[@]}"; do
  if ! wait "${pids[$target]}"; then
    echo "cross $target: the workflow failed; its log follows" >&2
    tail -n 200 "build/$target-workflow.log" >&2
    failed=1
    continue
  fi
  tests=$(passed_tests "build/$target-workflow.log")
  if [[ -z "$tests" ]]; then
    echo "cross $target: not every test passed" >&2
    tail -n 100 "build/$target-workflow.log" >&2
    failed=1
    continue
  fi
  .ci/suite-figures.sh "$target" require-death-tests
  seconds[$target]=$(cat "build/$target-workflow.seconds")
  figure "cross $target: $tests tests passed in ${seconds[$target]} s"
done
((failed == 0))
figure "cross: the five targets side by side in $((SECONDS - start)) s"
