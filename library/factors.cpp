// SPDX-License-Identifier: MIT
// Norvalin internal: the kept factors of NLU and NCholesky (factors.h). Every routine runs
// in the order of operations of the detail/ routines it calls, on the calling thread.
#include "factors.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>

#include "detail/arrays.h"
#include "detail/cholesky.h"
#include "detail/condition.h"
#include "detail/log_determinant.h"
#include "detail/lu.h"
#include "detail/safe_range.h"
#include "detail/triangular.h"
#include "internal.h"

namespace Norvalin {
namespace internal {

using kernels::row_of;

namespace {

// Each factor is widened before multiplying: 50000 x 50000 is 2500000000, too large for a 32-bit
// int.
std::size_t size_of(int rows, int columns) {
    return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns);
}

/// The n x n row-major a (or its lower triangle, the rest 0.0) with rows lda apart.
std::vector<double> working_copy(const double* a, int n, int lda, bool lower_only) {
    // The zeros matter beyond the copied elements: the exponent search and the scaling run over
    // the whole buffer, including the padding columns n to lda - 1 and, with lower_only, the upper
    // triangle.
    std::vector<double> w(size_of(n, lda), 0.0);
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(a, i, n);
        std::copy(from, from + (lower_only ? i + 1 : n), row_of(w.data(), i, lda));
    }
    return w;
}

// Leaves v multiplied by 2^e and returns e, which the caller must keep to undo the scaling in its
// result.
int into_safe_range(std::vector<double>& v) {
    const int e = kernels::safe_range_exponent(v.data(), v.size());
    kernels::scale_by_power_of_two(v.data(), v.size(), e);
    return e;
}

/// x (n x k) = P^T x: the interchanges of lu_factor undone, in decreasing order.
void undo_interchanges(const std::vector<int>& pivots, double* x, int k) {
    // Decreasing order is essential because interchanges do not commute. For pivots {2, 2, 2} rows
    // 1 and 2 are swapped first, then rows 0 and 2. The test s-- > 0 also ends correctly for an
    // unsigned index and an empty list.
    for (std::size_t s = pivots.size(); s-- > 0;) {
        const int j = static_cast<int>(s);
        if (pivots[s] != j) {
            std::swap_ranges(row_of(x, j, k), row_of(x, j, k) + k, row_of(x, pivots[s], k));
        }
    }
}

/// x = (scaled a)^-1 x or (scaled a)^-T x, no scaling of x.
void substitute_lu(const LUFactors& f, double* x, int k, bool transposed) {
    if (!transposed) {
        kernels::lu_substitute(f.lu.data(), f.n, f.lda, f.pivots.data(), x, k);
        return;
    }
    // a^T = U^T L^T P: U^T y = b, L^T z = y, x = P^T z.
    kernels::triangular_solve(f.lu.data(), f.n, f.lda, false, false, true, x, k);
    kernels::triangular_solve(f.lu.data(), f.n, f.lda, true, true, true, x, k);
    undo_interchanges(f.pivots, x, k);
}

}  // namespace

// Rounds n up to a multiple of 8, then to an odd multiple: 20 gives 24, while 10 gives 16 and then
// 24. Rows are thus never a large power of two apart, a distance that makes them compete for the
// same cache sets. For n = 0 the result is 8.
int factor_stride(int n) {
    int lda = (n + 7) / 8 * 8;
    if ((lda / 8) % 2 == 0) {
        lda += 8;
    }
    return lda;
}

double reciprocal_condition(double norm, double estimate) {
    // NaN is tested first, so that it is reported even when the other argument is zero or
    // infinite.
    if (std::isnan(norm) || std::isnan(estimate)) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (std::isinf(norm) || std::isinf(estimate) || norm == 0.0 || estimate == 0.0) {
        return 0.0;
    }
    // Dividing twice avoids the product norm * estimate, which could overflow. A norm of 4 and an
    // estimate of 0.5 give 2 / 4 = 0.5.
    return (1.0 / estimate) / norm;
}

