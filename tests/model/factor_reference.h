// SPDX-License-Identifier: MIT
// Test helper: plain reference versions of the kept factorisations, the norms, the
// log-determinant, the triangular solve, the condition estimate and the expert solve,
// written from their documented order of operations, element by element, over the
// solvers' reference (solver_reference.h). The library must give exactly their bits.
#ifndef NORVALIN_TESTS_FACTOR_REFERENCE_H
#define NORVALIN_TESTS_FACTOR_REFERENCE_H

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <vector>

#include "solver_reference.h"

namespace norvalin_test {
namespace reference {

/// The first NaN of a in row-major order, its sign cleared; 0.0 when there is none.
inline double first_nan(const Dense& a) {
    for (const double x : a.v) {
        if (std::isnan(x)) {
            return std::fabs(x);
        }
    }
    return 0.0;
}

/// The largest column sum (columns true) or row sum of |a(i, j)|, each from 0.0 in
/// increasing index; the first NaN of a when an element is NaN.
inline double norm_of(const Dense& a, bool columns) {
    // NaN has to be caught first: the comparison that keeps the largest sum is false for a NaN sum
    // and would silently drop it.
    const double nan = first_nan(a);
    if (std::isnan(nan)) {
        return nan;
    }
    double largest = 0.0;
    const int outer = columns ? a.columns : a.rows;
    const int inner = columns ? a.rows : a.columns;
    for (int o = 0; o < outer; ++o) {
        double s = 0.0;
        for (int i = 0; i < inner; ++i) {
            s = s + std::fabs(columns ? a(i, o) : a(o, i));
        }
        largest = s > largest ? s : largest;
    }
    return largest;
}
inline double matrix_norm_1(const Dense& a) {
    return norm_of(a, true);
}
inline double matrix_norm_inf(const Dense& a) {
    return norm_of(a, false);
}

/// Solves op(T) X = x in place, column by column; `lower`, `unit`, `transposed` as the
/// library's Triangular_Form; j decreasing for the transpose of a lower triangle.
inline void triangular(const Dense& t, bool lower, bool unit, bool transposed, Dense& x) {
    const int n = t.rows;
    auto e = [&](int i, int j) { return transposed ? t(j, i) : t(i, j); };
    // Transposing turns a lower triangle into an upper one, so substitution runs from the first
    // row only when exactly one of the two flags is set.
    const bool forward = lower != transposed;
    for (int c = 0; c < x.columns; ++c) {
        for (int s = 0; s < n; ++s) {
            const int i = forward ? s : n - 1 - s;
            // Only a lower triangle transposed takes j downwards; an upper one untransposed goes
            // up from i + 1. The order of the subtractions decides the rounding, so the two cases
            // can't be merged.
            if (!forward && transposed) {  // j decreasing
                for (int j = n - 1; j > i; --j) {
                    x(i, c) = x(i, c) - e(i, j) * x(j, c);
                }
            } else {
                for (int j = forward ? 0 : i + 1; j < (forward ? i : n); ++j) {
                    x(i, c) = x(i, c) - e(i, j) * x(j, c);
                }
            }
            // With unit set the diagonal is never read, which lets L share its array with U, whose
            // diagonal is stored there.
            if (!unit) {
                x(i, c) = x(i, c) / e(i, i);
            }
        }
    }
}

/// log |d(0) d(1) ... d(n-1)| + exponent ln 2 by exact renormalisation and the
/// documented series; the number of negative d(i).
inline double log_abs_product(const std::vector<double>& d, long long exponent, int& negatives) {
    negatives = 0;
    bool zero = false, infinite = false;
    double m = 1.0;
    long long e = exponent;
    for (const double x : d) {
        if (std::isnan(x)) {
            negatives = 0;
            return std::numeric_limits<double>::quiet_NaN();
        }
        // Only values below zero count, so -0.0 is not a negative; it sets zero instead.
        negatives += x < 0.0 ? 1 : 0;
        zero = zero || x == 0.0;
        infinite = infinite || std::isinf(x);
        if (x != 0.0 && !std::isinf(x)) {
            int k = 0;
            // m is brought back into [0.5, 1) after each factor, so the product can't overflow or
            // underflow however long d is. For d = {3, 5}: 0.75 with e = 2, then 0.75 * 0.625 =
            // 0.46875 with e = 5, renormalised to 0.9375 with e = 4, and 0.9375 * 16 = 15.
            m = m * std::frexp(std::fabs(x), &k);
            e += k;
            m = std::frexp(m, &k);
            e += k;
        }
    }
    // Zero is tested before infinity, so a product holding both gives minus infinity.
    if (zero) {
        return -std::numeric_limits<double>::infinity();
    }
    if (infinite) {
        return std::numeric_limits<double>::infinity();
    }
    // Moves m to about [0.707, 1.414), which keeps |z| below about 0.172 so that the short series
    // is enough.
    if (m < 0.70710678118654752) {
        m = 2.0 * m;
        e -= 1;
    }
    const double z = (m - 1.0) / (m + 1.0);
    const double w = z * z;
    // Horner's scheme for 1 + w/3 + w^2/5 + ... + w^11/23; log m is then 2 z p.
    double p = 1.0 / 23.0;
    for (int q = 21; q >= 1; q -= 2) {
        p = p * w + 1.0 / q;
    }
    const double de = static_cast<double>(e);
    // The two constants add up to ln 2. The small part is added to the series before the large
    // part, so that its digits are not lost.
    return de * 6.93147180369123816490e-01 + ((2.0 * z) * p + de * 1.90821492927058770002e-10);
}

/// Hager-Higham estimate of |B|_1, B given by apply(x, transposed), as documented.
inline double one_norm_estimate(int n,
                                const std::function<void(std::vector<double>&, bool)>& apply) {
    auto sum = [](const std::vector<double>& v) {
        double s = 0.0;
        for (const double x : v) {
            s = s + std::fabs(x);
        }
        return s;
    };
    // Zero of either sign counts as +1, and NaN as -1 because the comparison fails.
    auto sgn = [](double x) { return x >= 0.0 ? 1.0 : -1.0; };
    auto first_max = [](const std::vector<double>& v) {
        std::size_t j = 0;
        for (std::size_t i = 1; i < v.size(); ++i) {
            // The strict comparison keeps the first index among equal magnitudes.
            j = std::fabs(v[i]) > std::fabs(v[j]) ? i : j;
        }
        return j;
    };
    const std::size_t m = static_cast<std::size_t>(n);
    // The start vector has 1-norm 1. n must be at least 1; the callers here return earlier for an
    // empty matrix.
    std::vector<double> x(m, 1.0 / n), s(m);
    apply(x, false);
    // For n == 1 the single product is already exact, and leaving here keeps the later division by
    // n - 1 away from zero.
    if (n == 1) {
        return std::fabs(x[0]);
    }
    double est = sum(x);
    for (std::size_t i = 0; i < m; ++i) {
        s[i] = sgn(x[i]);
        x[i] = s[i];
    }
    apply(x, true);
    std::size_t j = first_max(x);
    for (int iteration = 2;; ++iteration) {
        x.assign(m, 0.0);
        // A unit vector picks out column j of B, so the new estimate is the 1-norm of a real
        // column.
        x[j] = 1.0;
        apply(x, false);
        const double old = est;
        est = sum(x);
        bool same = true;
        for (std::size_t i = 0; i < m; ++i) {
            same = same && sgn(x[i]) == s[i];
        }
        // An unchanged sign vector would lead to the same transposed product again, so the search
        // has converged; an estimate that did not grow also ends it.
        if (same || est <= old) {
            break;
        }
        for (std::size_t i = 0; i < m; ++i) {
            s[i] = sgn(x[i]);
            x[i] = s[i];
        }
        apply(x, true);
        const std::size_t last = j;
        j = first_max(x);
        // Goes on only while the largest element has moved to a place of different magnitude, and
        // for iterations 2 to 5 at most.
        if (!(std::fabs(x[last]) != std::fabs(x[j]) && iteration < 5)) {
            break;
        }
    }
    for (std::size_t i = 0; i < m; ++i) {
        // A last probe with alternating signs and growing size, for matrices that mislead the
        // search above. For n = 3 it is 1, -1.5, 2.
        x[i] = (i % 2 == 0 ? 1.0 : -1.0) * (1.0 + static_cast<double>(i) / (n - 1));
    }
    apply(x, false);
    // The probe's own 1-norm is 3n/2 (4.5 for n = 3), so t is |Bx| / |x|, which can only raise the
    // estimate.
    const double t = 2.0 * (sum(x) / static_cast<double>(3 * m));
    return t > est ? t : est;
}

inline double reciprocal_condition(double norm, double estimate) {
    // NaN is tested first, or an infinite norm beside a NaN estimate would give 0.0.
    if (std::isnan(norm) || std::isnan(estimate)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::isinf(norm) || std::isinf(estimate) || norm == 0.0 || estimate == 0.0) {
        return 0.0;
    }
    // Two divisions avoid the product estimate * norm, which could overflow.
    return (1.0 / estimate) / norm;
}

/// The kept LU of a: a 2^exponent factorised, its 1-norm, and the column of a refusal.
struct LU {
    Dense f;
    std::vector<int> pivots;
    // zero_pivot stays -1 unless a factorisation is refused.
    int exponent = 0, interchanges = 0, zero_pivot = -1;
    double norm = 0.0;
};

/// False (and zero_pivot set) when singular.
inline bool factor(const Dense& a, LU& lu) {
    lu.f = a;
    lu.exponent = safe_exponent(lu.f);
    scale(lu.f, lu.exponent);
    // The norm must be taken before the factorisation overwrites lu.f, and after the scaling, so
    // that it belongs to the matrix actually factorised.
    lu.norm = lu.f.rows > 0 ? matrix_norm_1(lu.f) : 0.0;
    lu.zero_pivot = -1;
    // The namespace is spelt out because the parameter lu hides the function. A negative count
    // signals a singular matrix; an empty one gives 0 and is accepted.
    lu.interchanges = lu.f.rows > 0 ? reference::lu(lu.f, lu.pivots, &lu.zero_pivot) : 0;
    return lu.interchanges >= 0;
}

/// x = (a 2^e)^-1 x or its transpose's, unscaled.
inline void substitute(const LU& lu, Dense& x, bool transposed) {
    if (!transposed) {
        lu_substitute(lu.f, lu.pivots, x);
        return;
    }
    // The factors are undone in the opposite order to the plain solve: U transposed, then unit L
    // transposed, then the row interchanges from last to first.
    triangular(lu.f, false, false, true, x);
    triangular(lu.f, true, true, true, x);
    for (int j = lu.f.rows - 1; j >= 0; --j) {
        for (int c = 0; c < x.columns; ++c) {
            std::swap(x(j, c), x(lu.pivots[static_cast<std::size_t>(j)], c));
        }
    }
}

/// X = a^-1 b (or a^-T b), with b's safe-range scaling as the solvers'.
inline Dense solve(const LU& lu, Dense b, bool transposed) {
    const int eb = safe_exponent(b);
    scale(b, eb);
    substitute(lu, b, transposed);
    // Solving (a 2^e) y = b 2^eb gives y = x 2^(eb - e), so x needs the factor 2^(e - eb): with e
    // = 3 and eb = 5 the result is scaled by 2^-2.
    scale(b, lu.exponent - eb);
    return b;
}

inline double log_abs_determinant(const LU& lu, int& sign) {
    std::vector<double> d;
    for (int i = 0; i < lu.f.rows; ++i) {
        d.push_back(lu.f(i, i));
    }
    int negatives = 0;
    // Each of the n rows was scaled by 2^exponent, so the determinant carries 2^(n exponent),
    // taken off here as a logarithm.
    const double log =
        log_abs_product(d, -static_cast<long long>(lu.f.rows) * lu.exponent, negatives);
    // Each interchange flips the sign as a negative pivot does: two negatives and one interchange
    // make 3, hence -1. NaN and a zero determinant give 0.
    sign = std::isnan(log) || log == -std::numeric_limits<double>::infinity()
               ? 0
               : ((negatives + lu.interchanges) % 2 == 0 ? 1 : -1);
    return log;
}

inline double reciprocal_condition(const LU& lu) {
    const int n = lu.f.rows;
    if (n == 0) {
        return 1.0;
    }
    // Uses the unscaled substitution, so the estimate is for the same scaled matrix as lu.norm;
    // the power of two cancels in their product.
    const double estimate = one_norm_estimate(n, [&](std::vector<double>& x, bool transposed) {
        Dense column(n, 1);
        column.v = x;
        substitute(lu, column, transposed);
        x = column.v;
    });
    return reciprocal_condition(lu.norm, estimate);
}

/// The kept Cholesky factor: L 2^half, the 1-norm of the symmetric a 2^(2 half).
struct Cholesky {
    Dense l;
    int half = 0, zero_pivot = -1;
    double norm = 0.0;
};

inline bool factor(const Dense& a, Cholesky& c) {
    const int n = a.rows;
    Dense w(n, n);
    // Only the lower triangle is copied, so nothing above a's diagonal can influence the scaling
    // or the norm.
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            w(i, j) = a(i, j);
        }
    }
    const int e = safe_exponent(w);
    // Halves rounding down, also for negative e: -3 gives -2, where plain division would give -1.
    // The even exponent 2 half lets the factor carry exactly 2^half.
    const int half = e >= 0 ? e / 2 : (e - 1) / 2;
    scale(w, 2 * half);
    // A column sum needs whole columns, so the lower triangle is mirrored before the norm is
    // taken.
    Dense full(n, n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            full(i, j) = j <= i ? w(i, j) : w(j, i);
        }
    }
    c.norm = n > 0 ? matrix_norm_1(full) : 0.0;
    c.zero_pivot = -1;
    int h = 0;
    const bool done = cholesky_scaled(a, c.l, h, &c.zero_pivot);
    c.half = h;
    return done;
}

