// SPDX-License-Identifier: MIT
// The narrow and small products against the model's textbook loop, bit for bit: each
// variant's thin and short routines, and the product's entry at every switch between
// paths, on teams, with the receiver overlapping an operand.
#include <gtest/gtest.h>

#include <detail/narrow_product.h>
#include <detail/product.h>
#include <detail/small_product.h>
#include <detail/team.h>
#include <detail/variants.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/work_cap.h"
#include "test_kernels.h"

using namespace norvalin_kernel_test;

namespace {

/// Every variant this machine runs, with its narrow routines.
std::vector<const kernels::Variant*> runnable_variants() {
    std::vector<const kernels::Variant*> list;
    for (const kernels::Variant& variant : kernels::variant_table()) {
        if (variant.available()) {
            list.push_back(&variant);
        }
    }
    return list;
}

/// Runs the product's entry with one variant forced, and the chosen one again after.
class ForcedVariant {
  public:
    explicit ForcedVariant(const char* name) { ok_ = kernels::force_variant_for_testing(name); }
    ~ForcedVariant() { kernels::force_variant_for_testing(nullptr); }
    ForcedVariant(const ForcedVariant&) = delete;
    ForcedVariant& operator=(const ForcedVariant&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

struct Operands {
    std::vector<double> a, b, expected;
};

Operands operands_of(const Shape& s, std::uint32_t seed) {
    const int m = s.m > 0 ? s.m : 0, n = s.n > 0 ? s.n : 0, p = s.p > 0 ? s.p : 0;
    Operands o;
    o.a = random_values(static_cast<std::size_t>(m) * n, seed, nonfinite_share(n));
    o.b = random_values(static_cast<std::size_t>(n) * p, seed + 1, nonfinite_share(n));
    o.expected = reference_product(o.a, o.b, m, n, p);
    return o;
}

// The thin routines for every width they take (and 9 and 10, which they hand to the
// blocked product), the short ones for every row count (and 5, 6). Row counts on both
// sides of the AVX2 groups of 4 and 16 rows and of the AVX-512 groups of 8 (every
// remainder 1 .. 7), depths on both sides of their steps of 4 k and rounds of 8; columns
// on both sides of the AVX-512 short routine's 16 and 8 lanes and of its panel.
TEST(NarrowProduct, ThinAndShortRoutinesAreBitIdenticalToTheTextbookLoop) {
    std::uint32_t seed = 9000;
    for (const kernels::Variant* variant : runnable_variants()) {
        for (int m : {1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 24, 33, 70}) {
            for (int n : {0, 1, 3, 4, 5, 8, 9, 16, 67}) {
                for (int p = 1; p <= kernels::kThinColumns + 2; ++p) {
                    const Operands o = operands_of({m, n, p}, seed++);
                    SCOPED_TRACE(std::string(variant->name) + " thin " + shape_name(m, n, p));
                    std::vector<double> out(o.expected.size(), 12345.0);
                    variant->multiply_thin(out.data(), o.a.data(), o.b.data(), m, n, p);
                    ASSERT_EQ(first_difference(out, o.expected), -1);
                }
            }
        }
        for (int m = 1; m <= kernels::kShortRows + 2; ++m) {
            for (int n : {0, 1, 2, 3, 7, 8, 9, 17, 67}) {
                for (int p : {1, 7, 8, 9, 15, 16, 17, 24, 31, 100, 1030}) {
                    const Operands o = operands_of({m, n, p}, seed++);
                    SCOPED_TRACE(std::string(variant->name) + " short " + shape_name(m, n, p));
                    std::vector<double> out(o.expected.size(), 12345.0);
                    variant->multiply_short(out.data(), o.a.data(), o.b.data(), m, n, p);
                    ASSERT_EQ(first_difference(out, o.expected), -1);
                }
            }
        }
    }
}

// Every shape the small routines take, 0 to 8 in each dimension: each width of their
// vectors, with and without padded columns.
TEST(NarrowProduct, SmallRoutinesAreBitIdenticalToTheTextbookLoopForEveryShape) {
    const int s = kernels::kSmallDimension;
    std::uint32_t seed = 20000;
    for (const kernels::Variant* variant : runnable_variants()) {
        for (int m = 0; m <= s; ++m) {
            for (int n = 0; n <= s; ++n) {
                for (int p = 0; p <= s; ++p) {
                    const Operands o = operands_of({m, n, p}, seed++);
                    SCOPED_TRACE(std::string(variant->name) + " small " + shape_name(m, n, p));
                    // One element past the product must stay as it was.
                    std::vector<double> out(o.expected.size() + 1, 12345.0);
                    variant->multiply_small(out.data(), o.a.data(), o.b.data(), m, n, p);
                    ASSERT_EQ(norvalin_test::bits(out.back()), norvalin_test::bits(12345.0));
                    out.pop_back();
                    ASSERT_EQ(first_difference(out, o.expected), -1);
                }
            }
        }
    }
}

// Sums that start from their first product, or that add products out of order, show in
// these rows: -0.0 products (the sum from +0.0 is +0.0), overflow, cancellation and
// inf - inf. Each row of a meets b as a thin column, and as the one row of a short
// product against b transposed.
TEST(NarrowProduct, SpecialPartialSumsComeOutAsInTheTextbookLoop) {
    const double big = 1.7976931348623157e308, inf = 1.0 / 0.0;
    const std::vector<std::vector<double>> rows = {{-0.0, -0.0, -0.0, -0.0, -0.0, -0.0},
                                                   {big, big, -big, -big, 1.0, 1.0},
                                                   {1e16, 1.0, 1.0, 1.0, 1.0, -1e16},
                                                   {inf, -inf, 1.0, 1.0, 1.0, 1.0},
                                                   {4.9e-324, -4.9e-324, 1.0, -1.0, 0.0, -0.0}};
    const int n = 6;
    for (const kernels::Variant* variant : runnable_variants()) {
        for (const std::vector<double>& row : rows) {
            // Eight copies of the row times a column of 1.0 (thin), and the row times
            // six rows of 1.0 (short): every lane and every pass.
            std::vector<double> a;
            for (int i = 0; i < 8; ++i) {
                a.insert(a.end(), row.begin(), row.end());
            }
            const std::vector<double> column(n, 1.0), ones(static_cast<std::size_t>(n) * 9, 1.0);
            const std::vector<double> thin = reference_product(a, column, 8, n, 1);
            const std::vector<double> wide = reference_product(row, ones, 1, n, 9);
            SCOPED_TRACE(std::string(variant->name) + " row starting " + std::to_string(row[0]));
            std::vector<double> out(thin.size(), 7.0);
            variant->multiply_thin(out.data(), a.data(), column.data(), 8, n, 1);
            EXPECT_EQ(first_difference(out, thin), -1);
            out.assign(wide.size(), 7.0);
            variant->multiply_short(out.data(), row.data(), ones.data(), 1, n, 9);
            EXPECT_EQ(first_difference(out, wide), -1);
        }
    }
}

// The entry picks the small, thin, short or blocked path by shape: every shape on each
// side of a switch, with each variant forced, on one thread and on real teams.
TEST(NarrowProduct, TheEntryIsBitIdenticalOnEitherSideOfEverySwitch) {
    const int s = kernels::kSmallDimension, w = kernels::kThinColumns, r = kernels::kShortRows;
    const Shape shapes[] = {
        {1, 1, 1},     {2, 2, 2},        {3, 3, 3},    {s, s, s},        {s, s, s + 1},
        {s + 1, s, s}, {s, s + 1, s},    {1, s, s},    {s, 1, s},        {5, 0, 5},
        {s, 0, s + 1}, {0, 4, 4},        {4, 4, 0},    {1, 300, 1},      {300, 1, 1},
        {100, 50, w},  {100, 50, w + 1}, {r, 50, 100}, {r + 1, 50, 100}, {1, 1, 300},
        {300, 300, 1}, {1, 300, 300},    {257, 33, 3}, {2, 70, 1000},    {1000, 70, 2},
    };
    const norvalin_test::LowWorkCap real_teams;
    std::uint32_t seed = 9500;
    for (const kernels::Variant* variant : runnable_variants()) {
        const ForcedVariant forced(variant->name);
        ASSERT_TRUE(forced.ok());
        for (const Shape& shape : shapes) {
            const Operands o = operands_of(shape, seed++);
            for (int threads : {1, 3, 8}) {
                SCOPED_TRACE(std::string(variant->name) + " " +
                             shape_name(shape.m, shape.n, shape.p) + " on " +
                             std::to_string(threads));
                std::vector<double> out(o.expected.size(), 12345.0);
                kernels::product(out.data(), o.a.data(), o.b.data(), {shape.m, shape.n, shape.p},
                                 threads);
                ASSERT_EQ(first_difference(out, o.expected), -1);
            }
        }
    }
}

// The receiver may be an operand or overlap one: a thin product into its own left
// operand (n = p), a short one into its own left operand, a thin one into its right
// operand (m = n), a small one into either, and a receiver that starts inside a.
TEST(NarrowProduct, AReceiverThatOverlapsAnOperandGetsTheTextbookBits) {
    struct Case {
        const char* name;
        Shape shape;
        bool into_a;  // out starts at a + offset; else at b + offset
        int offset;
    };
    const Case cases[] = {
        {"thin into a", {40, 3, 3}, true, 0},   {"thin into b", {30, 30, 4}, false, 0},
        {"short into a", {2, 20, 20}, true, 0}, {"short into b", {3, 3, 50}, false, 0},
        {"small into a", {5, 5, 5}, true, 0},   {"small into b", {4, 4, 2}, false, 0},
        {"thin inside a", {40, 3, 3}, true, 7}, {"short inside b", {3, 3, 50}, false, 11},
        {"small inside a", {6, 6, 6}, true, 5},
    };
    const norvalin_test::LowWorkCap real_teams;
    std::uint32_t seed = 9700;
    for (const Case& c : cases) {
        const Shape& s = c.shape;
        const Operands o = operands_of(s, seed++);
        for (int threads : {1, 4}) {
            SCOPED_TRACE(std::string(c.name) + " " + shape_name(s.m, s.n, s.p) + " on " +
                         std::to_string(threads));
            const std::size_t count = o.expected.size();
            // One buffer holding the operand the receiver overlaps, with room behind it.
            std::vector<double> storage(c.offset +
                                        std::max(count, c.into_a ? o.a.size() : o.b.size()));
            std::vector<double> other = c.into_a ? o.b : o.a;
            std::copy((c.into_a ? o.a : o.b).begin(), (c.into_a ? o.a : o.b).end(),
                      storage.begin());
            double* out = storage.data() + c.offset;
            const double* a = c.into_a ? storage.data() : other.data();
            const double* b = c.into_a ? other.data() : storage.data();
            kernels::product(out, a, b, {s.m, s.n, s.p}, threads);
            EXPECT_EQ(first_difference(std::vector<double>(out, out + count), o.expected), -1);
        }
    }
}

// Thin and short kernels shared among teams of every size, with the granule of the thin
// path and a granule that cuts its row groups: the bits of one call.
TEST(NarrowProduct, NarrowKernelsOnEveryTeamGiveTheBitsOfOneCall) {
    struct Case {
        Shape shape;
        kernels::MultiplyFn kernel;
        int granule;
    };
    const Case cases[] = {
        {{997, 45, 1}, kernels::multiply_thin, kernels::kThinRowGroup},
        {{203, 64, 5}, kernels::multiply_thin, 3},
        {{4, 31, 77}, kernels::multiply_short, 0},
        {{150, 20, 8}, kernels::multiply_thin_generic, kernels::kThinRowGroup},
    };
    std::uint32_t seed = 9900;
    for (const Case& c : cases) {
        const Shape& s = c.shape;
        const Operands o = operands_of(s, seed++);
        for (int team = 1; team <= 16; ++team) {
            SCOPED_TRACE(shape_name(s.m, s.n, s.p) + " team " + std::to_string(team));
            std::vector<double> out(o.expected.size(), 12345.0);
            kernels::multiply_parallel(c.kernel, out.data(), o.a.data(), o.b.data(), s.m, s.n, s.p,
                                       team, c.granule);
            ASSERT_EQ(first_difference(out, o.expected), -1);
        }
    }
}

}  // namespace
