// SPDX-License-Identifier: MIT
// NMatrix: the sums and means of each row and of each column, as vectors.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "NMatrix.h"
#include "NVector.h"  // the sums and means are given as vectors
#include "detail/reductions.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

namespace {

/// `out` becomes the line_rows x line_columns vector of `values`: into its own buffer
/// when its shape fits, else into a new owned one (as Get_Row's receiver).
void store(NMatrix& out, int line_rows, int line_columns, const std::vector<double>& values) {
    if (out.rows == line_rows && out.columns == line_columns) {
        std::copy(values.begin(), values.end(), out.data);
        return;
    }
    internal::take_new_buffer(out, line_rows, line_columns, [&values](double* fresh) {
        std::copy(values.begin(), values.end(), fresh);
    });
}

/// Shared body of the four: the sums of each row (by_rows) or column of m, each divided
/// by the length of its line when `mean`, into out. All of m is read before out is
/// written, so the two may share storage.
int line_sums(const NMatrix& m, NVector& out, bool by_rows, bool mean,
              const reports::Report& negative, const reports::Report& empty) {
    if (m.rows < 0 || m.columns < 0) {
        reports::write(m, negative);
        return 1;
    }
    const int lines = by_rows ? m.rows : m.columns;
    const int length = by_rows ? m.columns : m.rows;
    if (mean && length == 0) {
        reports::write(m, empty);
        return 1;
    }
    std::vector<double> sums(static_cast<std::size_t>(lines), 0.0);
    if (m.rows > 0 && m.columns > 0) {
        kernels::line_sums(sums.data(), m.data, m.rows, m.columns, by_rows);
    }
    if (mean) {
        for (double& s : sums) {
            s = s / static_cast<double>(length);
        }
    }
    store(out, by_rows ? lines : 1, by_rows ? 1 : lines, sums);
    return 0;
}

}  // namespace

int NMatrix::Row_Sums(NVector& out) const {
    return line_sums(*this, out, true, false, reports::kRowSums, reports::kRowSums);
}

int NMatrix::Column_Sums(NVector& out) const {
    return line_sums(*this, out, false, false, reports::kColumnSums, reports::kColumnSums);
}

int NMatrix::Row_Means(NVector& out) const {
    return line_sums(*this, out, true, true, reports::kRowMeans, reports::kRowMeansEmpty);
}

int NMatrix::Column_Means(NVector& out) const {
    return line_sums(*this, out, false, true, reports::kColumnMeans, reports::kColumnMeansEmpty);
}

}  // namespace Norvalin
