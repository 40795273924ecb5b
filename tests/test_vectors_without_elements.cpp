// SPDX-License-Identifier: MIT
// Owned vectors without elements in the products and the range copy: never touched.
#include <gtest/gtest.h>

#include <NVector.h>

#include <climits>
#include <string>
#include <vector>

#include "support/capture.h"
#include "test_vector_products.h"

using namespace norvalin_vector_product_test;
using norvalin_test::Capture;

namespace {

TEST(NVectorProducts, OwnedVectorsWithoutElementsAreNeverTouched) {
    // Zero-length owned buffers: any access is out of bounds (caught by the sanitizer).
    NVector empty_row(0, 1, nullptr), empty_column(0, 0, nullptr), flat(0, 1, nullptr);
    ASSERT_EQ(flat.Reshape(3, 0), 0);
    double values[] = {1, 2, 3};
    NVector v(3, 1, values);

    Capture capture;
    EXPECT_EQ(NVector::Dot_Product(empty_row, empty_column), 0.0);
    v.Cross_Product(flat, v);
    flat.Cross_Product(v, v);
    EXPECT_EQ(v.Copy(flat, 0, 0, 0), 1);
    EXPECT_EQ(flat.Copy(v, 0, 0, 0), 1);
    EXPECT_EQ(flat.Copy(v, 1, 0, 0), 0);
    EXPECT_EQ(capture.err(), kCrossRefused + kCopyRefused + kCopyRefused);
    EXPECT_EQ(std::vector<double>(values, values + 3), (std::vector<double>{1, 2, 3}));
}

}  // namespace
