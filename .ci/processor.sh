#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The processor this run had: several steps depend on it (the kernel variants chosen at
# run time, the benchmarks' -march=native baselines, the bits check's dispatch build).
source "$(dirname "$0")/lib.sh"

isa=$(grep -m1 -E '^(flags|Features)' /proc/cpuinfo | tr ' ' '\n' |
  grep -x -E 'sse2|avx|avx2|fma|avx512[a-z_0-9]*|asimd|sve' | tr '\n' ' ' || true)
model=$(grep -m1 -E '^model name' /proc/cpuinfo | cut -d: -f2 | xargs || true)
figure "processor: ${model:-unknown}, $(nproc) CPUs; instruction sets: ${isa:-none of note}"
