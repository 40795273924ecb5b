// SPDX-License-Identifier: MIT
// NMatrix: the solver members: linear systems, determinant, inverse, Cholesky
// factorisation and least squares. Each checks the shapes, factorises a working copy
// with the routines of detail/ (lu.h, cholesky.h, householder.h, back_substitution.h),
// reports a refusal and stores its result only when it succeeds. Every routine runs in
// one order of operations that depends only on the operands' shapes, on the calling
// thread; loops may be vectorised across independent elements, never within one sum
// (the library is compiled without contraction and without reassociation).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "NMatrix.h"
#include "detail/arrays.h"
#include "detail/back_substitution.h"
#include "detail/cholesky.h"
#include "detail/householder.h"
#include "detail/lu.h"
#include "detail/safe_range.h"
#include "reports.h"

namespace Norvalin {

using kernels::row_of;

namespace {

/// True when a is square (n x n, n >= 0), b has n rows and x has b's shape.
bool fits_system(const NMatrix& x, const NMatrix& a, const NMatrix& b) {
    const int n = a.rows;
    return n >= 0 && a.columns == n && b.rows == n && b.columns >= 0 && x.rows == n &&
           x.columns == b.columns;
}

/// The rows * columns elements of m (both non-negative) as a new array.
std::vector<double> elements_of(const NMatrix& m) {
    const std::size_t n = static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns);
    return n == 0 ? std::vector<double>() : std::vector<double>(m.data, m.data + n);
}

/// Row stride of the factorisations' working copy of an n x n matrix: n rounded up to
/// whole 64-byte lines, made an odd number of lines, so that the rows of one column do
/// not all fall into the same cache set (as they would for n a multiple of 512). It
/// places the elements only: no result depends on it.
int padded_stride(int n) {
    int lda = (n + 7) / 8 * 8;
    if ((lda / 8) % 2 == 0) {
        lda += 8;
    }
    return lda;
}

/// The n x n a (or, with lower_only, its lower triangle, the rest 0.0) in a working copy
/// of row stride lda.
std::vector<double> working_copy(const NMatrix& a, int lda, bool lower_only) {
    const int n = a.rows;
    std::vector<double> w;
    w.reserve(static_cast<std::size_t>(n) * static_cast<std::size_t>(lda));
    for (int i = 0; i < n; ++i) {
        // Each element is written once: the row's part, then zeros to the stride.
        const double* from = row_of(a.data, i, n);
        const int part = lower_only ? i + 1 : n;
        w.insert(w.end(), from, from + part);
        w.insert(w.end(), static_cast<std::size_t>(lda - part), 0.0);
    }
    return w;
}

/// v scaled into the safe range (safe_range.h); the exponent of the scale.
int into_safe_range(std::vector<double>& v) {
    const int e = kernels::safe_range_exponent(v.data(), v.size());
    kernels::scale_by_power_of_two(v.data(), v.size(), e);
    return e;
}

/// Shared body of Solve and Inverse: x = a^-1 rhs, rhs holding n x k elements (x's
/// shape, already checked), or with `inverse` x = a^-1 (rhs then holds the n x n
/// elements to write it into: lu_inverse gives the bits of the identity solved), with
/// the report `singular` when a is singular. a 2^ea and rhs 2^eb are solved in the safe
/// range; their solution times 2^(ea - eb) is x.
int lu_solve_into(NMatrix& x, const NMatrix& a, std::vector<double> rhs,
                  const reports::Report& singular, bool inverse = false) {
    const int n = a.rows;
    const int lda = padded_stride(n);
    std::vector<double> lu = working_copy(a, lda, false);
    const int ea = into_safe_range(lu);
    std::vector<int> pivots(static_cast<std::size_t>(n));
    if (kernels::lu_factor(lu.data(), n, lda, pivots.data()) < 0) {
        reports::write(x, singular);
        return 1;
    }
    if (inverse) {
        // The identity needs no scaling: eb = 0.
        kernels::lu_inverse(lu.data(), n, lda, pivots.data(), rhs.data());
        kernels::scale_by_power_of_two(rhs.data(), rhs.size(), ea);
    } else if (!rhs.empty()) {
        const int eb = into_safe_range(rhs);
        kernels::lu_substitute(lu.data(), n, lda, pivots.data(), rhs.data(), x.columns);
        kernels::scale_by_power_of_two(rhs.data(), rhs.size(), ea - eb);
    }
    std::copy(rhs.begin(), rhs.end(), x.data);
    return 0;
}

/// Shared body of Cholesky and Cholesky_Solve: the factor of a 2^(2 h) into l (row
/// stride lda), with the report `not_positive` when a is not positive definite. 2 h is
/// the exponent that brings a into the safe range, rounded down to even, so that l is
/// the factor of a times 2^h exactly where it stays in range.
bool cholesky_into(const NMatrix& x, const NMatrix& a, int lda, std::vector<double>& l, int& h,
                   const reports::Report& not_positive) {
    l = working_copy(a, lda, true);
    const int e = kernels::safe_range_exponent(l.data(), l.size());
    h = e >= 0 ? e / 2 : (e - 1) / 2;
    kernels::scale_by_power_of_two(l.data(), l.size(), 2 * h);
    if (!kernels::cholesky_factor(l.data(), a.rows, lda)) {
        reports::write(x, not_positive);
        return false;
    }
    return true;
}

}  // namespace