// The kept factor is not read: the solution is worked out again from a, so the caller must pass
// the matrix that was factorised.
inline Dense solve(const Cholesky&, const Dense& a, const Dense& b) {
    Dense x;
    cholesky_solve(a, b, x);
    return x;
}

inline double determinant(const Cholesky& c) {
    double d = 1.0;
    for (int i = 0; i < c.l.rows; ++i) {
        d = d * c.l(i, i);
    }
    d = d * d;
    // The scaled matrix is a 2^(2 half), so its determinant is too large by 2^(2 n half); for n =
    // 3 and half = 2 the exponent taken off is 12.
    return c.half == 0 ? d : std::ldexp(d, -2 * c.l.rows * c.half);
}

inline double log_abs_determinant(const Cholesky& c, int& sign) {
    std::vector<double> d;
    for (int i = 0; i < c.l.rows; ++i) {
        d.push_back(c.l(i, i));
    }
    int negatives = 0;
    // Here the scaling is that of L alone, n times half; doubling the logarithm below accounts for
    // both factors.
    const double log = log_abs_product(d, -static_cast<long long>(c.l.rows) * c.half, negatives);
    sign = std::isnan(log) ? 0 : 1;
    return 2.0 * log;
}

inline double reciprocal_condition(const Cholesky& c) {
    const int n = c.l.rows;
    if (n == 0) {
        return 1.0;
    }
    // The transposed flag is ignored because the inverse of a symmetric matrix is symmetric.
    const double estimate = one_norm_estimate(n, [&](std::vector<double>& x, bool) {
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < i; ++j) {
                x[i] = x[i] - c.l(i, j) * x[j];
            }
            x[i] = x[i] / c.l(i, i);
        }
        for (int i = n - 1; i >= 0; --i) {
            // j rises here, while triangular() lowers it for a transposed lower triangle; the
            // rounding differs, so that function can't simply replace this loop.
            for (int j = i + 1; j < n; ++j) {
                x[i] = x[i] - c.l(j, i) * x[j];
            }
            x[i] = x[i] / c.l(i, i);
        }
    });
    return reciprocal_condition(c.norm, estimate);
}

