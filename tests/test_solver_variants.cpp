// SPDX-License-Identifier: MIT
// The solvers on every variant this processor can run: the block updates (fused into the
// product kernel) and the panel loops run as that variant compiles them, and every result
// keeps the reference model's bits.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <detail/variants.h>

#include <random>
#include <string>

#include "test_solvers.h"

using namespace norvalin_solver_test;
namespace reference = norvalin_test::reference;

namespace {

/// While alive, the solvers run the variant named (the dispatched one again afterwards).
class ForcedVariant {
  public:
    explicit ForcedVariant(const char* name)
        : forced_(Norvalin::kernels::force_variant_for_testing(name)) {}
    ~ForcedVariant() { Norvalin::kernels::force_variant_for_testing(nullptr); }
    ForcedVariant(const ForcedVariant&) = delete;
    ForcedVariant& operator=(const ForcedVariant&) = delete;
    bool forced() const { return forced_; }

  private:
    bool forced_;
};

// Orders past two panels (64) and substitution blocks (64), with a partial last one; one
// right-hand side and many (the substitutions' rows then vectorise); tall systems whose
// reflector panels (32) leave remainders.
TEST(SolverVariants, EverySolverKeepsTheReferenceBitsOnEveryVariant) {
    struct Case {
        int n, k;
    };
    const Case cases[] = {{150, 1}, {150, 67}, {70, 3}};
    std::mt19937_64 rng(4711);
    for (const Case& c : cases) {
        Dense a = test_matrix(Kind::Random, c.n, rng);
        Dense spd = spd_matrix(c.n, true, rng);
        Dense tall = random_dense(c.n + 9, c.n, rng);
        Dense b = random_dense(c.n, c.k, rng);
        Dense tall_b = random_dense(c.n + 9, c.k, rng);
        Dense solved, chol, chol_solved, fitted;
        ASSERT_TRUE(reference::solve(a, b, solved));
        ASSERT_TRUE(reference::cholesky(spd, chol));
        ASSERT_TRUE(reference::cholesky_solve(spd, b, chol_solved));
        ASSERT_TRUE(reference::least_squares(tall, tall_b, fitted));
        const double determinant = reference::determinant(a);
        for (const Norvalin::kernels::Variant& variant : Norvalin::kernels::variant_table()) {
            if (!variant.available()) {
                continue;  // reported as a skip by the kernel tests
            }
            SCOPED_TRACE(std::string(variant.name) + " n " + std::to_string(c.n) + " k " +
                         std::to_string(c.k));
            const ForcedVariant forced(variant.name);
            ASSERT_TRUE(forced.forced());
            const NMatrix am = wrap(a), spdm = wrap(spd), tallm = wrap(tall);
            const NMatrix bm = wrap(b), tall_bm = wrap(tall_b);
            NMatrix x(c.n, c.k), l(c.n, c.n);
            ASSERT_EQ(x.Solve(am, bm), 0);
            EXPECT_TRUE(SameBits(x.data, solved.v)) << "Solve";
            ASSERT_EQ(x.Cholesky_Solve(spdm, bm), 0);
            EXPECT_TRUE(SameBits(x.data, chol_solved.v)) << "Cholesky_Solve";
            ASSERT_EQ(x.Least_Squares(tallm, tall_bm), 0);
            EXPECT_TRUE(SameBits(x.data, fitted.v)) << "Least_Squares";
            ASSERT_EQ(l.Cholesky(spdm), 0);
            EXPECT_TRUE(SameBits(l.data, chol.v)) << "Cholesky";
            const double d = am.Determinant();
            EXPECT_TRUE(SameBits(&d, &determinant, 1)) << "Determinant";
        }
    }
}

}  // namespace
