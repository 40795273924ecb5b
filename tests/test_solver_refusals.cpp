// SPDX-License-Identifier: MIT
// What every solver refuses, with one report each, and the empty systems it accepts.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "support/capture.h"
#include "test_solvers.h"

using namespace norvalin_solver_test;
using norvalin_test::Capture;

namespace {

/// A call of one solver on operands wrapped over Dense values, for the tables below.
using Call = std::function<int(NMatrix& receiver, const NMatrix& a, const NMatrix& b)>;

struct Refusal {
    const char* name;
    Call call;
    Dense a, b;
    int receiver_rows, receiver_columns;
    const char* location;
    const char* message;
};

int solve(NMatrix& x, const NMatrix& a, const NMatrix& b) {
    return x.Solve(a, b);
}
int inverse(NMatrix& x, const NMatrix& a, const NMatrix&) {
    return x.Inverse(a);
}
int cholesky(NMatrix& x, const NMatrix& a, const NMatrix&) {
    return x.Cholesky(a);
}
int cholesky_solve(NMatrix& x, const NMatrix& a, const NMatrix& b) {
    return x.Cholesky_Solve(a, b);
}
int least_squares(NMatrix& x, const NMatrix& a, const NMatrix& b) {
    return x.Least_Squares(a, b);
}

TEST(SolverRefusalTest, ReportOnceReturnOneAndLeaveTheReceiverUnchanged) {
    const char* const size_solve = "Error of matrix size in calculating Solve!";
    const char* const size_inverse = "Error of matrix size in calculating Inverse!";
    const char* const size_cholesky = "Error of matrix size in calculating Cholesky!";
    const char* const size_csolve = "Error of matrix size in calculating Cholesky_Solve!";
    const char* const size_ls = "Error of matrix size in calculating Least_Squares!";
    const char* const singular = "The matrix is singular.";
    const char* const not_pd = "The matrix is not positive definite.";
    const char* const rank = "The matrix is rank deficient.";
    const Dense a22 = dense(2, 2, {4, 2, 2, 3});
    const Dense b21 = dense(2, 1, {1, 2});
    const Dense none;
    const Dense negative(-1, -1);
    std::vector<Refusal> cases = {
        {"Solve: a not square", solve, Dense(2, 3), Dense(2, 1), 2, 1, "NMatrix::Solve",
         size_solve},
        {"Solve: b rows", solve, a22, Dense(3, 1), 2, 1, "NMatrix::Solve", size_solve},
        {"Solve: receiver rows", solve, a22, b21, 3, 1, "NMatrix::Solve", size_solve},
        {"Solve: receiver columns", solve, a22, b21, 2, 2, "NMatrix::Solve", size_solve},
        {"Solve: negative dimensions", solve, negative, negative, -1, -1, "NMatrix::Solve",
         size_solve},
        {"Solve: exact zero pivot", solve, dense(2, 2, {1, 2, 2, 4}), b21, 2, 1, "NMatrix::Solve",
         singular},
        {"Solve: zero matrix", solve, Dense(3, 3), Dense(3, 2), 3, 2, "NMatrix::Solve", singular},
        {"Solve: singular, no right-hand side", solve, Dense(2, 2), Dense(2, 0), 2, 0,
         "NMatrix::Solve", singular},
        {"Inverse: not square", inverse, Dense(2, 3), none, 2, 3, "NMatrix::Inverse", size_inverse},
        {"Inverse: receiver shape", inverse, a22, none, 2, 1, "NMatrix::Inverse", size_inverse},
        {"Inverse: negative", inverse, negative, none, -1, -1, "NMatrix::Inverse", size_inverse},
        {"Inverse: singular", inverse, dense(2, 2, {1, 2, 2, 4}), none, 2, 2, "NMatrix::Inverse",
         singular},
        {"Cholesky: not square", cholesky, Dense(3, 2), none, 3, 2, "NMatrix::Cholesky",
         size_cholesky},
        {"Cholesky: receiver shape", cholesky, a22, none, 2, 3, "NMatrix::Cholesky", size_cholesky},
        {"Cholesky: negative", cholesky, negative, none, -1, -1, "NMatrix::Cholesky",
         size_cholesky},
        {"Cholesky: indefinite", cholesky, dense(2, 2, {1, 2, 2, 1}), none, 2, 2,
         "NMatrix::Cholesky", not_pd},
        {"Cholesky: zero pivot", cholesky, dense(1, 1, {0}), none, 1, 1, "NMatrix::Cholesky",
         not_pd},
        {"Cholesky: negative zero pivot", cholesky, dense(1, 1, {-0.0}), none, 1, 1,
         "NMatrix::Cholesky", not_pd},
        {"Cholesky_Solve: b rows", cholesky_solve, a22, Dense(1, 1), 2, 1,
         "NMatrix::Cholesky_Solve", size_csolve},
        {"Cholesky_Solve: receiver shape", cholesky_solve, a22, b21, 1, 2,
         "NMatrix::Cholesky_Solve", size_csolve},
        {"Cholesky_Solve: indefinite", cholesky_solve, dense(2, 2, {1, 0, 2, 1}), b21, 2, 1,
         "NMatrix::Cholesky_Solve", not_pd},
        {"Least_Squares: fewer rows than columns", least_squares, Dense(2, 3), Dense(2, 1), 3, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: b rows", least_squares, Dense(3, 2), Dense(2, 1), 2, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: receiver shape", least_squares, Dense(3, 2), Dense(3, 1), 3, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: negative columns", least_squares, Dense(2, -1), Dense(2, 1), -1, 1,
         "NMatrix::Least_Squares", size_ls},
        {"Least_Squares: zero column", least_squares, dense(3, 2, {1, 0, 2, 0, 3, 0}), Dense(3, 1),
         2, 1, "NMatrix::Least_Squares", rank},
        {"Least_Squares: zero matrix", least_squares, Dense(2, 2), Dense(2, 2), 2, 2,
         "NMatrix::Least_Squares", rank},
    };
    for (Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        Dense x = sentinels(c.receiver_rows, c.receiver_columns);
        const std::vector<double> before = x.v;
        // Negative shapes get no buffer: a refusal must not touch one.
        NMatrix am, bm, xm;
        point(am, c.a);
        point(bm, c.b);
        point(xm, x);
        Capture capture;
        EXPECT_EQ(c.call(xm, am, bm), 1);
        EXPECT_EQ(capture.err(), report(c.location, c.message));
        EXPECT_EQ(capture.out(), "");
        EXPECT_TRUE(SameBits(x.v.data(), before));
    }
}

TEST(SolverRefusalTest, LocationNamesTheReceiversClass) {
    double a[] = {1, 2, 2, 4}, b[] = {1, 2};
    NMatrix am(2, 2, a);
    NVector bv(2, 0, b), xv(2, 0, nullptr);
    Capture capture;
    EXPECT_EQ(xv.Solve(am, bv), 1);
    EXPECT_EQ(capture.err(), report("NVector::Solve", "The matrix is singular."));
}

TEST(SolverEdgeTest, EmptySystemsAreDoneWithoutAReport) {
    NMatrix empty(0, 0, nullptr), b(0, 3, nullptr), x(0, 3, nullptr), wide(4, 0, nullptr);
    Capture capture;
    EXPECT_EQ(x.Solve(empty, b), 0);
    EXPECT_EQ(empty.Inverse(empty), 0);
    EXPECT_EQ(empty.Cholesky(empty), 0);
    EXPECT_EQ(x.Cholesky_Solve(empty, b), 0);
    EXPECT_EQ(empty.Determinant(), 1.0);
    NMatrix b4(4, 2, nullptr), x02(0, 2, nullptr);
    EXPECT_EQ(x02.Least_Squares(wide, b4), 0);  // no unknowns: nothing to solve
    EXPECT_EQ(capture.err(), "");
}

}  // namespace