/// The expert solve's results.
struct Expert {
    Dense x;
    double reciprocal_condition = 1.0;
    std::vector<double> forward, backward;
};

/// dgesvx with power-of-two equilibration and dgerfs, as documented; false when the
/// equilibrated a is singular.
inline bool solve_expert(const Dense& a, const Dense& b, Expert& out) {
    const int n = a.rows, k = b.columns;
    // These presets are the whole answer for an empty system, and they are also what out holds
    // when a singular matrix makes the function return false.
    out.forward.assign(static_cast<std::size_t>(k), 0.0);
    out.backward.assign(static_cast<std::size_t>(k), 0.0);
    out.x = b;
    out.reciprocal_condition = 1.0;
    if (n == 0) {
        return true;
    }
    const double tiny = 0x1p-1022, huge = 0x1p1022;
    // Holding the maxima within these limits keeps the scale factors 2^-1022 to 2^1022 finite and
    // normal, even for an infinite element.
    auto clamp = [&](double x) { return std::min(std::max(x, tiny), huge); };
    std::vector<int> r(n, 0), c(n, 0), rs(n), cs(n);
    std::vector<double> row(n, 0.0), col(n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            row[i] = std::fabs(a(i, j)) > row[i] ? std::fabs(a(i, j)) : row[i];
        }
    }
    bool rows = false, columns = false;
    const double rmin = *std::min_element(row.begin(), row.end());
    const double rmax = *std::max_element(row.begin(), row.end());
    // A zero row, or below a zero column, leaves both scalings off.
    if (rmin != 0.0) {
        for (int i = 0; i < n; ++i) {
            // Brings the row's largest element into [1, 2): for 10 the exponent is 3, and 10 / 8 =
            // 1.25.
            rs[i] = -std::ilogb(clamp(row[i]));
        }
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                // Column maxima are measured on the row-scaled matrix, even if the row scaling is
                // later found not to be needed.
                const double x = std::fabs(a(i, j)) * std::ldexp(1.0, rs[i]);
                col[j] = x > col[j] ? x : col[j];
            }
        }
        const double cmin = *std::min_element(col.begin(), col.end());
        const double cmax = *std::max_element(col.begin(), col.end());
        if (cmin != 0.0) {
            for (int j = 0; j < n; ++j) {
                cs[j] = -std::ilogb(clamp(col[j]));
            }
            const double rowcnd = std::max(rmin, tiny) / std::min(rmax, huge);
            const double colcnd = std::max(cmin, tiny) / std::min(cmax, huge);
            const double small = 0x1p-1022 / 0x1p-52;
            // Rows are scaled when their maxima differ more than tenfold or the largest is near
            // the ends of the range: maxima of 1 and 100 give 0.01 and turn it on. Written
            // negated, as for the columns, where only the ratio counts.
            rows = !(rowcnd >= 0.1 && rmax >= small && rmax <= 1.0 / small);
            columns = !(colcnd >= 0.1);
            if (rows) {
                r = rs;
            }
            if (columns) {
                c = cs;
            }
        }
    }
    Dense s = a, rhs = b;
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            s(i, j) = s(i, j) * std::ldexp(1.0, r[i]) * std::ldexp(1.0, c[j]);
        }
        for (int j = 0; j < k; ++j) {
            // Only row factors touch the right-hand side; the column factors change the unknowns
            // and are applied to x at the end.
            rhs(i, j) = rhs(i, j) * std::ldexp(1.0, r[i]);
        }
    }
    LU lu;
    if (!factor(s, lu)) {
        return false;
    }
    out.reciprocal_condition = reciprocal_condition(lu);
    Dense x = k > 0 ? solve(lu, rhs, false) : rhs;
    auto solve_vector = [&](std::vector<double>& v, bool transposed) {
        Dense column(n, 1);
        column.v = v;
        v = solve(lu, column, transposed).v;
    };
    const double eps = 0x1p-53, nz = n + 1.0, safe1 = nz * 0x1p-1022, safe2 = safe1 / eps;
    for (int col_index = 0; col_index < k; ++col_index) {
        std::vector<double> xc(n), bc(n), res(n), w(n);
        for (int i = 0; i < n; ++i) {
            xc[i] = x(i, col_index);
            bc[i] = rhs(i, col_index);
        }
        // 3.0 lets the first correction through, since 2 berr is then compared with a value it
        // normally can't exceed.
        double last = 3.0, berr = 0.0;
        for (int count = 1;; ++count) {
            berr = 0.0;
            for (int i = 0; i < n; ++i) {
                double ri = bc[i], wi = std::fabs(bc[i]);
                for (int j = 0; j < n; ++j) {
                    ri = ri - s(i, j) * xc[j];
                    wi = wi + std::fabs(s(i, j)) * std::fabs(xc[j]);
                }
                res[i] = ri;
                w[i] = wi;
                // For a tiny denominator safe1 is added above and below, so an all-zero row with a
                // zero right-hand side gives 1 and not 0 / 0.
                const double ratio =
                    wi > safe2 ? std::fabs(ri) / wi : (std::fabs(ri) + safe1) / (wi + safe1);
                // Once NaN, berr stays NaN, because no later ratio compares greater; the loop test
                // then fails and refinement stops.
                berr = ratio > berr || std::isnan(ratio) ? ratio : berr;
            }
            // Refines at most five times, and only while the error at least halves: 1e-10 followed
            // by 6e-11 stops. Leaving before the solve keeps res and w as the residual and weights
            // of the final xc, which the forward bound needs.
            if (!(berr > eps && 2.0 * berr <= last && count <= 5)) {
                break;
            }
            solve_vector(res, false);
            for (int i = 0; i < n; ++i) {
                xc[i] = xc[i] + res[i];
            }
            last = berr;
        }
        for (int i = 0; i < n; ++i) {
            w[i] = w[i] > safe2 ? std::fabs(res[i]) + nz * eps * w[i]
                                : std::fabs(res[i]) + nz * eps * w[i] + safe1;
        }
        // The estimated matrix is diag(w) times the transposed inverse. Its 1-norm is the infinity
        // norm of inverse times diag(w), which bounds the largest error in xc; hence the
        // transposed solve in the untransposed branch.
        const double bound = one_norm_estimate(n, [&](std::vector<double>& v, bool transposed) {
            if (transposed) {
                for (int i = 0; i < n; ++i) {
                    v[i] = w[i] * v[i];
                }
                solve_vector(v, false);
            } else {
                solve_vector(v, true);
                for (int i = 0; i < n; ++i) {
                    v[i] = w[i] * v[i];
                }
            }
        });
        double largest = 0.0;
        for (const double v : xc) {
            largest = std::fabs(v) > largest ? std::fabs(v) : largest;
        }
        out.backward[col_index] = berr;
        // The bound is relative to the largest element of the solution, or left absolute when the
        // solution is zero.
        out.forward[col_index] = largest != 0.0 ? bound / largest : bound;
        for (int i = 0; i < n; ++i) {
            x(i, col_index) = xc[i];
        }
    }
    if (columns) {
        const int smallest = *std::min_element(c.begin(), c.end());
        const int largest = *std::max_element(c.begin(), c.end());
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < k; ++j) {
                x(i, j) = x(i, j) * std::ldexp(1.0, c[i]);
            }
        }
        for (double& e : out.forward) {
            // The bounds were found for the scaled unknowns, and undoing unequal column factors
            // can worsen them: for c = {-3, 0} the divisor is 1/8, so each grows eightfold.
            e = e / std::ldexp(1.0, smallest - largest);
        }
    }
    out.x = x;
    return true;
}

}  // namespace reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_FACTOR_REFERENCE_H
