// SPDX-License-Identifier: MIT
// What follows from the singular value decomposition (NDecompositions.h): rank, 2-norm,
// condition number, pseudo-inverse, null space and minimum-norm least squares. Each is
// one thin_svd (NDecompositions.cpp) and, for the matrices, block products through the
// product kernel (detail/product.h), whose bits do not depend on the thread count.
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "NDecompositions.h"
#include "decompositions.h"
#include "detail/product.h"
#include "reports.h"

namespace Norvalin {

using namespace decompositions;

namespace {

/// Rank's default tolerance max(m, n) * s_max * eps, left to right.
double default_tolerance(int m, int n, const std::vector<double>& s) {
    const double largest = s.empty() ? 0.0 : s[0];
    return static_cast<double>(std::max(m, n)) * largest * DBL_EPSILON;
}

/// The number of leading (largest) singular values above tolerance.
int count_above(const std::vector<double>& s, double tolerance) {
    int r = 0;
    while (r < static_cast<int>(s.size()) && s[r] > tolerance) {
        ++r;
    }
    return r;
}

/// out (rows x columns) = the first `inner` columns of left (rows x stride) times
/// right (inner x columns), through the product kernel.
void product_of_columns(std::vector<double>& out, const std::vector<double>& left, int rows,
                        int stride, int inner, const std::vector<double>& right, int columns) {
    std::vector<double> packed(count_of(rows, inner));
    for (int i = 0; i < rows; ++i) {
        for (int j = 0; j < inner; ++j) {
            packed[count_of(i, inner) + j] = left[count_of(i, stride) + j];
        }
    }
    out.assign(count_of(rows, columns), 0.0);
    if (rows > 0 && columns > 0) {
        kernels::product(out.data(), packed.data(), right.data(), {rows, inner, columns}, 0);
    }
}

/// Shared body of both Minimum_Norm_Least_Squares: x = v diag(1 / s) u^T b over the
/// singular values above the tolerance (the default one when `given` is null).
int minimum_norm(NMatrix& x, int& rank, const NMatrix& a, const NMatrix& b,
                 const double* given) {
    const Reports r{reports::kMinimumNormShape, reports::kMinimumNormFinite,
                    reports::kMinimumNormConvergence};
    if (a.rows < 0 || a.columns < 0 || b.columns < 0) {
        return report(a, Failure::Shape, r);
    }
    if (b.rows != a.rows) {
        reports::write(a, reports::kMinimumNormSizes);
        return 1;
    }
    if (given != nullptr && !(*given >= 0.0)) {
        reports::write(a, reports::kMinimumNormTolerance);
        return 1;
    }
    if (!finite_elements(b.data, count_of(b.rows, b.columns))) {
        return report(a, Failure::NotFinite, r);
    }
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, true, t);
    if (f != Failure::None) {
        return report(a, f, r);
    }
    const int m = a.rows;
    const int n = a.columns;
    const int k = b.columns;
    const int full = static_cast<int>(t.s.size());
    const int used = count_above(t.s, given != nullptr ? *given : default_tolerance(m, n, t.s));
    // c = u_used^T b, row j divided by s(j), then x = v_used c.
    std::vector<double> ut(count_of(used, m));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < used; ++j) {
            ut[count_of(j, m) + i] = t.u[count_of(i, full) + j];
        }
    }
    std::vector<double> rhs(b.data, b.data + count_of(m, k));
    std::vector<double> c;
    product_of_columns(c, ut, used, m, m, rhs, k);
    for (int j = 0; j < used; ++j) {
        for (int q = 0; q < k; ++q) {
            c[count_of(j, k) + q] = c[count_of(j, k) + q] / t.s[j];
        }
    }
    std::vector<double> solution;
    product_of_columns(solution, t.v, n, full, used, c, k);
    Staged sx(x, n, k, solution.data());
    sx.store();
    rank = used;
    return 0;
}

}  // namespace