int factor_lu(const double* a, int n, LUFactors& f) {
    f.n = n;
    f.lda = factor_stride(n);
    f.lu = working_copy(a, n, f.lda, false);
    f.exponent = into_safe_range(f.lu);
    // The -1 marks columns that lu_factor has not reached; the search after a refusal depends on
    // it.
    f.pivots.assign(static_cast<std::size_t>(n), -1);
    f.interchanges = 0;
    f.norm = 0.0;
    if (n == 0) {
        return -1;
    }
    // The norm has to be taken before lu_factor overwrites the matrix. It belongs to the scaled
    // matrix, as does the later estimate for the inverse, so the scale cancels in their product.
    f.norm = kernels::one_norm(f.lu.data(), n, f.lda);
    f.interchanges = kernels::lu_factor(f.lu.data(), n, f.lda, f.pivots.data());
    if (f.interchanges >= 0) {
        return -1;
    }
    // lu_factor writes pivots[j] in increasing j and stops after the column it refuses.
    int j = n - 1;
    // The last pivot written marks the refused column: for n = 4 and a refusal at column 2, only
    // pivots[3] is still -1 and the scan stops at 2.
    while (j > 0 && f.pivots[static_cast<std::size_t>(j)] < 0) {
        --j;
    }
    return j;
}

void solve_lu(const LUFactors& f, std::vector<double>& x, int k, bool transposed) {
    if (x.empty()) {
        return;
    }
    const int eb = into_safe_range(x);
    substitute_lu(f, x.data(), k, transposed);
    // The factors belong to 2^exponent a and the right side was multiplied by 2^eb, so the
    // computed x is 2^(eb - exponent) times the true one. With exponent 3 and eb 5 it is 4 times
    // too large and is scaled by 2^-2.
    kernels::scale_by_power_of_two(x.data(), x.size(), f.exponent - eb);
}

double lu_determinant(const LUFactors& f) {
    if (f.n == 0) {
        return 1.0;
    }
    const double scaled = kernels::lu_determinant(f.lu.data(), f.n, f.lda, f.interchanges);
    // Scaling an n x n matrix by 2^e multiplies its determinant by 2^(n e): for n = 3 and e = 2
    // the result is scaled back by 2^-6.
    return f.exponent == 0 ? scaled : std::ldexp(scaled, -f.n * f.exponent);
}

double lu_log_abs_determinant(const LUFactors& f, int& sign) {
    int negatives = 0;
    const double log = kernels::log_abs_diagonal(
        f.lu.data(), f.n, f.lda, -static_cast<long long>(f.n) * f.exponent, &negatives);
    // A zero determinant, with logarithm minus infinity, and a NaN have no sign to report.
    if (std::isnan(log) || log == -std::numeric_limits<double>::infinity()) {
        sign = 0;
    } else {
        // Each negative diagonal element and each interchange flips the sign: 3 negatives and 2
        // interchanges make 5, which is odd, so the sign is -1.
        sign = (negatives + f.interchanges) % 2 == 0 ? 1 : -1;
    }
    return log;
}

double lu_reciprocal_condition(const LUFactors& f) {
    if (f.n == 0) {
        return 1.0;
    }
    const double estimate = kernels::one_norm_estimate(
        f.n, [&f](double* x, bool transposed) { substitute_lu(f, x, 1, transposed); });
    return reciprocal_condition(f.norm, estimate);
}

int factor_cholesky(const double* a, int n, CholeskyFactors& f) {
    f.n = n;
    f.lda = factor_stride(n);
    f.l = working_copy(a, n, f.lda, true);
    const int e = kernels::safe_range_exponent(f.l.data(), f.l.size());
    // The applied exponent must be even, so that L carries the whole power 2^half. This rounds e /
    // 2 down for either sign: 5 gives 2, and -3 gives -2, so the matrix is scaled by 2^4 or 2^-4.
    f.half = e >= 0 ? e / 2 : (e - 1) / 2;
    kernels::scale_by_power_of_two(f.l.data(), f.l.size(), 2 * f.half);
    f.norm = 0.0;
    if (n == 0) {
        return -1;
    }
    // Taken before cholesky_factor overwrites the scaled matrix in place.
    f.norm = kernels::symmetric_one_norm(f.l.data(), n, f.lda);
    int failed = -1;
    if (kernels::cholesky_factor(f.l.data(), n, f.lda, &failed)) {
        return -1;
    }
    return failed;
}

