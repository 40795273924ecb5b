// SPDX-License-Identifier: MIT
// NMatrix: a row vector combined with every row, or a column vector with every column.
#include <cstddef>
#include <vector>

#include "NMatrix.h"
#include "NVector.h"  // the broadcast operand is a vector
#include "detail/broadcast.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

namespace {

using kernels::Combine;

/// Shared body of the six: out = a op v along every row (along_rows) or every column.
/// v is read into a buffer of its own first, so it may share storage with out.
int broadcast(NMatrix& out, const NMatrix& a, const NVector& v, bool along_rows, Combine op,
              const reports::Report& sizes, const reports::Report& length) {
    if (!internal::same_shape(out, a)) {
        reports::write(out, sizes);
        return 1;
    }
    const int n = internal::vector_length(v);
    if (n != (along_rows ? a.columns : a.rows)) {
        reports::write(out, length);
        return 1;
    }
    if (a.rows <= 0 || a.columns <= 0) {
        return 0;
    }
    std::vector<double> values(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        values[static_cast<std::size_t>(i)] = internal::vector_read(v, i);
    }
    kernels::broadcast(out.data, a.data, values.data(), a.rows, a.columns, along_rows, op);
    return 0;
}

}  // namespace

int NMatrix::Add_Row(const NMatrix& a, const NVector& row) {
    return broadcast(*this, a, row, true, Combine::Add, reports::kAddRow, reports::kAddRowLength);
}

int NMatrix::Sub_Row(const NMatrix& a, const NVector& row) {
    return broadcast(*this, a, row, true, Combine::Sub, reports::kSubRow, reports::kSubRowLength);
}

int NMatrix::Hadamard_Row(const NMatrix& a, const NVector& row) {
    return broadcast(*this, a, row, true, Combine::Multiply, reports::kHadamardRow,
                     reports::kHadamardRowLength);
}

int NMatrix::Add_Column(const NMatrix& a, const NVector& column) {
    return broadcast(*this, a, column, false, Combine::Add, reports::kAddColumn,
                     reports::kAddColumnLength);
}

int NMatrix::Sub_Column(const NMatrix& a, const NVector& column) {
    return broadcast(*this, a, column, false, Combine::Sub, reports::kSubColumn,
                     reports::kSubColumnLength);
}

int NMatrix::Hadamard_Column(const NMatrix& a, const NVector& column) {
    return broadcast(*this, a, column, false, Combine::Multiply, reports::kHadamardColumn,
                     reports::kHadamardColumnLength);
}

}  // namespace Norvalin
