// SPDX-License-Identifier: MIT
// Test support: doubles compared by their bits, with every NaN counted as one value.
#ifndef NORVALIN_TESTS_SUPPORT_BITS_H
#define NORVALIN_TESTS_SUPPORT_BITS_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace norvalin_test {

/// The bit pattern of x: tells -0.0 from 0.0 and compares NaNs.
inline std::uint64_t bits(double x) {
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

/// The double with bit pattern b.
inline double from_bits(std::uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

/// Which NaN an operation returns (its sign and payload) depends on the processor and on
/// the operand order the compiler picks for a commutative operation, so every NaN counts
/// as one value. Everything else is compared bit for bit.
inline bool same_value(double x, double y) {
    return bits(x) == bits(y) || (std::isnan(x) && std::isnan(y));
}

/// The bits of x, with every NaN as the one quiet NaN of positive sign and no payload.
inline std::uint64_t canonical_bits(double x) {
    return std::isnan(x) ? 0x7ff8000000000000ULL : bits(x);
}

/// Index of the first element whose bit pattern differs (0 when the lengths differ), or -1.
/// With `nan_is_one_value` any NaN matches any NaN.
inline long long first_difference(const std::vector<double>& x, const std::vector<double>& y,
                                  bool nan_is_one_value = false) {
    if (x.size() != y.size()) {
        return 0;
    }
    for (std::size_t i = 0; i < x.size(); ++i) {
        if (nan_is_one_value ? !same_value(x[i], y[i]) : bits(x[i]) != bits(y[i])) {
            return static_cast<long long>(i);
        }
    }
    return -1;
}

/// Printed text with the sign of every NaN dropped ("-nan" reads "nan").
inline std::string unsigned_nans(std::string text) {
    for (std::size_t at = text.find("-nan"); at != std::string::npos; at = text.find("-nan", at)) {
        text.erase(at, 1);
    }
    return text;
}

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SUPPORT_BITS_H
