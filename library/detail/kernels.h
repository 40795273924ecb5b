// SPDX-License-Identifier: MIT
// Norvalin: the loops behind NMatrix arithmetic. Internal header: not installed, not part
// of the public interface and not exported from a shared library; the tests and benchmarks
// call the variants directly through the internal static library.
#ifndef NORVALIN_DETAIL_KERNELS_H
#define NORVALIN_DETAIL_KERNELS_H

namespace Norvalin {
namespace kernels {

/// out = a (m x n) times b (n x p), all row-major and tightly packed, out sharing no
/// storage with a or b. Every element starts at +0.0 and adds its products, each rounded
/// to double, one at a time in increasing k: the same roundings as the textbook i-j-k
/// loop. The loops are blocked for the caches and registers; a block boundary in k stores
/// the partial sum in out and reloads it, which rounds nothing. No heap allocation: one
/// strip of b (at most kMaxKBlock x 8 doubles, 16 KiB) is copied on the stack.
using MultiplyFn = void (*)(double* out, const double* a, const double* b, int m, int n, int p);

/// out[i] = a[i] op b[i] for i < count; out may be a and/or b.
using ElementwiseFn = void (*)(double* out, const double* a, const double* b, long long count);

/// v[i] = v[i] * x for i < count.
using ScaleFn = void (*)(double* v, long long count, double x);

/// Largest k-block of the product, and the one the variants use: the depth of the strip
/// of b copied on the stack.
constexpr int kMaxKBlock = 256;

/// Least work, in floating-point operations (2 m n p for a product), that product_team
/// gives each thread: about half a millisecond on one core, so that the start of a team
/// and a thread that waits a moment for a processor cost little against the work. Teams
/// for smaller shares of work were faster on an idle machine but stalled for
/// milliseconds on a busy one.
constexpr double kMinFlopsPerThread = 1.6e7;

/// MultiplyFn compiled for the default target of the build (6 x 4 register tiles in
/// two-lane vectors: SSE2 on x86-64, NEON on AArch64).
void multiply_generic(double* out, const double* a, const double* b, int m, int n, int p);
/// ScaleFn compiled for the default target of the build.
void scale_generic(double* v, long long count, double x);

/// MultiplyFn compiled for AVX2 without FMA (6 x 8 register tiles). Callable only when
/// avx2_available(); in builds without the AVX2 variants it is multiply_generic.
void multiply_avx2(double* out, const double* a, const double* b, int m, int n, int p);
/// ScaleFn compiled for AVX2. Callable only when avx2_available().
void scale_avx2(double* v, long long count, double x);

/// multiply_generic with k-blocks of k_block (1 .. kMaxKBlock; other values mean
/// kMaxKBlock). The bits do not depend on k_block; small blocks let the tests cross block
/// boundaries in small products.
void multiply_generic_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                              int k_block);
/// multiply_avx2 with k-blocks of k_block, as multiply_generic_blocked. Callable only when
/// avx2_available().
void multiply_avx2_blocked(double* out, const double* a, const double* b, int m, int n, int p,
                           int k_block);

/// True when this build has the AVX2 variants and the processor and OS can run them.
bool avx2_available();

/// While `on`, multiply and scale run the generic variants whatever the processor, so
/// that tests and the fuzzer reach them on an AVX2 machine. Off by default; not for use
/// outside tests (it is a process-wide switch).
void use_generic_for_testing(bool on);

/// The variants chosen once for this processor (or the generic ones while
/// use_generic_for_testing is on); what NMatrix uses.
void multiply(double* out, const double* a, const double* b, int m, int n, int p);
void scale(double* v, long long count, double x);

/// The team for an m x n times n x p product on at most `threads` threads (0 or less: the
/// OpenMP runtime's default): no more threads than bands of 6 rows, and none with less
/// than kMinFlopsPerThread of work. Always at least 1.
int product_team(int m, int n, int p, int threads);

/// out = a times b as `kernel` computes it, on a team of `team` OpenMP threads (1 or
/// less: the calling thread only). The rows are cut into bands of whole 6-row tiles,
/// which the threads take one at a time; each band is one call of `kernel`, so every
/// element gets exactly the additions it gets on one thread and the bits do not depend on
/// the team or on which thread takes a band. Same preconditions as MultiplyFn.
void multiply_parallel(MultiplyFn kernel, double* out, const double* a, const double* b, int m,
                       int n, int p, int team);

/// out[i] = a[i] + b[i] (or a[i] - b[i]) for i < count, as ElementwiseFn. One variant
/// only: these are bound by memory bandwidth, and AVX2 measured no faster.
void add(double* out, const double* a, const double* b, long long count);
void sub(double* out, const double* a, const double* b, long long count);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_KERNELS_H
