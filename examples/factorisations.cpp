// SPDX-License-Identifier: MIT
// Factor once, solve many: an LU factorisation kept for several right-hand sides, its
// determinant and condition estimate; a matrix whose determinant overflows, through its
// logarithm; an expert solve of a badly scaled system with its error bounds.
#include <NLU.h>
#include <NMatrix.h>

#include <iostream>

using Norvalin::NLU;
using Norvalin::NMatrix;

int main() {
    const NMatrix a{{4, -2, 1}, {-2, 4, -2}, {1, -2, 4}};
    NLU lu;
    if (lu.Factor(a) != 0) {
        return 1;  // not square, or exactly singular: reported on std::cerr
    }
    // Any number of right-hand sides, each solved without factorising again.
    const NMatrix b1{{11}, {-16}, {17}}, b2{{3}, {0}, {3}};
    NMatrix x;  // takes each b's shape, as Copy does
    for (const NMatrix* b : {&b1, &b2}) {
        if (lu.Solve(x, *b) != 0) {
            return 1;
        }
        std::cout << "x = " << x(0, 0) << " " << x(1, 0) << " " << x(2, 0) << "\n";
    }
    const double exact = 1 / (a.Norm_1() * a.Inverse().Norm_1());
    std::cout << "det = " << lu.Determinant() << ", 1/cond estimate = "
              << lu.Reciprocal_Condition() << ", exact = " << exact << "\n";

    // The determinant of diag(1e200, 1e200, 1e-200, 1e-200) is 1, but its product
    // overflows on the way; its logarithm does not.
    const NMatrix d{{1e200, 0, 0, 0}, {0, 1e200, 0, 0}, {0, 0, 1e-200, 0}, {0, 0, 0, 1e-200}};
    int sign = 0;
    const double log = d.Log_Abs_Determinant(sign);
    std::cout << "Determinant() = " << d.Determinant() << ", log |det| = " << log
              << ", sign = " << sign << "\n";

    // Rows of very different sizes: the expert solve equilibrates, refines and bounds
    // the errors of each column.
    const NMatrix s{{1e-150, 2e-150}, {3e150, -1e150}}, r{{3e-150}, {2e150}};
    NMatrix y(2, 1), forward, backward;
    double rcond = 0;
    if (y.Solve_Expert(s, r, rcond, forward, backward) != 0) {
        return 1;
    }
    std::cout << "y = " << y(0, 0) << " " << y(1, 0) << ", 1/cond of the scaled system > 0.1: "
              << (rcond > 0.1) << ", backward error <= 2^-52: " << (backward(0, 0) <= 0x1p-52)
              << ", forward bound < 1e-14: " << (forward(0, 0) < 1e-14) << "\n";

    // A singular matrix is refused: one report, the factors of a kept, the zero pivot named.
    const NMatrix singular{{1, 2, 3}, {2, 4, 6}, {1, 0, 1}};
    std::cout << "Factor returned " << lu.Factor(singular) << ", zero pivot in column "
              << lu.Zero_Pivot() << ", still of order " << lu.Order() << "\n";
}
