#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No fused multiply-add in the library's object code: g++ and clang++ at -O3 -march=native,
# so whatever this processor offers (FMA3, AVX-512) the compilers had the chance to fuse.
# Fails when there is no code to read.
source "$(dirname "$0")/lib.sh"

for cxx in g++ clang++; do
  dir=build/ci-fma-$cxx
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_COMPILER="$cxx" \
    -DCMAKE_CXX_FLAGS=-march=native -DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF \
    -DNORVALIN_BUILD_EXAMPLES=OFF -DNORVALIN_INSTALL=OFF >/dev/null
  cmake --build "$dir" --target norvalin -j 4 >/dev/null
  # The library's archive holds every object compiled for it (norvalin_objects).
  library=$(find "$dir" -maxdepth 1 -name 'libnorvalin*.a' | head -n 1)
  if [[ -z $library ]] || ! objdump -d "$library" >"$dir/disassembly.txt"; then
    echo "no library to disassemble in $dir" >&2
    exit 1
  fi
  if grep -E '\bv?f(n)?m(add|sub|addsub|subadd)(132|213|231)?[ps][sd]\b' "$dir/disassembly.txt"; then
    echo "fused multiply-add instructions in the $cxx build of the library" >&2
    exit 1
  fi
  figure "fma $cxx: $(ar t "$library" | wc -l) objects," \
    "$(grep -c 'mul[ps]d' "$dir/disassembly.txt") multiplications, no fused multiply-add"
done
