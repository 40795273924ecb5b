// SPDX-License-Identifier: MIT
// Solving a system: x with A x = b, the determinant of A, and how to judge the answer.
#include <NMatrix.h>

#include <cmath>
#include <iostream>

using Norvalin::NMatrix;

int main() {
    double a[] = {2, 1, 1, 4, -6, 0, -2, 7, 2};  // 3 x 3, row by row
    double b[] = {5, -2, 9};
    NMatrix A(3, 3, a), B(3, 1, b);  // wrapped: the solvers copy, A and B are not changed
    NMatrix X(3, 1, nullptr);        // the receiver must already have b's shape
    if (X.Solve(A, B) != 0) {
        return 1;  // a shape mismatch or an exactly singular A, reported on std::cerr
    }
    X.Object_Name("x");
    X.Print();
    std::cout << "det A = " << A.Determinant() << "\n";

    // Solve does not judge conditioning (a nearly singular A is solved too): the residual
    // A x - b, against the sizes of A and x, says how good x is.
    NMatrix R(3, 1, nullptr);
    R.Multi(A, X);
    R.Sub(R, B);
    double largest = 0;
    for (int i = 0; i < 3; ++i) {
        largest = std::fmax(largest, std::fabs(R.Get(i, 0)));
    }
    std::cout << "largest |A x - b| = " << largest << "\n";

    // A singular matrix is refused: one report on std::cerr, X unchanged, status 1.
    double s[] = {1, 2, 3, 2, 4, 6, 1, 0, 1};
    NMatrix S(3, 3, s);
    std::cout << "Solve with a singular matrix returned " << X.Solve(S, B) << "\n";
}
