// SPDX-License-Identifier: MIT
// Uses the library that embeds Norvalin, and Norvalin directly through its headers.
#include <distance.h>
#include <norvalin_version.h>

#include <iostream>
#include <string>

int main() {
    const double a[3] = {1, 2, 3};
    const double b[3] = {4, 6, 15};  // differences 3, 4, 12
    const double d = geometry::distance(a, b);
    const std::string version = std::to_string(NORVALIN_VERSION_MAJOR) + "." +
                                std::to_string(NORVALIN_VERSION_MINOR) + "." +
                                std::to_string(NORVALIN_VERSION_PATCH);
    // Code 0 makes a column over x, where distance uses code 1 for a row; the norm is sqrt(1 + 4 +
    // 4) = 3.
    double x[] = {1, 2, 2};
    Norvalin::NVector v(3, 0, x);
    // Exact comparison holds because the sums of squares, 9 + 16 + 144 = 169 and 9, are perfect
    // squares that a double represents exactly.
    if (d != 13 || v.Norm() != 3 || std::string(NORVALIN_VERSION_STRING) != version) {
        std::cerr << "distance " << d << ", norm " << v.Norm() << ", version "
                  << NORVALIN_VERSION_STRING << "\n";
        return 1;
    }
    std::cout << "consumer: all checks passed\n";
    return 0;
}
