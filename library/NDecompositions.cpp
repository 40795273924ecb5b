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
#include "detail/divide_conquer.h"
#include "detail/jacobi_svd.h"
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

/// Rows of y (count x l, unit rows first) beyond `unit` completed to an orthonormal set:
/// row j starts as the unit vector e(t) whose t has the least sum of squares
/// r(t) = y(0, t)^2 + .. + y(j - 1, t)^2 (summed in increasing row; the first such t), so
/// that its part orthogonal to rows 0 .. j - 1 has norm^2 = 1 - r(t) >= 1 - j / l > 0;
/// that part is taken by two Gram-Schmidt passes (rows in increasing order) and
/// normalised.
void complete_rows(double* y, int unit, int count, int l) {
    std::vector<double> r(static_cast<std::size_t>(l), 0.0);
    for (int i = 0; i < unit; ++i) {
        const double* q = row_of(y, i, l);
        for (int c = 0; c < l; ++c) {
            r[c] = r[c] + q[c] * q[c];
        }
    }
    for (int j = unit; j < count; ++j) {
        int t = 0;
        for (int c = 1; c < l; ++c) {
            if (r[c] < r[t]) {
                t = c;
            }
        }
        double* row = row_of(y, j, l);
        std::fill(row, row + l, 0.0);
        row[t] = 1.0;
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < j; ++i) {
                const double* q = row_of(y, i, l);
                double dot = 0.0;
                for (int c = 0; c < l; ++c) {
                    dot = dot + q[c] * row[c];
                }
                for (int c = 0; c < l; ++c) {
                    row[c] = row[c] - dot * q[c];
                }
            }
        }
        const double norm = kernels::scaled_norm(row, l);
        for (int c = 0; c < l; ++c) {
            row[c] = row[c] / norm;
            r[c] = r[c] + row[c] * row[c];
        }
    }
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
    // The rows of g are the columns of a, or of a^T when a is wide.
    std::vector<double> g(count_of(k, l));
    for (int i = 0; i < k; ++i) {
        for (int c = 0; c < l; ++c) {
            row_of(g.data(), i, l)[c] = tall ? a[count_of(c, n) + i] : a[count_of(i, n) + c];
        }
    }
    const int x = magnitude_exponent(g.data(), g.size());
    scale_exactly(g.data(), g.size(), -x);
    std::vector<double> vt;
    if (want_vectors) {
        vt.assign(count_of(k, k), 0.0);
        for (int i = 0; i < k; ++i) {
            row_of(vt.data(), i, k)[i] = 1.0;
        }
    }
    std::vector<double> norms(static_cast<std::size_t>(k));
    if (!kernels::jacobi_svd(g.data(), k, l, want_vectors ? vt.data() : nullptr, norms.data())) {
        return Failure::NoConvergence;
    }
    // A row whose squared norm is below kNormFloor (its norm below about 2^-484 of the
    // largest element) took part in no rotation, so it is not orthogonal to the others:
    // its singular value is taken as 0, and its columns of u or v come from the completion.
    for (int i = 0; i < k; ++i) {
        norms[i] = norms[i] < kernels::kNormFloor
                       ? 0.0
                       : kernels::scaled_norm(row_of(g.data(), i, l), l);
    }
    // A stable insertion sort of the indices, descending (std::stable_sort would
    // swallow the failure of its buffer's allocation).
    std::vector<int> order(static_cast<std::size_t>(k));
    for (int j = 0; j < k; ++j) {
        int i = j;
        for (; i > 0 && norms[order[i - 1]] < norms[j]; --i) {
            order[i] = order[i - 1];
        }
        order[i] = j;
    }
    for (int j = 0; j < k; ++j) {
        out.s[j] = norms[order[j]];
    }
    if (want_vectors) {
        // y: the unit rows g(p) / s(p) in descending order, then the completion.
        std::vector<double> y(count_of(k, l));
        int unit = 0;
        for (; unit < k && out.s[unit] > 0.0; ++unit) {
            const double* from = row_of(g.data(), order[unit], l);
            double* to = row_of(y.data(), unit, l);
            for (int c = 0; c < l; ++c) {
                to[c] = from[c] / out.s[unit];
            }
        }
        complete_rows(y.data(), unit, k, l);
        std::vector<double>& long_side = tall ? out.u : out.v;
        std::vector<double>& short_side = tall ? out.v : out.u;
        for (int j = 0; j < k; ++j) {
            const double* from = row_of(y.data(), j, l);
            for (int i = 0; i < l; ++i) {
                long_side[count_of(i, k) + j] = from[i];
            }
            const double* w = row_of(vt.data(), order[j], k);
            for (int i = 0; i < k; ++i) {
                short_side[count_of(i, k) + j] = w[i];
            }
        }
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
