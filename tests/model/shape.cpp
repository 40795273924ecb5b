// SPDX-License-Identifier: MIT
// Reference model: Transpose, Identity and the row and column access.
#include <string>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

// Models transposition, the identity fill and copying a single row or column in or out. Elements
// are addressed row by row through a flat index, and the copying operations gather their source
// values before writing, so overlapping storage does no harm. Except for identity, which returns 1
// silently, a refusal appends a report to err and returns 1 before any element is written.
bool refuses_transpose(const Matrix& t, const Matrix& a) {
    return t.rows != a.columns || t.columns != a.rows;
}

int transpose(Matrix& t, Matrix a, std::string& err) {
    if (refuses_transpose(t, a)) {
        err += report(location(t.class_name, "Transpose"), kSizes);
        return 1;
    }
    if (t.rows > 0 && t.columns > 0) {
        // All of a is read before t is written: the two may share storage.
        const std::vector<double> values = a.elements(a.count());
        for (long long i = 0; i < a.rows; ++i) {
            for (long long j = 0; j < a.columns; ++j) {
                // For a 2x3 a, element (1, 0) is values[3] and lands at index 0 * 2 + 1 = 1 of t.
                t.set(j * a.rows + i, values[static_cast<std::size_t>(i * a.columns + j)]);
            }
        }
    }
    return 0;
}

// The return code is dropped, so a refusal would show only in err.
Matrix transposed(const Matrix& a, std::string& err) {
    Matrix fresh = zeros(a.columns, a.rows);
    transpose(fresh, a, err);
    return fresh;
}

int identity(Matrix& m) {
    if (!m.block) {
        return 1;
    }
    for (long long k = 0; k < m.visited(); ++k) {
        // Quotient and remainder are the row and column of k: with 3 columns, k = 4 gives (1, 1)
        // and 1.0, k = 5 gives (1, 2) and 0.0.
        m.set(k, k / m.columns == k % m.columns ? 1.0 : 0.0);
    }
    return 0;
}

// Only a negative length is refused for the line itself, so row 0 of a 2x0 matrix is accepted and
// get_line shapes out as 1x0.
bool refuses_line(const Matrix& m, bool row, long long index) {
    return row ? index < 0 || index >= m.rows || m.columns < 0
               : index < 0 || index >= m.columns || m.rows < 0;
}

int get_line(Matrix m, bool row, long long index, Matrix& out, std::string& err) {
    if (refuses_line(m, row, index)) {
        err += report(location(m.class_name, row ? "Get_Row" : "Get_Column"),
                      row ? kRowRange : kColumnRange);
        return 1;
    }
    const long long n = row ? m.columns : m.rows;
    std::vector<double> line;
    for (long long k = 0; k < n; ++k) {
        line.push_back(row ? m.get(index * m.columns + k) : m.get(k * m.columns + index));
    }
    reshape_owned(out, row ? 1 : n, row ? n : 1);
    for (long long k = 0; k < n; ++k) {
        out.set(k, line[static_cast<std::size_t>(k)]);
    }
    return 0;
}

int set_line(Matrix& m, bool row, long long index, Matrix v, std::string& err) {
    const std::string at = location(m.class_name, row ? "Set_Row" : "Set_Column");
    if (refuses_line(m, row, index)) {
        err += report(at, row ? kRowRange : kColumnRange);
        return 1;
    }
    const long long n = row ? m.columns : m.rows;
    // The index is checked first, so a bad index hides a wrong length. Only the length of v counts
    // here, not whether it is a row or a column.
    if (v.length() != n) {
        err += report(at, kLineLength);
        return 1;
    }
    std::vector<double> line;
    for (long long k = 0; k < n; ++k) {
        line.push_back(v.read(k));
    }
    for (long long k = 0; k < n; ++k) {
        // In a 2x3 matrix, row 1 covers indices 3, 4, 5 and column 1 covers 1 and 4.
        m.set(row ? index * m.columns + k : k * m.columns + index,
              line[static_cast<std::size_t>(k)]);
    }
    return 0;
}

}  // namespace norvalin_model
