// SPDX-License-Identifier: MIT
// A consumer's own arithmetic, x * y + z, on values for which one rounding (a fused
// multiply-add, or x87's wide intermediate) and two roundings (a multiply, then an add,
// each to double) differ: x * y = 1 - 2^-60 rounds to 1, so two roundings give 0 and one
// gives -2^-60.
//
//   consumer same      exit 0 when the expression got two roundings, as the library's do
//   consumer differs   exit 0 when it got one (what these flags do on this target)
#include <cstdio>
#include <cstring>

// volatile: the compiler cannot fold the expression at compile time.
volatile double x_in = 1.0 + 0x1p-30;
volatile double y_in = 1.0 - 0x1p-30;
volatile double z_in = -1.0;

int main(int argc, char** argv) {
    const double x = x_in, y = y_in, z = z_in;
    const double expression = x * y + z;
    // From fresh reads, so the compiler cannot share x * y between the two: the product is
    // stored, and so rounded to double, whatever the flags.
    volatile double product = x_in * y_in;
    const double two_roundings = product + z_in;
    const bool same = std::memcmp(&expression, &two_roundings, sizeof(double)) == 0;
    std::printf("x * y + z = %a; multiply then add = %a\n", expression, two_roundings);
    if (argc == 2 && std::strcmp(argv[1], "same") == 0) {
        return same ? 0 : 1;
    }
    if (argc == 2 && std::strcmp(argv[1], "differs") == 0) {
        return same ? 1 : 0;
    }
    std::fprintf(stderr, "usage: %s same|differs\n", argv[0]);
    return 2;
}
