// SPDX-License-Identifier: MIT
// Kept factorisations as objects (refusals, the zero pivot, copies and moves, empty
// objects), the norms, the log-determinant, the triangular and expert solves' refusals
// and the solvers' value forms.
#include <gtest/gtest.h>

#include <NCholesky.h>
#include <NLU.h>
#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "model/texts.h"
#include "support/capture.h"
#include "test_conditioned.h"

using namespace norvalin_factor_test;
using Norvalin::NCholesky;
using Norvalin::NLU;
using norvalin_model::report;
using norvalin_test::Capture;

namespace {

const double kInf = std::numeric_limits<double>::infinity();

// Copies the elements in row-major order for comparison with a plain list. The row count is
// widened before multiplying, so the product is not formed in int. The dimensions must not be
// negative; a matrix with a zero dimension gives an empty list.
std::vector<double> elements(const NMatrix& m) {
    return std::vector<double>(m.data, m.data + static_cast<std::size_t>(m.Row()) * m.Column());
}

TEST(NormTest, ColumnAndRowSumsInTheirOrder) {
    // The norms expected for one matrix. For the 2 x 3 case the absolute column sums are 5, 7 and
    // 9, so Norm_1 is 9, and the row sums are 6 and 15, so Norm_Inf is 15.
    struct Case {
        const char* name;
        Dense a;
        double one, inf;
    };
    const std::vector<Case> cases = {
        {"2 x 3", dense(2, 3, {1, -2, 3, -4, 5, -6}), 9, 15},
        {"one row", dense(1, 3, {-1, 2, -3}), 3, 6},
        {"infinity", dense(2, 2, {kInf, 1, 1, 1}), kInf, kInf},
        {"negative zero", dense(1, 2, {-0.0, -0.0}), 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is const, so a copy is wrapped. The matrix uses the copy's storage and not its
        // own, so the copy has to live at least as long as the matrix.
        Dense a = c.a;
        NMatrix m = wrap(a);
        EXPECT_EQ(bits(m.Norm_1()), bits(c.one));
        EXPECT_EQ(bits(m.Norm_Inf()), bits(c.inf));
        EXPECT_EQ(bits(m.Norm_1()), bits(reference::matrix_norm_1(a)));
        EXPECT_EQ(bits(m.Norm_Inf()), bits(reference::matrix_norm_inf(a)));
    }
    // The order of a sum shows in its rounding: 1 + 2^-53 + 2^-53 from 0.0 in increasing
    // index is 1, the other way round 1 + 2^-52.
    Dense column = dense(3, 1, {1.0, 0x1p-53, 0x1p-53});
    // The same three values as a row, because Norm_Inf adds along rows where Norm_1 adds along
    // columns.
    Dense row = dense(1, 3, {1.0, 0x1p-53, 0x1p-53});
    EXPECT_EQ(wrap(column).Norm_1(), 1.0);
    EXPECT_EQ(wrap(row).Norm_Inf(), 1.0);
    // NaN as Max_Abs: the first NaN in row-major order, its sign cleared.
    const double nan_a = -norvalin_test::from_bits(0x7ff8000000000001ULL);
    const double nan_b = norvalin_test::from_bits(0x7ff8000000000002ULL);
    // The two NaNs are placed so that the orders disagree: nan_b at (0, 1) comes first by rows,
    // nan_a at (1, 0) first by columns. Norm_1 adds by columns but must still return nan_b.
    Dense with_nan = dense(2, 2, {1, nan_b, nan_a, 2});
    NMatrix n = wrap(with_nan);
    EXPECT_EQ(bits(n.Norm_1()), bits(n.Max_Abs()));
    EXPECT_EQ(bits(n.Norm_Inf()), bits(n.Max_Abs()));
    // Without elements: 0.0, nothing read.
    NMatrix none, negative;
    // The product of the dimensions is 6 while there is no buffer, so a norm that trusted the
    // product would read through a null pointer.
    negative.rows = -2;
    negative.columns = -3;
    EXPECT_EQ(none.Norm_1(), 0.0);
    EXPECT_EQ(negative.Norm_Inf(), 0.0);
}

TEST(LogAbsDeterminantTest, FarOutsideTheDoubleRangeAndItsSign) {
    // A matrix with the logarithm of the absolute value of its determinant and the determinant's
    // sign, which is 0 for a singular matrix.
    struct Case {
        const char* name;
        Dense a;
        double log;
        int sign;
    };
    // Two cases share this value: (-2) * 3 = -6 and, with its rows exchanged, 2 * 3 = 6 with the
    // sign turned by the interchange.
    const double ln6 = std::log(6.0);
    const std::vector<Case> cases = {
        {"diag(1e200, 1e200, 1e-200, 1e-200)",
         dense(4, 4, {1e200, 0, 0, 0, 0, 1e200, 0, 0, 0, 0, 1e-200, 0, 0, 0, 0, 1e-200}), 0.0, 1},
        {"negative pivot", dense(2, 2, {-2, 0, 0, 3}), ln6, -1},
        {"one interchange", dense(2, 2, {0, 2, 3, 0}), ln6, -1},
        {"singular", dense(2, 2, {1, 2, 2, 4}), -kInf, 0},
        {"0 x 0", Dense(0, 0), 0.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Dense a = c.a;
        NMatrix m = wrap(a);
        int sign = 5;
        const double log = m.Log_Abs_Determinant(sign);
        // An infinite result is compared exactly, because the difference of two equal infinities
        // is NaN and a tolerance check could not pass.
        if (std::isinf(c.log)) {
            EXPECT_EQ(log, c.log);
        } else {
            // The tolerance is relative to the expected logarithm but never smaller than 4 * kEps,
            // so that an expected 0.0 still leaves room for rounding.
            EXPECT_NEAR(log, c.log, 4 * kEps * std::max(1.0, std::fabs(c.log)));
        }
        EXPECT_EQ(sign, c.sign);
        NLU lu;
        Capture capture;  // the singular one is refused
        // The kept factorisation must give the same bits as the matrix's own method. The singular
        // case is left out, because Factor refuses it and lu then holds no factors to ask.
        if (lu.Factor(m) == 0) {
            int lu_sign = 5;
            EXPECT_EQ(bits(lu.Log_Abs_Determinant(lu_sign)), bits(log));
            EXPECT_EQ(lu_sign, sign);
        }
    }
    const NMatrix huge{{1e200, 0}, {0, 1e200}};
    EXPECT_EQ(huge.Determinant(), kInf);  // what the log is for
    // A subnormal and a large pivot: 2^-1060 2^960 = 2^-100.
    Dense tiny = dense(2, 2, {0x1p-1060, 0, 0, 0x1p960});
    int sign = 0;
    EXPECT_NEAR(wrap(tiny).Log_Abs_Determinant(sign), -100 * std::log(2.0), 100 * kEps);
    EXPECT_EQ(sign, 1);
    // NaN: sign 0. Not square: report, NaN, sign unchanged.
    Dense nan = dense(1, 1, {std::nan("")});
    EXPECT_TRUE(std::isnan(wrap(nan).Log_Abs_Determinant(sign)));
    EXPECT_EQ(sign, 0);
    Dense wide(2, 3);
    Capture capture;
    // Set to a value that is no sign, so that the check below shows the refusal did not write it,
    // unlike the NaN case above, which set 0.
    sign = 7;
    EXPECT_TRUE(std::isnan(wrap(wide).Log_Abs_Determinant(sign)));
    EXPECT_EQ(sign, 7);
    EXPECT_EQ(capture.err(),
              report("NMatrix::Log_Abs_Determinant", "Specified matrix is not square."));
}

TEST(KeptFactorisationTest, RefusalsKeepTheFactorsAndNameTheZeroPivot) {
    // A matrix that cannot be factored and the zero-based column at which the factorisation must
    // stop.
    struct Case {
        const char* name;
        Dense a;
        int zero_pivot;
    };
    // In the second case the larger 2 becomes the pivot and the other row is reduced by half of
    // it: 2 - 0.5 * 4 = 0, so column 1 has no pivot. In the third, the last column is zero
    // throughout and fails only when it is reached.
    const std::vector<Case> lu_cases = {
        {"zero first column", dense(2, 2, {0, 1, 0, 2}), 0},
        {"dependent rows", dense(2, 2, {1, 2, 2, 4}), 1},
        {"zero last column", dense(3, 3, {1, 2, 0, 3, 4, 0, 5, 6, 0}), 2},
    };
    // The solution for this pair is (1.25, 1.5): 4 * 1.25 + 2 * 1.5 = 8 and 2 * 1.25 + 3 * 1.5 =
    // 7. Solving it after a refusal shows whose factors are still held.
    Dense good = dense(2, 2, {4, 2, 2, 3});
    Dense rhs = dense(2, 1, {8, 7});
    for (const Case& c : lu_cases) {
        SCOPED_TRACE(c.name);
        NLU lu;
        // A good matrix goes in first, since only then can the refusal below be seen to leave the
        // factors alone.
        ASSERT_EQ(lu.Factor(wrap(good)), 0);
        Dense a = c.a;
        Capture capture;
        EXPECT_EQ(lu.Factor(wrap(a)), 1);
        EXPECT_EQ(capture.err(), report("NLU::Factor", "The matrix is singular."));
        // Zero_Pivot describes the refused matrix while Solve below still uses the earlier one, so
        // after a refusal the two do not refer to the same matrix.
        EXPECT_EQ(lu.Zero_Pivot(), c.zero_pivot);
        // The reference factorisation must fail at the same column, which guards the numbers in
        // the table as well.
        reference::LU model;
        EXPECT_FALSE(reference::factor(a, model));
        EXPECT_EQ(model.zero_pivot, c.zero_pivot);
        NMatrix x;
        ASSERT_EQ(lu.Solve(x, wrap(rhs)), 0);  // still the factors of `good`
        EXPECT_EQ(elements(x), (std::vector<double>{1.25, 1.5}));
    }
    // Cholesky: the failing pivot's column, also beyond the first 64-column panel.
    std::mt19937_64 rng(7);
    Dense big = conditioned(150, 10.0, true, Scaling::None, rng);
    // Column 100 is copied into row 100 to keep the matrix exactly symmetric, and the diagonal
    // element becomes -1. Squares are only subtracted from a diagonal element, so this pivot is
    // certainly negative, while the columns before it are unaffected.
    for (int j = 0; j < 150; ++j) {
        big(100, j) = big(j, 100) = j == 100 ? -1.0 : big(j, 100);
    }
    // In the indefinite case the second pivot is 1 - 2 * 2 = -3, in the semidefinite one 1 - 1 * 1
    // = 0. A pivot of exactly zero is refused like a negative one.
    const std::vector<Case> cholesky_cases = {
        {"negative first pivot", dense(1, 1, {-1}), 0},
        {"indefinite", dense(2, 2, {1, 2, 2, 1}), 1},
        {"semidefinite", dense(2, 2, {1, 1, 1, 1}), 1},
        {"150 x 150, row 100", big, 100},
    };
    for (const Case& c : cholesky_cases) {
        SCOPED_TRACE(c.name);
        NCholesky ch;
        ASSERT_EQ(ch.Factor(wrap(good)), 0);
        Dense a = c.a;
        Capture capture;
        EXPECT_EQ(ch.Factor(wrap(a)), 1);
        EXPECT_EQ(capture.err(),
                  report("NCholesky::Factor", "The matrix is not positive definite."));
        EXPECT_EQ(ch.Zero_Pivot(), c.zero_pivot);
        reference::Cholesky model;
        EXPECT_FALSE(reference::factor(a, model));
        EXPECT_EQ(model.zero_pivot, c.zero_pivot);
        // The order is still that of the good 2 x 2 matrix, even after the refused one of 150 x
        // 150.
        EXPECT_EQ(ch.Order(), 2);
        ASSERT_EQ(ch.Factor(wrap(good)), 0);
        // A successful Factor clears the column left by the refusal; -1 stands for no failing
        // pivot.
        EXPECT_EQ(ch.Zero_Pivot(), -1);
    }
    // Not square: report, factors and zero pivot as they were.
    NLU lu;
    Dense wide(2, 3);
    Capture capture;
    EXPECT_EQ(lu.Factor(wrap(wide)), 1);
    NCholesky ch;
    EXPECT_EQ(ch.Factor(wrap(wide)), 1);
    EXPECT_EQ(capture.err(), (report("NLU::Factor", "Specified matrix is not square.") +
                              report("NCholesky::Factor", "Specified matrix is not square.")));
    // These objects never held factors, and a refused first Factor must not make them look
    // factored.
    EXPECT_FALSE(lu.Is_Factored());
    EXPECT_FALSE(ch.Is_Factored());
}

TEST(KeptFactorisationTest, EmptyObjectsReportAndSolvesCheckShapes) {
    const std::string empty = "No matrix has been factorised.";
    NLU lu;
    NCholesky ch;
    Dense b = dense(2, 1, {1, 2});
    // Filled with known marker values, so that any write by a refused solve shows in the
    // comparison with a fresh set.
    Dense x = sentinels(2, 1);
    NMatrix bm = wrap(b), xm = wrap(x);
    int sign = 3;
    Capture capture;
    EXPECT_EQ(lu.Solve(xm, bm), 1);
    EXPECT_EQ(lu.Solve_Transposed(xm, bm), 1);
    EXPECT_TRUE(std::isnan(lu.Determinant()));
    EXPECT_TRUE(std::isnan(lu.Log_Abs_Determinant(sign)));
    EXPECT_TRUE(std::isnan(lu.Reciprocal_Condition()));
    // Members that return a matrix or a list have no status code, so on an empty object they give
    // an empty result along with the report.
    EXPECT_EQ(lu.Lower().Row(), 0);
    EXPECT_EQ(lu.Upper().Row(), 0);
    EXPECT_TRUE(lu.Pivots().empty());
    EXPECT_EQ(ch.Solve(xm, bm), 1);
    EXPECT_TRUE(std::isnan(ch.Determinant()));
    EXPECT_TRUE(std::isnan(ch.Log_Abs_Determinant(sign)));
    EXPECT_TRUE(std::isnan(ch.Reciprocal_Condition()));
    EXPECT_EQ(ch.Lower().Row(), 0);
    std::string expected;
    // The names stand in the order of the calls above, because the reports are compared as one
    // text. The NCholesky names follow in a separate loop for the same reason.
    for (const char* op : {"Solve", "Solve_Transposed", "Determinant", "Log_Abs_Determinant",
                           "Reciprocal_Condition", "Lower", "Upper", "Pivots"}) {
        expected += report(std::string("NLU::") + op, empty);
    }
    for (const char* op :
         {"Solve", "Determinant", "Log_Abs_Determinant", "Reciprocal_Condition", "Lower"}) {
        expected += report(std::string("NCholesky::") + op, empty);
    }
    EXPECT_EQ(capture.err(), expected);
    EXPECT_EQ(sign, 3);
    EXPECT_EQ(x.v, sentinels(2, 1).v);

    // A factored 2 x 2: b of 3 rows or of negative columns is refused, x unchanged.
    Dense a = dense(2, 2, {4, 2, 2, 3});
    ASSERT_EQ(lu.Factor(wrap(a)), 0);
    ASSERT_EQ(ch.Factor(wrap(a)), 0);
    Dense tall(3, 1);
    NMatrix negative;
    // The row count fits the factored matrix, so the negative column count alone has to cause the
    // refusal.
    negative.rows = 2;
    negative.columns = -1;
    Capture refusals;
    EXPECT_EQ(lu.Solve(xm, wrap(tall)), 1);
    EXPECT_EQ(lu.Solve_Transposed(xm, negative), 1);
    EXPECT_EQ(ch.Solve(xm, wrap(tall)), 1);
    EXPECT_EQ(refusals.err(), report("NLU::Solve", norvalin_model::kSizes) +
                                  report("NLU::Solve_Transposed", norvalin_model::kSizes) +
                                  report("NCholesky::Solve", norvalin_model::kSizes));
    EXPECT_EQ(x.v, sentinels(2, 1).v);

    // x takes b's shape as Copy does: its own buffer when the shape fits, else a new one;
    // x may be b.
    NMatrix other(5, 5);
    // The 5 x 5 receiver does not fit the 2 x 1 result, so it is given a new buffer that it owns.
    ASSERT_EQ(lu.Solve(other, bm), 0);
    EXPECT_EQ(other.Row(), 2);
    EXPECT_EQ(other.Column(), 1);
    EXPECT_TRUE(other.owns_data);
    ASSERT_EQ(lu.Solve(xm, bm), 0);
    // The receiver already has the right shape, so the result must land in the wrapped storage of
    // x. A new buffer would leave x.v with its old values.
    EXPECT_EQ(xm.data, x.v.data());
    EXPECT_EQ(x.v, elements(other));
    // The right-hand side is overwritten by the solution here, so bm and b no longer hold (1, 2)
    // afterwards.
    ASSERT_EQ(lu.Solve(bm, bm), 0);
    EXPECT_EQ(b.v, x.v);
    // 0 x 0 and k = 0.
    NLU none;
    // An order of 0 counts as factored: the determinant is the empty product 1, and Zero_Pivot's
    // kind of refusal does not arise.
    ASSERT_EQ(none.Factor(NMatrix()), 0);
    EXPECT_EQ(none.Determinant(), 1.0);
    EXPECT_EQ(none.Reciprocal_Condition(), 1.0);
    NMatrix zero_columns(2, 0), out;
    // No right-hand sides is a valid request; the result keeps the two rows and has no columns.
    ASSERT_EQ(lu.Solve(out, zero_columns), 0);
    EXPECT_EQ(out.Row(), 2);
    EXPECT_EQ(out.Column(), 0);
}

TEST(KeptFactorisationTest, CopiesAreDeepAndMovesEmptyTheSource) {
    Dense a = dense(2, 2, {4, 2, 2, 3}), c = dense(2, 2, {1, 0, 0, 2});
    Dense b = dense(2, 1, {8, 7});
    NLU first;
    ASSERT_EQ(first.Factor(wrap(a)), 0);
    first.Object_Name("first");
    NLU copy(first);
    // Refactoring the original is what exposes a shared buffer: the copy would then solve with c,
    // and no longer give (1.25, 1.5).
    ASSERT_EQ(first.Factor(wrap(c)), 0);  // the copy keeps a's factors
    NMatrix x;
    ASSERT_EQ(copy.Solve(x, wrap(b)), 0);
    EXPECT_EQ(elements(x), (std::vector<double>{1.25, 1.5}));
    EXPECT_EQ(copy.object_name, "first");
    EXPECT_EQ(copy.class_name, "NLU");
    NLU moved(std::move(copy));
    EXPECT_FALSE(copy.Is_Factored());  // NOLINT(bugprone-use-after-move): documented state
    // The determinant of a is 4 * 3 - 2 * 2 = 8 and that of c is 1 * 2 = 2, so the values in the
    // following checks tell which factors an object holds.
    EXPECT_EQ(moved.Determinant(), 8.0);
    NLU assigned;
    assigned = moved;
    EXPECT_EQ(assigned.Determinant(), 8.0);
    // The target already holds a's factors. They must be replaced by c's, hence 2, and the source
    // must be left empty.
    assigned = std::move(first);
    EXPECT_EQ(assigned.Determinant(), 2.0);
    EXPECT_FALSE(first.Is_Factored());  // NOLINT(bugprone-use-after-move)

    NCholesky ch;
    ASSERT_EQ(ch.Factor(wrap(a)), 0);
    NCholesky ch_copy(ch);
    ASSERT_EQ(ch.Factor(wrap(c)), 0);
    // Compared with a tolerance, unlike the LU value: the Cholesky factor of a contains the square
    // root of 2, which is rounded, so its square need not be exactly 2.
    EXPECT_DOUBLE_EQ(ch_copy.Determinant(), 8.0);
    NCholesky ch_moved(std::move(ch_copy));
    EXPECT_FALSE(ch_copy.Is_Factored());  // NOLINT(bugprone-use-after-move)
    ch = ch_moved;
    EXPECT_DOUBLE_EQ(ch.Determinant(), 8.0);
    EXPECT_EQ(ch.class_name, "NCholesky");
}

TEST(KeptFactorisationTest, AgreesBitForBitWithTheMatrixSolvers) {
    std::mt19937_64 rng(11);
    // The orders include 64, one column more, and one more than twice 64, so that a full panel as
    // well as a last panel of a single column is covered.
    for (int n : {1, 3, 64, 65, 129}) {
        SCOPED_TRACE(n);
        // The second matrix has to be positive definite, because the Cholesky factorisation below
        // must succeed; the general random one serves LU only.
        Dense a = random_dense(n, n, rng), s = conditioned(n, 1e4, true, Scaling::Graded, rng);
        Dense b = random_dense(n, 3, rng);
        NMatrix am = wrap(a), sm = wrap(s), bm = wrap(b);
        NLU lu;
        NCholesky ch;
        ASSERT_EQ(lu.Factor(am), 0);
        ASSERT_EQ(ch.Factor(sm), 0);
        // The kept factorisations give x1 its shape, while x2 and l are the receivers of the
        // matrix solvers and are created with the shape of their results.
        NMatrix x1, x2(n, 3), l(n, n);
        ASSERT_EQ(lu.Solve(x1, bm), 0);
        ASSERT_EQ(x2.Solve(am, bm), 0);
        EXPECT_EQ(elements(x1), elements(x2));
        EXPECT_EQ(bits(lu.Determinant()), bits(am.Determinant()));
        ASSERT_EQ(ch.Solve(x1, bm), 0);
        ASSERT_EQ(x2.Cholesky_Solve(sm, bm), 0);
        EXPECT_EQ(elements(x1), elements(x2));
        ASSERT_EQ(l.Cholesky(sm), 0);
        EXPECT_EQ(elements(ch.Lower()), elements(l));
    }
}

TEST(TriangularSolveTest, Refusals) {
    // Read by rows, t is [2 0; 1 0]. Its zero at (1, 1) makes it singular as a lower triangle,
    // unless the diagonal is declared to be ones.
    Dense t = dense(2, 2, {2, 0, 1, 0}), b = dense(2, 1, {1, 1}), x = sentinels(2, 1);
    NMatrix tm = wrap(t), bm = wrap(b), xm = wrap(x);
    Dense wide(2, 3);
    Capture capture;
    EXPECT_EQ(xm.Triangular_Solve(tm, bm, NMatrix::Lower), 1);  // t(1, 1) is zero
    EXPECT_EQ(xm.Triangular_Solve(wrap(wide), bm, NMatrix::Upper), 1);
    EXPECT_EQ(xm.Triangular_Solve(tm, bm, 8), 1);
    EXPECT_EQ(xm.Triangular_Solve(tm, bm, -1), 1);
    EXPECT_EQ(capture.err(),
              report("NMatrix::Triangular_Solve", "The matrix is singular.") +
                  report("NMatrix::Triangular_Solve",
                         "Error of matrix size in calculating Triangular_Solve!") +
                  report("NMatrix::Triangular_Solve", "Specified triangular form is invalid.") +
                  report("NMatrix::Triangular_Solve", "Specified triangular form is invalid."));
    EXPECT_EQ(x.v, sentinels(2, 1).v);
    // A unit diagonal is not read: the zero is no refusal.
    ASSERT_EQ(xm.Triangular_Solve(tm, bm, NMatrix::Lower | NMatrix::Unit_Diagonal), 0);
    // The 2 at (0, 0) is not read either: x0 = 1 and not 0.5, then x1 = 1 - 1 * 1 = 0.
    EXPECT_EQ(x.v, (std::vector<double>{1, 0}));
    // Transposed, into the right-hand side itself: [1 1; 0 1] x = (1, 1).
    ASSERT_EQ(
        bm.Triangular_Solve(tm, bm, NMatrix::Lower | NMatrix::Unit_Diagonal | NMatrix::Transposed),
        0);
    // The transposed triangle is upper, so it is solved from the bottom: x1 = 1, then x0 = 1 - 1 =
    // 0. The 2 and the 0 on the diagonal are again taken as ones.
    EXPECT_EQ(b.v, (std::vector<double>{0, 1}));
}

TEST(ExpertSolveTest, RefusalsLeaveEveryReceiverAndEquilibrationHelps) {
    Dense singular = dense(2, 2, {1, 2, 2, 4}), b = dense(2, 1, {1, 1}), x = sentinels(2, 1);
    // Every output gets a recognisable value before the refused calls: the solution, the condition
    // estimate and both error bounds. All must come back unchanged, so a caller never sees some
    // results updated and others not.
    NMatrix xm = wrap(x), forward(1, 1), backward(1, 1);
    forward(0, 0) = 5;
    backward(0, 0) = 6;
    double rcond = 9.0;
    Dense wide(2, 3);
    Capture capture;
    EXPECT_EQ(xm.Solve_Expert(wrap(singular), wrap(b), rcond, forward, backward), 1);
    EXPECT_EQ(xm.Solve_Expert(wrap(wide), wrap(b), rcond, forward, backward), 1);
    EXPECT_EQ(capture.err(), report("NMatrix::Solve_Expert", "The matrix is singular.") +
                                 report("NMatrix::Solve_Expert",
                                        "Error of matrix size in calculating Solve_Expert!"));
    EXPECT_EQ(x.v, sentinels(2, 1).v);
    EXPECT_EQ(rcond, 9.0);
    EXPECT_EQ(forward(0, 0), 5);
    EXPECT_EQ(backward(0, 0), 6);

    // Rows of 1e-150 and 1e150: equilibrated, the estimate sees the well-conditioned
    // system underneath; unequilibrated, the 1-norm condition is about 1e300.
    Dense a = dense(2, 2, {1e-150, 2e-150, 3e150, -1e150}), rhs = dense(2, 1, {3e-150, 2e150});
    // The right-hand side is the sum of each row of a, 1e-150 + 2e-150 and 3e150 - 1e150, so both
    // unknowns are 1.
    Dense solution(2, 1);
    NMatrix am = wrap(a), sm = wrap(solution);
    ASSERT_EQ(sm.Solve_Expert(am, wrap(rhs), rcond, forward, backward), 0);
    EXPECT_NEAR(solution(0, 0), 1.0, 4 * kEps);
    EXPECT_NEAR(solution(1, 0), 1.0, 4 * kEps);
    EXPECT_GT(rcond, 0.1);
    NLU lu;
    ASSERT_EQ(lu.Factor(am), 0);
    // NLU factors the matrix as given, so its estimate reflects the badly scaled rows. The
    // contrast with the bound above 0.1 shows that the expert solve rescales first.
    EXPECT_LT(lu.Reciprocal_Condition(), 1e-290);
    EXPECT_LE(backward(0, 0), 2 * kEps);
    // 0 x 0 system with 2 right-hand sides: bounds 0, condition 1.
    NMatrix none(0, 2), errors_f, errors_b;
    ASSERT_EQ(none.Solve_Expert(NMatrix(), NMatrix(0, 2), rcond, errors_f, errors_b), 0);
    EXPECT_EQ(rcond, 1.0);
    // There is one bound for each right-hand side, so two zeros come back although the system has
    // no unknowns.
    EXPECT_EQ(elements(errors_f), (std::vector<double>{0, 0}));
}

TEST(ValueFormTest, EqualTheReceiverFormsAndRefuseAsThey) {
    std::mt19937_64 rng(3);
    Dense a = random_dense(4, 4, rng), s = conditioned(4, 10, true, Scaling::None, rng);
    Dense tall = random_dense(6, 3, rng), b = random_dense(4, 2, rng), b6 = random_dense(6, 2, rng);
    const NMatrix am = wrap(a), sm = wrap(s), tm = wrap(tall), bm = wrap(b), b6m = wrap(b6);
    // Receivers for the first group of calls, shaped as the results: a solution has as many rows
    // as the matrix has columns, so least squares with a 6 x 3 matrix and two right-hand sides
    // gives 3 x 2.
    NMatrix x(4, 2), inv(4, 4), l(4, 4), cx(4, 2), ls(3, 2);
    ASSERT_EQ(x.Solve(am, bm), 0);
    ASSERT_EQ(inv.Inverse(am), 0);
    ASSERT_EQ(l.Cholesky(sm), 0);
    ASSERT_EQ(cx.Cholesky_Solve(sm, bm), 0);
    ASSERT_EQ(ls.Least_Squares(tm, b6m), 0);
    Capture capture;
    // The value forms are called on the const matrix of the system itself and return the result,
    // whereas in the receiver forms the calling object is the result and the system is an
    // argument.
    const NMatrix v1 = am.Solve(bm), v2 = am.Inverse(), v3 = sm.Cholesky(),
                  v4 = sm.Cholesky_Solve(bm), v5 = tm.Least_Squares(b6m);
    EXPECT_EQ(elements(v1), elements(x));
    EXPECT_EQ(elements(v2), elements(inv));
    EXPECT_EQ(elements(v3), elements(l));
    EXPECT_EQ(elements(v4), elements(cx));
    EXPECT_EQ(elements(v5), elements(ls));
    EXPECT_EQ(v1.class_name, "NMatrix");
    EXPECT_EQ(capture.err(), "");

    // Refusals: the receiver form's report at this matrix's class name, zeros of the
    // result's shape (negative dimensions as 0).
    struct Case {
        const char* name;
        std::function<NMatrix()> run;
        std::string err;
        int rows, columns;
    };
    Dense singular = dense(2, 2, {1, 2, 2, 4}), indefinite = dense(2, 2, {1, 2, 2, 1});
    // The second column of rank is zero, so the least-squares matrix has rank 1 where 2 is needed.
    Dense b2 = dense(2, 1, {1, 1}), rank = dense(3, 2, {1, 0, 2, 0, 3, 0}), b3(3, 1);
    const NMatrix sg = wrap(singular), id = wrap(indefinite), b2m = wrap(b2), rk = wrap(rank),
                  b3m = wrap(b3);
    Norvalin::NVector vec(3, 0, nullptr);
    NMatrix negative;
    negative.rows = 3;
    negative.columns = -4;
    // The functions refer to the matrices above and run later, in the loop. The inverse swaps the
    // dimensions, so the 3 x 1 vector gives 1 x 3, and 3 x -4 gives 0 x 3 once the negative count
    // is taken as 0.
    const std::vector<Case> cases = {
        {"Solve, sizes", [&] { return am.Solve(b6m); },
         report("NMatrix::Solve", "Error of matrix size in calculating Solve!"), 4, 2},
        {"Solve, singular", [&] { return sg.Solve(b2m); },
         report("NMatrix::Solve", "The matrix is singular."), 2, 1},
        {"Inverse of a vector", [&] { return static_cast<const NMatrix&>(vec).Inverse(); },
         report("NVector::Inverse", "Error of matrix size in calculating Inverse!"), 1, 3},
        {"Inverse, negative", [&] { return static_cast<const NMatrix&>(negative).Inverse(); },
         report("NMatrix::Inverse", "Error of matrix size in calculating Inverse!"), 0, 3},
        {"Cholesky, indefinite", [&] { return id.Cholesky(); },
         report("NMatrix::Cholesky", "The matrix is not positive definite."), 2, 2},
        {"Cholesky_Solve, sizes", [&] { return id.Cholesky_Solve(b6m); },
         report("NMatrix::Cholesky_Solve", "Error of matrix size in calculating Cholesky_Solve!"),
         2, 2},
        {"Least_Squares, rank", [&] { return rk.Least_Squares(b3m); },
         report("NMatrix::Least_Squares", "The matrix is rank deficient."), 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Capture refusal;
        const NMatrix r = c.run();
        EXPECT_EQ(refusal.err(), c.err);
        EXPECT_EQ(r.Row(), c.rows);
        EXPECT_EQ(r.Column(), c.columns);
        EXPECT_EQ(r.class_name, "NMatrix");
        // The result must not be a view of one of the operands. A result without elements is
        // exempt, as it may have no buffer to own.
        EXPECT_TRUE(r.owns_data || r.Row() * r.Column() == 0);
        for (double e : elements(r)) {
            // Compared by bits so that a negative zero does not pass as a cleared element.
            EXPECT_EQ(bits(e), bits(0.0));
        }
    }
}

}  // namespace
