// SPDX-License-Identifier: MIT
// Tests: NaN in a solver's operand propagates into its result instead of being lost to a
// refusal: where every candidate for a pivot is zero or NaN, the first NaN is the pivot.
// A refusal stays only where it holds whatever value the NaN stands for.
#include <gtest/gtest.h>

#include <NMatrix.h>

#include <cmath>
#include <cstddef>
#include <functional>
#include <limits>
#include <string>

#include "model/texts.h"
#include "support/capture.h"

namespace {

using Norvalin::NMatrix;
using norvalin_test::Capture;
using norvalin_model::report;

// NaN compares unequal to everything, itself included, so the checks below look for it with
// std::isnan and not with ==.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Scans rows * columns consecutive elements and stops at the first NaN; a matrix with no elements
// gives false. Both factors are widened before the multiplication, so the product is not formed in
// int.
bool has_nan(const NMatrix& m) {
    const std::size_t n = static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns);
    for (std::size_t i = 0; i < n; ++i) {
        if (std::isnan(m.data[i])) {
            return true;
        }
    }
    return false;
}

/// Runs one solver with a receiver of the result's shape; returns its status.
using Solver = std::function<int(NMatrix& x, const NMatrix& a, const NMatrix& b)>;

struct Case {
    const char* name;
    // Also selects the call in solver_named, the shape of the receiver and the "NMatrix::..."
    // location in the expected report, so its spelling must match in all three places.
    const char* solver;   // the location's operation, "Solve", ...
    NMatrix a, b;         // b unused by Inverse and Cholesky
    const char* refusal;  // nullptr: status 0 and NaN in the result
};

// Gives every solver the same three-argument form, so that one loop can run them all; the lambdas
// for Inverse and Cholesky ignore b.
Solver solver_named(const std::string& name) {
    if (name == "Solve") {
        return [](NMatrix& x, const NMatrix& a, const NMatrix& b) { return x.Solve(a, b); };
    }
    if (name == "Inverse") {
        return [](NMatrix& x, const NMatrix& a, const NMatrix&) { return x.Inverse(a); };
    }
    if (name == "Cholesky") {
        return [](NMatrix& x, const NMatrix& a, const NMatrix&) { return x.Cholesky(a); };
    }
    if (name == "Cholesky_Solve") {
        return [](NMatrix& x, const NMatrix& a, const NMatrix& b) {
            return x.Cholesky_Solve(a, b);
        };
    }
    // Any name not matched above ends here, so a further solver needs its own branch before this
    // line.
    return [](NMatrix& x, const NMatrix& a, const NMatrix& b) { return x.Least_Squares(a, b); };
}

