#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The benchmarks compile (bench/run runs them), warnings as errors. Eigen's baselines are
# built with -march=native, which differs from machine to machine (AVX-512 or not), and
# once more for haswell, so a green run here says the same on the other kind of processor.
source "$(dirname "$0")/lib.sh"

for arch in native haswell; do
  dir=build/ci-bench-$arch
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DNORVALIN_BUILD_BENCHMARKS=ON \
    -DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF -DNORVALIN_BUILD_EXAMPLES=OFF \
    -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DNORVALIN_BENCH_ARCH=$arch >"$dir.configure.log"
  cmake --build "$dir" -j 6
  figure "bench ($arch): $(grep -c -E '^-- Benchmarks: .* included' "$dir.configure.log") baselines built"
done
bash -n bench/run
for script in bench/report.py bench/solvers_report.py; do
  python3 -c 'import ast, sys; ast.parse(open(sys.argv[1]).read())' "$script"
done