int NMatrix::Solve(const NMatrix& a, const NMatrix& b) {
    if (!fits_system(*this, a, b)) {
        reports::write(*this, reports::kSolve);
        return 1;
    }
    return a.rows == 0 ? 0 : lu_solve_into(*this, a, elements_of(b), reports::kSolveSingular);
}

double NMatrix::Determinant() const {
    const int n = rows;
    if (n < 0 || columns != n) {
        reports::write(*this, reports::kDeterminant);
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (n == 0) {
        return 1.0;
    }
    const int lda = padded_stride(n);
    std::vector<double> lu = working_copy(*this, lda, false);
    const int e = into_safe_range(lu);
    std::vector<int> pivots(static_cast<std::size_t>(n));
    const int interchanges = kernels::lu_factor(lu.data(), n, lda, pivots.data());
    if (interchanges < 0) {
        return 0.0;
    }
    // det(a 2^e) = det(a) 2^(n e); one ldexp rounds the unscaled determinant once.
    const double scaled = kernels::lu_determinant(lu.data(), n, lda, interchanges);
    return e == 0 ? scaled : std::ldexp(scaled, -n * e);
}

int NMatrix::Inverse(const NMatrix& a) {
    if (!fits_system(*this, a, a)) {
        reports::write(*this, reports::kInverse);
        return 1;
    }
    if (a.rows == 0) {
        return 0;
    }
    const std::size_t count = static_cast<std::size_t>(a.rows) * static_cast<std::size_t>(a.rows);
    return lu_solve_into(*this, a, std::vector<double>(count), reports::kInverseSingular, true);
}

int NMatrix::Cholesky(const NMatrix& a) {
    if (!fits_system(*this, a, a)) {
        reports::write(*this, reports::kCholesky);
        return 1;
    }
    if (a.rows == 0) {
        return 0;
    }
    const int n = a.rows;
    const int lda = padded_stride(n);
    std::vector<double> l;
    int h = 0;
    if (!cholesky_into(*this, a, lda, l, h, reports::kCholeskyNotPositive)) {
        return 1;
    }
    kernels::scale_by_power_of_two(l.data(), l.size(), -h);
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(l.data(), i, lda);
        std::copy(from, from + n, row_of(data, i, n));
    }
    return 0;
}

int NMatrix::Cholesky_Solve(const NMatrix& a, const NMatrix& b) {
    if (!fits_system(*this, a, b)) {
        reports::write(*this, reports::kCholeskySolve);
        return 1;
    }
    if (a.rows == 0) {
        return 0;
    }
    const int lda = padded_stride(a.rows);
    std::vector<double> l;
    int h = 0;
    if (!cholesky_into(*this, a, lda, l, h, reports::kCholeskySolveNotPositive)) {
        return 1;
    }
    std::vector<double> x = elements_of(b);
    if (!x.empty()) {
        // a 2^(2 h) and b 2^eb are solved in the safe range: x is their solution times
        // 2^(2 h - eb).
        const int eb = into_safe_range(x);
        kernels::cholesky_substitute(l.data(), a.rows, lda, x.data(), b.columns);
        kernels::scale_by_power_of_two(x.data(), x.size(), 2 * h - eb);
    }
    std::copy(x.begin(), x.end(), data);
    return 0;
}

int NMatrix::Least_Squares(const NMatrix& a, const NMatrix& b) {
    const int m = a.rows;
    const int n = a.columns;
    if (n < 0 || m < n || b.rows != m || b.columns < 0 || rows != n || columns != b.columns) {
        reports::write(*this, reports::kLeastSquares);
        return 1;
    }
    if (n == 0) {
        return 0;
    }
    const int k = b.columns;
    // a 2^ea and b 2^eb are solved in the safe range, as LAPACK's dgels scales them: x
    // is their solution times 2^(ea - eb).
    std::vector<double> qr = elements_of(a);
    const int ea = into_safe_range(qr);
    std::vector<double> y = elements_of(b);
    const int eb = into_safe_range(y);
    std::vector<double> w(static_cast<std::size_t>(std::max(n, k)));
    if (!kernels::householder_qr(qr.data(), m, n, y.data(), k, w.data())) {
        reports::write(*this, reports::kLeastSquaresRank);
        return 1;
    }
    const std::size_t solution = static_cast<std::size_t>(n) * static_cast<std::size_t>(k);
    if (!y.empty()) {
        kernels::back_substitute(qr.data(), n, n, y.data(), k);
        kernels::scale_by_power_of_two(y.data(), solution, ea - eb);
    }
    std::copy_n(y.begin(), solution, data);
    return 0;
}

}  // namespace Norvalin
