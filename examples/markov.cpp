// SPDX-License-Identifier: MIT
// The steady state of a 200-state Markov chain: random transition probabilities from a
// seed, rows scaled to sum to 1, then the distribution pi with pi P = pi and sum 1.
#include <NMatrix.h>
#include <NVector.h>

#include <iostream>
#include <vector>

using Norvalin::NMatrix;
using Norvalin::NVector;

int main() {
    const int n = 200;
    NMatrix p = NMatrix::Random(n, n, 7);  // in [0, 1), row-major from the seed's stream
    NVector sums;
    if (p.Row_Sums(sums) != 0 || sums.Apply(sums, [](double v) { return 1.0 / v; }) != 0 ||
        p.Hadamard_Column(p, sums) != 0) {  // each row divided by its sum
        return 1;
    }
    // pi^T (P - I) = 0 as (P^T - I) pi = 0, its last equation replaced by sum(pi) = 1.
    NMatrix m = p.Transpose() - NMatrix::Identity(n);
    NMatrix b(n, 1);
    b(n - 1, 0) = 1.0;
    if (m.Set_Row(n - 1, NVector(std::vector<double>(n, 1.0), 1)) != 0) {
        return 1;
    }
    const NMatrix pi = m.Solve(b);

    int state = 0, column = 0;
    if (pi.Max_Position(state, column) != 0) {
        return 1;
    }
    std::cout << "sum of pi = " << pi.Sum() << "\n";
    std::cout << "smallest pi = " << pi.Min() << ", largest pi = " << pi.Max() << " (state "
              << state << ")\n";
    std::cout << "|P^T pi - pi| (infinity norm) = " << (p.Transpose() * pi - pi).Norm_Inf()
              << "\n";
}
