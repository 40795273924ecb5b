// SPDX-License-Identifier: MIT
// The fused update c = c - a b of every variant against the model's product followed by
// one subtraction, bit for bit, with strided operands and special values.
#include <gtest/gtest.h>

#include <detail/variants.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "model/product.h"
#include "test_kernels.h"

using namespace norvalin_kernel_test;

namespace {

struct Updater {
    std::string name;
    kernels::SubtractProductFn blocked;  ///< the variant with a chosen k-block, or nullptr
};

/// Every variant this processor can run, and the dispatched entry (k_block ignored).
std::vector<Updater> runnable_updaters() {
    std::vector<Updater> list = {{"dispatched", nullptr}};
    for (const kernels::Variant& variant : kernels::variant_table()) {
        if (variant.available()) {
            list.push_back({variant.name, variant.subtract_product});
        }
    }
    return list;
}

/// The operands of one update with padded rows: the kernel must read and write only the
/// first n (a), p (b, c) elements of each row. Padding of c is a value no update makes.
struct Operands {
    int m, n, p, lda, ldb, ldc;
    std::vector<double> a, b, c;             // padded
    std::vector<double> packed_a, packed_b;  // tightly packed, for the model
    static constexpr double kPadding = 4242.0;

    Operands(int m_, int n_, int p_, int pad, std::uint32_t seed)
        : m(m_), n(n_), p(p_), lda(n_ + pad), ldb(p_ + pad), ldc(p_ + pad) {
        const double share = nonfinite_share(n);
        packed_a = random_values(static_cast<std::size_t>(m) * n, seed, share);
        packed_b = random_values(static_cast<std::size_t>(n) * p, seed + 1, share);
        const std::vector<double> c0 =
            random_values(static_cast<std::size_t>(m) * p, seed + 2, 0.02);
        a = pad_rows(packed_a, m, n, lda);
        b = pad_rows(packed_b, n, p, ldb);
        c = pad_rows(c0, m, p, ldc);
    }

    static std::vector<double> pad_rows(const std::vector<double>& x, int rows, int width, int ld) {
        std::vector<double> out(static_cast<std::size_t>(rows) * ld, kPadding);
        for (int i = 0; i < rows; ++i) {
            for (int j = 0; j < width; ++j) {
                out[static_cast<std::size_t>(i) * ld + j] =
                    x[static_cast<std::size_t>(i) * width + j];
            }
        }
        return out;
    }

    /// c as the model leaves it, padding included.
    std::vector<double> expected() const {
        std::vector<double> e = c;
        norvalin_model::subtract_product(e.data(), ldc, packed_a.data(), packed_b.data(), m, n, p);
        return e;
    }

