// SPDX-License-Identifier: MIT
// The vectorised and dispatched arithmetic kernels against the reference model's loops:
// results must agree bit for bit, signed zeros, subnormals, infinities and NaNs included.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/elementwise.h>
#include <detail/team.h>
#include <detail/variants.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/product.h"
#include "support/allocations.h"
#include "support/bits.h"

namespace {

using Norvalin::NMatrix;
namespace kernels = Norvalin::kernels;

/// The NaN that invalid operations (infinity minus infinity) produce on this processor.
double default_nan() {
    volatile double infinity = std::numeric_limits<double>::infinity();
    return infinity - infinity;
}

/// Mixed magnitudes and signs, about one element in sixteen a signed zero or subnormal,
/// and a share `nonfinite` of NaNs and infinities. With `mixed_nans` the NaNs carry two
/// signs and payloads; otherwise every NaN is the default one, like those that 0 times
/// infinity creates inside a product.
std::vector<double> random_values(std::size_t count, std::uint32_t seed, double nonfinite,
                                  bool mixed_nans = false) {
    const double nan = default_nan();
    const double tiny[] = {0.0, -0.0, std::numeric_limits<double>::denorm_min(), -3.5e-310,
                           2.2e-308};
    const double poison[] = {nan, mixed_nans ? -nan : nan, mixed_nans ? std::nan("0x5a5a5") : nan,
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_real_distribution<double> chance(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::uniform_int_distribution<int> pick(0, 79);
    std::vector<double> values(count);
    for (double& v : values) {
        const int p = pick(engine);
        if (chance(engine) < nonfinite) {
            v = poison[p % 5];
        } else {
            v = p < 5 ? tiny[p] : std::ldexp(mantissa(engine), exponent(engine));
        }
    }
    return values;
}

/// NaNs and infinities rare enough that most sums of n products stay finite, so that the
/// order of the additions shows in their bits.
double nonfinite_share(int n) {
    return 1.0 / (6.0 * (n > 0 ? n : 1));
}

/// The textbook product of the reference model.
std::vector<double> reference_product(const std::vector<double>& a, const std::vector<double>& b,
                                      int m, int n, int p) {
    return norvalin_model::product(a, b, m, n, p);
}

/// Index of the first element whose bit pattern differs, or -1.
long long first_difference(const std::vector<double>& x, const std::vector<double>& y) {
    return norvalin_test::first_difference(x, y);
}

/// As first_difference, but any NaN matches any NaN.
long long first_difference_but_nan_bits(const std::vector<double>& x,
                                        const std::vector<double>& y) {
    return norvalin_test::first_difference(x, y, true);
}

using BlockedFn = void (*)(double*, const double*, const double*, int, int, int, int);

struct Kernel {
    const char* name;
    kernels::MultiplyFn multiply;
    kernels::ScaleFn scale;
    BlockedFn blocked;  ///< the variant with a chosen k-block, or nullptr
};

/// Every variant this processor can run, the dispatched one included.
std::vector<Kernel> runnable_kernels() {
    std::vector<Kernel> list = {{"dispatched", kernels::multiply, kernels::scale, nullptr}};
    for (const kernels::Variant& variant : kernels::variant_table()) {
        if (variant.available()) {
            list.push_back({variant.name, variant.multiply, variant.scale, variant.multiply_blocked});
        }
    }
    return list;
}

// The tests above check every variant this processor and build can run. One that cannot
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
        GTEST_SKIP() << "variants this processor or build cannot run, not checked here:"
                     << missing;
    }
}

std::string shape_name(int m, int n, int p) {
    return std::to_string(m) + "x" + std::to_string(n) + " times " + std::to_string(n) + "x" +
           std::to_string(p);
}

struct Shape {
    int m, n, p;
};

// Odd and prime sizes leave remainders of every length in the register tiles (6 rows,
// 4 or 8 columns); n = 0 is the empty inner dimension, whose product is all zeros. The
// larger shapes cross the default k-block (256) and the row block (96) of the kernel.
const Shape kShapes[] = {{1, 1, 1},    {2, 3, 1},    {1, 7, 5},    {3, 5, 7},      {13, 17, 19},
                         {37, 53, 41}, {31, 1, 29},  {4, 16, 64},  {1, 97, 3},     {64, 61, 67},
                         {3, 0, 4},    {1, 0, 1},    {5, 9, 0},    {97, 300, 101}, {255, 31, 257},
                         {1023, 2, 9}, {7, 1023, 5}, {2, 3, 1023}, {100, 513, 17}};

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

// Every team size, more threads than rows included, gives the one-thread bits, for the
// generic variant forced and for the dispatched one.
TEST(Kernels, ParallelProductsAreBitIdenticalForEveryTeam) {
    const Shape shapes[] = {{1, 5, 3}, {7, 9, 11}, {64, 33, 20}, {97, 300, 13}};
    std::uint32_t seed = 700;
    for (const Shape& s : shapes) {
        const std::vector<double> a =
            random_values(static_cast<std::size_t>(s.m) * s.n, seed++, nonfinite_share(s.n));
        const std::vector<double> b =
            random_values(static_cast<std::size_t>(s.n) * s.p, seed++, nonfinite_share(s.n));
        const std::vector<double> expected = reference_product(a, b, s.m, s.n, s.p);
        for (kernels::MultiplyFn kernel : {kernels::multiply_generic, kernels::multiply}) {
            for (int team = 1; team <= 64; ++team) {
                SCOPED_TRACE(shape_name(s.m, s.n, s.p) + " team " + std::to_string(team) +
                             (kernel == kernels::multiply ? " dispatched" : " generic"));
                std::vector<double> out(expected.size(), 12345.0);
                kernels::multiply_parallel(kernel, out.data(), a.data(), b.data(), s.m, s.n, s.p,
                                           team);
                ASSERT_EQ(first_difference(out, expected), -1);
            }
        }
    }
}

TEST(Kernels, TeamIsCappedByWorkAndRows) {
    struct Case {
        int m, n, p, threads, team;
    };
    // clang-format off
    const Case cases[] = {
        {64, 64, 64, 15, 1},         // 0.5 million operations: one thread
        {200, 200, 200, 64, 1},      // 16 million: one thread's share
        {400, 400, 400, 64, 8},      // 128 million: eight shares of 16 million
        {2048, 2048, 2048, 15, 15},  // enough for every thread asked for
        {2048, 2048, 2048, 1, 1},
        {12, 4096, 4096, 15, 2},     // two bands of 6 rows
        {1, 4096, 4096, 15, 1},
        {0, 100, 100, 15, 1},
        {100, 0, 100, 15, 1},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(shape_name(c.m, c.n, c.p) + " on " + std::to_string(c.threads));
        EXPECT_EQ(kernels::product_team(c.m, c.n, c.p, c.threads), c.team);
    }
    // 0 or less asks for the runtime's default team.
    const int all = omp_get_max_threads();
    EXPECT_EQ(kernels::product_team(2048, 2048, 2048, 0), all);
    EXPECT_EQ(kernels::product_team(2048, 2048, 2048, -3), all);
}

TEST(Kernels, ThreadedMultiIsBitIdenticalToMultiForEveryThreadCount) {
    // Large enough for a team of several threads (2 m n p is about 69 million).
    const int m = 384, n = 300, p = 301;
    std::vector<double> a = random_values(static_cast<std::size_t>(m) * n, 801, nonfinite_share(n));
    const std::vector<double> b =
        random_values(static_cast<std::size_t>(n) * p, 802, nonfinite_share(n));
    const std::vector<double> expected = reference_product(a, b, m, n, p);
    ASSERT_GT(kernels::product_team(m, n, p, 15), 2);
    NMatrix left(m, n, a.data()), right(n, p, const_cast<double*>(b.data()));
    NMatrix out(m, p, nullptr);
    ASSERT_EQ(out.Multi(left, right), 0);
    EXPECT_EQ(first_difference(std::vector<double>(out.data, out.data + m * p), expected), -1);
    for (int threads : {1, 2, 3, 4, 5, 8, 15, 16, 64, 0, -1}) {
        SCOPED_TRACE("threads " + std::to_string(threads));
        out.Fill(-1.0);
        {
            norvalin_test::ArrayAllocations allocations;
            ASSERT_EQ(out.Multi(left, right, threads), 0);
            EXPECT_EQ(allocations.allocations_of_any_kind(), 0);
        }
        EXPECT_EQ(first_difference(std::vector<double>(out.data, out.data + m * p), expected), -1);
    }
    // The aliased receiver computes into a temporary on the team too.
    NMatrix square(m, m, nullptr), square_right(m, m, nullptr);
    const std::vector<double> s0 = random_values(static_cast<std::size_t>(m) * m, 803, 0.0);
    const std::vector<double> s1 = random_values(static_cast<std::size_t>(m) * m, 804, 0.0);
    std::copy(s0.begin(), s0.end(), square.data);
    std::copy(s1.begin(), s1.end(), square_right.data);
    const std::vector<double> square_expected = reference_product(s0, s1, m, m, m);
    ASSERT_EQ(square.Multi(square, square_right, 8), 0);
    EXPECT_EQ(
        first_difference(std::vector<double>(square.data, square.data + m * m), square_expected),
        -1);
}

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
        std::vector<double> out(c, 1.0);
        kernels::add(out.data(), a.data(), b.data(), count);
        EXPECT_EQ(first_difference(out, sum), -1);
        kernels::sub(out.data(), a.data(), b.data(), count);
        EXPECT_EQ(first_difference(out, difference), -1);

