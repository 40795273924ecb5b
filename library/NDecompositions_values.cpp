// SPDX-License-Identifier: MIT
// The value forms of the decompositions (NDecompositions.h): each runs the receiver form
// into new owned matrices of zeros of its results' shapes, which it returns whether or
// not that form refused (the form has reported then, at a's class name).
#include <algorithm>

#include "NDecompositions.h"

namespace Norvalin {

namespace {

/// A new owned rows x columns matrix of zeros (a negative dimension taken as 0) after
/// `decompose` has run into it.
template <typename Decompose>
NMatrix value_of(int rows, int columns, Decompose decompose) {
    NMatrix result(std::max(rows, 0), std::max(columns, 0));
    static_cast<void>(decompose(result));
    return result;
}

}  // namespace

NMatrix Symmetric_Eigen(const NMatrix& a) {
    return value_of(a.rows, 1, [&](NMatrix& values) { return Symmetric_Eigen(values, a); });
}

NMatrix Singular_Values(const NMatrix& a) {
    return value_of(std::min(a.rows, a.columns), 1,
                    [&](NMatrix& s) { return Singular_Values(s, a); });
}

NMatrix Pseudo_Inverse(const NMatrix& a) {
    return value_of(a.columns, a.rows, [&](NMatrix& x) { return Pseudo_Inverse(x, a); });
}

NMatrix Null_Space(const NMatrix& a) {
    NMatrix basis;
    if (Null_Space(basis, a) != 0) {
        return NMatrix();
    }
    return basis;
}

NMatrix Minimum_Norm_Least_Squares(const NMatrix& a, const NMatrix& b) {
    int rank = 0;
    return value_of(a.columns, b.columns, [&](NMatrix& x) {
        return Minimum_Norm_Least_Squares(x, rank, a, b);
    });
}

NMatrix Minimum_Norm_Least_Squares(const NMatrix& a, const NMatrix& b, double tolerance) {
    int rank = 0;
    return value_of(a.columns, b.columns, [&](NMatrix& x) {
        return Minimum_Norm_Least_Squares(x, rank, a, b, tolerance);
    });
}

NSVD SVD(const NMatrix& a) {
    const int m = std::max(a.rows, 0), n = std::max(a.columns, 0), k = std::min(m, n);
    NSVD out{NMatrix(m, k), NMatrix(k, 1), NMatrix(n, k)};
    static_cast<void>(SVD(out.u, out.s, out.v, a));
    return out;
}

NEigenvalues General_Eigenvalues(const NMatrix& a) {
    const int n = std::max(a.rows, 0);
    NEigenvalues out{NMatrix(n, 1), NMatrix(n, 1)};
    static_cast<void>(General_Eigenvalues(out.real, out.imaginary, a));
    return out;
}

}  // namespace Norvalin
