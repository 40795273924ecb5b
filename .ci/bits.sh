#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Same bits everywhere: builds the library and its digest program (tests/bits) for several
# processors, compilers and optimisation levels, runs each with 1 and 7 OpenMP threads
# (under qemu where the processor differs) and fails when any build's digests differ from
# those of the native optimised g++ build with 1 thread.
source "$(dirname "$0")/lib.sh"
root=build/bits
mkdir -p "$root"
emulate=$PWD/cmake/toolchains/emulate.sh

common=(-DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF -DNORVALIN_BUILD_EXAMPLES=OFF
        -DNORVALIN_INSTALL=OFF -DNORVALIN_BUILD_BITS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
release=(-DCMAKE_BUILD_TYPE=Release)

# name, then the configure arguments; the first is the reference.
variants=(
  "gcc-dispatch|${release[*]}"
  "gcc-generic|${release[*]} -DNORVALIN_AVX2=OFF"
  "clang|${release[*]} -DCMAKE_CXX_COMPILER=clang++"
  "gcc-O0|-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0"
  "aarch64|${release[*]} --toolchain $PWD/cmake/toolchains/aarch64-linux-gnu.cmake"
  "i686|${release[*]} --toolchain $PWD/cmake/toolchains/i686-linux-gnu.cmake"
)

runner() {
  case $1 in
    aarch64) echo "$emulate qemu-aarch64 /usr/aarch64-linux-gnu" ;;
    i686) echo "$emulate x86-32 /usr/i686-linux-gnu" ;;  # see the i686 toolchain file
    *) echo "" ;;
  esac
}

avx2=no
grep -qw avx2 /proc/cpuinfo && avx2=yes
figure "bits: this processor has AVX2: $avx2 (the dispatch build uses it when it does)"

reference=""
failed=0
for variant in "${variants[@]}"; do
  name=${variant%%|*}
  read -r -a arguments <<<"${variant#*|}"
  start=$SECONDS
  cmake -S . -B "$root/$name" "${common[@]}" "${arguments[@]}" >"$root/$name.configure.log"
  cmake --build "$root/$name" --target norvalin_bits -j 4 >"$root/$name.build.log"
  read -r -a run <<<"$(runner "$name")"
  for threads in 1 7; do
    out="$root/$name.threads-$threads.txt"
    OMP_NUM_THREADS=$threads "${run[@]}" "$root/$name/tests/bits/norvalin_bits" >"$out"
    if [[ ! -s $out ]]; then
      echo "bits: $name with $threads threads printed nothing" >&2
      failed=1
    elif [[ -z $reference ]]; then
      reference=$out
    elif ! diff -u "$reference" "$out" >"$out.diff"; then
      echo "bits: $name with $threads threads differs from $(basename "$reference" .txt):" >&2
      cat "$out.diff" >&2
      failed=1
    fi
  done
  figure "bits $name: built and run twice in $((SECONDS - start)) s"
done

echo "== digests of the reference build ($(basename "$reference" .txt))"
cat "$reference"
if ((failed)); then
  echo "bits: the builds disagree" >&2
  exit 1
fi
figure "bits: $(wc -l <"$reference") operations, ${#variants[@]} builds x 2 thread counts agree"
