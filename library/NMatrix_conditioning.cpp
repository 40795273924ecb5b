// SPDX-License-Identifier: MIT
// NMatrix: the norms, the log-determinant, the triangular solve and the expert solve.
// Each checks its shapes, works on copies through factors.h and detail/ (condition.h,
// triangular.h, equilibration.h, refinement.h), reports a refusal and stores its results
// only when it succeeds.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include "NMatrix.h"
#include "detail/arrays.h"
#include "detail/equilibration.h"
#include "detail/refinement.h"
#include "detail/triangular.h"
#include "factors.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using kernels::row_of;

namespace {

/// The largest of the sums in increasing order, or m.Max_Abs() (its first NaN) when a
/// sum is NaN: a sum of magnitudes is NaN only where an element is.
double largest_sum(const std::vector<double>& sums, const NMatrix& m) {
    double largest = 0.0;
    for (const double s : sums) {
        if (std::isnan(s)) {
            // The sums are per column, so the first NaN sum need not hold the first NaN element;
            // Max_Abs scans in storage order instead.
            return m.Max_Abs();
        }
        largest = s > largest ? s : largest;
    }
    return largest;
}

// Negative dimensions also give false, which lets the norms convert columns to an unsigned size
// and index rows without further tests.
bool has_elements(const NMatrix& m) {
    return m.rows > 0 && m.columns > 0 && m.data != nullptr;
}

}  // namespace

// Takes the largest column sum of magnitudes. All column sums grow together while the rows are
// walked in storage order: rows (1, -2) and (3, 4) give sums 4 and 6, so the norm is 6.
double NMatrix::Norm_1() const {
    if (!has_elements(*this)) {
        return 0.0;
    }
    std::vector<double> sums(static_cast<std::size_t>(columns), 0.0);
    for (int i = 0; i < rows; ++i) {
        const double* row = row_of(data, i, columns);
        for (int j = 0; j < columns; ++j) {
            sums[static_cast<std::size_t>(j)] =
                sums[static_cast<std::size_t>(j)] + std::fabs(row[j]);
        }
    }
    return largest_sum(sums, *this);
}

// Takes the largest row sum of magnitudes, which needs one running sum: rows (1, -2) and (3, 4)
// give 3 and 7, so the norm is 7.
double NMatrix::Norm_Inf() const {
    if (!has_elements(*this)) {
        return 0.0;
    }
    double largest = 0.0;
    for (int i = 0; i < rows; ++i) {
        const double* row = row_of(data, i, columns);
        double s = 0.0;
        for (int j = 0; j < columns; ++j) {
            s = s + std::fabs(row[j]);
        }
        if (std::isnan(s)) {
            return Max_Abs();
        }
        largest = s > largest ? s : largest;
    }
    return largest;
}

// The determinant is sign times the exponential of the result, which stays representable where the
// determinant itself would overflow or underflow. A matrix that is not square gives NaN and leaves
// sign unset.
double NMatrix::Log_Abs_Determinant(int& sign) const {
    const int n = rows;
    if (n < 0 || columns != n) {
        reports::write(*this, reports::kLogAbsDeterminant);
        return std::numeric_limits<double>::quiet_NaN();
    }
    internal::LUFactors f;
    // A result of 0 or more from factor_lu means singular, a negative one success. Singular gives
    // sign 0 and the logarithm of zero, minus infinity.
    if (internal::factor_lu(data, n, f) >= 0) {
        sign = 0;
        return -std::numeric_limits<double>::infinity();
    }
    return internal::lu_log_abs_determinant(f, sign);
}

// Solves with the triangle of t that form selects. Form 0 means lower, with the stored diagonal,
// not transposed; the flags combine freely, and any other bit is refused.
int NMatrix::Triangular_Solve(const NMatrix& t, const NMatrix& b, int form) {
    const int n = t.rows;
    if (n < 0 || t.columns != n || b.rows != n || b.columns < 0 || rows != n ||
        columns != b.columns) {
        reports::write(*this, reports::kTriangularSolve);
        return 1;
    }
    if ((form & ~(Upper | Unit_Diagonal | Transposed)) != 0) {
        reports::write(*this, reports::kTriangularSolveForm);
        return 1;
    }
    const bool unit = (form & Unit_Diagonal) != 0;
    // With Unit_Diagonal the stored diagonal is not tested, so zeros there are accepted. Otherwise
    // a zero is refused before any solving, as the solve would divide by it.
    for (int i = 0; i < n && !unit; ++i) {
        if (row_of(t.data, i, n)[i] == 0.0) {
            reports::write(*this, reports::kTriangularSolveSingular);
            return 1;
        }
    }
    // The solve overwrites this copy of b, and *this is written after t and b have been read, so
    // the receiver may be either of them.
    std::vector<double> x = internal::elements_of(b);
    if (!x.empty()) {
        kernels::triangular_solve(t.data, n, n, (form & Upper) == 0, unit, (form & Transposed) != 0,
                                  x.data(), b.columns);
    }
    internal::store(*this, n, b.columns, x);
    return 0;
}

