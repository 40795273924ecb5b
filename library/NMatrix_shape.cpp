// SPDX-License-Identifier: MIT
// NMatrix: shape work: the transpose, the identity, and rows and columns as vectors.
#include <algorithm>
#include <cstddef>
#include <vector>

#include "NMatrix.h"
#include "NVector.h"  // the rows and columns are taken as, and from, vectors
#include "detail/transpose.h"
#include "internal.h"
#include "reports.h"

namespace Norvalin {

using internal::share_storage;

namespace {

/// Writes `count` values, value k being read(k), into m.data + first + k * stride. When
/// the buffers of m and the source meet, all values are read before any is written.
template <typename Read>
void store_line(NMatrix& m, bool shared, std::size_t first, std::size_t stride, int count,
                Read read) {
    const std::size_t n = static_cast<std::size_t>(count);
    if (shared) {
        std::vector<double> line(n);
        for (std::size_t k = 0; k < n; ++k) {
            line[k] = read(k);
        }
        for (std::size_t k = 0; k < n; ++k) {
            m.data[first + k * stride] = line[k];
        }
        return;
    }
    for (std::size_t k = 0; k < n; ++k) {
        m.data[first + k * stride] = read(k);
    }
}

/// `out` becomes a line_rows x line_columns vector holding the `count` elements of m at
/// first, first + stride, ...: into its own buffer when its shape already fits, else into
/// a new owned one, written before the old buffer is let go of.
void take_line(const NMatrix& m, NMatrix& out, int line_rows, int line_columns, std::size_t first,
               std::size_t stride, int count) {
    const double* from = m.data;
    auto read = [from, first, stride](std::size_t k) { return from[first + k * stride]; };
    if (out.rows == line_rows && out.columns == line_columns) {
        store_line(out, share_storage(out, m), 0, 1, count, read);
        return;
    }
    internal::take_new_buffer(out, line_rows, line_columns, [&](double* fresh) {
        for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
            fresh[k] = read(k);
        }
    });
}

/// Reads element k of v by the vector rules.
auto vector_reader(const NMatrix& v) {
    return [&v](std::size_t k) { return internal::vector_read(v, static_cast<int>(k)); };
}

}  // namespace

int NMatrix::Transpose(const NMatrix& a) {
    if (rows != a.columns || columns != a.rows) {
        reports::write(*this, reports::kTranspose);
        return 1;
    }
    kernels::transpose(data, a.data, a.rows, a.columns);
    return 0;
}

NMatrix NMatrix::Transpose() const {
    NMatrix result(columns, rows, nullptr);
    if (rows > 0 && columns > 0) {
        kernels::transpose(result.data, data, rows, columns);
    } else {
        internal::zero(result);  // a count from two negative dimensions: defined elements
    }
    return result;
}

int NMatrix::Identity() {
    if (data == nullptr) {
        return 1;
    }
    const std::size_t n = element_count();
    std::fill_n(data, n, 0.0);
    if (n != 0) {
        const std::size_t diagonal = static_cast<std::size_t>(std::min(rows, columns));
        const std::size_t step = static_cast<std::size_t>(columns) + 1;
        for (std::size_t i = 0; i < diagonal; ++i) {
            data[i * step] = 1.0;
        }
    }
    return 0;
}

NMatrix NMatrix::Identity(int new_rows, int new_columns) {
    NMatrix result(new_rows, new_columns);
    static_cast<void>(result.Identity());  // never refused: the buffer is fresh
    return result;
}

int NMatrix::Get_Row(int row, NVector& out) const {
    if (row < 0 || row >= rows || columns < 0) {
        reports::write(*this, reports::kGetRow);
        return 1;
    }
    take_line(*this, out, 1, columns, static_cast<std::size_t>(row) * columns, 1, columns);
    return 0;
}

int NMatrix::Get_Column(int column, NVector& out) const {
    if (column < 0 || column >= columns || rows < 0) {
        reports::write(*this, reports::kGetColumn);
        return 1;
    }
    take_line(*this, out, rows, 1, static_cast<std::size_t>(column),
              static_cast<std::size_t>(columns), rows);
    return 0;
}

int NMatrix::Set_Row(int row, const NVector& v) {
    if (row < 0 || row >= rows || columns < 0) {
        reports::write(*this, reports::kSetRow);
        return 1;
    }
    if (internal::vector_length(v) != columns) {
        reports::write(*this, reports::kSetRowLength);
        return 1;
    }
    store_line(*this, share_storage(*this, v), static_cast<std::size_t>(row) * columns, 1, columns,
               vector_reader(v));
    return 0;
}

int NMatrix::Set_Column(int column, const NVector& v) {
    if (column < 0 || column >= columns || rows < 0) {
        reports::write(*this, reports::kSetColumn);
        return 1;
    }
    if (internal::vector_length(v) != rows) {
        reports::write(*this, reports::kSetColumnLength);
        return 1;
    }
    store_line(*this, share_storage(*this, v), static_cast<std::size_t>(column),
               static_cast<std::size_t>(columns), rows, vector_reader(v));
    return 0;
}

}  // namespace Norvalin
