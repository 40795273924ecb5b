// SPDX-License-Identifier: MIT
// Norvalin: the loops behind NMatrix arithmetic. Internal header: not installed, not part
// of the public interface and not exported from a shared library; the tests and benchmarks
// call the variants directly through the internal static library.
#ifndef NORVALIN_DETAIL_KERNELS_H
#define NORVALIN_DETAIL_KERNELS_H

namespace Norvalin {
namespace kernels {

/// out = a (m x n) times b (n x p), all row-major and tightly packed, out sharing no
/// storage with a or b. Every element starts at 0.0 and adds its products, each rounded
/// to double, one at a time in increasing k: the loops run in i-k-j order over whole rows,
/// which gives every element the same roundings as the textbook i-j-k loop.
using MultiplyFn = void (*)(double* out, const double* a, const double* b, int m, int n, int p);

/// out[i] = a[i] op b[i] for i < count; out may be a and/or b.
using ElementwiseFn = void (*)(double* out, const double* a, const double* b, long long count);

/// v[i] = v[i] * x for i < count.
using ScaleFn = void (*)(double* v, long long count, double x);

/// Compiled for the default target of the build.
void multiply_generic(double* out, const double* a, const double* b, int m, int n, int p);
void scale_generic(double* v, long long count, double x);

/// Compiled for AVX2 (without FMA). Callable only when avx2_available().
void multiply_avx2(double* out, const double* a, const double* b, int m, int n, int p);
void scale_avx2(double* v, long long count, double x);

/// True when this build has the AVX2 variants and the processor and OS can run them.
bool avx2_available();

/// The variants chosen once for this processor; what NMatrix uses.
void multiply(double* out, const double* a, const double* b, int m, int n, int p);
void scale(double* v, long long count, double x);

/// out[i] = a[i] + b[i] (or a[i] - b[i]) for i < count, as ElementwiseFn. One variant
/// only: these are bound by memory bandwidth, and AVX2 measured no faster.
void add(double* out, const double* a, const double* b, long long count);
void sub(double* out, const double* a, const double* b, long long count);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_KERNELS_H
