// SPDX-License-Identifier: MIT
// Test helper: the plain reference version of the thin singular value decomposition,
// written from its documented order of operations (library/detail/bidiagonal.h,
// bidiagonal_svd.h, bidiagonal_qr.h, bidiagonal_merge.h, singular_secular.h, bidiagonal_vectors.h
// and NDecompositions.h), element by element, with
// none of the library's block products: each of them is written as the sum it stands
// for. The library must give exactly its bits. Operands are taken as accepted.
#ifndef NORVALIN_TESTS_SVD_REFERENCE_H
#define NORVALIN_TESTS_SVD_REFERENCE_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "decomposition_reference.h"

namespace norvalin_test {
namespace decomposition_reference {
namespace svd {

// Computes the thin singular value decomposition with plain loops whose order of additions is part
// of the result. thin_svd turns the operand tall, scales it by a power of two and has
// bidiagonalise reduce it to a diagonal and a superdiagonal, with the reflector vectors left in g.
// bidiagonal_svd then solves that small problem, and apply_reflectors carries its vectors back
// through g, one group at a time by apply_block. The g, tauq and taup of the reduction must
// therefore stay unchanged until both sides have been applied.
constexpr int kPanel = 32;    // bidiagonal.h kBidiagonalPanel
constexpr int kVectors = 32;  // bidiagonal_vectors.h kVectorBlock

/// x times 2^e in steps of at most 600.
inline void times_power(double* x, int count, std::ptrdiff_t stride, int e) {
    while (e != 0) {
        // One factor could overflow: for the smallest subnormal the caller's e is 1073, and 2^1073
        // is infinite. In steps it becomes 2^600 and then 2^473, both finite.
        const int step = std::max(-600, std::min(600, e));
        for (int j = 0; j < count; ++j) {
            x[j * stride] = x[j * stride] * std::ldexp(1.0, step);
        }
        e -= step;
    }
}

/// The reflector of x(0 .. k - 1): x(1 ..) its vector, x(0) beta; returns tau.
inline double reflector(double* x, int k, std::ptrdiff_t stride) {
    double largest = 0.0;
    for (int j = 0; j < k; ++j) {
        largest = std::max(largest, std::fabs(x[j * stride]));
    }
    int h = 0;
    // Tiny vectors are scaled so that their largest magnitude lies in [0.5, 1), which keeps the
    // norm and the quotients away from the subnormal range.
    if (largest > 0.0 && largest < 0x1p-900) {
        std::frexp(largest, &h);
        times_power(x, k, stride, -h);
    }
    std::vector<double> rest;
    for (int j = 1; j < k; ++j) {
        rest.push_back(x[j * stride]);
    }
    const double alpha = x[0];
    const double xnorm = norm2(rest.data(), k - 1);
    // Nothing needs eliminating: tau = 0 makes the reflector the identity, and x gets its original
    // scale back.
    if (xnorm == 0.0) {
        times_power(x, k, stride, h);
        return 0.0;
    }
    // beta takes the sign opposite to alpha, so alpha - beta adds two magnitudes and cannot
    // cancel.
    const double beta = alpha >= 0.0 ? -hypot2(alpha, xnorm) : hypot2(alpha, xnorm);
    const double tau = (beta - alpha) / beta;
    for (int j = 1; j < k; ++j) {
        x[j * stride] = x[j * stride] / (alpha - beta);
    }
    x[0] = beta;
    // Only beta is scaled back. The vector elements are quotients, in which the common factor has
    // already cancelled.
    times_power(x, 1, stride, h);
    return tau;
}

/// The blocked bidiagonal reduction of the m x n g (m >= n).
inline void bidiagonalise(Array& g, int m, int n, Array& d, Array& e, Array& tauq, Array& taup) {
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int nb = std::min(kPanel, n - j0), mm = m - j0, nn = n - j0;
        auto A = [&](int r, int c) -> double& { return g[at(j0 + r, j0 + c, n)]; };
        Array xs(static_cast<std::size_t>(mm) * nb, 0.0),
            ys(static_cast<std::size_t>(nn) * nb, 0.0);
        auto X = [&](int r, int c) -> double& { return xs[at(r, c, nb)]; };
        auto Y = [&](int r, int c) -> double& { return ys[at(r, c, nb)]; };
        Array t(static_cast<std::size_t>(nb) + 1);
        for (int i = 0; i < nb; ++i) {
            // Column i still lacks the effect of the panel's earlier reflectors. The left and
            // right parts are subtracted separately, each with its own rounding, so merging the
            // two sums could change the bits.
            for (int r = i; r < mm; ++r) {
                double s = 0.0;
                for (int c = 0; c < i; ++c)
                    s = s + A(r, c) * Y(i, c);
                A(r, i) = A(r, i) - s;
                s = 0.0;
                for (int c = 0; c < i; ++c)
                    s = s + X(r, c) * A(c, i);
                A(r, i) = A(r, i) - s;
            }
            tauq[j0 + i] = reflector(&A(i, i), mm - i, n);
            d[j0 + i] = A(i, i);
            // The last column has no row part to its right, so it gets no right reflector and e is
            // not written for it.
            if (i + 1 >= nn) {
                taup[j0 + i] = 0.0;
                continue;
            }
            // With the implied 1 stored in place, the sums below can read the whole reflector
            // vector from column i. The diagonal value is already saved in d.
            A(i, i) = 1.0;
            // Down to the scaling by tauq, these loops build column i of Y: the stale block's
            // transpose times the new vector, less what the earlier left and right reflectors
            // would have changed. t holds the short inner products, first with the earlier left
            // vectors and then with the columns of X.
            for (int c = i + 1; c < nn; ++c) {
                double s = 0.0;
                for (int r = i; r < mm; ++r)
                    s = s + A(r, c) * A(r, i);
                Y(c, i) = s;
            }
            for (int c = 0; c < i; ++c) {
                double s = 0.0;
                for (int r = i; r < mm; ++r)
                    s = s + A(r, c) * A(r, i);
                t[c] = s;
            }
            for (int c = i + 1; c < nn; ++c) {
                double s = 0.0;
                for (int q = 0; q < i; ++q)
                    s = s + Y(c, q) * t[q];
                Y(c, i) = Y(c, i) - s;
            }
            for (int c = 0; c < i; ++c) {
                double s = 0.0;
                for (int r = i; r < mm; ++r)
                    s = s + X(r, c) * A(r, i);
                t[c] = s;
            }
            for (int c = i + 1; c < nn; ++c) {
                double s = 0.0;
                for (int q = 0; q < i; ++q)
                    s = s + A(q, c) * t[q];
                Y(c, i) = tauq[j0 + i] * (Y(c, i) - s);
            }
            // Row i is updated before its own reflector is formed. The first sum includes q = i,
            // the left reflector just made, while the second stops at the earlier right ones.
            for (int c = i + 1; c < nn; ++c) {
                double s = 0.0;
                for (int q = 0; q <= i; ++q)
                    s = s + Y(c, q) * A(i, q);
                A(i, c) = A(i, c) - s;
                s = 0.0;
                for (int q = 0; q < i; ++q)
                    s = s + A(q, c) * X(i, q);
                A(i, c) = A(i, c) - s;
            }
            // When a single element is left, its tail norm is zero, so taup is 0 and e takes the
            // element unchanged.
            taup[j0 + i] = reflector(&A(i, i + 1), nn - i - 1, 1);
            e[j0 + i] = A(i, i + 1);
            A(i, i + 1) = 1.0;
            for (int r = i + 1; r < mm; ++r) {
                // This product is summed in eight interleaved lanes that are then added pairwise,
                // unlike the single running sums around it. Columns i + 1 and i + 9 both fall in
                // lane 0. Another grouping would round differently.
                double lane[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
                for (int c = i + 1; c < nn; ++c) {
                    lane[(c - i - 1) % 8] = lane[(c - i - 1) % 8] + A(r, c) * A(i, c);
                }
                X(r, i) = ((lane[0] + lane[1]) + (lane[2] + lane[3])) +
                          ((lane[4] + lane[5]) + (lane[6] + lane[7]));
            }
            // X gets the same correction as Y: the parts due to the left vectors and then to the
            // earlier right ones are removed, before the scaling by taup.
            for (int q = 0; q <= i; ++q) {
                double s = 0.0;
                for (int c = i + 1; c < nn; ++c)
                    s = s + Y(c, q) * A(i, c);
                t[q] = s;
            }
            for (int r = i + 1; r < mm; ++r) {
                double s = 0.0;
                for (int q = 0; q <= i; ++q)
                    s = s + A(r, q) * t[q];
                X(r, i) = X(r, i) - s;
            }
            for (int q = 0; q < i; ++q) {
                double s = 0.0;
                for (int c = i + 1; c < nn; ++c)
                    s = s + A(q, c) * A(i, c);
                t[q] = s;
            }
            for (int r = i + 1; r < mm; ++r) {
                double s = 0.0;
                for (int q = 0; q < i; ++q)
                    s = s + X(r, q) * t[q];
                X(r, i) = taup[j0 + i] * (X(r, i) - s);
            }
        }
        // The delayed update of the trailing block. Here both parts run into one sum that is
        // subtracted once, unlike the two subtractions used inside the panel.
        for (int r = nb; r < mm; ++r) {
            for (int c = nb; c < nn; ++c) {
                double s = 0.0;
                for (int q = 0; q < nb; ++q)
                    s = s + A(r, q) * Y(c, q);
                for (int q = 0; q < nb; ++q)
                    s = s + X(r, q) * A(q, c);
                A(r, c) = A(r, c) - s;
            }
        }
        // Puts d and e back over the stored ones. This must follow the trailing update, which
        // still reads the 1 at A(nb - 1, nb) as the head of the last row vector.
        for (int q = 0; q < nb; ++q) {
            A(q, q) = d[j0 + q];
            if (j0 + q + 1 < n)
                A(q, q + 1) = e[j0 + q];
        }
    }
}

/// c (len x cols) = (I - V T V^T) c for the group's len x nb v.
inline void apply_block(const Array& v, int len, int nb, const double* tau, double* c, int cols) {
    Array t(static_cast<std::size_t>(nb) * nb, 0.0), z(static_cast<std::size_t>(nb));
    for (int r = 0; r < nb; ++r) {
        t[at(r, r, nb)] = tau[r];
        for (int q = 0; q < r; ++q) {
            double s = 0.0;
            // Column r of v is zero above row r, so the inner product can start there.
            for (int i = r; i < len; ++i)
                s = s + v[at(i, q, nb)] * v[at(i, r, nb)];
            z[q] = s;
        }
        for (int s = 0; s < r; ++s) {
            double sum = 0.0;
            for (int q = s; q < r; ++q)
                sum = sum + t[at(s, q, nb)] * z[q];
            t[at(s, r, nb)] = (-tau[r]) * sum;
        }
    }
    // First V^T c, then T times that, then V times the result is subtracted. Both intermediate
    // products are complete before c is changed.
    Array zc(static_cast<std::size_t>(nb) * cols), y(static_cast<std::size_t>(nb) * cols);
    for (int r = 0; r < nb; ++r) {
        for (int col = 0; col < cols; ++col) {
            double s = 0.0;
            for (int i = 0; i < len; ++i)
                s = s + v[at(i, r, nb)] * c[at(i, col, cols)];
            zc[at(r, col, cols)] = s;
        }
    }
    for (int r = 0; r < nb; ++r) {
        for (int col = 0; col < cols; ++col) {
            double s = 0.0;
            for (int q = r; q < nb; ++q)
                s = s + t[at(r, q, nb)] * zc[at(q, col, cols)];
            y[at(r, col, cols)] = s;
        }
    }
    for (int i = 0; i < len; ++i) {
        for (int col = 0; col < cols; ++col) {
            double s = 0.0;
            for (int r = 0; r < nb; ++r)
                s = s + v[at(i, r, nb)] * y[at(r, col, cols)];
            c[at(i, col, cols)] = c[at(i, col, cols)] - s;
        }
    }
}

/// w (m x cols) = Q w, or with right set w (n x cols) = P w.
inline void apply_reflectors(const Array& g, int m, int n, const Array& tau, bool right, Array& w,
                             int cols) {
    // Right reflectors start one column past the diagonal, so there is one fewer of them. For n =
    // 1 the count is 0, groups is 31 / 32 = 0 and w stays as it is.
    const int count = right ? n - 1 : n;
    const int groups = (count + kVectors - 1) / kVectors;
    // Q is the product of the groups in ascending order, so multiplying w from the left has to
    // begin with the last. A count of 70 starts at 64 with 6 reflectors, then takes 32 and 0 with
    // 32 each.
    for (int grp = groups - 1; grp >= 0; --grp) {
        const int j = grp * kVectors, nb = std::min(kVectors, count - j);
        const int first = right ? j + 1 : j;
        const int len = (right ? n : m) - first;
        Array v(static_cast<std::size_t>(len) * nb, 0.0);
        for (int i = 0; i < len; ++i) {
            for (int c = 0; c < nb && c <= i; ++c) {
                // The unit diagonal is supplied here because g holds d or e in those places. Left
                // vectors are read down the columns of g and right vectors along its rows.
                v[at(i, c, nb)] = i == c  ? 1.0
                                  : right ? g[at(j + c, first + i, n)]
                                          : g[at(first + i, j + c, n)];
            }
        }
        apply_block(v, len, nb, &tau[j], &w[at(first, 0, cols)], cols);
    }
}

}  // namespace svd
}  // namespace decomposition_reference
}  // namespace norvalin_test