    /// c after the updater, with k-blocks of k_block for a variant's own entry.
    std::vector<double> run(const Updater& u, int k_block) const {
        std::vector<double> out = c;
        // Stale partial sums in work must not leak into the result.
        std::vector<double> work(static_cast<std::size_t>(m > 0 ? m : 0) * (p > 0 ? p : 0),
                                 -98765.0);
        if (u.blocked == nullptr) {
            kernels::subtract_product(out.data(), ldc, a.data(), lda, b.data(), ldb, m, n, p,
                                      work.data());
        } else {
            u.blocked(out.data(), ldc, a.data(), lda, b.data(), ldb, m, n, p, k_block, work.data());
        }
        return out;
    }
};

// Remainders of every length in the register tiles (6 rows; 4, 8 or 16 columns); n = 0,
// whose sums are +0.0; depths across the default k-block (256) and the stack strip's;
// the row block (96) and the packed panel of b (512 columns), or a single strip of it.
const Shape kShapes[] = {
    {1, 1, 1},    {2, 3, 1},      {1, 7, 5},    {3, 5, 7},      {13, 17, 19},   {37, 53, 41},
    {31, 1, 29},  {4, 16, 64},    {1, 97, 3},   {64, 61, 67},   {3, 0, 4},      {5, 9, 0},
    {0, 4, 3},    {97, 300, 101}, {7, 600, 5},  {255, 31, 257}, {100, 513, 17}, {14, 70, 1030},
    {50, 40, 16}, {11, 33, 527},  {200, 64, 64}};

TEST(UpdateKernel, EveryVariantMatchesTheProductThenOneSubtraction) {
    std::uint32_t seed = 700;
    std::size_t finite = 0, nonfinite = 0;
    for (const Shape& s : kShapes) {
        for (const int pad : {0, 3}) {
            const Operands ops(s.m, s.n, s.p, pad, seed);
            seed += 3;
            const std::vector<double> expected = ops.expected();
            for (double x : expected) {
                ++(std::isfinite(x) ? finite : nonfinite);
            }
            for (const Updater& u : runnable_updaters()) {
                for (const int k_block : {1, 7, 0}) {
                    if (u.blocked == nullptr && k_block != 0) {
                        continue;
                    }
                    SCOPED_TRACE(u.name + " " + shape_name(s.m, s.n, s.p) + " pad " +
                                 std::to_string(pad) + " k-block " + std::to_string(k_block));
                    EXPECT_EQ(first_difference(ops.run(u, k_block), expected), -1);
                }
            }
        }
    }
    // Both the order of the additions (finite results) and NaN and infinity are compared.
    EXPECT_GT(finite, 2 * nonfinite);
    EXPECT_GT(nonfinite, 50u);
}

// The unpacked paths: without the packing buffer, and without the heap strip too.
TEST(UpdateKernel, EveryVariantMatchesWithoutHeapBuffers) {
    const Shape shapes[] = {
        {97, 300, 101}, {14, 70, 1030}, {100, 513, 17}, {50, 40, 16}, {9, 20, 33}};
    std::uint32_t seed = 900;
    for (const Shape& s : shapes) {
        const Operands ops(s.m, s.n, s.p, 2, seed);
        seed += 3;
        const std::vector<double> expected = ops.expected();
        for (const bool strip_too : {false, true}) {
            const HeapBuffersRefused refused(strip_too);
            ASSERT_EQ(kernels::thread_packing(), nullptr);
            for (const Updater& u : runnable_updaters()) {
                SCOPED_TRACE(u.name + " " + shape_name(s.m, s.n, s.p) +
                             (strip_too ? ", stack strip" : ", heap strip"));
                EXPECT_EQ(first_difference(ops.run(u, 100), expected), -1);
            }
        }
    }
}

// Sums that overflow, cancel to +0.0 or pass through the subnormals must be carried
// across k-block boundaries unchanged and subtracted once complete: subtracting partial
// sums one k-block at a time, or starting from c, changes these results.
TEST(UpdateKernel, SpecialSumsAreSubtractedOnceComplete) {
    const double big = std::numeric_limits<double>::max();
    const double sub = std::numeric_limits<double>::denorm_min();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        std::vector<double> a;
        double c;  // c of every column
    };
    const std::vector<Row> rows = {
        {{big, big, -big, -big}, 1.0},     // the sum overflows and stays infinite
        {{-0.0, -0.0, -0.0, -0.0}, -0.0},  // -0.0 - (+0.0) is -0.0; + then - would not be
        {{sub, -sub, sub, sub}, -sub},     // the subnormals, then one subtraction
        {{1e16, 1.0, 1.0, -1e16}, 3.0},    // 3 - 0, not (3 - 1e16) ... + 1e16
        {{inf, 1.0, 1.0, 1.0}, inf},       // inf - inf: NaN
        {{1.0, 1.0, 1.0, -0.0}, std::nan("")}};
    const int m = static_cast<int>(rows.size()), n = 4, p = 3;
    std::vector<double> a, b(static_cast<std::size_t>(n) * p), c;
    for (const Row& row : rows) {
        a.insert(a.end(), row.a.begin(), row.a.end());
        c.insert(c.end(), p, row.c);
    }
    for (int k = 0; k < n; ++k) {
        b[k * p] = 1.0;
        b[k * p + 1] = k % 2 == 0 ? 2.0 : -0.0;
        b[k * p + 2] = -1.0;
    }
    std::vector<double> expected = c;
    norvalin_model::subtract_product(expected.data(), p, a.data(), b.data(), m, n, p);
    ASSERT_TRUE(std::signbit(expected[p]));  // -0.0 survives a sum of +0.0
    ASSERT_EQ(expected[3 * p], 3.0);         // the sum of row 3 is exactly 0
    for (const Updater& u : runnable_updaters()) {
        for (const int k_block : {1, 2, 3, 0}) {
            if (u.blocked == nullptr && k_block != 0) {
                continue;
            }
            SCOPED_TRACE(u.name + " k-block " + std::to_string(k_block));
            std::vector<double> out = c;
            std::vector<double> work(c.size(), 5.0);
            if (u.blocked == nullptr) {
                kernels::subtract_product(out.data(), p, a.data(), n, b.data(), p, m, n, p,
                                          work.data());
            } else {
                u.blocked(out.data(), p, a.data(), n, b.data(), p, m, n, p, k_block, work.data());
            }
            EXPECT_EQ(first_difference(out, expected), -1);
        }
    }
}

}  // namespace
