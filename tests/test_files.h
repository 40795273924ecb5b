// SPDX-License-Identifier: MIT
// The file tests' shared parts: each format's stream forms and names, and the makers of
// inputs (values, .npy headers and little- or big-endian element bytes).
#ifndef NORVALIN_TESTS_TEST_FILES_H
#define NORVALIN_TESTS_TEST_FILES_H

#include <NMatrix.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <locale>
#include <sstream>
#include <string>
#include <vector>

#include "model/operations.h"
#include "model/texts.h"
#include "support/bits.h"
#include "support/capture.h"
#include "support/elements.h"

namespace norvalin_files_test {

using Norvalin::NMatrix;
using norvalin_model::File_Fault;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::SameBits;
namespace model = norvalin_model;

inline const double kInf = std::numeric_limits<double>::infinity();
inline const double kNaN = std::numeric_limits<double>::quiet_NaN();

/// One format: its operations' names and its stream forms.
struct Format {
    const char* name;
    const char* read_op;
    const char* write_op;
    int (*read)(NMatrix&, std::istream&, int);
    int (*write)(const NMatrix&, std::ostream&);
    std::string (*bytes)(long long, long long, const std::vector<double>&);
    bool text;  // NaN payloads are not kept, and 0 x n of CSV reads as 0 x 0
};

inline const Format kMatrixMarket{
    "Matrix Market", "Read_Matrix_Market", "Write_Matrix_Market",
    [](NMatrix& m, std::istream& in, int limit) { return m.Read_Matrix_Market(in, limit); },
    [](const NMatrix& m, std::ostream& out) { return m.Write_Matrix_Market(out); },
    model::matrix_market_text, true};
inline const Format kCSV{"CSV", "Read_CSV", "Write_CSV",
                  [](NMatrix& m, std::istream& in, int limit) { return m.Read_CSV(in, limit); },
                  [](const NMatrix& m, std::ostream& out) { return m.Write_CSV(out); },
                  model::csv_text, true};
inline const Format kNpy{"npy", "Read_Npy", "Write_Npy",
                  [](NMatrix& m, std::istream& in, int limit) { return m.Read_Npy(in, limit); },
                  [](const NMatrix& m, std::ostream& out) { return m.Write_Npy(out); },
                  model::npy_bytes, false};
inline const Format* const kFormats[] = {&kMatrixMarket, &kCSV, &kNpy};

/// What a text format reads back for x: a NaN as the quiet NaN of its sign.
inline double through_text(double x) {
    return std::isnan(x) ? std::copysign(kNaN, x) : x;
}

inline NMatrix from(int rows, int columns, const std::vector<double>& values) {
    NMatrix m(rows, columns);
    for (std::size_t k = 0; k < values.size(); ++k) {
        m.data[k] = values[k];
    }
    return m;
}

inline int read(const Format& f, NMatrix& m, const std::string& bytes, int limit = INT_MAX) {
    std::istringstream in(bytes);
    return f.read(m, in, limit);
}

inline std::string written(const Format& f, const NMatrix& m) {
    std::ostringstream out;
    EXPECT_EQ(f.write(m, out), 0);
    return out.str();
}

/// The value whose bits are b.
inline double with_bits(std::uint64_t b) {
    return norvalin_test::from_bits(b);
}


/// An npy file with this header (padded to 64 bytes with version 1.0) and these data.
inline std::string npy(const std::string& header, const std::string& data, int version = 1) {
    std::string h = header;
    const std::size_t prefix = version == 1 ? 10 : 12;
    h.append((64 - (prefix + h.size() + 1) % 64) % 64, ' ');
    h += '\n';
    std::string s = "\x93NUMPY";
    s += static_cast<char>(version);
    s += '\0';
    for (std::size_t k = 0; k < prefix - 8; ++k) {
        s += static_cast<char>((h.size() >> (8 * k)) & 0xFF);
    }
    return s + h + data;
}

/// The 8 bytes of x, least significant first (or most, for big-endian).
inline std::string le(double x, bool big = false) {
    std::string s;
    const std::uint64_t b = bits(x);
    for (int k = 0; k < 8; ++k) {
        s += static_cast<char>((b >> (8 * (big ? 7 - k : k))) & 0xFF);
    }
    return s;
}

inline std::string le(std::initializer_list<double> values, bool big = false) {
    std::string s;
    for (const double x : values) {
        s += le(x, big);
    }
    return s;
}

}  // namespace norvalin_files_test

#endif  // NORVALIN_TESTS_TEST_FILES_H
