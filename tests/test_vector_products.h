// SPDX-License-Identifier: MIT
// Vector product tests' shared helpers: the refusal reports, guarded layouts, tagged vectors.
#ifndef NORVALIN_TESTS_TEST_VECTOR_PRODUCTS_H
#define NORVALIN_TESTS_TEST_VECTOR_PRODUCTS_H

#include <gtest/gtest.h>

#include <NVector.h>

#include <string>
#include <vector>

#include "model/texts.h"

namespace norvalin_vector_product_test {

using Norvalin::NVector;
using norvalin_model::report;

inline const std::string kCrossRefused =
    report("NVector::Cross_Product", "Shapes of specified vector are invalid.");
inline const std::string kDotRefused =
    report("NVector::Dot_Product", "Shapes of specified vector are invalid.");
inline const std::string kCopyRefused = report("NVector::Copy(NVector, int, int, int)",
                                               "Specified range or position is inappropriate.");

/// A vector of the given shape over `storage`, which holds its rows * columns elements
/// followed by guard values that no operation may touch. Values past the element count
/// also show when a vector without elements is read.
struct Layout {
    int rows;
    int columns;
    std::vector<double> storage;
};

class Wrapped {
  public:
    explicit Wrapped(const Layout& layout)
        : storage(layout.storage), vector(layout.rows * layout.columns, 1, storage.data()) {
        EXPECT_EQ(vector.Reshape(layout.rows, layout.columns), 0);
    }
    Wrapped(const Wrapped&) = delete;
    Wrapped& operator=(const Wrapped&) = delete;

    std::vector<double> storage;
    NVector vector;
};

/// A vector whose class name differs, to tell which object an error location names.
class Tagged : public NVector {
  public:
    Tagged(int length, int orientation, double* array, const std::string& tag)
        : NVector(length, orientation, array) {
        class_name = tag;
    }
};

inline Layout row(std::vector<double> values) {
    const int n = static_cast<int>(values.size());
    values.push_back(-99);  // guard
    return {1, n, values};
}

inline Layout column(std::vector<double> values) {
    const int n = static_cast<int>(values.size());
    values.push_back(-99);
    return {n, 1, values};
}

}  // namespace norvalin_vector_product_test

#endif  // NORVALIN_TESTS_TEST_VECTOR_PRODUCTS_H
