// SPDX-License-Identifier: MIT
// A cubic fitted to 1000 noisy points by least squares: the points drawn from a seed,
// the design matrix assembled from columns, the coefficients and the residual.
#include <NMatrix.h>

#include <cmath>
#include <iostream>

using Norvalin::NMatrix;

int main() {
    const int n = 1000;
    NMatrix x = NMatrix::Linspace(-1.0, 1.0, n);                // n x 1, exact ends
    NMatrix noise = NMatrix::Random(n, 1, 2026, -0.01, 0.01);  // the same bits everywhere
    NMatrix x2(n, 1), x3(n, 1);
    if (x2.Hadamard(x, x) != 0 || x3.Hadamard(x2, x) != 0) {
        return 1;
    }
    // Columns 1, x, x^2, x^3 side by side.
    NMatrix a(n, 4);
    if (a.Set_Block(0, 0, NMatrix::Ones(n, 1)) != 0 || a.Set_Block(0, 1, x) != 0 ||
        a.Set_Block(0, 2, x2) != 0 || a.Set_Block(0, 3, x3) != 0) {
        return 1;
    }
    const NMatrix truth{{1.0}, {-2.0}, {0.5}, {3.0}};
    NMatrix y = a * truth + noise;

    NMatrix c = a.Least_Squares(y);  // 4 x 1; a report and zeros if refused
    c.Object_Name("coefficients of 1, x, x^2, x^3");
    c.Print();
    const NMatrix r = a * c - y;
    std::cout << "root mean square residual = " << r.Frobenius_Norm() / std::sqrt(n) << "\n";
    std::cout << "largest |residual| = " << r.Max_Abs() << "\n";
}