#include "bidiagonal_reference.h"

namespace norvalin_test {
namespace decomposition_reference {

/// The thin SVD of the m x n a: s descending, and when u is not null u (m x r) and v
/// (n x r). False when the iteration does not converge; limits > 0 stand for those of
/// the library's iteration_limits_for_testing.
inline bool thin_svd(const Array& a, int m, int n, Array& s, Array* u, Array* v, int limit = 0,
                     int secular_limit = 0) {
    const int k = std::min(m, n), l = std::max(m, n);
    const bool tall = m >= n;
    s.assign(static_cast<std::size_t>(k), 0.0);
    // u alone decides whether vectors are wanted, so v must be non-null whenever u is.
    if (u) {
        u->assign(static_cast<std::size_t>(m) * k, 0.0);
        v->assign(static_cast<std::size_t>(n) * k, 0.0);
    }
    if (k == 0) {
        return true;
    }
    // A wide operand is transposed, so the reduction sees at least as many rows as columns. As a =
    // U S V^T gives a^T = V S U^T, the two factors change places when they are stored at the end.
    Array g(static_cast<std::size_t>(l) * k);
    for (int r = 0; r < l; ++r) {
        for (int c = 0; c < k; ++c) {
            g[at(r, c, k)] = tall ? a[at(r, c, n)] : a[at(c, r, n)];
        }
    }
    const int ex = exponent_of(g);
    scale(g, -ex);
    Array e(k, 0.0), tauq(k), taup(k);
    svd::bidiagonalise(g, l, k, s, e, tauq, taup);
    // The largest magnitude of the bidiagonal sets the scale of the tolerance passed on, which is
    // DBL_EPSILON times that value.
    double largest = 0.0;
    for (int i = 0; i < k; ++i) {
        largest = std::max(largest, std::fabs(s[i]));
        if (i + 1 < k)
            largest = std::max(largest, std::fabs(e[i]));
    }
    Array ut, vt;
    if (!svd::bidiagonal_svd(s, e, k, ut, vt, DBL_EPSILON * largest, limit, secular_limit)) {
        return false;
    }
    if (u) {
        // wl has l rows but only its top k are filled. The zeros below pad the small factor to
        // full height before the left reflectors are applied.
        Array wl(static_cast<std::size_t>(l) * k, 0.0), ws(static_cast<std::size_t>(k) * k);
        for (int i = 0; i < k; ++i) {
            for (int j = 0; j < k; ++j) {
                // ut and vt hold one vector per row, so they are transposed into the column layout
                // that apply_reflectors expects.
                wl[at(i, j, k)] = ut[at(j, i, k)];
                ws[at(i, j, k)] = vt[at(j, i, k)];
            }
        }
        svd::apply_reflectors(g, l, k, tauq, false, wl, k);
        svd::apply_reflectors(g, l, k, taup, true, ws, k);
        (tall ? *u : *v) = wl;
        (tall ? *v : *u) = ws;
    }
    // Only the singular values carry the scaling of g, so the vectors need no correction.
    scale(s, ex);
    return true;
}

}  // namespace decomposition_reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SVD_REFERENCE_H
