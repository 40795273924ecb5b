// SPDX-License-Identifier: MIT
// Reference model: the random stream, from its written derivation (xoshiro256** whose
// state is four splitmix64 words of the seed), and the makers.
#include <cmath>
#include <string>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

namespace {

// k must lie in 1 to 63, since k = 0 would shift by 64, which is undefined; the callers use 7 and
// 45.
std::uint64_t rotate_left(std::uint64_t x, unsigned k) {
    return (x << k) | (x >> (64u - k));
}

/// splitmix64's output for the state `z` (the state already advanced by the gamma).
std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

}  // namespace

std::vector<std::uint64_t> stream_words(std::uint64_t seed, long long count) {
    std::uint64_t s[4];
    for (int k = 0; k < 4; ++k) {
        // Word k is mixed from the seed advanced k + 1 times. mix maps different inputs to
        // different words, so at most one of the four is zero, and xoshiro never starts in the
        // all-zero state that it cannot leave.
        s[k] = mix(seed + static_cast<std::uint64_t>(k + 1) * 0x9e3779b97f4a7c15ULL);
    }
    std::vector<std::uint64_t> words;
    for (long long k = 0; k < count; ++k) {
        words.push_back(rotate_left(s[1] * 5, 7) * 9);
        // The output and t both use s[1] before the lines below change it; the order of these
        // updates defines the stream.
        const std::uint64_t t = s[1] << 17;
        s[2] ^= s[0];
        s[3] ^= s[1];
        s[1] ^= s[2];
        s[0] ^= s[3];
        s[2] ^= t;
        s[3] = rotate_left(s[3], 45);
    }
    return words;
}

// The top 53 bits become an exact multiple of 2^-53, so the result runs from 0 to 1 - 2^-53 and
// never reaches 1. The word 2^63 gives 0.5.
double unit_value(std::uint64_t word) {
    return std::ldexp(static_cast<double>(word >> 11), -53);
}

// Rounding can lift the sum to high even though unit is below 1; stepping to the next double below
// keeps high itself out of the range.
double range_value(double unit, double low, double high) {
    const double v = low + (high - low) * unit;
    return v >= high ? std::nextafter(high, -INFINITY) : v;
}

Matrix constant(long long rows, long long columns, double value) {
    Matrix m = zeros(rows, columns);
    fill(m, value);
    return m;
}

Matrix linspace(double first, double last, long long count) {
    Matrix m = zeros(count, 1);
    // A count of 1 makes n zero, but the loop then stores first alone and never uses step.
    const double n = static_cast<double>(count - 1);
    double step = (last - first) / n;
    // last - first can overflow though the step fits: from -1e308 to 1e308 with count 3, the
    // divided form gives 5e307 + 5e307 = 1e308.
    if (std::isinf(step) && std::isfinite(first) && std::isfinite(last)) {
        step = last / n - first / n;
    }
    for (long long i = 0; i < count; ++i) {
        m.set(i, i == 0 ? first : i == count - 1 ? last : first + static_cast<double>(i) * step);
    }
    return m;
}

Matrix random(long long rows, long long columns, std::uint64_t seed) {
    Matrix m = zeros(rows, columns);
    fill_random(m, seed);
    return m;
}

// The negated comparison refuses NaN as well as equal or reversed bounds; the second test refuses
// a width that overflows.
bool refuses_random_range(double low, double high) {
    return !(low < high) || !std::isfinite(high - low);
}

Matrix random_range(long long rows, long long columns, std::uint64_t seed, double low,
                    double high, std::string& err) {
    Matrix m = zeros(rows, columns);
    // Checked here first so that the report names Random; fill_random_range would name
    // Fill_Random.
    if (refuses_random_range(low, high)) {
        err += report(location(m.class_name, "Random"), kRandomBounds);
        return m;
    }
    fill_random_range(m, seed, low, high, err);
    return m;
}

int fill_random(Matrix& m, std::uint64_t seed) {
    if (!m.block) {
        return 1;
    }
    const std::vector<std::uint64_t> words = stream_words(seed, m.visited());
    for (long long k = 0; k < m.visited(); ++k) {
        m.set(k, unit_value(words[static_cast<std::size_t>(k)]));
    }
    return 0;
}

int fill_random_range(Matrix& m, std::uint64_t seed, double low, double high,
                      std::string& err) {
    // Bounds come before the buffer test, so bad ones are reported even without a buffer; a
    // missing buffer alone returns 1 silently.
    if (refuses_random_range(low, high)) {
        err += report(location(m.class_name, "Fill_Random"), kRandomBounds);
        return 1;
    }
    if (!m.block) {
        return 1;
    }
    const std::vector<std::uint64_t> words = stream_words(seed, m.visited());
    for (long long k = 0; k < m.visited(); ++k) {
        m.set(k, range_value(unit_value(words[static_cast<std::size_t>(k)]), low, high));
    }
    return 0;
}

}  // namespace norvalin_model