int Rank(const NMatrix& a) {
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, false, t);
    if (f != Failure::None) {
        report(a, f, {reports::kRankShape, reports::kRankFinite, reports::kRankConvergence});
        return -1;
    }
    return count_above(t.s, default_tolerance(a.rows, a.columns, t.s));
}

int Rank(const NMatrix& a, double tolerance) {
    if (!(tolerance >= 0.0)) {
        reports::write(a, reports::kRankTolerance);
        return -1;
    }
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, false, t);
    if (f != Failure::None) {
        report(a, f, {reports::kRankShape, reports::kRankFinite, reports::kRankConvergence});
        return -1;
    }
    return count_above(t.s, tolerance);
}

double Norm_2(const NMatrix& a) {
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, false, t);
    if (f != Failure::None) {
        report(a, f, {reports::kNorm2Shape, reports::kNorm2Finite, reports::kNorm2Convergence});
        return std::numeric_limits<double>::quiet_NaN();
    }
    return t.s.empty() ? 0.0 : t.s.front();
}

double Condition_2(const NMatrix& a) {
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, false, t);
    if (f != Failure::None) {
        report(a, f, {reports::kCondition2Shape, reports::kCondition2Finite,
                      reports::kCondition2Convergence});
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (t.s.empty()) {
        return 1.0;
    }
    if (t.s.back() == 0.0) {
        return std::numeric_limits<double>::infinity();
    }
    return t.s.front() / t.s.back();
}

int Pseudo_Inverse(NMatrix& x, const NMatrix& a) {
    Thin t;
    const Failure f = thin_svd(a.data, a.rows, a.columns, true, t);
    if (f != Failure::None) {
        return report(a, f, {reports::kPseudoInverseShape, reports::kPseudoInverseFinite,
                             reports::kPseudoInverseConvergence});
    }
    const int m = a.rows;
    const int n = a.columns;
    const int full = static_cast<int>(t.s.size());
    const int used = count_above(t.s, default_tolerance(m, n, t.s));
    // x = (v_used diag(1 / s)) u_used^T.
    std::vector<double> scaled(count_of(n, used));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < used; ++j) {
            scaled[count_of(i, used) + j] = t.v[count_of(i, full) + j] / t.s[j];
        }
    }
    std::vector<double> ut(count_of(used, m));
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < used; ++j) {
            ut[count_of(j, m) + i] = t.u[count_of(i, full) + j];
        }
    }
    std::vector<double> result;
    product_of_columns(result, scaled, n, used, used, ut, m);
    Staged sx(x, n, m, result.data());
    sx.store();
    return 0;
}

int Null_Space(NMatrix& basis, const NMatrix& a) {
    const Reports r{reports::kNullSpaceShape, reports::kNullSpaceFinite,
                    reports::kNullSpaceConvergence};
    const int m = a.rows;
    const int n = a.columns;
    if (m < 0 || n < 0) {
        return report(a, Failure::Shape, r);
    }
    // A wide a gets zero rows up to n x n, so that v holds every right singular vector.
    const int rows = std::max(m, n);
    std::vector<double> padded(count_of(rows, n), 0.0);
    std::copy(a.data, a.data + count_of(m, n), padded.begin());
    Thin t;
    const Failure f = thin_svd(padded.data(), rows, n, true, t);
    if (f != Failure::None) {
        return report(a, f, r);
    }
    const int used = count_above(t.s, default_tolerance(m, n, t.s));
    const int nullity = n - used;
    std::vector<double> result(count_of(n, nullity));
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < nullity; ++j) {
            result[count_of(i, nullity) + j] = t.v[count_of(i, n) + used + j];
        }
    }
    Staged sb(basis, n, nullity, result.data());
    sb.store();
    return 0;
}

int Minimum_Norm_Least_Squares(NMatrix& x, int& rank, const NMatrix& a, const NMatrix& b) {
    return minimum_norm(x, rank, a, b, nullptr);
}

int Minimum_Norm_Least_Squares(NMatrix& x, int& rank, const NMatrix& a, const NMatrix& b,
                               double tolerance) {
    return minimum_norm(x, rank, a, b, &tolerance);
}

}  // namespace Norvalin
