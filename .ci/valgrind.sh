#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# valgrind memcheck of the demo program and of the test binary, both from the release build
# (the code as shipped, and fast enough that the whole suite, property suite included, runs
# under valgrind in well under a minute). Death tests are left out: they fork or re-execute
# the binary, whose children valgrind does not follow, and release builds skip them anyway.
# OpenMP worker threads keep a few "possibly lost" thread-local blocks by design, so only
# definitely lost blocks count as errors. The test binary replaces operator new[] and
# delete[] to observe allocations; valgrind is told to leave those replacements in place
# (they allocate with malloc, which it still tracks). Valgrind runs one thread at a time, so
# the test that needs every processor busy at once is left out too.
source "$(dirname "$0")/lib.sh"

cmake --preset release
cmake --build --preset release

out=build/release/valgrind
mkdir -p "$out"
memcheck() {
  local name=$1
  shift
  local status=0
  valgrind --leak-check=full --errors-for-leak-kinds=definite --error-exitcode=1 \
    --log-file="$out/$name.log" "$@" >"$out/$name.out" 2>&1 || status=$?
  local errors lost
  errors=$(sed -n 's/.*ERROR SUMMARY: \([0-9]*\) errors.*/\1/p' "$out/$name.log")
  lost=$(sed -n 's/.*definitely lost: \([0-9,]*\) bytes.*/\1/p' "$out/$name.log" | tr -d ,)
  figure "valgrind ($name): ${errors:-?} errors, ${lost:-0} bytes definitely lost"
  if [[ $status -ne 0 || "${errors:-1}" != 0 ]]; then
    cat "$out/$name.log" "$out/$name.out" >&2
    echo "valgrind ($name): failed (exit status $status)" >&2
    return 1
  fi
}

memcheck demo build/release/bin/test
cmp "$out/demo.out" tests/demo_expected.txt
memcheck tests --soname-synonyms=somalloc=nouserintercepts build/release/tests/norvalin_tests --gtest_filter='-*DeathTest*:Kernels.SpinningThreadsOnEveryProcessorLeaveOneFree' --gtest_brief=1
