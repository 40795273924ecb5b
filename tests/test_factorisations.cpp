// SPDX-License-Identifier: MIT
// Kept factorisations, triangular and expert solves on matrices of chosen condition: the
// test ratios of LAPACK (threshold 30) and the bits of the reference model.
#include <gtest/gtest.h>

#include <NCholesky.h>
#include <NLU.h>
#include <NMatrix.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"
#include "test_conditioned.h"

using namespace norvalin_factor_test;
using Norvalin::NCholesky;
using Norvalin::NLU;
using norvalin_test::Capture;
using norvalin_test::same_value;

namespace {

// The comparison is strict, so a ratio of exactly 30 fails too.
constexpr double kThreshold = 30.0;
// Crossed with the three scalings and six orders below, these six conditions give 108 matrices in
// each test that loops over all three lists. The triangular test picks three conditions of its
// own.
const double kConditions[] = {1.0, 1e3, 1e6, 1e9, 1e12, 1e15};
const Scaling kScalings[] = {Scaling::None, Scaling::Graded, Scaling::Bad};
const int kOrders[] = {1, 2, 5, 17, 65, 130};

/// The worst ratio of each test for each family, printed at the end of a test.
struct Worst {
    // The key starts with the test's name and the map is sorted, so the printed lines come out
    // grouped by test and then by family.
    std::map<std::string, double> ratio;
    void note(const std::string& family, const std::string& test, double r) {
        // A new key starts at 0.0. A NaN ratio never replaces the kept value, because std::max
        // keeps its first argument when the comparison is false, but the expectation below still
        // fails on it.
        double& w = ratio[test + ", " + family];
        w = std::max(w, r);
        EXPECT_LT(r, kThreshold) << test << ", " << family;
    }
    // Printing from the destructor means the table also appears when a fatal assertion returns
    // from the test early.
    ~Worst() {
        for (const auto& [name, r] : ratio) {
            std::printf("worst %-40s %8.3f\n", name.c_str(), r);
        }
    }
};

// Names one case down to its order for the failure trace, such as "cond 1e+03 ..., n 130".
// snprintf cuts a text that is too long for the buffer instead of running past it.
std::string family(double cond, Scaling s, int n) {
    char text[64];
    std::snprintf(text, sizeof text, "cond %.0e %s, n %d", cond, name_of(s), n);
    return text;
}

// Leaves out the order, so that the results for all orders of one condition and scaling fold into
// a single line of the worst table.
std::string family(double cond, Scaling s) {
    char text[64];
    std::snprintf(text, sizeof text, "cond %.0e %s", cond, name_of(s));
    return text;
}

// Copies the elements in storage order, which relies on both types laying them out alike and on
// data holding Row() times Column() values. The copy lets a factor returned by a call be kept
// after that statement.
Dense dense_of(const NMatrix& m) {
    Dense d(m.Row(), m.Column());
    std::copy(m.data, m.data + d.v.size(), d.v.begin());
    return d;
}

// A negative index from first_difference means that no position differs.
bool same(const std::vector<double>& x, const std::vector<double>& y) {
    return norvalin_test::first_difference(x, y, true) < 0;
}

/// The exact reciprocal condition 1 / (|a|_1 |a^-1|_1) through the reference inverse,
/// of a scaled by a power of two to a largest magnitude near 1 (the ratio is unchanged,
/// and the inverse of a matrix near overflow or underflow stays in range).
double exact_reciprocal_condition(Dense a) {
    double largest = 0.0;
    for (const double x : a.v) {
        largest = std::max(largest, std::fabs(x));
    }
    for (double& x : a.v) {
        // Brings the largest magnitude into [1, 2): for 1000, ilogb gives 9 and 1000 / 512 is
        // about 1.95. A power of two changes only the exponent, so no rounding enters while the
        // elements stay in the normal range.
        x = std::ldexp(x, -std::ilogb(largest));
    }
    Dense inverse;
    // Solving against the identity yields the inverse column by column. If the reference finds the
    // matrix singular, the reciprocal condition is taken as 0.
    if (!reference::solve(a, identity_matrix(a.rows), inverse)) {
        return 0.0;
    }
    return 1.0 / (norm1(a) * norm1(inverse));
}

TEST(FactorisationAccuracyTest, LUSolvesTransposedSolvesAndConditionEstimates) {
    // One generator with a fixed seed feeds all the cases in turn, so adding, removing or
    // reordering a case changes every matrix drawn after it.
    std::mt19937_64 rng(20261225);
    Worst worst;
    for (double cond : kConditions) {
        for (Scaling scaling : kScalings) {
            for (int n : kOrders) {
                SCOPED_TRACE(family(cond, scaling, n));
                const std::string name = family(cond, scaling);
                Dense a = conditioned(n, cond, false, scaling, rng);
                const Dense truth = random_dense(n, 3, rng);
                // The ratios below are formed from a, x and b. The random truth only serves to
                // build a right-hand side that has a known solution.
                Dense b = product(a, truth);
                NMatrix am = wrap(a), bm = wrap(b);
                NLU lu;
                // Capturing starts before the first library call, so that the check at the end of
                // the case covers the factorisation, the solves and the estimates together.
                Capture capture;
                ASSERT_EQ(lu.Factor(am), 0);
                reference::LU model;
                ASSERT_TRUE(reference::factor(a, model));

                // P a = L U
                const Dense l = dense_of(lu.Lower()), u = dense_of(lu.Upper());
                Dense pa = a;
                const std::vector<int> pivots = lu.Pivots();
                EXPECT_EQ(pivots, model.pivots);
                // Step j swaps row j with row pivots[j], and the swaps must run in ascending
                // order. With pivots {2, 2, 2}, rows 0, 1, 2 become 2, 1, 0 and then 2, 0, 1;
                // another order would give another permutation and a false residual.
                for (int j = 0; j < n; ++j) {
                    for (int c = 0; c < n; ++c) {
                        std::swap(pa(j, c), pa(pivots[static_cast<std::size_t>(j)], c));
                    }
                }
                worst.note(name, "LU factor", factor_ratio(pa, product(l, u)));

                // The result starts out empty, so Solve has to give it its shape.
                NMatrix x;
                ASSERT_EQ(lu.Solve(x, bm), 0);
                const Dense xd = dense_of(x);
                worst.note(name, "LU solve", solve_ratio(a, xd, b));
                EXPECT_TRUE(same(xd.v, reference::solve(model, b, false).v));
                Dense expected;
                // This reference call starts from a itself instead of the kept factors, so equal
                // bits show that factoring once and solving later changes nothing.
                ASSERT_TRUE(reference::solve(a, b, expected));
                EXPECT_TRUE(same(xd.v, expected.v)) << "not the bits of NMatrix::Solve";

                NMatrix xt;
                // The same kept factors now solve with the transpose of a, which is why the ratio
                // is taken against transposed(a) with b unchanged.
                ASSERT_EQ(lu.Solve_Transposed(xt, bm), 0);
                worst.note(name, "LU transposed solve",
                           solve_ratio(transposed(a), dense_of(xt), b));
                EXPECT_TRUE(same(dense_of(xt).v, reference::solve(model, b, true).v));

                const double rcond = lu.Reciprocal_Condition();
                EXPECT_TRUE(same_value(rcond, reference::reciprocal_condition(model)));
                if (cond <= 1e12) {  // beyond, the reference inverse is itself inexact
                    worst.note(name, "LU condition estimate",
                               condition_ratio(rcond, exact_reciprocal_condition(a)));
                }
                // The two signs start at different values, so the comparison fails if neither call
                // stores one.
                int sign = 7, model_sign = 9;
                const double log = lu.Log_Abs_Determinant(sign);
                EXPECT_TRUE(same_value(log, reference::log_abs_determinant(model, model_sign)));
                EXPECT_EQ(sign, model_sign);
                EXPECT_EQ(capture.err(), "");
            }
        }
    }
}

TEST(FactorisationAccuracyTest, CholeskySolvesAndConditionEstimates) {
    std::mt19937_64 rng(20261226);
    Worst worst;
    for (double cond : kConditions) {
        for (Scaling scaling : kScalings) {
            for (int n : kOrders) {
                SCOPED_TRACE(family(cond, scaling, n));
                const std::string name = family(cond, scaling);
                Dense a = conditioned(n, cond, true, scaling, rng);
                const Dense truth = random_dense(n, 2, rng);
                Dense b = product(a, truth);
                NMatrix am = wrap(a), bm = wrap(b);
                NCholesky ch;
                reference::Cholesky model;
                // The reference factors first and decides which outcome the library must show: the
                // same failing pivot, or a full factorisation.
                const bool positive = reference::factor(a, model);
                Capture capture;
                if (!positive) {  // rounding made a pivot of cond 1e15 non-positive
                    EXPECT_EQ(ch.Factor(am), 1);
                    EXPECT_EQ(ch.Zero_Pivot(), model.zero_pivot);
                    // Of the listed conditions, only 1e12 and 1e15 may lose positive definiteness;
                    // a failure at 1e9 or below is an error.
                    EXPECT_GE(cond, 1e12);
                    continue;
                }
                ASSERT_EQ(ch.Factor(am), 0);
                const Dense l = dense_of(ch.Lower());
                // There is a single factor and no row exchange, so L times its transpose is
                // compared with a directly.
                worst.note(name, "Cholesky factor", factor_ratio(a, product(l, transposed(l))));
                NMatrix x;
                ASSERT_EQ(ch.Solve(x, bm), 0);
                worst.note(name, "Cholesky solve", solve_ratio(a, dense_of(x), b));
                EXPECT_TRUE(same(dense_of(x).v, reference::solve(model, a, b).v));
                const double rcond = ch.Reciprocal_Condition();
                EXPECT_TRUE(same_value(rcond, reference::reciprocal_condition(model)));
                if (cond <= 1e12) {
                    worst.note(name, "Cholesky condition estimate",
                               condition_ratio(rcond, exact_reciprocal_condition(a)));
                }
                // A positive definite matrix has a positive determinant, so the sign must change
                // from 0 to 1.
                int sign = 0, model_sign = 0;
                EXPECT_TRUE(same_value(ch.Log_Abs_Determinant(sign),
                                       reference::log_abs_determinant(model, model_sign)));
                EXPECT_EQ(sign, 1);
                EXPECT_TRUE(same_value(ch.Determinant(), reference::determinant(model)));
                EXPECT_EQ(capture.err(), "");
            }
        }
    }
}

TEST(FactorisationAccuracyTest, ExpertSolveBoundsItsErrors) {
    std::mt19937_64 rng(20261227);
    Worst worst;
    for (double cond : kConditions) {
        for (Scaling scaling : kScalings) {
            for (int n : kOrders) {
                SCOPED_TRACE(family(cond, scaling, n));
                const std::string name = family(cond, scaling);
                Dense a = conditioned(n, cond, false, scaling, rng);
                const Dense truth = random_dense(n, 2, rng);
                Dense b = product(a, truth);
                // The receiver is wrapped at its final shape and filled with sentinels. The checks
                // read x.v afterwards, so they depend on xm writing into this same storage.
                Dense x = sentinels(n, 2);
                NMatrix am = wrap(a), bm = wrap(b), xm = wrap(x), forward, backward;
                double rcond = -1.0;
                ASSERT_EQ(xm.Solve_Expert(am, bm, rcond, forward, backward), 0);
                // Each bound is a row with one entry per right-hand side. The shapes are asserted
                // first because the code below indexes them by column.
                ASSERT_EQ(forward.Row(), 1);
                ASSERT_EQ(forward.Column(), 2);
                ASSERT_EQ(backward.Column(), 2);
                reference::Expert model;
                ASSERT_TRUE(reference::solve_expert(a, b, model));
                EXPECT_TRUE(same(x.v, model.x.v));
                EXPECT_TRUE(same({rcond}, {model.reciprocal_condition}));
                EXPECT_TRUE(same(dense_of(forward).v, model.forward));
                EXPECT_TRUE(same(dense_of(backward).v, model.backward));
                worst.note(name, "expert solve", solve_ratio(a, x, b));
                for (int c = 0; c < 2; ++c) {
                    // dget07: the backward error in units of (n + 1) eps, and the true
                    // forward error against its bound.
                    worst.note(name, "expert backward error", backward(0, c) / ((n + 1) * kEps));
                    double error = 0.0, size = 0.0;
                    for (int i = 0; i < n; ++i) {
                        // Both maxima run over one column, giving the largest error and the
                        // largest element of the computed solution.
                        error = std::max(error, std::fabs(x(i, c) - truth(i, c)));
                        size = std::max(size, std::fabs(x(i, c)));
                    }
                    // b = a truth carries rounding of its own, as in LAPACK's tests.
                    if (cond <= 1e12) {
                        // The relative error is divided by its bound: an error of 1e-10 with size
                        // 2 and bound 1e-9 gives 0.05. A value above 1 means that the bound was
                        // exceeded, and the usual threshold applies.
                        worst.note(name, "expert forward error / bound",
                                   error / size / forward(0, c));
                    }
                }
            }
        }
    }
}

TEST(FactorisationAccuracyTest, TriangularSolvesInEveryForm) {
    std::mt19937_64 rng(20261228);
    Worst worst;
    for (double cond : {1.0, 1e6, 1e12}) {
        for (Scaling scaling : kScalings) {
            for (int n : kOrders) {
                SCOPED_TRACE(family(cond, scaling, n));
                Dense a = conditioned(n, cond, false, scaling, rng);
                NMatrix am = wrap(a);
                NLU lu;
                ASSERT_EQ(lu.Factor(am), 0);
                // The factors hold the triangles; the other triangle is noise to ignore.
                Dense both = dense_of(lu.Upper());
                const Dense l = dense_of(lu.Lower());
                for (int i = 0; i < n; ++i) {
                    for (int j = 0; j < i; ++j) {
                        // Fills the strict lower triangle with values that differ from L, for
                        // example 0.5 becomes 2.0. Upper forms must ignore them, while lower forms
                        // use them as their actual matrix together with the diagonal of U.
                        both(i, j) = l(i, j) * 3.0 + 0.5;
                    }
                }
                Dense b = random_dense(n, 2, rng);
                // Counting from 0 to 7 reaches every combination of the three flags, provided they
                // are the three lowest bits.
                for (int form = 0; form < 8; ++form) {
                    const bool upper = (form & NMatrix::Upper) != 0;
                    const bool unit = (form & NMatrix::Unit_Diagonal) != 0;
                    const bool trans = (form & NMatrix::Transposed) != 0;
                    SCOPED_TRACE("form " + std::to_string(form));
                    // Fresh sentinels for each form keep the previous form's solution from passing
                    // as this one's.
                    Dense x = sentinels(n, 2);
                    NMatrix tm = wrap(both), bm = wrap(b), xm = wrap(x);
                    ASSERT_EQ(xm.Triangular_Solve(tm, bm, form), 0);
                    // The reference solves in place, so it works on a copy and leaves b for the
                    // next form.
                    Dense expected = b;
                    reference::triangular(both, !upper, unit, trans, expected);
                    EXPECT_TRUE(same(x.v, expected.v));
                    Dense t(n, n);  // op(T) written out
                    for (int i = 0; i < n; ++i) {
                        for (int j = 0; j < n; ++j) {
                            const bool in = upper ? j >= i : j <= i;
                            // The unit diagonal is tested first, because the stored diagonal must
                            // be ignored in those forms. For an upper unit form of order 2, t has
                            // rows 1, both(0, 1) and 0, 1. Transposition is applied only in the
                            // ratio below.
                            t(i, j) = i == j && unit ? 1.0 : in ? both(i, j) : 0.0;
                        }
                    }
                    worst.note(family(cond, scaling), "triangular solve",
                               solve_ratio(trans ? transposed(t) : t, x, b));
                }
            }
        }
    }
}

}  // namespace
