// SPDX-License-Identifier: MIT
// The product kernels against the model's textbook loop, bit for bit, special values too.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/variants.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "test_kernels.h"

using namespace norvalin_kernel_test;

namespace {

// The kernel tests check every variant this processor and build can run. One that cannot
// run here is not checked: the run says so, as a skip, rather than passing over it.
TEST(Kernels, EveryVariantOfTheTableRunsOrIsReportedMissing) {
    std::string missing;
    const kernels::Variant* first_available = nullptr;
    for (const kernels::Variant& variant : kernels::variant_table()) {
        if (!variant.available()) {
            missing += std::string(" ") + variant.name;
        } else if (first_available == nullptr) {
            first_available = &variant;
        }
    }
    const kernels::Variant* generic = kernels::find_variant("generic");
    ASSERT_NE(generic, nullptr);
    EXPECT_TRUE(generic->available());
    // What Multi runs is the most preferred variant that can run here.
    EXPECT_EQ(&kernels::chosen_variant(), first_available);
    if (!missing.empty()) {
        GTEST_SKIP() << "variants this processor or build cannot run, not checked here:" << missing;
    }
}

// Odd and prime sizes leave remainders of every length in the register tiles (6 rows,
// 4, 8 or 16 columns); n = 0 is the empty inner dimension, whose product is all zeros. The
// larger shapes cross the default k-block (256) and the row block (96) of the kernel;
// the last ones, deep enough to be packed, cross the packed panel of b (512 columns) or
// fit one strip of it.
const Shape kShapes[] = {{1, 1, 1},    {2, 3, 1},    {1, 7, 5},    {3, 5, 7},      {13, 17, 19},
                         {37, 53, 41}, {31, 1, 29},  {4, 16, 64},  {1, 97, 3},     {64, 61, 67},
                         {3, 0, 4},    {1, 0, 1},    {5, 9, 0},    {97, 300, 101}, {255, 31, 257},
                         {1023, 2, 9}, {7, 1023, 5}, {2, 3, 1023}, {100, 513, 17}, {14, 70, 1030},
                         {50, 40, 16}, {11, 33, 527}};

/// k-blocks for the variants that take one: 1 and 7 make every shape cross block
/// boundaries, 0 asks for the default.
const int kKBlocks[] = {1, 7, 0};

TEST(Kernels, ProductsAreBitIdenticalToTheTextbookLoop) {
    std::uint32_t seed = 1;
    std::size_t finite = 0, nonfinite = 0;
    for (const Shape& s : kShapes) {
        const double share = nonfinite_share(s.n);
        const std::vector<double> a =
            random_values(static_cast<std::size_t>(s.m) * s.n, seed++, share);
        const std::vector<double> b =
            random_values(static_cast<std::size_t>(s.n) * s.p, seed++, share);
        const std::vector<double> expected = reference_product(a, b, s.m, s.n, s.p);
        for (double x : expected) {
            ++(std::isfinite(x) ? finite : nonfinite);
        }
        for (const Kernel& kernel : runnable_kernels()) {
            SCOPED_TRACE(std::string(kernel.name) + " " + shape_name(s.m, s.n, s.p));
            // Stale values in the output must not leak into the product.
            std::vector<double> out(expected.size(), 12345.0);
            kernel.multiply(out.data(), a.data(), b.data(), s.m, s.n, s.p);
            EXPECT_EQ(first_difference(out, expected), -1);
            if (kernel.blocked == nullptr) {
                continue;
            }
            for (int k_block : kKBlocks) {
                SCOPED_TRACE("k-block " + std::to_string(k_block));
                std::vector<double> blocked(expected.size(), -7.0);
                kernel.blocked(blocked.data(), a.data(), b.data(), s.m, s.n, s.p, k_block);
                EXPECT_EQ(first_difference(blocked, expected), -1);
            }
        }
    }
    // Both kinds of result occur, so both the order of the additions (finite sums) and
    // the handling of NaN and infinity are compared.
    EXPECT_GT(finite, 2 * nonfinite);
    EXPECT_GT(nonfinite, 50u);
}

// A thread whose packing buffer, or also its heap strip, cannot be had runs the same
// products unpacked, on the heap strip or the strip on the stack: the same bits.
TEST(Kernels, ProductsWithoutHeapBuffersAreBitIdenticalToTheTextbookLoop) {
    const Shape shapes[] = {{97, 300, 101}, {14, 70, 1030}, {100, 513, 17}, {50, 40, 16}};
    std::uint32_t seed = 300;
    for (const Shape& s : shapes) {
        const double share = nonfinite_share(s.n);
        const std::vector<double> a =
            random_values(static_cast<std::size_t>(s.m) * s.n, seed++, share);
        const std::vector<double> b =
            random_values(static_cast<std::size_t>(s.n) * s.p, seed++, share);
        const std::vector<double> expected = reference_product(a, b, s.m, s.n, s.p);
        for (const bool strip_too : {false, true}) {
            const HeapBuffersRefused refused(strip_too);
            ASSERT_EQ(kernels::thread_packing(), nullptr);
            ASSERT_EQ(kernels::thread_strip() == nullptr, strip_too);
            for (const Kernel& kernel : runnable_kernels()) {
                SCOPED_TRACE(std::string(kernel.name) + " " + shape_name(s.m, s.n, s.p) +
                             (strip_too ? ", stack strip" : ", heap strip"));
                std::vector<double> out(expected.size(), 12345.0);
                kernel.multiply(out.data(), a.data(), b.data(), s.m, s.n, s.p);
                EXPECT_EQ(first_difference(out, expected), -1);
                if (kernel.blocked != nullptr) {
                    std::vector<double> blocked(expected.size(), -7.0);
                    kernel.blocked(blocked.data(), a.data(), b.data(), s.m, s.n, s.p, 100);
                    EXPECT_EQ(first_difference(blocked, expected), -1);
                }
            }
        }
    }
    // Refused no longer: the buffers are there again.
    EXPECT_NE(kernels::thread_packing(), nullptr);
    EXPECT_NE(kernels::thread_strip(), nullptr);
}

// Where two NaNs of different sign or payload meet in a sum, which one survives depends
// on the order the compiler gives the operands of the commutative addition, not on the
// loop order: the textbook loop itself changes those bits between optimisation levels.
// Every other bit must still agree.
TEST(Kernels, ProductsWithMixedNansAgreeExceptInNanPayloads) {
    std::uint32_t seed = 500;
    for (const Shape& s : kShapes) {
        const double share = nonfinite_share(s.n);
        const std::vector<double> a =
            random_values(static_cast<std::size_t>(s.m) * s.n, seed++, share, true);
        const std::vector<double> b =
            random_values(static_cast<std::size_t>(s.n) * s.p, seed++, share, true);
        const std::vector<double> expected = reference_product(a, b, s.m, s.n, s.p);
        for (const Kernel& kernel : runnable_kernels()) {
            SCOPED_TRACE(std::string(kernel.name) + " " + shape_name(s.m, s.n, s.p));
            std::vector<double> out(expected.size(), 12345.0);
            kernel.multiply(out.data(), a.data(), b.data(), s.m, s.n, s.p);
            EXPECT_EQ(first_difference_but_nan_bits(out, expected), -1);
            if (kernel.blocked != nullptr) {
                kernel.blocked(out.data(), a.data(), b.data(), s.m, s.n, s.p, 7);
                EXPECT_EQ(first_difference_but_nan_bits(out, expected), -1);
            }
        }
    }
}

TEST(Kernels, MultiIsBitIdenticalToTheTextbookLoop) {
    // Through the public operation, including its aliased path (receiver is an operand),
    // which computes into a temporary with the same kernel.
    const int n = 23;
    std::vector<double> a = random_values(n * n, 101, nonfinite_share(n));
    std::vector<double> b = random_values(n * n, 102, nonfinite_share(n));
    const std::vector<double> expected = reference_product(a, b, n, n, n);

    NMatrix left(n, n, a.data()), right(n, n, b.data()), out(n, n, nullptr);
    ASSERT_EQ(out.Multi(left, right), 0);
    EXPECT_EQ(first_difference(std::vector<double>(out.data, out.data + n * n), expected), -1);

    ASSERT_EQ(left.Multi(left, right), 0);
    EXPECT_EQ(first_difference(a, expected), -1);
}

// Partial sums that overflow to infinity, cancel to -0.0 or +0.0, or pass through the
// subnormals only come out right if the k-block boundary stores and reloads them
// unchanged and every sum starts from +0.0.
TEST(Kernels, SpecialPartialSumsSurviveKBlockBoundaries) {
    const double big = std::numeric_limits<double>::max();
    const double sub = std::numeric_limits<double>::denorm_min();
    const double inf = std::numeric_limits<double>::infinity();
    // Rows of a; b's columns are all 1.0, then 2.0 and -0.0 alternating, then all -1.0.
    const std::vector<std::vector<double>> rows = {
        {big, big, -big, -big},    // overflows after two products and stays infinite
        {-0.0, -0.0, -0.0, -0.0},  // products of -0.0: the sum from +0.0 stays +0.0
        {sub, -sub, sub, sub},     // partial sums among the subnormals
        {1e16, 1.0, 1.0, -1e16},   // the ones are lost one at a time, not added first
        {inf, -inf, 1.0, 1.0},     // inf - inf: the default NaN, carried to the end
        {1.0, 1.0, 1.0, -0.0}};
    const int m = static_cast<int>(rows.size()), n = 4, p = 3;
    std::vector<double> a, b(static_cast<std::size_t>(n) * p);
    for (const std::vector<double>& row : rows) {
        a.insert(a.end(), row.begin(), row.end());
    }
    for (int k = 0; k < n; ++k) {
        b[k * p] = 1.0;
        b[k * p + 1] = k % 2 == 0 ? 2.0 : -0.0;
        b[k * p + 2] = -1.0;
    }
    const std::vector<double> expected = reference_product(a, b, m, n, p);
    // A sum that started from its first product would be -0.0 here.
    ASSERT_FALSE(std::signbit(expected[p]));
    for (const Kernel& kernel : runnable_kernels()) {
        if (kernel.blocked == nullptr) {
            continue;
        }
        for (int k_block : {1, 2, 3, 0}) {
            SCOPED_TRACE(std::string(kernel.name) + " k-block " + std::to_string(k_block));
            std::vector<double> out(expected.size(), 1.0);
            kernel.blocked(out.data(), a.data(), b.data(), m, n, p, k_block);
            EXPECT_EQ(first_difference(out, expected), -1);
        }
    }
}

}  // namespace
