// SPDX-License-Identifier: MIT
// Norvalin internal: the narrow products of the generic variant (narrow_product.h),
// compiled for the build's default target from the plain loops of narrow_loops.h.
#include <algorithm>
#include <cstddef>

#include "narrow_loops.h"
#include "narrow_product.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

// Multiplies an m x n matrix by an n x p one when p (thin) or m (short) is small, turning that
// run-time size into a template argument so that the loops of narrow_loops.h get fixed inner
// bounds. The entry points settle empty shapes first, then switch on the narrow size and hand
// other sizes to multiply_generic. thin finishes a group of rows in one call, whereas short_rows
// passes repeatedly over the same rows of out, which hold partial sums in between.
template <int W>
void thin(double* out, const double* a, const double* b, int m, int n) {
    constexpr int R = thin_group<W>();
    const std::size_t lda = static_cast<std::size_t>(n);
    int i = 0;
    for (; i + R <= m; i += R) {
        thin_rows<W, R>(out + static_cast<std::size_t>(i) * W, a + i * lda, lda, b, n);
    }
    // Rows short of a full group go singly: p = 3 gives R = 2, so m = 5 takes rows 0-1, 2-3, then
    // 4.
    for (; i < m; ++i) {
        thin_rows<W, 1>(out + static_cast<std::size_t>(i) * W, a + i * lda, lda, b, n);
    }
}

template <int R>
void short_rows(double* out, const double* a, const double* b, int n, int p) {
    constexpr int S = short_steps<R>();
    const std::size_t lda = static_cast<std::size_t>(n);
    const std::size_t ld = static_cast<std::size_t>(p);
    int k = 0;
    for (; k + S <= n; k += S) {
        // The pass at k = 0 overwrites out and later ones add to it, so k must increase from 0.
        short_columns<R, S>(out, ld, a + k, lda, b + k * ld, ld, 0, ld, k == 0);
    }
    for (; k < n; ++k) {
        // When n < S the loop above never ran, so k == 0 can still be true here.
        short_columns<R, 1>(out, ld, a + k, lda, b + k * ld, ld, 0, ld, k == 0);
    }
}

}  // namespace

void multiply_thin_generic(double* out, const double* a, const double* b, int m, int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    if (n <= 0) {
        std::fill_n(out, static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
        return;
    }
    switch (p) {
        case 1:
            return thin<1>(out, a, b, m, n);
        case 2:
            return thin<2>(out, a, b, m, n);
        case 3:
            return thin<3>(out, a, b, m, n);
        case 4:
            return thin<4>(out, a, b, m, n);
        case 5:
            return thin<5>(out, a, b, m, n);
        case 6:
            return thin<6>(out, a, b, m, n);
        default:
            return multiply_generic(out, a, b, m, n, p);
    }
}

void multiply_short_generic(double* out, const double* a, const double* b, int m, int n, int p) {
    if (m <= 0 || p <= 0) {
        return;
    }
    // Without steps of k, short_rows would leave out unwritten.
    if (n <= 0) {
        std::fill_n(out, static_cast<std::size_t>(m) * static_cast<std::size_t>(p), 0.0);
        return;
    }
    switch (m) {
        case 1:
            return short_rows<1>(out, a, b, n, p);
        case 2:
            return short_rows<2>(out, a, b, n, p);
        case 3:
            return short_rows<3>(out, a, b, n, p);
        case 4:
            return short_rows<4>(out, a, b, n, p);
        default:
            return multiply_generic(out, a, b, m, n, p);
    }
}

}  // namespace kernels
}  // namespace Norvalin
