// SPDX-License-Identifier: MIT
// The decompositions (NDecompositions.h): checks, working copies, reports and stores
// around the algorithms of detail/. An operand is copied, scaled by a power of two so
// that its largest |element| lies in [0.5, 1) (exact, and undone exactly on the
// results), decomposed, and its results are stored into the receivers only once all of
// them are complete.
#include "NDecompositions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <vector>

#include "detail/arrays.h"
#include "detail/bidiagonal.h"
#include "detail/bidiagonal_svd.h"
#include "detail/bidiagonal_vectors.h"
#include "detail/divide_conquer.h"
#include "detail/plane.h"
#include "detail/product.h"
#include "detail/safe_range.h"
#include "detail/tridiagonal.h"
#include "decompositions.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using kernels::row_of;

namespace decompositions {
namespace {

/// v times 2^e, e any exponent, in steps that each stay within scale_by_power_of_two's
/// range.
void scale_exactly(double* v, std::size_t n, int e) {
    while (e != 0) {
        const int step = std::max(-1000, std::min(1000, e));
        kernels::scale_by_power_of_two(v, n, step);
        e -= step;
    }
}

/// The exponent x for which the largest |v[i]| is in [2^(x - 1), 2^x); 0 when all are 0.
int magnitude_exponent(const double* v, std::size_t n) {
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) {
        largest = std::max(largest, std::fabs(v[i]));
    }
    int x = 0;
    if (largest > 0.0) {
        std::frexp(largest, &x);
    }
    return x;
}


/// The eigenvalues (and, with want_vectors, the eigenvectors by columns, n x n) of the
/// symmetric n x n a.
Failure symmetric_eigen(const NMatrix& a, bool want_vectors, std::vector<double>& values,
                        std::vector<double>& vectors) {
    const int n = a.rows;
    if (n < 0 || a.columns != n) {
        return Failure::Shape;
    }
    std::vector<double> w(count_of(n, n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(a.data, i, n);
        if (!finite_elements(from, static_cast<std::size_t>(i) + 1)) {
            return Failure::NotFinite;
        }
        std::copy(from, from + i + 1, row_of(w.data(), i, n));
    }
    values.assign(static_cast<std::size_t>(n), 0.0);
    vectors.assign(want_vectors ? count_of(n, n) : 0, 0.0);
    if (n == 0) {
        return Failure::None;
    }
    const int x = magnitude_exponent(w.data(), w.size());
    scale_exactly(w.data(), w.size(), -x);
    std::vector<double> e(static_cast<std::size_t>(n));
    std::vector<double> tau(static_cast<std::size_t>(n));
    std::vector<double> work(2 * static_cast<std::size_t>(n));
    kernels::tridiagonalise(w.data(), n, n, values.data(), e.data(), tau.data(), work.data());
    if (!kernels::tridiagonal_divide_conquer(values.data(), e.data(), n,
                                             want_vectors ? vectors.data() : nullptr)) {
        return Failure::NoConvergence;
    }
    scale_exactly(values.data(), values.size(), x);
    if (want_vectors) {
        kernels::apply_q(w.data(), n, n, tau.data(), vectors.data());
    }
    return Failure::None;
}

}  // namespace

Failure thin_svd(const double* a, int m, int n, bool want_vectors, Thin& out) {
    if (m < 0 || n < 0) {
        return Failure::Shape;
    }
    if (!finite_elements(a, count_of(m, n))) {
        return Failure::NotFinite;
    }
    const bool tall = m >= n;
    const int k = std::min(m, n);
    const int l = std::max(m, n);
    out.s.assign(static_cast<std::size_t>(k), 0.0);
    out.u.assign(want_vectors ? count_of(m, k) : 0, 0.0);
    out.v.assign(want_vectors ? count_of(n, k) : 0, 0.0);
    if (k == 0) {
        return Failure::None;
    }
    // g (l x k) is a, or a^T when a is wide.
    std::vector<double> g(count_of(l, k));
    for (int r = 0; r < l; ++r) {
        for (int c = 0; c < k; ++c) {
            row_of(g.data(), r, k)[c] = tall ? a[count_of(r, n) + c] : a[count_of(c, n) + r];
        }
    }
    const int x = magnitude_exponent(g.data(), g.size());
    scale_exactly(g.data(), g.size(), -x);
    std::vector<double> e(static_cast<std::size_t>(k), 0.0);
    std::vector<double> tauq(static_cast<std::size_t>(k));
    std::vector<double> taup(static_cast<std::size_t>(k));
    kernels::bidiagonalise(g.data(), l, k, out.s.data(), e.data(), tauq.data(), taup.data());
    // The absolute threshold eps times the largest element of the bidiagonal matrix.
    double largest = 0.0;
    for (int i = 0; i < k; ++i) {
        largest = std::max(largest, std::fabs(out.s[i]));
        if (i + 1 < k) {
            largest = std::max(largest, std::fabs(e[i]));
        }
    }
    const double thresh = DBL_EPSILON * largest;
    // The values alone take the same path, so that they keep the bits of the SVD's.
    std::vector<double> ut(count_of(k, k)), vt(count_of(k, k));
    if (!kernels::bidiagonal_svd(out.s.data(), e.data(), k, ut.data(), vt.data(), thresh)) {
        return Failure::NoConvergence;
    }
    if (want_vectors) {
        // The long side: Q [U_B; 0]; the short side: P V_B.
        std::vector<double> wl(count_of(l, k), 0.0);
        std::vector<double> ws(count_of(k, k));
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) {
                row_of(wl.data(), i, k)[j] = row_of(ut.data(), j, k)[i];
                row_of(ws.data(), i, k)[j] = row_of(vt.data(), j, k)[i];
            }
        }
        kernels::apply_q(g.data(), l, k, tauq.data(), wl.data(), k);
        kernels::apply_p(g.data(), k, taup.data(), ws.data(), k);
        (tall ? out.u : out.v).swap(wl);
        (tall ? out.v : out.u).swap(ws);
    }
    scale_exactly(out.s.data(), out.s.size(), x);
    return Failure::None;
}

}  // namespace decompositions

