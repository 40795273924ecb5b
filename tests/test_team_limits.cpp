// SPDX-License-Identifier: MIT
// Tests: the product's thread team at its limits: the team size for dimensions near
// INT_MAX, and threaded products on worker stacks far smaller than the default (CTest
// runs ProductOnSmallStacksTest again with OMP_STACKSIZE=16K and 20K).
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/blocked_product.h>
#include <detail/narrow_product.h>
#include <detail/team.h>
#include <detail/variants.h>

#include <omp.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/elements.h"
#include "support/work_cap.h"
#include "test_kernels.h"

namespace {

using Norvalin::NMatrix;
using norvalin_kernel_test::HeapBuffersRefused;
using norvalin_kernel_test::shape_name;
using norvalin_test::SameBits;
namespace kernels = Norvalin::kernels;

TEST(ProductTeamTest, DimensionsNearIntMaxGiveATeamWithinItsCaps) {
    struct Case {
        int m, n, p, threads;
    };
    const Case cases[] = {
        {INT_MAX, 1, 1, 16},       {INT_MAX - 5, 1, 1, 16},  {INT_MAX - 4, 1, 1, 7},
        {INT_MAX, 1, 1, INT_MAX},  {INT_MAX, 1, 1, 0},       {INT_MAX, INT_MAX, INT_MAX, 64},
        {INT_MAX - 1, 2, 3, 1000}, {6, INT_MAX, INT_MAX, 16}, {1, INT_MAX, INT_MAX, 16},
        {INT_MAX, INT_MAX, 1, -3}, {12, 1, INT_MAX, 16},     {INT_MAX, 0, INT_MAX, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.m) + " x " + std::to_string(c.n) + " x " +
                     std::to_string(c.p) + " on " + std::to_string(c.threads));
        const int team = kernels::product_team(c.m, c.n, c.p, c.threads);
        const long long allowed = c.threads > 0 ? c.threads : omp_get_max_threads();
        // No more threads than allowed, than bands of whole 6-row tiles, or than shares
        // of kMinFlopsPerThread; and all that are allowed when none of those binds.
        const long long bands = (static_cast<long long>(c.m) + kernels::kTileRows - 1) /
                                kernels::kTileRows;
        const double work = 2.0 * c.m * c.n * c.p;
        EXPECT_GE(team, 1);
        EXPECT_LE(team, std::max<long long>(1, allowed));
        if (team > 1) {
            EXPECT_LE(team, bands);
            EXPECT_LE(team * kernels::kMinFlopsPerThread, work);
        }
        if (c.n > 0 && bands >= allowed && work >= static_cast<double>(allowed) *
                                                       kernels::kMinFlopsPerThread) {
            EXPECT_EQ(team, allowed);
        }
    }
}

std::vector<double> random_values(std::size_t count, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> value(-1.0, 1.0);
    std::vector<double> v(count);
    for (double& x : v) {
        x = value(rng);
    }
    return v;
}

/// While alive, products run on one variant of the table; the chosen one again after.
class VariantForced {
  public:
    explicit VariantForced(const char* name) : ok_(kernels::force_variant_for_testing(name)) {}
    ~VariantForced() { kernels::force_variant_for_testing(nullptr); }
    VariantForced(const VariantForced&) = delete;
    VariantForced& operator=(const VariantForced&) = delete;
    bool ok() const { return ok_; }

  private:
    bool ok_;
};

/// The buffers a worker's product runs on: its packing buffer, else its heap strip, else
/// a strip on its own stack.
enum class Buffers { kPacked, kHeapStrip, kStackStrip };

// Every worker of the team runs the product's frames on its own stack: with
// OMP_STACKSIZE=16K one frame too large ends the process. Each variant this processor
// runs, on each of the blocked product's buffers (the stack strip adds to the worker's
// frames; the product with few columns uses none), must give the bits of one thread.
TEST(ProductOnSmallStacksTest, TeamsOfSeveralThreadsGiveTheBitsOfOneThread) {
    struct Case {
        int m, n, p;
    };
    const Case cases[] = {{320, 300, 330}, {400, 300, kernels::kThinColumns - 1}};
    // Teams of the size asked for, however busy the machine.
    const norvalin_test::LowWorkCap real_teams;
    for (const Case& c : cases) {
        std::vector<double> a = random_values(static_cast<std::size_t>(c.m) * c.n, 7);
        std::vector<double> b = random_values(static_cast<std::size_t>(c.n) * c.p, 8);
        NMatrix left(c.m, c.n, a.data()), right(c.n, c.p, b.data());
        NMatrix one(c.m, c.p, nullptr);
        ASSERT_EQ(one.Multi(left, right), 0);
        const std::vector<double> expected(one.data,
                                           one.data + static_cast<std::size_t>(c.m) * c.p);
        for (const kernels::Variant& variant : kernels::variant_table()) {
            if (!variant.available()) {
                continue;
            }
            const VariantForced forced(variant.name);
            ASSERT_TRUE(forced.ok());
            for (const Buffers buffers :
                 {Buffers::kPacked, Buffers::kHeapStrip, Buffers::kStackStrip}) {
                std::optional<HeapBuffersRefused> refused;
                if (buffers != Buffers::kPacked) {
                    refused.emplace(buffers == Buffers::kStackStrip);
                }
                const std::string path = buffers == Buffers::kPacked      ? "packed"
                                         : buffers == Buffers::kHeapStrip ? "heap strip"
                                                                          : "stack strip";
                for (const int threads : {2, 4, 7}) {
                    SCOPED_TRACE(shape_name(c.m, c.n, c.p) + ", " + variant.name + ", " + path +
                                 ", " + std::to_string(threads) + " threads");
                    ASSERT_GE(kernels::product_team(c.m, c.n, c.p, threads), 2);
                    NMatrix out(c.m, c.p);
                    ASSERT_EQ(out.Multi(left, right, threads), 0);
                    EXPECT_TRUE(SameBits(out.data, expected));
                }
                SCOPED_TRACE(shape_name(c.m, c.n, c.p) + ", " + variant.name + ", " + path +
                             ", one thread");
                NMatrix single(c.m, c.p);
                ASSERT_EQ(single.Multi(left, right), 0);
                EXPECT_TRUE(SameBits(single.data, expected));
            }
        }
    }
}

}  // namespace
