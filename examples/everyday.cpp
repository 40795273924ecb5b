// SPDX-License-Identifier: MIT
// Everyday matrix work: literals, element access, streaming, transposes, identities,
// compound operators, rows and columns as vectors, and reductions.
#include <NMatrix.h>
#include <NVector.h>

#include <iostream>

using Norvalin::NMatrix;
using Norvalin::NVector;

int main() {
    NMatrix a{{1, 2, 3}, {4, 5, 6}};  // a 2 x 3 literal with its own buffer
    a(1, 2) = 7;                      // element (1, 2), that is data[5]
    std::cout << "a =\n" << a;

    NMatrix at = a.Transpose();  // a new 3 x 2 matrix
    NMatrix gram = a * at;       // 2 x 2
    gram += NMatrix::Identity(2);
    gram *= 0.5;
    std::cout << "(a a' + I) / 2 =\n" << gram;

    NMatrix zeros(2, 2);  // zero-filled; NMatrix{2, 2} is the same
    std::cout << "gram == zeros: " << (gram == zeros) << ", -zeros == zeros: " << (-zeros == zeros)
              << "\n";

    NVector column;  // takes the shape of what it receives
    if (a.Get_Column(1, column) != 0) {
        return 1;
    }
    std::cout << "column 1 of a =\n" << column;
    double ones[] = {1, 1, 1};
    if (a.Set_Row(0, NVector(3, 1, ones)) != 0) {  // row 0 takes the vector's elements
        return 1;
    }
    std::cout << "a =\n" << a;

    std::cout << "sum " << a.Sum() << ", trace " << a.Trace() << ", largest |x| " << a.Max_Abs()
              << ", Frobenius norm " << a.Frobenius_Norm() << "\n";
}