        std::vector<double> in_place = a;
        kernels::add(in_place.data(), in_place.data(), in_place.data(), count);
        EXPECT_EQ(first_difference(in_place, doubled), -1);
        std::vector<double> receiver_b = b;
        kernels::sub(receiver_b.data(), a.data(), receiver_b.data(), count);
        EXPECT_EQ(first_difference(receiver_b, difference), -1);
    }
}

TEST(Kernels, ScalarProductIsBitIdenticalToTheAccessorLoop) {
    const double factors[] = {-1.5,
                              3.0e300,
                              0.0,
                              -0.0,
                              std::numeric_limits<double>::infinity(),
                              default_nan(),
                              std::numeric_limits<double>::denorm_min()};
    std::uint32_t seed = 300;
    for (const Shape& s : {Shape{1, 0, 1}, Shape{3, 0, 5}, Shape{7, 0, 13}, Shape{33, 0, 31}}) {
        const std::vector<double> values =
            random_values(static_cast<std::size_t>(s.m) * s.p, seed++, 0.1);
        for (double x : factors) {
            SCOPED_TRACE(std::to_string(s.m) + "x" + std::to_string(s.p) + " times " +
                         std::to_string(x));
            // The element-by-element definition, through the accessors.
            std::vector<double> expected = values;
            NMatrix reference(s.m, s.p, expected.data());
            for (int i = 0; i < s.m; ++i) {
                for (int j = 0; j < s.p; ++j) {
                    reference.Set(i, j, reference.Get(i, j) * x);
                }
            }
            for (const Kernel& kernel : runnable_kernels()) {
                SCOPED_TRACE(kernel.name);
                std::vector<double> scaled = values;
                kernel.scale(scaled.data(), static_cast<long long>(scaled.size()), x);
                EXPECT_EQ(first_difference(scaled, expected), -1);
            }
            std::vector<double> through_member = values;
            NMatrix m(s.m, s.p, through_member.data());
            m.Scalar_Product(x);
            EXPECT_EQ(first_difference(through_member, expected), -1);
        }
    }
}

}  // namespace