// Scales the system, factors it, solves, refines, then undoes the column scaling. Both refusals
// return before any output argument or *this is changed.
int NMatrix::Solve_Expert(const NMatrix& a, const NMatrix& b, double& reciprocal_condition,
                          NMatrix& forward_errors, NMatrix& backward_errors) {
    const int n = a.rows;
    if (n < 0 || a.columns != n || b.rows != n || b.columns < 0 || rows != n ||
        columns != b.columns) {
        reports::write(*this, reports::kSolveExpert);
        return 1;
    }
    const int k = b.columns;
    const std::size_t count = static_cast<std::size_t>(k);
    std::vector<double> forward(count, 0.0), backward(count, 0.0);
    std::vector<double> x = internal::elements_of(b);
    // A system with n = 0 skips the block below and reports condition 1 and zero errors.
    double condition = 1.0;
    if (n > 0) {
        // The equilibrated system diag(2^r) a diag(2^c) y = diag(2^r) b, x = diag(2^c) y.
        std::vector<double> scaled = internal::elements_of(a);
        std::vector<int> r(static_cast<std::size_t>(n)), c(static_cast<std::size_t>(n));
        // r and c receive exponents of two, so scaling changes no significant digits unless a
        // value overflows or underflows. The returned flags are needed later to decide whether
        // columns must be scaled back.
        const int scaling = kernels::equilibration(scaled.data(), n, n, r.data(), c.data());
        kernels::apply_equilibration(scaled.data(), n, n, r.data(), c.data());
        internal::LUFactors f;
        if (internal::factor_lu(scaled.data(), n, f) >= 0) {
            reports::write(*this, reports::kSolveExpertSingular);
            return 1;
        }
        // This describes the scaled matrix, whose factors f holds, and not a as passed in.
        condition = internal::lu_reciprocal_condition(f);
        std::vector<double> rhs = x;
        for (int i = 0; i < n; ++i) {
            // The right-hand sides need the same row factors as the matrix: an exponent of 3
            // multiplies row i by 8.
            const double scale = std::ldexp(1.0, r[static_cast<std::size_t>(i)]);
            for (int j = 0; j < k; ++j) {
                row_of(rhs.data(), i, k)[j] = row_of(rhs.data(), i, k)[j] * scale;
            }
        }
        // The solve overwrites x, while rhs must survive for the refinement.
        x = rhs;
        internal::solve_lu(f, x, k, false);
        if (k > 0) {
            std::vector<double> column(static_cast<std::size_t>(n));
            // Refinement works wholly on the scaled system, so matrix, factors, rhs and x must all
            // still be in scaled form here. The callback solves for one vector in place, through
            // the scratch column because solve_lu takes a vector.
            kernels::refine(
                scaled.data(), n, n,
                [&f, &column](double* v, bool transposed) {
                    std::copy(v, v + f.n, column.begin());
                    internal::solve_lu(f, column, 1, transposed);
                    std::copy(column.begin(), column.end(), v);
                },
                rhs.data(), x.data(), k, forward.data(), backward.data());
        }
        if ((scaling & kernels::kColumns) != 0) {
            // colcnd = the smallest column scale over the largest, as dgesvx divides by.
            int smallest = c[0], largest = c[0];
            for (const int e : c) {
                smallest = std::min(smallest, e);
                largest = std::max(largest, e);
            }
            // Scaling rows of y back to x can enlarge the relative error by the spread of the
            // column scales, so the forward bounds are divided by this ratio. Exponents -1 and 2
            // give 2^-3 = 0.125, and a bound of 1e-15 becomes 8e-15. The backward errors stay as
            // they are.
            const double ratio = std::ldexp(1.0, smallest - largest);
            for (int i = 0; i < n; ++i) {
                const double scale = std::ldexp(1.0, c[static_cast<std::size_t>(i)]);
                for (int j = 0; j < k; ++j) {
                    row_of(x.data(), i, k)[j] = row_of(x.data(), i, k)[j] * scale;
                }
            }
            for (double& e : forward) {
                e = e / ratio;
            }
        }
    }
    // Every buffer is allocated before any receiver changes, so that a failed allocation
    // leaves them all as they were.
    std::unique_ptr<double[]> fresh_forward = internal::buffer_for(forward_errors, 1, k);
    std::unique_ptr<double[]> fresh_backward = internal::buffer_for(backward_errors, 1, k);
    // From here on a and b are no longer read, so the receiver may be either. Each error matrix
    // becomes 1 x k, one entry per right-hand side.
    internal::store(*this, n, k, x);
    internal::adopt(forward_errors, 1, k, std::move(fresh_forward), forward);
    internal::adopt(backward_errors, 1, k, std::move(fresh_backward), backward);
    reciprocal_condition = condition;
    return 0;
}

}  // namespace Norvalin
