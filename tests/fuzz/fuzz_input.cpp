// SPDX-License-Identifier: MIT
// Decoding the input: ints and doubles in their encodings, raw bits included.
#include "fuzz.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace norvalin_fuzz {

// The low two bits of the first byte choose the encoding: a signed byte, a raw 32-bit word, a
// boundary value or an unsigned byte. The number of bytes consumed therefore depends on the
// choice.
int Reader::integer() {
    static const int kBoundaries[] = {0,          1,           2,          3,       -1,     -2,
                                      4,          199,         200,        201,     202,    1000,
                                      65536,      46341,       INT_MAX,    INT_MIN, -65536, 1 << 30,
                                      -(1 << 30), INT_MAX - 1, INT_MIN + 1};
    switch (byte() & 3) {
        case 0:
            return static_cast<std::int8_t>(byte());
        case 1: {
            const std::uint32_t w = word();
            int v;
            std::memcpy(&v, &w, sizeof v);
            return v;
        }
        case 2:
            return kBoundaries[byte() % (sizeof kBoundaries / sizeof kBoundaries[0])];
        default:
            return byte();
    }
}

double Reader::real() {
    switch (byte() & 3) {
        case 0:
            return static_cast<std::int8_t>(byte());
        case 1: {
            // The first word becomes the low half of the bit pattern and the second the high half.
            std::uint64_t b = word();
            b |= static_cast<std::uint64_t>(word()) << 32;
            double v;
            std::memcpy(&v, &b, sizeof v);
            return v;  // any bit pattern: NaN, infinities, subnormals
        }
        default:
            // The second factor's exponent is a signed byte divided by 4 with truncation, so it
            // lies between -32 and 31. A value byte of 3 with an exponent byte of 8 gives 3 * 2^2
            // = 12.
            return std::ldexp(static_cast<double>(static_cast<std::int8_t>(byte())),
                              static_cast<std::int8_t>(byte()) / 4);
    }
}

}  // namespace norvalin_fuzz
