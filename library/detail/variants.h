// SPDX-License-Identifier: MIT
// Norvalin internal: the product and scale variants, one instruction set each, and the
// table that chooses among them. Not installed, not part of the public interface and not
// exported from a shared library; the tests and benchmarks call the variants directly
// through the internal static library.
//
// Purpose
//   Each variant compiles the blocked product of blocked_product.h around a register tile
//   of its instruction set, and the scale loop of elementwise.h, for that instruction set
//   (variant_generic.cpp: the build's default target; variant_avx2.cpp: AVX2 without
//   FMA; variant_avx512.cpp: AVX-512F, multiplying then adding). The table (variants.cpp) lists them in order of preference, each with its
//   availability test; the first one this build and processor can run is chosen once,
//   on first use, and multiply and scale run it.
//   Each variant also compiles, with the same tile, the fused update c = c - a b of
//   blocked_update.h (subtract_product), and its panel loops (panel_loops.h, one
//   instruction set per panel_*.cpp), which panel_loops() hands to the solvers.
//
// Arguments
//   As MultiplyFn, BlockedMultiplyFn, ScaleFn and SubtractProductFn below.
//
// Refusal
//   None: every variant computes the same bits. force_variant_for_testing refuses
//   (returns false, changes nothing) a name that is not in the table or whose variant
//   cannot run here.
//
// Order of operations
//   Those of blocked_product.h and of the scale loop of elementwise.h, whatever variant:
//   the variants differ in speed only.
#ifndef NORVALIN_DETAIL_VARIANTS_H
#define NORVALIN_DETAIL_VARIANTS_H

#include <cstddef>

namespace Norvalin {
namespace kernels {

/// out = a (m x n) times b (n x p), all row-major and tightly packed, out sharing no
/// storage with a or b, with the bits of the textbook i-j-k loop (blocked_product.h).
using MultiplyFn = void (*)(double* out, const double* a, const double* b, int m, int n, int p);

/// MultiplyFn with k-blocks of k_block (1 .. kMaxKBlock; other values mean kMaxKBlock).
using BlockedMultiplyFn = void (*)(double* out, const double* a, const double* b, int m, int n,
                                   int p, int k_block);

/// v[i] = v[i] * x for i < count.
using ScaleFn = void (*)(double* v, long long count, double x);

/// c = c - a b in one pass (blocked_update.h): c m x p (rows ldc apart), a m x n (rows lda
/// apart), b n x p (rows ldb apart), k-blocks of k_block, work m x p doubles for the
/// partial sums; the bits of out = a b by MultiplyFn followed by c = c - out.
using SubtractProductFn = void (*)(double* c, std::size_t ldc, const double* a, std::size_t lda,
                                   const double* b, std::size_t ldb, int m, int n, int p,
                                   int k_block, double* work);

struct PanelLoops;  // panel_loops.h

/// One row of the table.
struct Variant {
    const char* name;                    ///< "avx512", "avx2", "generic"
    bool (*available)();                 ///< true when this build and processor can run it
    MultiplyFn multiply;                 ///< k-blocks of kMaxKBlock
    BlockedMultiplyFn multiply_blocked;  ///< k-blocks chosen by the caller
    ScaleFn scale;
    MultiplyFn multiply_thin;   ///< b of 1 .. kThinColumns columns (narrow_product.h)
    MultiplyFn multiply_short;  ///< a of 1 .. kShortRows rows (narrow_product.h)
    MultiplyFn multiply_small;  ///< every dimension at most kSmallDimension (small_product.h)
    SubtractProductFn subtract_product;  ///< c = c - a b, fused (blocked_update.h)
    const PanelLoops* panel_loops;       ///< the solvers' panel loops (panel_loops.h)
};

/// The generic variant (variant_generic.cpp): 6 x 4 register tiles in two-lane vectors,
/// SSE2 on x86-64, NEON on AArch64. Always available.
void multiply_generic(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_generic_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                              int k_block);
void scale_generic(double* v, long long count, double x);
void subtract_product_generic(double* c, std::size_t ldc, const double* a, std::size_t lda,
                              const double* b, std::size_t ldb, int m, int n, int p, int k_block,
                              double* work);

/// The AVX2 variant (variant_avx2.cpp): 6 x 8 register tiles in ymm registers, no FMA.
/// Callable only when avx2_available(); in builds without it (NORVALIN_AVX2=OFF, or not
/// x86 with GCC or clang) its functions are the generic ones and it is never available.
void multiply_avx2(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_avx2_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                           int k_block);
void scale_avx2(double* v, long long count, double x);
void subtract_product_avx2(double* c, std::size_t ldc, const double* a, std::size_t lda,
                           const double* b, std::size_t ldb, int m, int n, int p, int k_block,
                           double* work);
/// True when this build has the AVX2 variant and the processor and OS can run it.
bool avx2_available();

/// The AVX-512 variant (variant_avx512.cpp): 6 x 16 register tiles in zmm registers,
/// multiplying then adding, never fused; its narrow and small products are
/// narrow_avx512.cpp and small_avx512.cpp. Callable only when avx512_available(); in builds
/// without it (NORVALIN_AVX512=OFF, or not x86 with GCC or clang) its functions are the
/// generic ones and it is never available.
void multiply_avx512(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_avx512_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                             int k_block);
void scale_avx512(double* v, long long count, double x);
void subtract_product_avx512(double* c, std::size_t ldc, const double* a, std::size_t lda,
                             const double* b, std::size_t ldb, int m, int n, int p, int k_block,
                             double* work);
/// True when this build has the AVX-512 variant and the processor and OS can run it.
bool avx512_available();

/// The rows of the table, in order of preference.
struct VariantTable {
    const Variant* first;
    const Variant* last;  ///< one past the final row
    const Variant* begin() const { return first; }
    const Variant* end() const { return last; }
};
VariantTable variant_table();

/// The row of the table named `name`, or nullptr.
const Variant* find_variant(const char* name);

/// The first available variant of the table, chosen on the first call.
const Variant& chosen_variant();

/// Until called again, multiply and scale run the variant named `name` whatever the
/// processor prefers (nullptr: the chosen one again), so that the tests and the fuzzer
/// reach every variant this machine can run, "generic" among them. False, and nothing
/// changed, when no available variant has that name. Not for use outside tests: it is a
/// process-wide switch.
bool force_variant_for_testing(const char* name);

/// The chosen variant's product and scale (or the forced one's).
void multiply(double* out, const double* a, const double* b, int m, int n, int p);
void scale(double* v, long long count, double x);

/// The chosen variant's narrow and small products (or the forced one's):
/// narrow_product.h, small_product.h.
void multiply_thin(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_short(double* out, const double* a, const double* b, int m, int n, int p);
void multiply_small(double* out, const double* a, const double* b, int m, int n, int p);

/// The chosen variant's update (or the forced one's), k-blocks of kMaxKBlock: c = c - a b
/// with each sum from +0.0 in increasing k subtracted once (SubtractProductFn). The
/// solvers' block updates run through it.
void subtract_product(double* c, std::size_t ldc, const double* a, std::size_t lda,
                      const double* b, std::size_t ldb, int m, int n, int p, double* work);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_VARIANTS_H
