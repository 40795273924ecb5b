// SPDX-License-Identifier: MIT
// The value forms of the decompositions: the receiver forms' bits when accepted, their
// reports and zeros of the results' shapes (0 x 0 for Null_Space) when refused; SVD and
// General_Eigenvalues give their results in one aggregate.
#include <gtest/gtest.h>

#include <NDecompositions.h>
#include <NMatrix.h>

#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "model/texts.h"
#include "support/capture.h"

using namespace Norvalin;
using norvalin_test::Capture;
namespace model = norvalin_model;

namespace {

bool same(const NMatrix& x, const NMatrix& y) {
    return x.rows == y.rows && x.columns == y.columns &&
           (x.rows * x.columns == 0 ||
            std::memcmp(x.data, y.data, sizeof(double) * x.rows * x.columns) == 0);
}

// Both callables take two operands so that one loop can call them all; forms with a single operand
// ignore the second.
struct Form {
    const char* name;
    std::function<NMatrix(const NMatrix&, const NMatrix&)> value;
    std::function<int(NMatrix&, const NMatrix&, const NMatrix&)> receiver;
};

// The order matters: the refusal test picks entries by index, 0 to 5, so inserting or moving an
// entry means changing its cases too.
const Form kForms[] = {
    {"Symmetric_Eigen", [](const NMatrix& a, const NMatrix&) { return Symmetric_Eigen(a); },
     [](NMatrix& x, const NMatrix& a, const NMatrix&) { return Symmetric_Eigen(x, a); }},
    {"Singular_Values", [](const NMatrix& a, const NMatrix&) { return Singular_Values(a); },
     [](NMatrix& x, const NMatrix& a, const NMatrix&) { return Singular_Values(x, a); }},
    {"Pseudo_Inverse", [](const NMatrix& a, const NMatrix&) { return Pseudo_Inverse(a); },
     [](NMatrix& x, const NMatrix& a, const NMatrix&) { return Pseudo_Inverse(x, a); }},
    {"Null_Space", [](const NMatrix& a, const NMatrix&) { return Null_Space(a); },
     [](NMatrix& x, const NMatrix& a, const NMatrix&) { return Null_Space(x, a); }},
    {"Minimum_Norm_Least_Squares",
     [](const NMatrix& a, const NMatrix& b) { return Minimum_Norm_Least_Squares(a, b); },
     [](NMatrix& x, const NMatrix& a, const NMatrix& b) {
         // The receiver form also reports a rank, which the value form does not return; it is
         // dropped here.
         int rank = 0;
         return Minimum_Norm_Least_Squares(x, rank, a, b);
     }},
    {"Minimum_Norm_Least_Squares",
     [](const NMatrix& a, const NMatrix& b) { return Minimum_Norm_Least_Squares(a, b, 0.5); },
     [](NMatrix& x, const NMatrix& a, const NMatrix& b) {
         // This second entry passes the optional last argument, so that a value form that failed
         // to hand it on could give different bits.
         int rank = 0;
         return Minimum_Norm_Least_Squares(x, rank, a, b, 0.5);
     }},
};

TEST(DecompositionValueTest, AcceptedOperandsGiveTheReceiverFormsBits) {
    const NMatrix square{{4, 1, 2}, {1, 3, 0}, {2, 0, 5}};
    // Every row is a multiple of (1, 2), so the rank is 1 and the forms also run on a
    // rank-deficient, non-square matrix.
    const NMatrix singular{{1, 2}, {2, 4}, {3, 6}};
    const NMatrix b3{{1, -1}, {2, 0}, {0.5, 3}};
    for (const Form& f : kForms) {
        for (const NMatrix* a : {&square, &singular}) {
            // Symmetric_Eigen accepts only square matrices, so the 3 x 2 operand would fail the
            // assertion on the receiver form below.
            if (std::string(f.name) == "Symmetric_Eigen" && a->rows != a->columns) {
                continue;
            }
            SCOPED_TRACE(testing::Message() << f.name << " " << a->rows << " x " << a->columns);
            NMatrix expected;
            // Runs before Capture is constructed, so the empty error text checked below concerns
            // the value form alone.
            ASSERT_EQ(f.receiver(expected, *a, b3), 0);
            Capture capture;
            const NMatrix value = f.value(*a, b3);
            EXPECT_TRUE(same(value, expected));
            EXPECT_EQ(capture.err(), "");
        }
    }
}

TEST(DecompositionValueTest, RefusalsReportAsTheReceiverFormsAndGiveZerosOfTheShape) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const NMatrix with_nan{{1, 2}, {nan, 3}, {4, 5}};  // 3 x 2, NaN: every form refuses
    const NMatrix b{{1}, {2}, {3}};
    struct Case {
        // Index into kForms; rows and columns give the shape of the zeros expected from that
        // entry.
        std::size_t form;
        int rows, columns;
    };
    // Symmetric_Eigen: rows x 1 (not square); Singular_Values: min x 1; Pseudo_Inverse:
    // n x m; Null_Space: 0 x 0; Minimum_Norm_Least_Squares: n x k.
    const Case cases[] = {{0, 3, 1}, {1, 2, 1}, {2, 2, 3}, {3, 0, 0}, {4, 2, 1}, {5, 2, 1}};
    // For the 3 x 2 operand and the 3 x 1 right-hand side, Pseudo_Inverse gives 2 x 3, and both
    // least-squares entries give 2 x 1.
    for (const Case& c : cases) {
        const Form& f = kForms[c.form];
        SCOPED_TRACE(f.name);
        std::string expected_report;
        {
            // The inner block ends this capture before the next one starts, so each form's report
            // is collected separately.
            Capture capture;
            NMatrix receiver;
            EXPECT_EQ(f.receiver(receiver, with_nan, b), 1);
            expected_report = capture.err();
        }
        // Without this, two forms that both stayed silent would pass the comparison of reports.
        ASSERT_NE(expected_report, "");
        Capture capture;
        const NMatrix value = f.value(with_nan, b);
        EXPECT_EQ(capture.err(), expected_report);
        // The shape is asserted before the loop, which indexes data by the expected counts and
        // could otherwise read past a smaller result.
        ASSERT_EQ(value.rows, c.rows);
        ASSERT_EQ(value.columns, c.columns);
        for (int i = 0; i < c.rows * c.columns; ++i) {
            EXPECT_EQ(value.data[i], 0.0) << i;
        }
    }
    // The report names the operand's class and the function.
    Capture capture;
    const NMatrix s = Singular_Values(with_nan);
    EXPECT_EQ(capture.err(), model::report("NMatrix::Singular_Values",
                                           "The matrix has an element that is not finite."));
    // The smaller of 3 and 2 gives the number of singular values, even in a refused result.
    EXPECT_EQ(s.rows, 2);
}

