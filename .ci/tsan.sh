#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Race check of the parallel copy and of concurrent prints: clang++ -fopenmp
# -fsanitize=thread (preset tsan) with libomp, which loads its race-analysis tool
# (libarcher, from libomp-14-dev) by itself and so tells ThreadSanitizer about OpenMP's
# synchronisation. The remaining false reports from inside the uninstrumented libomp are
# silenced by tests/race/tsan.supp, which keeps the library's own memmove and memcpy
# checked. Runs the grid of element counts x thread counts (its products once with the
# chosen kernel variant and once with the generic one, whose stores ThreadSanitizer sees)
# and the concurrent prints (both must be clean), then two canaries that must be reported:
# a race through NMatrix::Copy, and two team threads computing one row of a product.
source "$(dirname "$0")/lib.sh"

cmake --preset tsan
cmake --build --preset tsan

program=build/tsan/tests/race/norvalin_race_check
log=build/tsan/race
mkdir -p "$log"
export TSAN_OPTIONS="suppressions=$PWD/tests/race/tsan.supp halt_on_error=0 exitcode=66"
export ARCHER_OPTIONS="verbose=1"  # the tool announces itself once loaded

reports_in() { grep -c '^WARNING: ThreadSanitizer' "$1" || true; }

status=0
"$program" grid >"$log/grid.out" 2>"$log/grid.err" || status=$?
grep -v "^Archer detected" "$log/grid.out" || true
configurations=$(sed -n 's/^race check: \([0-9]*\) configurations.*/\1/p' "$log/grid.out")
reports=$(reports_in "$log/grid.err")
tool=$(cat "$log/grid.out" "$log/grid.err" | grep -c 'Archer detected OpenMP application with TSan' || true)

print_status=0
"$program" print >"$log/print.out" 2>"$log/print.err" || print_status=$?
print_reports=$(reports_in "$log/print.err")

canary_status=0
"$program" canary >"$log/canary.out" 2>"$log/canary.err" || canary_status=$?
canary_reports=$(grep -c '^WARNING: ThreadSanitizer: data race' "$log/canary.err" || true)
canary_in_copy=$(grep -c 'Norvalin::NMatrix::Copy' "$log/canary.err" || true)

product_status=0
"$program" product-canary >"$log/product-canary.out" 2>"$log/product-canary.err" || product_status=$?
product_reports=$(grep -c '^WARNING: ThreadSanitizer: data race' "$log/product-canary.err" || true)
product_in_kernel=$(grep -c 'Norvalin::kernels::' "$log/product-canary.err" || true)

canary="canary race in NMatrix::Copy detected (${canary_reports} reports)"
[[ $canary_reports -ge 1 && $canary_in_copy -ge 1 && $canary_status -eq 66 ]] ||
  canary="canary NOT detected"
product="product canary detected (${product_reports} reports)"
[[ $product_reports -ge 1 && $product_in_kernel -ge 1 && $product_status -eq 66 ]] ||
  product="product canary NOT detected"
line="tsan: ${configurations:-0} configurations, ${reports} reports; concurrent prints ${print_reports} reports; ${canary}; ${product}"
figure "$line"

failed=0
if [[ $status -ne 0 || $reports -ne 0 || -z "$configurations" ]]; then
  cat "$log/grid.err" >&2
  echo "tsan: the grid failed (exit status $status)" >&2
  failed=1
fi
if [[ $print_status -ne 0 || $print_reports -ne 0 ]]; then
  cat "$log/print.err" >&2
  echo "tsan: concurrent prints failed (exit status $print_status)" >&2
  failed=1
fi
if [[ $tool -eq 0 ]]; then
  echo "tsan: libomp did not load its race-analysis tool (libarcher); reports would be false" >&2
  failed=1
fi
if [[ $canary_reports -lt 1 || $canary_in_copy -lt 1 || $canary_status -ne 66 ]]; then
  cat "$log/canary.err" >&2
  echo "tsan: the race through NMatrix::Copy was not reported: race detection is not working" >&2
  failed=1
fi
if [[ $product_reports -lt 1 || $product_in_kernel -lt 1 || $product_status -ne 66 ]]; then
  cat "$log/product-canary.err" >&2
  echo "tsan: the race of two team threads on one product row was not reported" >&2
  failed=1
fi
exit "$failed"
