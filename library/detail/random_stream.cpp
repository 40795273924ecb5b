// SPDX-License-Identifier: MIT
// Norvalin internal: the random stream (xoshiro256** seeded through splitmix64) and its
// conversion to doubles; the order of operations is written in random_stream.h.
#include "random_stream.h"

#include <cmath>

namespace Norvalin {
namespace kernels {

namespace {

std::uint64_t rotl(std::uint64_t x, int k) {
    return (x << k) | (x >> (64 - k));
}

}  // namespace

Random_Stream::Random_Stream(std::uint64_t seed) {
    std::uint64_t z = seed;
    for (std::uint64_t& word : s_) {
        z += 0x9e3779b97f4a7c15ULL;
        std::uint64_t x = z;
        x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
        x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
        word = x ^ (x >> 31);
    }
}

std::uint64_t Random_Stream::next() {
    const std::uint64_t result = rotl(s_[1] * 5, 7) * 9;
    const std::uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = rotl(s_[3], 45);
    return result;
}

double unit_double(std::uint64_t w) {
    // 2^-53 is exact, and so is the product: a 53-bit integer times a power of two.
    return static_cast<double>(w >> 11) * 0x1.0p-53;
}

double in_range(double u, double low, double high) {
    const double width = high - low;
    const double scaled = width * u;
    const double value = low + scaled;
    return value < high ? value : std::nextafter(high, low);
}

void fill_unit(double* out, std::size_t count, std::uint64_t seed) {
    Random_Stream stream(seed);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = unit_double(stream.next());
    }
}

void fill_range(double* out, std::size_t count, std::uint64_t seed, double low, double high) {
    Random_Stream stream(seed);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = in_range(unit_double(stream.next()), low, high);
    }
}

}  // namespace kernels
}  // namespace Norvalin
