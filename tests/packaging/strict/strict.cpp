// SPDX-License-Identifier: MIT
// Compiled by a strict consumer (see strict_headers.cmake): every public header, and every
// inline member they define, must be warning-free under the flags there.
#include <NError_Output.h>
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>
#include <norvalin_version.h>

#include <iostream>

int main() {
    double a[] = {1, 2, 3, 4};
    Norvalin::NMatrix m(2, 2, a), z(2, 2), literal{{1, 2}, {3, 4}};
    Norvalin::NVector v(2, 0, nullptr), w;
    const Norvalin::NMatrix& view = m;
    m.Fill(0.5);
    m.Set(0, 1, view.Get(1, 0) + view(1, 1));
    m.SetElement(1, 1, m.GetElement(0, 0));
    m(0, 0) = 2;
    m.Scalar_Product(2);
    z = 2.0 * m * 3.0;
    z += literal;
    v.Copy(w);
    v.Object_Name("v");
    Norvalin::NObject& base = v;
    std::cout << base.ToString() << base.Object_Name() << m.Row() << m.Column() << z;
    m.Print();
    Norvalin::IO::NError_Output::Puts("strict", "consumer");
    return m == literal ? 1 : 0;
}
