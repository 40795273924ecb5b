// SPDX-License-Identifier: MIT
// Row and column vectors: norm, dot product, cross product and range copy.
#include <NVector.h>

#include <iostream>

using Norvalin::NVector;

int main() {
    double x[] = {1, 2, 2};
    double y[] = {3, 0, 4};
    NVector row(3, 1, x);     // orientation 1: a 1 x 3 row vector over x
    NVector column(3, 0, y);  // orientation 0: a 3 x 1 column vector over y

    std::cout << "|x| = " << row.Norm() << ", |y| = " << column.Norm() << "\n";
    // A row vector first, a column vector second, of equal length.
    std::cout << "x . y = " << NVector::Dot_Product(row, column) << "\n";

    NVector cross(3, 1, nullptr);  // owns its three elements
    cross.Cross_Product(row, column);
    std::cout << "x cross y = (" << cross(0, 0) << ", " << cross(0, 1) << ", " << cross(0, 2)
              << ")\n";

    // Elements 1..2 of y into elements 0..1 of x; x is written through.
    row.Copy(column, 1, 2, 0);
    std::cout << "x is now (" << x[0] << ", " << x[1] << ", " << x[2] << ")\n";
}
