// SPDX-License-Identifier: MIT
#include "kernels.h"

#include <cstddef>

// The AVX2 variants need GCC or clang on x86; elsewhere, and in a build that defines
// NORVALIN_NO_AVX2, they forward to the generic ones and are never selected.
#if !defined(NORVALIN_NO_AVX2) && (defined(__GNUC__) || defined(__clang__)) && \
    (defined(__x86_64__) || defined(__i386__))
#define NORVALIN_HAVE_AVX2_VARIANTS 1
#define NORVALIN_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define NORVALIN_HAVE_AVX2_VARIANTS 0
#define NORVALIN_TARGET_AVX2
#endif

#if defined(__GNUC__) || defined(__clang__)
#define NORVALIN_ALWAYS_INLINE inline __attribute__((always_inline))
#else
#define NORVALIN_ALWAYS_INLINE inline
#endif

namespace Norvalin {
namespace kernels {

namespace {

// The bodies are written once and inlined into each variant, so that each is vectorised
// for its own instruction set. Floating-point contraction is off for the whole library,
// so no variant fuses a multiply with an add, and no variant reorders any sum.

NORVALIN_ALWAYS_INLINE void multiply_body(double* __restrict out, const double* a, const double* b,
                                          int m, int n, int p) {
    const std::size_t inner = static_cast<std::size_t>(n);
    const std::size_t width = static_cast<std::size_t>(p);
    for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i) {
        double* __restrict row = out + i * width;
        const double* a_row = a + i * inner;
        for (std::size_t j = 0; j < width; ++j) {
            row[j] = 0.0;
        }
        // Row i of the product accumulates a(i, k) times row k of b, k increasing: each
        // element row[j] receives exactly the additions of the i-j-k loop, in its order.
        // Four values of k per pass over the row, added one after the other, so that
        // row[j] is loaded and stored once per four products.
        std::size_t k = 0;
        for (; k + 4 <= inner; k += 4) {
            const double a0 = a_row[k], a1 = a_row[k + 1], a2 = a_row[k + 2], a3 = a_row[k + 3];
            const double* b0 = b + k * width;
            const double* b1 = b0 + width;
            const double* b2 = b1 + width;
            const double* b3 = b2 + width;
            for (std::size_t j = 0; j < width; ++j) {
                double sum = row[j];
                sum += a0 * b0[j];
                sum += a1 * b1[j];
                sum += a2 * b2[j];
                sum += a3 * b3[j];
                row[j] = sum;
            }
        }
        for (; k < inner; ++k) {
            const double a_ik = a_row[k];
            const double* b_row = b + k * width;
            for (std::size_t j = 0; j < width; ++j) {
                row[j] += a_ik * b_row[j];
            }
        }
    }
}

NORVALIN_ALWAYS_INLINE void scale_body(double* v, long long count, double x) {
    for (long long i = 0; i < count; ++i) {
        v[i] = v[i] * x;
    }
}

}  // namespace

void multiply_generic(double* out, const double* a, const double* b, int m, int n, int p) {
    multiply_body(out, a, b, m, n, p);
}

void scale_generic(double* v, long long count, double x) {
    scale_body(v, count, x);
}

NORVALIN_TARGET_AVX2 void multiply_avx2(double* out, const double* a, const double* b, int m, int n,
                                        int p) {
    multiply_body(out, a, b, m, n, p);
}

NORVALIN_TARGET_AVX2 void scale_avx2(double* v, long long count, double x) {
    scale_body(v, count, x);
}

bool avx2_available() {
#if NORVALIN_HAVE_AVX2_VARIANTS
    // Checks the processor and that the OS saves the 256-bit registers.
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}

void multiply(double* out, const double* a, const double* b, int m, int n, int p) {
    static const MultiplyFn chosen = avx2_available() ? multiply_avx2 : multiply_generic;
    chosen(out, a, b, m, n, p);
}

void scale(double* v, long long count, double x) {
    static const ScaleFn chosen = avx2_available() ? scale_avx2 : scale_generic;
    chosen(v, count, x);
}

// No restrict: out may be a or b, and the compiler keeps the forward element order.
void add(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] + b[i];
    }
}

void sub(double* out, const double* a, const double* b, long long count) {
    for (long long i = 0; i < count; ++i) {
        out[i] = a[i] - b[i];
    }
}

}  // namespace kernels
}  // namespace Norvalin
