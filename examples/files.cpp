// SPDX-License-Identifier: MIT
// Random and constant matrices from a seed, and files: CSV, Matrix Market and .npy.
#include <NMatrix.h>

#include <iostream>
#include <sstream>

using Norvalin::NMatrix;

int main() {
    // The same seed gives the same bits on every processor, compiler and library.
    const NMatrix r = NMatrix::Random(2, 3, 42);          // uniform in [0, 1)
    const NMatrix u = NMatrix::Random(2, 2, 7, -1, 1);    // uniform in [-1, 1)
    const NMatrix x = NMatrix::Linspace(0.0, 1.0, 5);     // a 5 x 1 column
    const NMatrix c = NMatrix::Constant(1, 3, 2.5);

    // CSV: one line per row, 17 significant digits, whatever the locale.
    if (r.Write_CSV(std::cout) != 0 || u.Write_CSV(std::cout) != 0 ||
        x.Write_CSV(std::cout) != 0 || c.Write_CSV(std::cout) != 0) {
        return 1;
    }

    // A round trip through .npy bytes in memory keeps every bit.
    std::stringstream npy(std::ios::in | std::ios::out | std::ios::binary);
    NMatrix back;
    if (r.Write_Npy(npy) != 0 || back.Read_Npy(npy) != 0) {
        return 1;
    }
    std::cout << "npy round trip equal: " << (back == r) << "\n";

    // Matrix Market: a symmetric coordinate file fills both triangles.
    std::istringstream mtx("%%MatrixMarket matrix coordinate real symmetric\n"
                           "2 2 2\n1 1 4\n2 1 -1\n");
    NMatrix s;
    if (s.Read_Matrix_Market(mtx) != 0) {
        return 1;
    }
    std::cout << s;

    // A malformed file is refused with a report naming the line; s is unchanged.
    std::istringstream ragged("1,2\n3\n");
    const int status = s.Read_CSV(ragged);
    std::cout << "ragged CSV: status " << status << ", s is still " << s.Row() << " x "
              << s.Column() << "\n";
}
