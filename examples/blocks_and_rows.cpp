// SPDX-License-Identifier: MIT
// Blocks and row-wise work: a view of some rows, a copied block, column means taken off
// every row, the largest element and its place, element-wise functions, values from a
// std::vector, the const dot product and swap.
#include <NMatrix.h>
#include <NVector.h>

#include <cmath>
#include <iostream>
#include <vector>

using Norvalin::NMatrix;
using Norvalin::NVector;

int main() {
    const std::vector<double> values{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    NMatrix data(4, 3, values);  // a copy of the values, row by row

    NMatrix last_two;  // rows 2 and 3 of data, not copied: writes reach data
    if (data.View_Rows(2, 2, last_two) != 0) {
        return 1;
    }
    last_two(0, 0) = -7;
    std::cout << "data =\n" << data;

    NMatrix corner;  // a copy of the 2 x 2 block at (1, 1)
    if (data.Get_Block(1, 1, 2, 2, corner) != 0) {
        return 1;
    }
    std::cout << "corner =\n" << corner;

    NVector means;  // 1 x 3: the mean of each column
    NMatrix centred(4, 3);
    if (data.Column_Means(means) != 0 || centred.Sub_Row(data, means) != 0) {
        return 1;
    }
    std::cout << "column means =\n" << means << "centred =\n" << centred;

    int row = 0, column = 0;
    if (centred.Max_Position(row, column) != 0) {
        return 1;
    }
    std::cout << "largest " << centred.Max() << " at (" << row << ", " << column << ")\n";

    NMatrix shaped(4, 3);
    if (shaped.Clamp(centred, -2.0, 2.0) != 0 ||
        shaped.Apply(shaped, [](double x) { return std::floor(x); }) != 0) {
        return 1;
    }
    std::cout << "clamped to [-2, 2], floored =\n" << shaped;

    const NVector x(std::vector<double>{1, 2, 3}, 0), y(std::vector<double>{4, 5, 6}, 0);
    std::cout << "x . y = " << NVector::Dot(x, y) << "\n";  // two column vectors

    NMatrix small{{1}};
    swap(small, corner);  // any shapes, nothing copied
    std::cout << "after swap, small is " << small.Row() << " x " << small.Column() << "\n";
}
