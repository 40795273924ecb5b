#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The property suite with a fresh seed (the README test command has already run it with the
# fixed one): draws a seed, prints it, runs the suite of the dev build with it and, on a
# mismatch, prints the command that replays the run.
source "$(dirname "$0")/lib.sh"

program=build/dev/tests/norvalin_tests
seed=${NORVALIN_PROPERTY_SEED:-$(($(od -An -N8 -tu8 /dev/urandom) & 0x3fffffffffffffff))}
echo "property: fresh seed $seed"
status=0
NORVALIN_PROPERTY_SEED=$seed "$program" --gtest_filter='PropertyTest.*' >build/property-seed.log 2>&1 ||
  status=$?
# A crashed suite prints no tally: the grep finds nothing, and the run still goes on to
# show the log and the replay command.
run=$(grep -E '^[0-9]+ sequences .* mismatches$' build/property-seed.log | tail -n 1 || true)
fixed=$(sed -n 's/^constexpr std::uint64_t kDefaultSeed = \([0-9]*\);/\1/p' tests/test_property.cpp)
line="property: fixed seed ${fixed} (CTest) and fresh seed ${seed}: ${run:-no tally}"
figure "$line"
if [[ $status -ne 0 || -z "$run" ]]; then
  echo "property: the last 60 lines of build/property-seed.log:" >&2
  tail -n 60 build/property-seed.log >&2
  echo "property: failed with seed $seed (exit status $status); replay with:" >&2
  echo "  NORVALIN_PROPERTY_SEED=$seed $program --gtest_filter='PropertyTest.*'" >&2
  exit 1
fi