void solve_cholesky(const CholeskyFactors& f, std::vector<double>& x, int k) {
    if (x.empty()) {
        return;
    }
    const int eb = into_safe_range(x);
    kernels::cholesky_substitute(f.l.data(), f.n, f.lda, x.data(), k);
    // As in solve_lu, with 2 * half as the exponent of the factored matrix.
    kernels::scale_by_power_of_two(x.data(), x.size(), 2 * f.half - eb);
}

double cholesky_determinant(const CholeskyFactors& f) {
    double d = 1.0;
    for (int i = 0; i < f.n; ++i) {
        d = d * row_of(f.l.data(), i, f.lda)[i];
    }
    // The determinant is the square of the product of L's diagonal. The scaling multiplied it by
    // 2^(2 n half), which ldexp removes: 2^-12 for n = 2 and half = 3. For n = 0 the result is
    // 1.0.
    d = d * d;
    return f.half == 0 ? d : std::ldexp(d, -2 * f.n * f.half);
}

double cholesky_log_abs_determinant(const CholeskyFactors& f, int& sign) {
    int negatives = 0;
    // The correction is n * half, not twice that, because it applies to L alone; the doubling on
    // return covers the square.
    const double log = kernels::log_abs_diagonal(f.l.data(), f.n, f.lda,
                                                 -static_cast<long long>(f.n) * f.half, &negatives);
    sign = std::isnan(log) ? 0 : 1;
    return 2.0 * log;
}

double cholesky_reciprocal_condition(const CholeskyFactors& f) {
    if (f.n == 0) {
        return 1.0;
    }
    // The transposed flag is ignored because a symmetric matrix has a symmetric inverse, so one
    // substitution serves both requests.
    const double estimate = kernels::one_norm_estimate(
        f.n, [&f](double* x, bool) { kernels::cholesky_substitute(f.l.data(), f.n, f.lda, x, 1); });
    return reciprocal_condition(f.norm, estimate);
}

std::vector<double> elements_of(const NMatrix& m) {
    const std::size_t n = size_of(m.rows, m.columns);
    // An empty matrix returns before m.data is used, since it may be null.
    return n == 0 ? std::vector<double>() : std::vector<double>(m.data, m.data + n);
}

namespace {

bool fits(const NMatrix& x, int rows, int columns, std::size_t count) {
    return x.rows == rows && x.columns == columns && (count == 0 || x.data != nullptr);
}

}  // namespace

void store(NMatrix& x, int rows, int columns, const std::vector<double>& v) {
    adopt(x, rows, columns, buffer_for(x, rows, columns), v);
}

// A null result means that x already has the shape and storage, and adopt will write in place. x
// itself is not changed here, so a failed allocation leaves it intact.
std::unique_ptr<double[]> buffer_for(const NMatrix& x, int rows, int columns) {
    const std::size_t count = checked_count(rows, columns);
    return fits(x, rows, columns, count) ? nullptr : std::unique_ptr<double[]>(new double[count]);
}

// Cannot throw, as the allocation was done in buffer_for. A null fresh is valid only if x already
// has this shape, and v must hold no more than rows * columns elements.
void adopt(NMatrix& x, int rows, int columns, std::unique_ptr<double[]> fresh,
           const std::vector<double>& v) noexcept {
    if (fresh) {
        // Only storage that x owns is deleted; borrowed storage is simply let go, and x owns the
        // new buffer from here on.
        if (x.owns_data) {
            delete[] x.data;
        }
        x.data = fresh.release();
        x.owns_data = true;
        x.rows = rows;
        x.columns = columns;
    }
    std::copy(v.begin(), v.end(), x.data);
}

}  // namespace internal
}  // namespace Norvalin
