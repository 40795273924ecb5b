#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# No fused multiply-add in the library's object code: g++ and clang++ at -O3 -march=native,
# so whatever this processor offers (FMA3, AVX-512) the compilers had the chance to fuse,
# the AVX-512 variant's object included and required;
# then the cross compilers of aarch64, ppc64le, s390x and riscv64, which fuse by default,
# for a processor of each with the most fused forms. Fails when there is no code to read,
# and when a pattern does not find the fused instructions of a canary compiled to fuse.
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
  # The AVX-512 objects (the variant's tile, the narrow and the small products) are read
  # like every object, and must be there with their 512-bit multiplications: a build that
  # lost one, or its kernel, would pass the check above unseen.
  zmm=0
  for object in variant_avx512 narrow_avx512 small_avx512; do
    count=$(awk -v name="$object" '/file format/ { inside = index($0, name) > 0 } inside' \
      "$dir/disassembly.txt" | grep -c 'vmulpd.*%zmm' || true)
    if ((count == 0)); then
      echo "fma $cxx: no 512-bit multiplication in the object $object" >&2
      exit 1
    fi
    zmm=$((zmm + count))
  done
  figure "fma $cxx: $(ar t "$library" | wc -l) objects," \
    "$(grep -c 'mul[ps]d' "$dir/disassembly.txt") multiplications ($zmm of 512 bits)," \
    "no fused multiply-add"
done

# target # toolchain triplet # compile flags # the ISA's multiplications # its fused
# multiply-add mnemonics
cross=(
  "aarch64#aarch64-linux-gnu#-march=armv8.2-a#\bfmul\b#\bf(n)?m(add|sub)\b|\bfml[as]\b"
  "ppc64le#powerpc64le-linux-gnu#-mcpu=power9#\b(fmul|x[sv]mul[sd]p)\b#\bf(n)?m(add|sub)s?\b|\bx[sv]n?m(add|sub)[am]?[sdq]p\b"
  "s390x#s390x-linux-gnu#-march=z14#\b(mdbr?|[vw]fmdb)\b#\bm[as][ed]br?\b|\b[vw]fn?m[as][sd]b\b"
  "riscv64#riscv64-linux-gnu#-march=rv64gc#\bfmul\.d\b#\bfn?m(add|sub)\.[sdhq]\b"
)
canary=build/ci-fma-canary.cpp
printf '%s\n' 'double fused(double a, double b, double c) { return a * b + c; }' \
  'double fused_sub(double a, double b, double c) { return a * b - c; }' >"$canary"
for entry in "${cross[@]}"; do
  IFS='#' read -r target triplet flags multiplication pattern <<<"$entry"
  dir=build/ci-fma-$target
  # The pattern must see what the compiler emits when it may fuse.
  "$triplet-g++" -O2 $flags -ffp-contract=fast -c "$canary" -o "$dir.canary.o"
  if ! "$triplet-objdump" -d "$dir.canary.o" | grep -qE "$pattern"; then
    echo "fma $target: the pattern finds no fused multiply-add in the canary" >&2
    "$triplet-objdump" -d "$dir.canary.o" >&2
    exit 1
  fi
  # Without jump tables: ppc64le keeps them in .text, where objdump decodes their
  # negative offsets as instructions (0xfffffdb8 reads as fmsub). Switch lowering does not
  # touch the arithmetic, so the check still sees every multiplication as shipped.
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release \
    --toolchain "$PWD/cmake/toolchains/$triplet.cmake" -DCMAKE_CXX_FLAGS="$flags -fno-jump-tables" \
    -DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF -DNORVALIN_BUILD_EXAMPLES=OFF \
    -DNORVALIN_INSTALL=OFF >/dev/null
  cmake --build "$dir" --target norvalin -j 4 >/dev/null
  library=$(find "$dir" -maxdepth 1 -name 'libnorvalin*.a' | head -n 1)
  if [[ -z $library ]] || ! "$triplet-objdump" -d "$library" >"$dir/disassembly.txt"; then
    echo "no library to disassemble in $dir" >&2
    exit 1
  fi
  if grep -E "$pattern" "$dir/disassembly.txt"; then
    echo "fused multiply-add instructions in the $target build of the library" >&2
    exit 1
  fi
  multiplications=$(grep -cE "$multiplication" "$dir/disassembly.txt" || true)
  if ((multiplications == 0)); then
    echo "fma $target: no multiplication in the disassembly of $library" >&2
    exit 1
  fi
  figure "fma $target ($flags): $("$triplet-ar" t "$library" | wc -l) objects," \
    "$multiplications multiplications, no fused multiply-add"
done
