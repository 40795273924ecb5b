// SPDX-License-Identifier: MIT
// Demonstration: a product plus a sum assigned to a matrix, printed, scaled by 2 and
// printed again. Exits with 1 when standard output could not be written, else 0.
#include <NMatrix.h>
#include <NVector.h>

#include <iostream>

using Norvalin::NMatrix;
using Norvalin::NVector;

int main() {
    double first[] = {1, 2, 0, 0, 1, 0, 0, 0, 1};
    double second[] = {1, 2, 0, 0, 1, 0, 0, 2, 1};
    double third[] = {4, 3, 8};

    NMatrix matrix1(3, 3, first);
    matrix1.Object_Name("matrix1");

    NVector* vec1 = new NVector(3, 0, third);
    vec1->Object_Name("vec1");

    NMatrix matrix2(3, 3, second);
    matrix2.Object_Name("matrix2");

    NMatrix matrix3(3, 3, nullptr);
    matrix3.Object_Name("matrix3");

    matrix3 = matrix2 * matrix1 + matrix1;
    matrix3.Print();

    matrix3 = matrix3 * 2.0;
    matrix3.Print();

    delete vec1;
    // Output lost to a closed or full standard output is a failure, not a success.
    std::cout.flush();
    return std::cout.good() ? 0 : 1;
}
