// SPDX-License-Identifier: MIT
// Copy tests' shared helpers: owned matrices of counted elements, and their elements.
#ifndef NORVALIN_TESTS_TEST_COPY_H
#define NORVALIN_TESTS_TEST_COPY_H

#include <NMatrix.h>

#include <vector>

namespace norvalin_copy_test {

using Norvalin::NMatrix;

/// An owned rows x columns matrix holding first, first + 1, ...
inline NMatrix counting_matrix(int rows, int columns, double first = 1.0) {
    NMatrix m(rows, columns, nullptr);
    for (int i = 0; i < rows * columns; ++i) {
        m.data[i] = first + i;
    }
    return m;
}

inline std::vector<double> elements(const NMatrix& m) {
    return std::vector<double>(m.data, m.data + m.rows * m.columns);
}

}  // namespace norvalin_copy_test

#endif  // NORVALIN_TESTS_TEST_COPY_H