// Checks the shape first, so the loop stays within the elements. A NaN element fails, since it
// compares unequal to 0.0, while -0.0 passes.
bool zeros(const NMatrix& x, int rows, int columns) {
    if (x.rows != rows || x.columns != columns) {
        return false;
    }
    for (int i = 0; i < rows * columns; ++i) {
        if (x.data[i] != 0.0) {
            return false;
        }
    }
    return true;
}

TEST(DecompositionValueTest, SeveralResultsComeInOneAggregate) {
    const NMatrix tall{{1, 2}, {3, 4}, {5, 7}};
    // A quarter turn in the first two axes and a factor 2 on the third: the eigenvalues are i, -i
    // and 2, so the imaginary part is not all zeros.
    const NMatrix rotation{{0, -1, 0}, {1, 0, 0}, {0, 0, 2}};
    {
        NMatrix u, s, v;
        ASSERT_EQ(SVD(u, s, v, tall), 0);
        Capture capture;
        // Bindings follow the member order u, s, v, the same order as the receiver form's
        // arguments.
        auto [vu, vs, vv] = SVD(tall);
        EXPECT_TRUE(same(vu, u) && same(vs, s) && same(vv, v));
        EXPECT_EQ(capture.err(), "");
    }
    {
        NMatrix re, im;
        ASSERT_EQ(General_Eigenvalues(re, im, rotation), 0);
        Capture capture;
        auto [vre, vim] = General_Eigenvalues(rotation);
        EXPECT_TRUE(same(vre, re) && same(vim, im));
        EXPECT_EQ(capture.err(), "");
    }
    // Refused: the receiver form's report, zeros of the results' shapes.
    const double inf = std::numeric_limits<double>::infinity();
    const NMatrix wide_inf{{1, 2, inf}, {0, 1, 2}};  // 2 x 3
    {
        Capture capture;
        const NSVD r = SVD(wide_inf);
        EXPECT_EQ(capture.err(), model::report("NMatrix::SVD",
                                               "The matrix has an element that is not finite."));
        // With 2 rows, 3 columns and k = min(2, 3) = 2, u is 2 x k, s is k x 1 and v is 3 x k.
        EXPECT_TRUE(zeros(r.u, 2, 2) && zeros(r.s, 2, 1) && zeros(r.v, 3, 2));
    }
    {
        Capture capture;
        // The operand is both non-square and non-finite; the expected report names the shape, so
        // that check comes first. The zeros are rows x 1, here 2 x 1.
        const NEigenvalues r = General_Eigenvalues(wide_inf);
        EXPECT_EQ(capture.err(),
                  model::report("NMatrix::General_Eigenvalues", "Specified matrix is not square."));
        EXPECT_TRUE(zeros(r.real, 2, 1) && zeros(r.imaginary, 2, 1));
    }
}

}  // namespace
