// SPDX-License-Identifier: MIT
// The inputs of the digest program: values of each kind, and matrices and vectors of them.
#include <NMatrix.h>
#include <NVector.h>

#include "program.h"

#include <cstdint>

namespace norvalin_bits {

double Generator::with_exponent(int low, int high) {
    const std::uint64_t r = next();
    const std::uint64_t exponent = static_cast<std::uint64_t>(1023 + low + below(high - low + 1));
    return from_bits((r & 0x800FFFFFFFFFFFFFULL) | (exponent << 52));
}

double Generator::value(Kind kind) {
    switch (kind) {
        case Kind::Unit:
            return with_exponent(-2, 1);  // magnitudes in [0.25, 4)
        case Kind::Wide:
            // Products reach past both ends of the double range now and then.
            return with_exponent(-540, 540);
        case Kind::Zeros:
            switch (below(4)) {
                case 0:
                    return 0.0;
                case 1:
                    return -0.0;
                default:
                    return with_exponent(-2, 1);
            }
        case Kind::Subnormal:
            switch (below(3)) {
                case 0:  // exponent field 0
                    return from_bits(next() & 0x800FFFFFFFFFFFFFULL);
                case 1:  // the smallest normal binades
                    return with_exponent(-1022, -963);
                default:
                    return with_exponent(-2, 1);
            }
        case Kind::Infinity:
            if (below(8) == 0) {
                return from_bits((next() & 0x8000000000000000ULL) | 0x7FF0000000000000ULL);
            }
            return with_exponent(-2, 1);
        case Kind::NaN:
            if (below(8) == 0) {  // quiet, random sign and payload
                return from_bits((next() & 0x8007FFFFFFFFFFFFULL) | 0x7FF8000000000000ULL);
            }
            return with_exponent(-2, 1);
        case Kind::Huge:
            if (below(4) == 0) {
                return with_exponent(-2, 1);
            }
            return with_exponent(960, 1023);
        case Kind::Tiny:
            switch (below(4)) {
                case 0:
                    return with_exponent(-2, 1);
                case 1:  // exponent field 0
                    return from_bits(next() & 0x800FFFFFFFFFFFFFULL);
                default:
                    return with_exponent(-1022, -960);
            }
    }
    return 0.0;
}

/// An owned rows x columns matrix of values of one kind.
NMatrix random_matrix(Generator& g, int rows, int columns, Kind kind) {
    NMatrix m(rows, columns, nullptr);
    const long long n = static_cast<long long>(rows) * columns;
    for (long long i = 0; i < n; ++i) {
        m.data[i] = g.value(kind);
    }
    return m;
}

/// An owned vector (orientation 1: one row, 0: one column) of values of one kind.
NVector random_vector(Generator& g, int length, int orientation, Kind kind) {
    NVector v(length, orientation, nullptr);
    for (int i = 0; i < length; ++i) {
        v.data[i] = g.value(kind);
    }
    return v;
}

}  // namespace norvalin_bits
