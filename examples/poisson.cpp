// SPDX-License-Identifier: MIT
// The Poisson problem -u'' = 1 on the unit square with u = 0 on its edge, by finite
// differences on a 30 x 30 grid of inner points: a 900 x 900 system assembled from
// blocks, solved, and judged by its residual.
#include <NMatrix.h>

#include <iostream>

using Norvalin::NMatrix;

int main() {
    const int m = 30, n = m * m;
    const double h = 1.0 / (m + 1);
    // One grid line couples to itself through 4 I - S - S^T (S: ones above the diagonal)...
    NMatrix s(m, m), far(n, n);
    if (NMatrix::Identity(m + 1).Get_Block(0, 1, m, m, s) != 0) {
        return 1;
    }
    const NMatrix line = 4.0 * NMatrix::Identity(m) - s - s.Transpose();
    NMatrix a(n, n);
    for (int k = 0; k < m; ++k) {
        if (a.Set_Block(k * m, k * m, line) != 0) {
            return 1;
        }
    }
    // ... and to the lines beside it through -I: ones m places off the diagonal.
    if (NMatrix::Identity(n + m).Get_Block(0, m, n, n, far) != 0) {
        return 1;
    }
    a -= far;
    a -= far.Transpose();
    a *= 1.0 / (h * h);

    const NMatrix f = NMatrix::Ones(n, 1);
    const NMatrix u = a.Solve(f);
    int row = 0, column = 0;
    if (u.Max_Position(row, column) != 0) {
        return 1;
    }
    std::cout << "largest u = " << u.Max() << " at grid point (" << row / m << ", "
              << row % m << ")\n";
    std::cout << "mean u = " << u.Mean() << "\n";
    std::cout << "|A u - f| (infinity norm) = " << (a * u - f).Norm_Inf() << "\n";
}