using namespace decompositions;

int Symmetric_Eigen(NMatrix& values, const NMatrix& a) {
    std::vector<double> d, z;
    const Failure f = symmetric_eigen(a, false, d, z);
    if (f != Failure::None) {
        return report(a, f, {reports::kSymmetricEigenShape, reports::kSymmetricEigenFinite,
                             reports::kSymmetricEigenConvergence});
    }
    Staged s(values, a.rows, 1, d.data());
    s.store();
    return 0;
}

int Symmetric_Eigen(NMatrix& values, NMatrix& vectors, const NMatrix& a) {
    std::vector<double> d, z;
    const Failure f = symmetric_eigen(a, true, d, z);
    if (f != Failure::None) {
        return report(a, f, {reports::kSymmetricEigenShape, reports::kSymmetricEigenFinite,
                             reports::kSymmetricEigenConvergence});
    }
    const int n = a.rows;
    Staged sv(values, n, 1, d.data());
    Staged sz(vectors, n, n, z.data());
    sv.store();
    sz.store();
    return 0;
}

int Singular_Values(NMatrix& s, const NMatrix& a) {
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, false, t);
    if (f != Failure::None) {
        return report(a, f, {reports::kSingularValuesShape, reports::kSingularValuesFinite,
                             reports::kSingularValuesConvergence});
    }
    Staged ss(s, static_cast<int>(t.s.size()), 1, t.s.data());
    ss.store();
    return 0;
}

int SVD(NMatrix& u, NMatrix& s, NMatrix& v, const NMatrix& a) {
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, true, t);
    if (f != Failure::None) {
        return report(a, f, {reports::kSVDShape, reports::kSVDFinite, reports::kSVDConvergence});
    }
    const int r = static_cast<int>(t.s.size());
    Staged su(u, a.rows, r, t.u.data());
    Staged ss(s, r, 1, t.s.data());
    Staged sv(v, a.columns, r, t.v.data());
    su.store();
    ss.store();
    sv.store();
    return 0;
}

}  // namespace Norvalin
