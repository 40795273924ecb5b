// SPDX-License-Identifier: MIT
// A consumer of the installed or embedded library: computes with each class and checks the
// results, so a wrong header, library or link line fails here rather than only linking.
#include <NError_Output.h>
#include <NMatrix.h>
#include <NObject.h>
#include <NVector.h>

#include <iostream>
#include <sstream>
#include <string>

namespace {

int failures = 0;

void check(bool ok, const std::string& what) {
    if (!ok) {
        std::cerr << "consumer check failed: " << what << "\n";
        ++failures;
    }
}

void check_product() {
    double a[] = {1, 2, 3, 4, 5, 6};
    double b[] = {7, 8, 9, 10, 11, 12};
    Norvalin::NMatrix A(2, 3, a), B(3, 2, b);
    Norvalin::NMatrix C = A * B;
    check(C.Row() == 2 && C.Column() == 2, "product shape");
    check(C.Get(0, 0) == 58 && C.Get(0, 1) == 64 && C.Get(1, 0) == 139 && C.Get(1, 1) == 154,
          "product values");
    Norvalin::NMatrix twice = 2.0 * C - C;
    check(twice.Get(1, 1) == 154, "scalar product and difference");
}

void check_ownership() {
    double a[] = {1, 2, 3, 4};
    Norvalin::NMatrix m(2, 2, a);        // wraps a: m.owns_data is false
    m.Set(0, 0, 10);                     // lands in a: a[0] is now 10
    Norvalin::NMatrix n(2, 2, nullptr);  // owns a buffer of 4 uninitialised elements
    n.Copy(m);                           // same shape: m's elements go into n's buffer
    Norvalin::NMatrix row(1, 3, nullptr);
    row.Fill(7);
    m.Copy(row);  // another shape: m now owns a new 1 x 3 buffer; a is left alone
    a[1] = 20;    // and is no longer seen by m
    check(a[0] == 10 && n.Get(0, 0) == 10 && n.owns_data, "writes through a wrapped array");
    check(m.owns_data && m.Row() == 1 && m.Column() == 3 && m.Get(0, 1) == 7,
          "copy of another shape owns a new buffer");
    check(a[2] == 3 && a[3] == 4, "the wrapped array is left intact");
}

void check_refusal() {
    std::ostringstream err;
    std::streambuf* previous = std::cerr.rdbuf(err.rdbuf());
    Norvalin::NMatrix a(2, 2, nullptr), b(3, 3, nullptr);
    a.Fill(1);
    b.Fill(2);
    const int status = a.Add(a, b);
    std::cerr.rdbuf(previous);
    check(status == 1 && a.Get(1, 1) == 1, "refused Add keeps its receiver");
    check(err.str() ==
              "== Norvalin Error Info : NMatrix::Add\n"
              " * The sizes of two matrixes are not consistent.\n\n",
          "report of a refused Add");
}

void check_vectors() {
    double x[] = {1, 2, 2};
    double y[] = {3, 0, 4};
    Norvalin::NVector row(3, 1, x), column(3, 0, y);
    check(Norvalin::NVector::Dot_Product(row, column) == 11, "dot product");
    check(row.Norm() == 3 && column.Norm() == 5, "norms");
    Norvalin::NObject& object = row;
    object.Object_Name("x");
    check(object.ToString() == "Class Name: NVector\nObject Name: x\nMatrix Size: (1,3)\n",
          "description through the base class");
}

}  // namespace

int main() {
    check_product();
    check_ownership();
    check_refusal();
    check_vectors();
    if (failures != 0) {
        return 1;
    }
    std::cout << "consumer: all checks passed\n";
    return 0;
}
