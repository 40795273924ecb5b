// SPDX-License-Identifier: MIT
// Refusals: a wrong shape never throws. The operation writes a three-line report to
// std::cerr, leaves its receiver as it was and returns 1 (operators return zeros).
#include <NMatrix.h>

#include <iostream>
#include <sstream>

int main() {
    Norvalin::NMatrix a(2, 2, nullptr), b(3, 3, nullptr), sum(2, 2, nullptr);
    a.Fill(1.0);
    b.Fill(2.0);
    sum.Fill(-1.0);

    // The status says whether the work was done; the report went to std::cerr.
    if (sum.Add(a, b) != 0) {
        std::cout << "Add refused, sum(0, 0) is still " << sum.Get(0, 0) << "\n";
    }

    // To read a report in the program, lend std::cerr a buffer for the call.
    std::ostringstream report;
    std::streambuf* previous = std::cerr.rdbuf(report.rdbuf());
    const int status = sum.Reshape(3, 1);
    std::cerr.rdbuf(previous);
    std::cout << "Reshape returned " << status << " with the report:\n" << report.str();

    // An operator cannot return a status: it reports and returns a matrix of zeros.
    Norvalin::NMatrix c = a + b;  // b's shape, 3 x 3
    std::cout << "a + b is " << c.Row() << " x " << c.Column() << ", c(2, 2) = " << c.Get(2, 2)
              << "\n";

    // Fill on a matrix without a buffer is the one silent refusal.
    Norvalin::NMatrix none;
    std::cout << "Fill without a buffer returned " << none.Fill(0.0) << "\n";
}
