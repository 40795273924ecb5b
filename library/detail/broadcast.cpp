// SPDX-License-Identifier: MIT
// Norvalin internal: the broadcast loops (broadcast.h). No restrict: out may be a.
#include "broadcast.h"

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

/// out[j] = a[j] op v[j] (along a row) or a[j] op x (x the one value of a column's entry).
template <Combine op>
void combine_row(double* out, const double* a, const double* v, double x, int columns,
                 bool along_rows) {
    for (int j = 0; j < columns; ++j) {
        const double y = along_rows ? v[j] : x;
        out[j] = op == Combine::Add ? a[j] + y : op == Combine::Sub ? a[j] - y : a[j] * y;
    }
}

template <Combine op>
void rows_of(double* out, const double* a, const double* v, int rows, int columns,
             bool along_rows) {
    for (int i = 0; i < rows; ++i) {
        combine_row<op>(row_of(out, i, columns), row_of(a, i, columns), v, v[along_rows ? 0 : i],
                        columns, along_rows);
    }
}

}  // namespace

void broadcast(double* out, const double* a, const double* v, int rows, int columns,
               bool along_rows, Combine op) {
    if (op == Combine::Add) {
        rows_of<Combine::Add>(out, a, v, rows, columns, along_rows);
    } else if (op == Combine::Sub) {
        rows_of<Combine::Sub>(out, a, v, rows, columns, along_rows);
    } else {
        rows_of<Combine::Multiply>(out, a, v, rows, columns, along_rows);
    }
}

}  // namespace kernels
}  // namespace Norvalin
