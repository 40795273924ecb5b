// SPDX-License-Identifier: MIT
// Reference model: the sums and means of rows and columns, and the broadcast forms.
#include <string>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

namespace {

// Models two families of operations: reducing each row or column to its sum or mean, and combining
// a matrix with a vector repeated along its rows or columns. In both, a refuses_ predicate decides
// first; on refusal the operation appends a report to err, built from the names chosen here, and
// returns 1 with out untouched. Otherwise it computes, writes out and returns 0.
const char* line_name(bool by_rows, bool mean) {
    if (mean) {
        return by_rows ? "Row_Means" : "Column_Means";
    }
    return by_rows ? "Row_Sums" : "Column_Sums";
}

// Any operation other than Add and Sub is named Hadamard, matching the final x * y case in
// broadcast.
const char* broadcast_name(bool along_rows, Elementwise op) {
    if (op == Elementwise::Add) {
        return along_rows ? "Add_Row" : "Add_Column";
    }
    if (op == Elementwise::Sub) {
        return along_rows ? "Sub_Row" : "Sub_Column";
    }
    return along_rows ? "Hadamard_Row" : "Hadamard_Column";
}

}  // namespace

// A mean divides by the line length, so a zero length is refused, while a plain sum accepts it: a
// 3x0 matrix has three row sums of 0.0 but no row means.
bool refuses_line_sums(const Matrix& m, bool by_rows, bool mean) {
    return m.rows < 0 || m.columns < 0 || (mean && (by_rows ? m.columns : m.rows) == 0);
}

int line_sums(Matrix m, bool by_rows, bool mean, Matrix& out, std::string& err) {
    if (refuses_line_sums(m, by_rows, mean)) {
        const bool negative = m.rows < 0 || m.columns < 0;
        err += report(location(m.class_name, line_name(by_rows, mean)),
                      negative ? kNegativeDimension : kNoElements);
        return 1;
    }
    const long long lines = by_rows ? m.rows : m.columns;
    const long long length = by_rows ? m.columns : m.rows;
    std::vector<double> values;
    for (long long l = 0; l < lines; ++l) {
        double sum = 0.0;
        for (long long k = 0; k < length; ++k) {
            sum = sum + (by_rows ? m.get(l * m.columns + k) : m.get(k * m.columns + l));
        }
        values.push_back(mean ? sum / static_cast<double>(length) : sum);
    }
    // Every line is already summed, so reshaping or writing out cannot disturb an element still to
    // be read. Row results form one column, column results one row.
    reshape_owned(out, by_rows ? lines : 1, by_rows ? 1 : lines);
    for (std::size_t k = 0; k < values.size(); ++k) {
        out.set(static_cast<long long>(k), values[k]);
    }
    return 0;
}

bool refuses_broadcast(const Matrix& out, const Matrix& a, const Matrix& v, bool along_rows) {
    return !same_shape(out, a) || v.length() != (along_rows ? a.columns : a.rows);
}

int broadcast(Matrix& out, Matrix a, Matrix v, bool along_rows, Elementwise op, std::string& err) {
    if (refuses_broadcast(out, a, v, along_rows)) {
        // When both the shapes and the length of v are wrong, the shapes are what gets reported.
        err += report(location(out.class_name, broadcast_name(along_rows, op)),
                      same_shape(out, a) ? kLineLength : kSizes);
        return 1;
    }
    // v is read in full before the first write, so out may share its storage.
    std::vector<double> values;
    for (long long k = 0; k < v.length(); ++k) {
        values.push_back(v.read(k));
    }
    for (long long i = 0; i < out.rows; ++i) {
        for (long long j = 0; j < out.columns; ++j) {
            const long long k = i * out.columns + j;
            const double x = a.get(k);
            // Along rows, v has one value per column. For a 2x3 out, element (1, 2) uses values[2]
            // along rows and values[1] along columns.
            const double y = values[static_cast<std::size_t>(along_rows ? j : i)];
            out.set(k, op == Elementwise::Add ? x + y : op == Elementwise::Sub ? x - y : x * y);
        }
    }
    return 0;
}

}  // namespace norvalin_model
