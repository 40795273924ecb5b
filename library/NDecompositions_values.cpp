// SPDX-License-Identifier: MIT
// The value forms of the decompositions (NDecompositions.h): each runs the receiver form
// into a new owned matrix of zeros of its result's shape, which it returns whether or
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

}  // namespace Norvalin
