// SPDX-License-Identifier: MIT
// The element-wise kernels, add, sub and scale, against plain loops, bit for bit.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/elementwise.h>
#include <detail/variants.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "test_kernels.h"

using namespace norvalin_kernel_test;

namespace {

TEST(Kernels, AddAndSubAreBitIdenticalToPlainLoops) {
    // Counts around the vector widths, and operands that are the output itself.
    for (long long count : {0LL, 1LL, 3LL, 4LL, 5LL, 8LL, 17LL, 1023LL}) {
        SCOPED_TRACE("count " + std::to_string(count));
        const auto c = static_cast<std::size_t>(count);
        const std::vector<double> a = random_values(c, 7 + static_cast<std::uint32_t>(count), 0.1);
        const std::vector<double> b =
            random_values(c, 900 + static_cast<std::uint32_t>(count), 0.1);
        std::vector<double> sum(c), difference(c), doubled(c);
        for (std::size_t i = 0; i < c; ++i) {
            sum[i] = a[i] + b[i];
            difference[i] = a[i] - b[i];
            doubled[i] = a[i] + a[i];
        }
        // The vectors start at 1.0 and sub then reuses the buffer holding the sums, so an element
        // a kernel skips keeps an old value that differs from the expected one unless the two
        // happen to coincide.
        std::vector<double> out(c, 1.0);
        kernels::add(out.data(), a.data(), b.data(), count);
        EXPECT_EQ(first_difference(out, sum), -1);
        kernels::sub(out.data(), a.data(), b.data(), count);
        EXPECT_EQ(first_difference(out, difference), -1);

        std::vector<double> in_place = a;
        kernels::add(in_place.data(), in_place.data(), in_place.data(), count);
        EXPECT_EQ(first_difference(in_place, doubled), -1);
        // Here the output is the subtrahend. The result must still be a - b, which fails if an
        // element of b is overwritten before it is used.
        std::vector<double> receiver_b = b;
        kernels::sub(receiver_b.data(), a.data(), receiver_b.data(), count);
        EXPECT_EQ(first_difference(receiver_b, difference), -1);
    }
}

TEST(Kernels, ScalarProductIsBitIdenticalToTheAccessorLoop) {
    // A zero factor cannot be handled by filling with zeros: -3 times 0.0 is -0.0, and infinity
    // times 0.0 is NaN.
    const double factors[] = {-1.5,
                              3.0e300,
                              0.0,
                              -0.0,
                              std::numeric_limits<double>::infinity(),
                              default_nan(),
                              std::numeric_limits<double>::denorm_min()};
    std::uint32_t seed = 300;
    // Only m and p matter here, as rows and columns; 3 x 5 gives 15 elements and 33 x 31 gives
    // 1023, both odd.
    for (const Shape& s : {Shape{1, 0, 1}, Shape{3, 0, 5}, Shape{7, 0, 13}, Shape{33, 0, 31}}) {
        const std::vector<double> values =
            random_values(static_cast<std::size_t>(s.m) * s.p, seed++, 0.1);
        for (double x : factors) {
            SCOPED_TRACE(std::to_string(s.m) + "x" + std::to_string(s.p) + " times " +
                         std::to_string(x));
            // The element-by-element definition, through the accessors.
            std::vector<double> expected = values;
            // The matrix wraps the storage of expected, so each Set writes straight into the
            // vector compared below.
            NMatrix reference(s.m, s.p, expected.data());
            for (int i = 0; i < s.m; ++i) {
                for (int j = 0; j < s.p; ++j) {
                    reference.Set(i, j, reference.Get(i, j) * x);
                }
            }
            for (const Kernel& kernel : runnable_kernels()) {
                SCOPED_TRACE(kernel.name);
                // Scaling happens in place, so each kernel needs its own copy of the unscaled
                // values; otherwise the factors would accumulate.
                std::vector<double> scaled = values;
                kernel.scale(scaled.data(), static_cast<long long>(scaled.size()), x);
                EXPECT_EQ(first_difference(scaled, expected), -1);
            }
            std::vector<double> through_member = values;
            NMatrix m(s.m, s.p, through_member.data());
            // The public member must give the same bits as the kernels called directly, since both
            // are held to one expected vector.
            m.Scalar_Product(x);
            EXPECT_EQ(first_difference(through_member, expected), -1);
        }
    }
}

}  // namespace
