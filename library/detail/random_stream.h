// SPDX-License-Identifier: MIT
// Norvalin internal: the library's own random stream and its conversion to doubles. Not
// installed, not part of the public interface.
//
// Purpose
//   A stream of 64-bit words that is the same on every processor, compiler and standard
//   library, because it uses unsigned 64-bit integer arithmetic only (wrapping, shifts,
//   xor), and its conversion to doubles in [0, 1) and [low, high) by one exact scaling
//   and at most one rounded multiply-add (unfused).
//
// The stream (xoshiro256** seeded through splitmix64)
//   Seeding: z runs over seed + k * 0x9e3779b97f4a7c15 for k = 1, 2, 3, 4 (mod 2^64); each
//   z becomes z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9, z = (z ^ (z >> 27)) *
//   0x94d049bb133111eb, z ^ (z >> 31), and these four words are s0, s1, s2, s3.
//   Each step: output = rotl(s1 * 5, 7) * 9; then t = s1 << 17; s2 ^= s0; s3 ^= s1;
//   s1 ^= s2; s0 ^= s3; s2 ^= t; s3 = rotl(s3, 45). All products wrap mod 2^64.
//   (Four splitmix64 words are never all zero, so the state never is.)
//
// Conversion
//   unit(w) = (w >> 11) * 2^-53: the top 53 bits as an integer, scaled exactly, so every
//   value is a multiple of 2^-53 in [0, 1 - 2^-53].
//   in_range(u, low, high) = low + (high - low) * u, the difference, the product and the
//   sum each rounded to nearest; a result that rounds up to high is replaced by the
//   largest double below high, so every value lies in [low, high).
//
// Refusal
//   None here; the callers check that low < high and that high - low is finite.
#ifndef NORVALIN_DETAIL_RANDOM_STREAM_H
#define NORVALIN_DETAIL_RANDOM_STREAM_H

#include <cstddef>
#include <cstdint>

namespace Norvalin {
namespace kernels {

class Random_Stream {
  public:
    explicit Random_Stream(std::uint64_t seed);
    /// The next word of the stream.
    std::uint64_t next();

  private:
    std::uint64_t s_[4];
};

/// (w >> 11) * 2^-53.
double unit_double(std::uint64_t w);

/// low + (high - low) * u, kept below high; for low < high with high - low finite.
double in_range(double u, double low, double high);

/// out[i] = unit_double of the stream's word i, for i < count, in increasing i.
void fill_unit(double* out, std::size_t count, std::uint64_t seed);

/// out[i] = in_range(unit_double(word i), low, high), for i < count, in increasing i.
void fill_range(double* out, std::size_t count, std::uint64_t seed, double low, double high);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_RANDOM_STREAM_H
