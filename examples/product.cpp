// SPDX-License-Identifier: MIT
// Wraps two arrays you already have and prints their product.
#include <NMatrix.h>

int main() {
    double a[] = {1, 2, 3, 4, 5, 6};           // 2 x 3, row by row
    double b[] = {7, 8, 9, 10, 11, 12};        // 3 x 2
    Norvalin::NMatrix A(2, 3, a), B(3, 2, b);  // wraps a and b: nothing is copied
    Norvalin::NMatrix C = A * B;               // a new 2 x 2 matrix with its own buffer
    C.Object_Name("C");
    C.Print();
}
