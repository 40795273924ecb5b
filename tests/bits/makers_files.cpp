// SPDX-License-Identifier: MIT
// Digests of the makers and the random stream, and of the file formats' bytes and the
// matrices read back from them; the stream's first words checked against the reference
// model's derivation.
#include <NMatrix.h>
#include <detail/random_stream.h>

#include "model/operations.h"
#include "program.h"

#include <cfloat>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace norvalin_bits {

int& stream_faults() {
    static int faults = 0;
    return faults;
}

/// The first 64 words of a few seeds' streams, and the Random matrix they make, each
/// compared with the model's derivation (a difference is a fault) and digested.
void random_stream(Generator&, Digest& d) {
    for (const std::uint64_t seed : {0ULL, 1ULL, 42ULL, 0x9e3779b97f4a7c15ULL, ~0ULL}) {
        Norvalin::kernels::Random_Stream stream(seed);
        const std::vector<std::uint64_t> words = norvalin_model::stream_words(seed, 64);
        const NMatrix m = NMatrix::Random(8, 8, seed);
        for (int k = 0; k < 64; ++k) {
            const std::uint64_t w = stream.next();
            stream_faults() += w != words[static_cast<std::size_t>(k)];
            stream_faults() += norvalin_test::bits(m.data[k]) !=
                               norvalin_test::bits(norvalin_model::unit_value(w));
            d.word(w);
        }
        d.matrix(m, Nans::Exact);
        d.done();
    }
}

/// Random matrices of every shape and a few ranges (narrow, subnormal, huge, across
/// zero), Linspace over ranges that round and overflow, Ones and Constant.
void makers(Generator& g, Digest& d) {
    const double ranges[][2] = {{0.0, 1.0},        {-1.0, 1.0},         {1.0, 1.0 + 0x1.0p-52},
                                {1e-320, 3e-320},  {-DBL_MAX / 2, DBL_MAX / 2}, {-7.25, 1e6},
                                {1.0, 1.0},        {0.0, -1.0}};
    for (const Shape& s : kShapes) {
        const std::uint64_t seed = g.next();
        d.matrix(NMatrix::Random(s.m, s.p, seed), Nans::Exact);
        for (const auto& r : ranges) {
            d.matrix(NMatrix::Random(s.m, s.p, seed, r[0], r[1]), Nans::Exact);
        }
        NMatrix fill = random_matrix(g, s.p, s.n, Kind::Unit);
        d.integer(fill.Fill_Random(seed, -3.0, 3.0));
        d.matrix(fill, Nans::Exact);
        d.matrix(NMatrix::Constant(s.m, s.n, g.value(Kind::Wide)), Nans::Exact);
        d.done();
    }
    const double ends[][2] = {{0.0, 1.0}, {0.1, 0.7}, {-DBL_MAX, DBL_MAX}, {1e-310, -1e-310},
                              {3.0, 3.0}, {-1e300, 1e300}};
    for (const auto& e : ends) {
        for (const int count : {1, 2, 3, 10, 1000}) {
            d.matrix(NMatrix::Linspace(e[0], e[1], count), Nans::Exact);
        }
        d.done();
    }
}

/// Each format's bytes for matrices of every kind of value, and what reads back.
void files(Generator& g, Digest& d) {
    for (const Shape& s : kShapes) {
        for (const Kind kind : kKinds) {
            const NMatrix m = random_matrix(g, s.m, s.p, kind);
            for (int format = 0; format < 3; ++format) {
                std::ostringstream out;
                const int written = format == 0   ? m.Write_Matrix_Market(out)
                                    : format == 1 ? m.Write_CSV(out)
                                                  : m.Write_Npy(out);
                d.integer(written);
                d.text(out.str());
                std::istringstream in(out.str());
                NMatrix back;
                const int read = format == 0   ? back.Read_Matrix_Market(in)
                                 : format == 1 ? back.Read_CSV(in)
                                               : back.Read_Npy(in);
                d.integer(read);
                d.matrix(back, Nans::Exact);
            }
            d.done();
        }
    }
}

}  // namespace norvalin_bits