TEST(SolverNaNTest, NaNAmongZeroPivotCandidatesPropagates) {
    const char* const singular = norvalin_model::kSingular;
    const char* const not_pd = norvalin_model::kNotPositiveDefinite;
    const char* const rank = norvalin_model::kRankDeficient;
    // In "zero pivot left by elimination", subtracting row 0 from row 1 leaves (0, 0, 1), so
    // column 1 offers only 0 and NaN as pivots and the NaN must be taken. In "column of zeros, NaN
    // elsewhere", column 0 has no candidate but zeros, so the refusal holds whatever the NaN is.
    const Case cases[] = {
        {"NaN below a zero pivot", "Solve", {{0, 1}, {kNaN, 1}}, {{1}, {1}}, nullptr},
        {"NaN below a negative zero", "Solve", {{-0.0, 1}, {kNaN, 2}}, {{1}, {1}}, nullptr},
        {"NaN two rows below", "Solve", {{0, 1, 2}, {0, 3, 4}, {kNaN, 5, 6}}, {{1}, {2}, {3}},
         nullptr},
        {"zero pivot left by elimination", "Solve", {{1, 1, 1}, {1, 1, 2}, {0, kNaN, 3}},
         {{1}, {2}, {3}}, nullptr},
        {"NaN on the diagonal", "Solve", {{kNaN, 1}, {0, 1}}, {{1}, {1}}, nullptr},
        {"column of zeros, NaN elsewhere", "Solve", {{0, kNaN}, {0, 1}}, {{1}, {1}}, singular},
        {"NaN below a zero pivot", "Inverse", {{0, 1}, {kNaN, 1}}, {}, nullptr},
        {"zero pivot left by elimination", "Inverse", {{1, 1, 1}, {1, 1, 2}, {0, kNaN, 3}}, {},
         nullptr},
        {"column of zeros, NaN elsewhere", "Inverse", {{0, kNaN}, {0, 1}}, {}, singular},
        {"NaN pivot", "Cholesky", {{4, 0}, {2, kNaN}}, {}, nullptr},
        {"NaN first pivot", "Cholesky", {{kNaN, 0}, {1, 4}}, {}, nullptr},
        {"NaN below the diagonal", "Cholesky", {{1, 0, 0}, {kNaN, 2, 0}, {0, 1, 3}}, {}, nullptr},
        {"negative pivot before the NaN", "Cholesky", {{-1, 0}, {kNaN, 1}}, {}, not_pd},
        {"NaN pivot", "Cholesky_Solve", {{4, 0}, {2, kNaN}}, {{1}, {1}}, nullptr},
        {"negative pivot before the NaN", "Cholesky_Solve", {{-1, 0}, {kNaN, 1}}, {{1}, {1}},
         not_pd},
        {"the column (0, NaN)", "Least_Squares", {{0}, {kNaN}}, {{1}, {2}}, nullptr},
        {"NaN among zeros", "Least_Squares", {{0, 1}, {kNaN, 2}, {0, 3}}, {{1}, {2}, {3}},
         nullptr},
        {"second column zero but NaN", "Least_Squares", {{1, 0}, {1, 0}, {0, kNaN}},
         {{1}, {2}, {3}}, nullptr},
        {"column of zeros, NaN elsewhere", "Least_Squares", {{0, kNaN}, {0, 1}, {0, 2}},
         {{1}, {2}, {3}}, rank},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.solver) + ": " + c.name);
        const bool square_result =
            std::string(c.solver) == "Inverse" || std::string(c.solver) == "Cholesky";
        // A solution has a.columns rows and one column per right-hand side: a 3 x 2 with b 3 x 1
        // gives 2 x 1. Inverse and Cholesky have an empty b, so their square shape comes from a
        // alone.
        NMatrix x(c.a.columns, square_result ? c.a.columns : c.b.columns);
        // A finite fill ensures that a NaN found afterwards was written by the solver.
        x.Fill(-7.0);
        Capture capture;
        const int status = solver_named(c.solver)(x, c.a, c.b);
        if (c.refusal == nullptr) {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(capture.err(), "");
            // One NaN is enough, since elements computed before it is reached may be finite: for
            // {{4, 0}, {2, NaN}} the factor starts with 2 and 1.
            EXPECT_TRUE(has_nan(x));
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(capture.err(), report(std::string("NMatrix::") + c.solver, c.refusal));
            EXPECT_FALSE(has_nan(x));
        }
    }
}

TEST(SolverNaNTest, DeterminantIsNaNWhenItPivotsOnANaN) {
    struct Det {
        const char* name;
        NMatrix a;
        bool nan;  // else exactly 0.0: a column of zeros
    };
    // The formula for a 2 x 2 determinant would give 0 * 1 - NaN * 0 = NaN for the last case; 0.0
    // is expected because the column of zeros decides first.
    const Det cases[] = {
        {"NaN below a zero pivot", {{0, 1}, {kNaN, 1}}, true},
        {"NaN two rows below", {{0, 1, 2}, {0, 3, 4}, {kNaN, 5, 6}}, true},
        {"zero pivot left by elimination", {{1, 1, 1}, {1, 1, 2}, {0, kNaN, 3}}, true},
        {"NaN on the diagonal", {{kNaN, 1}, {0, 1}}, true},
        {"column of zeros, NaN elsewhere", {{0, kNaN}, {0, 1}}, false},
    };
    for (const Det& c : cases) {
        SCOPED_TRACE(c.name);
        Capture capture;
        const double d = c.a.Determinant();
        // Nothing is reported even for the column of zeros, which Solve and Inverse refuse with a
        // message.
        EXPECT_EQ(capture.err(), "");
        if (c.nan) {
            EXPECT_TRUE(std::isnan(d)) << d;
        } else {
            // Accepts either sign of zero, and fails on NaN.
            EXPECT_EQ(d, 0.0);
        }
    }
}

}  // namespace
