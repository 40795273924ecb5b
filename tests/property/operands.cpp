// SPDX-License-Identifier: MIT
// Property suite: random operands: values, lengths, shapes, reshapes and ranges.
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

#include "property.h"

namespace norvalin_property {

// Draws the raw material of the operations: element values, lengths, shapes, reshape targets and
// copy ranges. Each function draws a number first and lets the band it falls in choose the case,
// which fixes how often plain and extreme inputs turn up. All randomness comes from the Rng passed
// in, so adding, removing or reordering a draw changes what follows for the same seed.
// random_shape takes its vector lengths from random_length, and random_reshape ends in
// random_shape.
double random_value(Rng& rng) {
    const int kind = rng.below(100);
    if (kind < 5) {
        return 0.0;
    }
    if (kind < 8) {
        return -0.0;
    }
    if (kind < 25) {
        return rng.between(-9, 9);
    }
    // The quotient lies between 2^-10 and 2^10 and is exact, as is the scaling by a power of two:
    // 1536 gives 1.5, and an exponent of 3 makes it 12.
    const double mantissa = static_cast<double>(rng.between(1, 1 << 20)) / (1 << 10);
    const double v = std::ldexp(mantissa, rng.between(-30, 30));
    return rng.chance(50) ? v : -v;
}

int random_length(Rng& rng) {
    static const int kShort[] = {0, 1, 2, 3, 3, 3, 3, 4, 5};
    const int kind = rng.below(100);
    if (kind < 30) {
        return rng.pick(kShort);  // the products need length 3
    }
    if (kind < 75) {
        return rng.between(0, 64);
    }
    if (kind < 90) {
        return rng.between(199, 201);
    }
    return rng.between(997, 1003);
}

std::pair<int, int> random_shape(Rng& rng, bool odd) {
    static const std::pair<int, int> kThreshold[] = {{10, 20}, {20, 10}, {3, 67},  {67, 3},
                                                     {2, 101}, {25, 40}, {8, 125}, {1, 200},
                                                     {201, 1}, {202, 1}};
    static const std::pair<int, int> kOdd[] = {
        {-2, -3},     {-3, -2},      {2, -3},         {-1, 1},        {0, -5},
        {-4, 0},      {-1, -1},      {-6, -1},        {65536, 65536}, {46341, 46341},
        {INT_MAX, 2}, {INT_MIN, -1}, {-65536, 65536}, {3, INT_MIN}};
    const int kind = rng.below(100);
    if (kind < 25) {
        const int n = rng.between(1, 7);
        return {n, n};  // square: products whose result may share an operand's storage
    }
    if (kind < 45) {
        return {rng.between(0, 7), rng.between(0, 7)};
    }
    if (kind < 60) {
        return {rng.between(0, 64), rng.between(0, 8)};
    }
    if (kind < 75) {
        const int n = random_length(rng);
        return rng.chance(50) ? std::make_pair(1, n) : std::make_pair(n, 1);
    }
    // Without odd, the last 13 percent also go to the threshold table, so such callers get no
    // negative or oversized dimensions.
    if (kind < 87 || !odd) {
        return rng.pick(kThreshold);
    }
    return rng.pick(kOdd);
}

std::pair<int, int> random_reshape(Rng& rng, const Matrix& m) {
    const long long n = m.count();
    const int kind = rng.below(100);
    if (kind < 25) {
        return {static_cast<int>(m.columns), static_cast<int>(m.rows)};
    }
    // Splits the count into another pair with the same product: for 12 elements, d = 3 gives {3,
    // 4} or {-3, -4}. The divisor 1 is found for any positive n, so the list is never empty, and
    // the cap of 1100 bounds the search.
    if (kind < 50 && n > 0 && n <= INT_MAX) {
        std::vector<int> divisors;
        for (int d = 1; d <= n && d <= 1100; ++d) {
            if (n % d == 0) {
                divisors.push_back(d);
            }
        }
        const int d =
            divisors[static_cast<std::size_t>(rng.below(static_cast<int>(divisors.size())))];
        const int q = static_cast<int>(n / d);
        return rng.chance(80) ? std::make_pair(d, q) : std::make_pair(-d, -q);
    }
    // Empty matrices drawn in the divisor band arrive here too, since that band needs n > 0.
    if (kind < 60 && n == 0) {
        return rng.chance(50) ? std::make_pair(0, rng.between(0, 9))
                              : std::make_pair(rng.between(0, 9), 0);
    }
    if (kind < 75) {
        // A neighbouring shape, kept within the int range.
        auto near = [&](long long d) {
            const long long v = d + rng.between(-1, 1);
            return static_cast<int>(v < INT_MIN ? INT_MIN : v > INT_MAX ? INT_MAX : v);
        };
        return {near(m.rows), near(m.columns)};
    }
    // Products beyond the int range, several of which wrap around to 0 in int arithmetic.
    static const std::pair<int, int> kHuge[] = {{65536, 65536},     {4, 1 << 30},  {-65536, 65536},
                                                {INT_MAX, INT_MAX}, {INT_MIN, -1}, {INT_MIN, 1}};
    if (kind < 85) {
        return rng.pick(kHuge);
    }
    return random_shape(rng, true);
}

std::array<int, 3> random_range(Rng& rng, long long source_length, long long target_length) {
    const int sl = static_cast<int>(source_length);
    const int tl = static_cast<int>(target_length);
    int start = sl > 0 ? rng.below(sl) : 0;
    // Both ends are inclusive. With a source of 10, start 2 and end 5 make a count of 4, which
    // fits a target of 6 at positions 0 to 2.
    int end = sl > 0 ? rng.between(start, sl - 1) : 0;
    const int count = end - start + 1;
    int pos = tl >= count ? rng.between(0, tl - count) : 0;
    // Cases 0 to 8 each replace one value of the range just drawn, and 9 to 11 leave it as it is.
    // The count is not recomputed, so case 3 still measures from the range first drawn.
    switch (rng.below(12)) {
        case 0:
            start = -rng.between(1, 3);
            break;
        case 1:
            end = sl + rng.between(0, 2);
            break;
        case 2:
            pos = -rng.between(1, 3);
            break;
        case 3:
            // tl - count is the last position that fits, so this starts 1 to 3 elements beyond it.
            pos = tl - count + rng.between(1, 3);
            break;
        case 4:
            end = start - rng.between(1, 4);  // nothing to copy
            break;
        case 5:
            end = INT_MIN;  // end - start + 1 overflows int
            break;
        case 6:
            pos = INT_MAX;  // pos + count overflows int
            break;
        case 7:
            start = INT_MIN;
            break;
        case 8:
            start = sl;
            break;
        default:
            break;
    }
    return {start, end, pos};
}

}  // namespace norvalin_property
