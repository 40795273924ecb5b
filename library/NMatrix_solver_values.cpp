// SPDX-License-Identifier: MIT
// NMatrix: the value forms of the solvers. Each makes a new owned matrix of zeros of its
// result's shape and runs the receiver form into it, so it refuses exactly as that form
// does (the report located at this matrix's class name) and returns the zeros then.
#include <algorithm>
#include <utility>

#include "NMatrix.h"

namespace Norvalin {

namespace {

/// A new owned rows x columns matrix of zeros (a negative dimension taken as 0) whose
/// reports carry `concerned`'s class name while `solve` runs into it; "NMatrix" after.
template <typename Solve>
NMatrix value_of(const NMatrix& concerned, int rows, int columns, Solve solve) {
    NMatrix result(std::max(rows, 0), std::max(columns, 0));
    result.class_name = concerned.class_name;
    static_cast<void>(solve(result));
    result.class_name = "NMatrix";
    return result;
}

}  // namespace

NMatrix NMatrix::Solve(const NMatrix& b) const {
    return value_of(*this, columns, b.columns, [&](NMatrix& x) { return x.Solve(*this, b); });
}

NMatrix NMatrix::Inverse() const {
    return value_of(*this, columns, rows, [&](NMatrix& x) { return x.Inverse(*this); });
}

NMatrix NMatrix::Cholesky() const {
    return value_of(*this, rows, columns, [&](NMatrix& x) { return x.Cholesky(*this); });
}

NMatrix NMatrix::Cholesky_Solve(const NMatrix& b) const {
    return value_of(*this, columns, b.columns,
                    [&](NMatrix& x) { return x.Cholesky_Solve(*this, b); });
}

NMatrix NMatrix::Least_Squares(const NMatrix& b) const {
    return value_of(*this, columns, b.columns,
                    [&](NMatrix& x) { return x.Least_Squares(*this, b); });
}

}  // namespace Norvalin
