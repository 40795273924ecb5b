#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Same bits everywhere: builds the library and its digest program (tests/bits) for several
# processors, compilers and optimisation levels, runs each with 1 and 7 OpenMP threads
# (under qemu where the processor differs) and fails when any build's digests differ from
# those of the native optimised g++ build with 1 thread, or when that reference differs
# from the committed digests of tests/bits/digests.txt.
#
#     .ci/bits.sh               the check
#     .ci/bits.sh --regenerate  rewrites tests/bits/digests.txt from the reference build only
source "$(dirname "$0")/lib.sh"
root=build/bits
mkdir -p "$root"
emulate=$PWD/cmake/toolchains/emulate.sh
committed=tests/bits/digests.txt
regenerate_command="bash .ci/bits.sh --regenerate"

common=(-DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF -DNORVALIN_BUILD_EXAMPLES=OFF
        -DNORVALIN_INSTALL=OFF -DNORVALIN_BUILD_BITS=ON -DCMAKE_COMPILE_WARNING_AS_ERROR=ON)
release=(-DCMAKE_BUILD_TYPE=Release)
toolchains=$PWD/cmake/toolchains

# name, then the configure arguments; the first is the reference.
variants=(
  "gcc-dispatch|${release[*]}"
  "gcc-avx2|${release[*]} -DNORVALIN_AVX512=OFF"
  "gcc-generic|${release[*]} -DNORVALIN_AVX2=OFF -DNORVALIN_AVX512=OFF"
  "clang|${release[*]} -DCMAKE_CXX_COMPILER=clang++"
  "gcc-O0|-DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG=-O0"
  "aarch64|${release[*]} --toolchain $toolchains/aarch64-linux-gnu.cmake"
  "i686|${release[*]} --toolchain $toolchains/i686-linux-gnu.cmake"
  "ppc64le|${release[*]} --toolchain $toolchains/powerpc64le-linux-gnu.cmake"
  "s390x|${release[*]} --toolchain $toolchains/s390x-linux-gnu.cmake"
  "riscv64|${release[*]} --toolchain $toolchains/riscv64-linux-gnu.cmake"
)

runner() {
  case $1 in
    aarch64) echo "$emulate qemu-aarch64 /usr/aarch64-linux-gnu" ;;
    i686) echo "$emulate x86-32 /usr/i686-linux-gnu" ;;  # see the i686 toolchain file
    ppc64le) echo "$emulate qemu-ppc64le /usr/powerpc64le-linux-gnu" ;;
    s390x) echo "$emulate qemu-s390x /usr/s390x-linux-gnu" ;;
    riscv64) echo "$emulate qemu-riscv64 /usr/riscv64-linux-gnu" ;;
    *) echo "" ;;
  esac
}

# Configures and builds one variant's digest program.
build() {
  local name=$1
  local -a arguments
  read -r -a arguments <<<"$2"
  cmake -S . -B "$root/$name" "${common[@]}" "${arguments[@]}" >"$root/$name.configure.log"
  cmake --build "$root/$name" --target norvalin_bits -j 2 >"$root/$name.build.log"
}

# The committed digests without their header comment.
committed_digests() {
  grep -v '^#' "$committed"
}

if [[ ${1:-} == --regenerate ]]; then
  variant=${variants[0]}
  name=${variant%%|*}
  build "$name" "${variant#*|}"
  out="$root/$name.regenerated.txt"
  OMP_NUM_THREADS=1 "$root/$name/tests/bits/norvalin_bits" >"$out"
  {
    echo "# The digests of every numeric operation (tests/bits), which every build on every"
    echo "# supported processor, compiler, optimisation level and thread count reproduces."
    echo "# Generated from the $name build with 1 thread; do not edit. Regenerate with"
    echo "#     $regenerate_command"
    echo "# and name the operations whose bits changed, and why, in CHANGELOG.md."
    cat "$out"
  } >"$committed"
  echo "bits: $committed written from the $name build"
  git --no-pager diff --stat -- "$committed" || true
  exit 0
fi

avx2=no
grep -qw avx2 /proc/cpuinfo && avx2=yes
avx512=no
grep -qw avx512f /proc/cpuinfo && avx512=yes
figure "bits: this processor has AVX2: $avx2, AVX-512F: $avx512 (the dispatch build uses" \
  "the widest it has; gcc-avx2 leaves AVX-512 out, gcc-generic both)"

# Every variant builds and runs in a process of its own, all side by side; the outputs are
# compared afterwards, in the order of the list.
one_variant() {
  local name=$1 begin=$SECONDS
  build "$name" "$2"
  local -a run
  read -r -a run <<<"$(runner "$name")"
  for threads in 1 7; do
    OMP_NUM_THREADS=$threads "${run[@]}" "$root/$name/tests/bits/norvalin_bits" \
      >"$root/$name.threads-$threads.txt"
  done
  echo "$((SECONDS - begin))" >"$root/$name.seconds"
}

declare -A pids
start=$SECONDS
for variant in "${variants[@]}"; do
  name=${variant%%|*}
  rm -f "$root/$name".threads-*.txt "$root/$name.seconds"
  one_variant "$name" "${variant#*|}" &
  pids[$name]=$!
done

reference=""
failed=0
for variant in "${variants[@]}"; do
  name=${variant%%|*}
  if ! wait "${pids[$name]}"; then
    echo "bits: $name failed to build or run; see $root/$name.*.log" >&2
    tail -n 40 "$root/$name.build.log" >&2 || true
    failed=1
    continue
  fi
  for threads in 1 7; do
    out="$root/$name.threads-$threads.txt"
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
  figure "bits $name: built and run twice in $(cat "$root/$name.seconds") s"
done
figure "bits: the ${#variants[@]} builds side by side in $((SECONDS - start)) s"
if [[ -z $reference ]]; then
  echo "bits: the reference build gave no digests" >&2
  exit 1
fi

echo "== digests of the reference build ($(basename "$reference" .txt))"
cat "$reference"
if ! diff -u <(committed_digests) "$reference" >"$root/committed.diff"; then
  echo "bits: the reference build's digests differ from the committed $committed:" >&2
  cat "$root/committed.diff" >&2
  echo "bits: if the change of bits is deliberate, run  $regenerate_command" >&2
  echo "bits: and commit the file with a CHANGELOG.md line naming the operations and why" >&2
  failed=1
fi
if ((failed)); then
  echo "bits: the builds disagree with each other or with $committed" >&2
  exit 1
fi
figure "bits: $(wc -l <"$reference") operations, ${#variants[@]} builds x 2 thread counts" \
  "agree with $committed"
