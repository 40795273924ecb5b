// SPDX-License-Identifier: MIT
// Reading and writing Matrix Market, CSV and .npy: exact round trips, the writers' bytes
// against the reference model, the accepted forms, and malformed, truncated and hostile
// inputs with their reports and an unchanged receiver.
#include <gtest/gtest.h>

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

using Norvalin::NMatrix;
using norvalin_model::File_Fault;
using norvalin_test::bits;
using norvalin_test::Capture;
using norvalin_test::SameBits;
namespace model = norvalin_model;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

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

const Format kMatrixMarket{
    "Matrix Market", "Read_Matrix_Market", "Write_Matrix_Market",
    [](NMatrix& m, std::istream& in, int limit) { return m.Read_Matrix_Market(in, limit); },
    [](const NMatrix& m, std::ostream& out) { return m.Write_Matrix_Market(out); },
    model::matrix_market_text, true};
const Format kCSV{"CSV", "Read_CSV", "Write_CSV",
                  [](NMatrix& m, std::istream& in, int limit) { return m.Read_CSV(in, limit); },
                  [](const NMatrix& m, std::ostream& out) { return m.Write_CSV(out); },
                  model::csv_text, true};
const Format kNpy{"npy", "Read_Npy", "Write_Npy",
                  [](NMatrix& m, std::istream& in, int limit) { return m.Read_Npy(in, limit); },
                  [](const NMatrix& m, std::ostream& out) { return m.Write_Npy(out); },
                  model::npy_bytes, false};
const Format* const kFormats[] = {&kMatrixMarket, &kCSV, &kNpy};

/// What a text format reads back for x: a NaN as the quiet NaN of its sign.
double through_text(double x) {
    return std::isnan(x) ? std::copysign(kNaN, x) : x;
}

NMatrix from(int rows, int columns, const std::vector<double>& values) {
    NMatrix m(rows, columns);
    for (std::size_t k = 0; k < values.size(); ++k) {
        m.data[k] = values[k];
    }
    return m;
}

int read(const Format& f, NMatrix& m, const std::string& bytes, int limit = INT_MAX) {
    std::istringstream in(bytes);
    return f.read(m, in, limit);
}

std::string written(const Format& f, const NMatrix& m) {
    std::ostringstream out;
    EXPECT_EQ(f.write(m, out), 0);
    return out.str();
}

/// The value whose bits are b.
double with_bits(std::uint64_t b) {
    return norvalin_test::from_bits(b);
}

/// Values every format must keep: signed zeros, subnormals, the ends of the range,
/// decimals without a short binary form, infinities and NaNs with a sign and a payload.
const std::vector<double> kSpecial = {0.0,     -0.0,      4.9406564584124654e-324, -2.2250738585072009e-308,
                                      DBL_MIN, DBL_MAX,   -DBL_MAX,                0.1,
                                      1.0 / 3, -2.5e-300, kInf,                    -kInf,
                                      kNaN,    -kNaN,     with_bits(0x7ff0000000000123ULL), 123456789.0};

TEST(Files, WrittenBytesAndExactRoundTrips) {
    struct Shape {
        int rows, columns;
    } shapes[] = {{0, 0}, {0, 3}, {3, 0}, {1, 1}, {4, 4}, {2, 8}, {16, 1}, {7, 5}};
    for (const Format* f : kFormats) {
        for (const Shape& s : shapes) {
            SCOPED_TRACE(std::string(f->name) + " " + std::to_string(s.rows) + " x " +
                         std::to_string(s.columns));
            std::vector<double> values;
            const NMatrix random = NMatrix::Random(s.rows, s.columns, 3, -1e3, 1e3);
            for (int k = 0; k < s.rows * s.columns; ++k) {
                values.push_back(k < 16 ? kSpecial[k] : random.data[k]);
            }
            const NMatrix m = from(s.rows, s.columns, values);
            const std::string bytes = written(*f, m);
            EXPECT_EQ(bytes, f->bytes(s.rows, s.columns, values));

            NMatrix back;
            Capture capture;
            ASSERT_EQ(read(*f, back, bytes), 0) << capture.err();
            const bool vanishes = f == &kCSV && s.rows == 0;  // no line holds the columns
            EXPECT_EQ(back.rows, s.rows);
            EXPECT_EQ(back.columns, vanishes ? 0 : s.columns);
            std::vector<double> expected = values;
            for (double& x : expected) {
                x = f->text ? through_text(x) : x;
            }
            EXPECT_TRUE(SameBits(back.data, expected));
        }
    }
}

TEST(Files, WritingIgnoresTheGlobalAndTheStreamsLocale) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::vector<double> values = {0.5, -1234567.25, 1e-5, 3.0};
    const NMatrix m = from(2, 2, values);
    std::locale comma(std::locale::classic(), new Comma);
    // A locale of the system with a decimal comma, where one is installed, for the C
    // library's functions too.
    const char* const names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
    for (const char* name : names) {
        try {
            comma = std::locale(name);
            break;
        } catch (const std::runtime_error&) {
        }
    }
    const std::locale before = std::locale::global(comma);
    for (const Format* f : kFormats) {
        SCOPED_TRACE(f->name);
        std::ostringstream out;
        out.imbue(comma);
        ASSERT_EQ(f->write(m, out), 0);
        std::istringstream in(out.str());
        in.imbue(comma);
        NMatrix back;
        ASSERT_EQ(f->read(back, in, INT_MAX), 0);
        EXPECT_TRUE(SameBits(back.data, values));
        std::locale::global(before);
        EXPECT_EQ(out.str(), f->bytes(2, 2, values));
        std::locale::global(comma);
    }
    std::locale::global(before);
}

/// One input that a format must accept, and the matrix it gives.
struct Accepted {
    const char* what;
    std::string bytes;
    int rows, columns;
    std::vector<double> values;
};

void expect_accepted(const Format& f, const std::vector<Accepted>& cases) {
    for (const Accepted& c : cases) {
        SCOPED_TRACE(std::string(f.name) + ": " + c.what);
        NMatrix m;
        Capture capture;
        ASSERT_EQ(read(f, m, c.bytes), 0) << capture.err();
        EXPECT_EQ(capture.err(), "");
        EXPECT_EQ(m.rows, c.rows);
        EXPECT_EQ(m.columns, c.columns);
        EXPECT_TRUE(SameBits(m.data, c.values));
        EXPECT_EQ(m.owns_data, c.rows != 0 || c.columns != 0);  // 0 x 0 is the receiver's shape
    }
}

TEST(Files, MatrixMarketForms) {
    const std::string coordinate = "%%MatrixMarket matrix coordinate real general\n";
    expect_accepted(kMatrixMarket, {
        {"array, column-major", "%%MatrixMarket matrix array real general\n2 3\n1\n4\n2\n5\n3\n6\n",
         2, 3, {1, 2, 3, 4, 5, 6}},
        {"comments, blank lines, CRLF, any case, blanks",
         "%%matrixmarket Matrix ARRAY Real General\r\n% a comment\r\n\r\n  2   1 \r\n% between\r\n"
         "\t-0.5e1\r\n\r\n+7\r\n",
         2, 1, {-5, 7}},
        {"array symmetric: the lower triangle by columns",
         "%%MatrixMarket matrix array real symmetric\n3 3\n1\n2\n3\n4\n5\n6\n", 3, 3,
         {1, 2, 3, 2, 4, 5, 3, 5, 6}},
        {"coordinate: missing entries are 0.0, duplicates add up in order",
         coordinate + "2 3 4\n1 1 1.5\n2 3 -2\n1 1 0.25\n2 3 1e300\n", 2, 3,
         {1.75, 0, 0, 0, 0, -2 + 1e300}},
        {"coordinate: an entry -0.0 is added to 0.0", coordinate + "1 1 1\n1 1 -0.0\n", 1, 1, {0.0}},
        {"coordinate symmetric mirrors off-diagonal entries",
         "%%MatrixMarket matrix coordinate real symmetric\n3 3 3\n1 1 1\n3 1 7\n2 2 -4\n", 3, 3,
         {1, 0, 7, 0, -4, 0, 7, 0, 0}},
        {"integer and pattern fields",
         "%%MatrixMarket matrix coordinate integer general\n1 2 1\n1 2 -12\n", 1, 2, {0, -12}},
        {"pattern", "%%MatrixMarket matrix coordinate pattern general\n2 2 2\n1 2\n2 1\n", 2, 2,
         {0, 1, 1, 0}},
        {"inf and nan", "%%MatrixMarket matrix array double general\n1 3\ninf\n-Infinity\nNaN\n", 1, 3,
         {kInf, -kInf, kNaN}},
        {"no entries, no final newline", "%%MatrixMarket matrix coordinate real general\n0 5 0", 0, 5,
         {}},
        {"empty shapes in the array format", "%%MatrixMarket matrix array real general\n3 0\n", 3, 0,
         {}},
    });
}

TEST(Files, CSVForms) {
    expect_accepted(kCSV, {
        {"plain", "1,2,3\n4,5,6\n", 2, 3, {1, 2, 3, 4, 5, 6}},
        {"CRLF, blanks, a plus sign, no final newline", "  +1.5 ,\t-2e-3\r\n0,7", 2, 2,
         {1.5, -2e-3, 0, 7}},
        {"inf and nan in any case", "inf,-INF,nan,-nan,Infinity\n", 1, 5,
         {kInf, -kInf, kNaN, -kNaN, kInf}},
        {"empty lines are rows without values", "\n\r\n\n", 3, 0, {}},
        {"an empty input", "", 0, 0, {}},
        {"one value", "-0", 1, 1, {-0.0}},
    });
}

/// An npy file with this header (padded to 64 bytes with version 1.0) and these data.
std::string npy(const std::string& header, const std::string& data, int version = 1) {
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
std::string le(double x, bool big = false) {
    std::string s;
    const std::uint64_t b = bits(x);
    for (int k = 0; k < 8; ++k) {
        s += static_cast<char>((b >> (8 * (big ? 7 - k : k))) & 0xFF);
    }
    return s;
}

std::string le(std::initializer_list<double> values, bool big = false) {
    std::string s;
    for (const double x : values) {
        s += le(x, big);
    }
    return s;
}

TEST(Files, NpyForms) {
    const double payload = with_bits(0xfff4000000000abcULL);  // a signalling NaN's bits
    expect_accepted(kNpy, {
        {"C order", npy("{'descr': '<f8', 'fortran_order': False, 'shape': (2, 3), }",
                        le({1, 2, 3, 4, 5, 6})),
         2, 3, {1, 2, 3, 4, 5, 6}},
        {"Fortran order", npy("{'descr': '<f8', 'fortran_order': True, 'shape': (2, 3), }",
                              le({1, 4, 2, 5, 3, 6})),
         2, 3, {1, 2, 3, 4, 5, 6}},
        {"big-endian, keys in another order, double quotes, no last comma",
         npy("{\"shape\": (1,2), \"fortran_order\": False, \"descr\": \">f8\"}",
             le({-0.0, payload}, true)),
         1, 2, {-0.0, payload}},
        {"one dimension is a column", npy("{'descr': '<d', 'fortran_order': False, 'shape': (3,)}",
                                          le({7, 8, 9})),
         3, 1, {7, 8, 9}},
        {"version 2.0", npy("{'descr': '<f8', 'fortran_order': False, 'shape': (1, 1), }", le({5}), 2),
         1, 1, {5}},
        {"version 3.0, no elements",
         npy("{'descr': '<f8', 'fortran_order': True, 'shape': (0, 4), }", "", 3), 0, 4, {}},
    });
}

/// One input that a format must refuse, and where and why.
struct Refused {
    const char* what;
    std::string bytes;
    std::string where;
    File_Fault fault;
};

void expect_refused(const Format& f, const std::vector<Refused>& cases, int limit = INT_MAX) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(f.name) + ": " + c.what);
        double array[] = {1, 2, 3, 4};
        NMatrix m(2, 2, array);
        m.class_name = "Receiver";
        Capture capture;
        EXPECT_EQ(read(f, m, c.bytes, limit), 1);
        EXPECT_EQ(capture.err(), model::file_report("Receiver", f.read_op, c.where, c.fault));
        EXPECT_EQ(m.data, array);
        EXPECT_EQ(m.rows, 2);
        EXPECT_EQ(m.columns, 2);
        EXPECT_FALSE(m.owns_data);
        EXPECT_TRUE(SameBits(array, {1, 2, 3, 4}));
    }
}

TEST(Files, MatrixMarketRefusals) {
    const std::string array = "%%MatrixMarket matrix array real general\n";
    const std::string coordinate = "%%MatrixMarket matrix coordinate real general\n";
    const std::string symmetric = "%%MatrixMarket matrix coordinate real symmetric\n";
    expect_refused(kMatrixMarket, {
        {"empty", "", "line 1", File_Fault::Banner},
        {"no banner", "2 2\n1\n2\n3\n4\n", "line 1", File_Fault::Banner},
        {"a vector object", "%%MatrixMarket vector array real general\n", "line 1", File_Fault::Banner},
        {"complex", "%%MatrixMarket matrix array complex general\n1 1\n1 0\n", "line 1",
         File_Fault::Banner_Kind},
        {"skew-symmetric", "%%MatrixMarket matrix array real skew-symmetric\n", "line 1",
         File_Fault::Banner_Kind},
        {"array pattern", "%%MatrixMarket matrix array pattern general\n", "line 1",
         File_Fault::Banner_Kind},
        {"a sixth word", "%%MatrixMarket matrix array real general extra\n", "line 1",
         File_Fault::Banner_Kind},
        {"no size line", array + "% only a comment\n", "line 3", File_Fault::Size_Line},
        {"negative size", array + "-1 2\n", "line 2", File_Fault::Size_Line},
        {"size beyond int", array + "2147483648 1\n", "line 2", File_Fault::Size_Line},
        {"eleven digits", array + "00000000001 1\n1\n", "line 2", File_Fault::Size_Line},
        {"three sizes for an array", array + "1 1 1\n1\n", "line 2", File_Fault::Size_Line},
        {"two sizes for coordinates", coordinate + "1 1\n", "line 2", File_Fault::Size_Line},
        {"a huge array in a short file", array + "46340 46340\n1\n", "line 2", File_Fault::Too_Short},
        {"symmetric and not square", symmetric + "2 3 0\n", "line 2", File_Fault::Not_Square},
        {"not a number", array + "1 2\n1\n1,5\n", "line 4", File_Fault::Number},
        {"hexadecimal", array + "1 1\n0x10\n", "line 3", File_Fault::Number},
        {"beyond double", array + "1 1\n1e999\n", "line 3", File_Fault::Out_Of_Range},
        {"two values on a line", array + "2 1\n1 2\n", "line 3", File_Fault::Fields},
        {"an entry without a value", coordinate + "2 2 1\n1 1\n", "line 3", File_Fault::Fields},
        {"row 0", coordinate + "2 2 1\n0 1 1\n", "line 3", File_Fault::Index},
        {"column past the end", coordinate + "2 2 1\n1 3 1\n", "line 3", File_Fault::Index},
        {"a negative index", coordinate + "2 2 1\n-1 1 1\n", "line 3", File_Fault::Index},
        {"above the diagonal", symmetric + "2 2 1\n1 2 1\n", "line 3", File_Fault::Upper_Entry},
        {"too short for the array", array + "2 2\n1\n2\n3\n", "line 2", File_Fault::Too_Short},
        {"truncated array", array + "2 2\n1\n2\n3\n\n", "line 7", File_Fault::Missing_Entries},
        {"truncated coordinates", coordinate + "9 9 3\n1 1 1\n\n", "line 5", File_Fault::Missing_Entries},
        {"an extra entry", coordinate + "2 2 1\n1 1 1\n2 2 2\n", "line 4", File_Fault::Extra_Entries},
        {"an extra value", array + "1 1\n1\n\n2\n", "line 5", File_Fault::Extra_Entries},
        {"a NUL byte", array + "1 1\n" + std::string("1\0", 2), "line 3", File_Fault::Number},
    });
    expect_refused(kMatrixMarket, {
        {"beyond the limit", coordinate + "3 3 0\n", "line 2", File_Fault::Too_Large},
    }, 8);
    NMatrix m;
    EXPECT_EQ(read(kMatrixMarket, m, coordinate + "3 3 0\n", 9), 0);
}

TEST(Files, CSVRefusals) {
    expect_refused(kCSV, {
        {"a ragged row", "1,2\n3\n", "line 2", File_Fault::Ragged},
        {"a longer row", "1,2\n3,4\n5,6,7\n", "line 3", File_Fault::Ragged},
        {"an empty line between rows", "1,2\n\n3,4\n", "line 2", File_Fault::Ragged},
        {"an empty field", "1,,2\n", "line 1", File_Fault::Number},
        {"a trailing comma", "1,2,\n", "line 1", File_Fault::Number},
        {"a decimal comma in quotes", "\"1,5\",2\n", "line 1", File_Fault::Number},
        {"a header line", "x,y\n1,2\n", "line 1", File_Fault::Number},
        {"two signs", "+-1\n", "line 1", File_Fault::Number},
        {"blanks inside a number", "1 000\n", "line 1", File_Fault::Number},
        {"semicolons", "1;2\n", "line 1", File_Fault::Number},
        {"beyond double", "1,2\n-1e400,0\n", "line 2", File_Fault::Out_Of_Range},
    });
    expect_refused(kCSV, {{"beyond the limit", "1,2,3\n4,5,6\n7,8,9\n", "", File_Fault::Too_Large}}, 8);
}

TEST(Files, NpyRefusals) {
    const std::string good = "{'descr': '<f8', 'fortran_order': False, 'shape': (2, 2), }";
    const std::string data = le({1, 2, 3, 4});
    std::string long_header = npy(good, data);
    long_header[8] = '\xff';  // the header's length past the end of the file
    std::string v2_length = npy(good, data, 2);
    v2_length[11] = '\x7f';
    auto with = [&](const std::string& header) { return npy(header, data); };
    expect_refused(kNpy, {
        {"empty", "", "byte 0", File_Fault::Npy_Magic},
        {"a wrong magic", "\x93NUMPZ\x01", "byte 5", File_Fault::Npy_Magic},
        {"the magic only", "\x93NUMPY", "byte 6", File_Fault::Npy_Version},
        {"version 4.0", "\x93NUMPY\x04\x00", "byte 6", File_Fault::Npy_Version},
        {"version 1.1", "\x93NUMPY\x01\x01", "byte 6", File_Fault::Npy_Version},
        {"no header length", std::string("\x93NUMPY\x01\x00\x10", 9), "byte 8", File_Fault::Npy_Header},
        {"a header past the end", long_header, "byte 8", File_Fault::Npy_Header},
        {"a version 2 header past the end", v2_length, "byte 8", File_Fault::Npy_Header},
        {"not a dictionary", with("['descr', '<f8']"), "byte 10", File_Fault::Npy_Header},
        {"a missing key", with("{'descr': '<f8', 'shape': (2, 2)}"), "byte 43", File_Fault::Npy_Header},
        {"a repeated key", with("{'descr': '<f8', 'descr': '<f8', 'fortran_order': False, 'shape': (2, 2)}"),
         "byte 27", File_Fault::Npy_Header},
        {"an unknown key", with("{'descr': '<f8', 'order': 1}"), "byte 27", File_Fault::Npy_Header},
        {"an open string", with("{'descr: '<f8'"), "byte 20", File_Fault::Npy_Header},
        {"fortran_order not a bool", with("{'descr': '<f8', 'fortran_order': 0, 'shape': (2, 2)}"),
         "byte 44", File_Fault::Npy_Header},
        {"text after the dictionary", with(good + " x"), "byte 70", File_Fault::Npy_Header},
        {"a shape of text", with("{'descr': '<f8', 'fortran_order': False, 'shape': (2, x)}"),
         "byte 64", File_Fault::Npy_Header},
        {"float32", with("{'descr': '<f4', 'fortran_order': False, 'shape': (2, 2), }"), "byte 20",
         File_Fault::Npy_Descr},
        {"a structured type", with("{'descr': [('x', '<f8')], 'fortran_order': False, 'shape': (4,)}"),
         "byte 20", File_Fault::Npy_Header},
        {"a scalar", with("{'descr': '<f8', 'fortran_order': False, 'shape': (), }"), "byte 61",
         File_Fault::Npy_Shape},
        {"three dimensions", with("{'descr': '<f8', 'fortran_order': False, 'shape': (1, 2, 2), }"),
         "byte 61", File_Fault::Npy_Shape},
        {"a dimension beyond int", with("{'descr': '<f8', 'fortran_order': False, 'shape': (2147483648, 1), }"),
         "byte 61", File_Fault::Npy_Shape},
        {"a huge shape", with("{'descr': '<f8', 'fortran_order': False, 'shape': (2147483647, 2147483647), }"),
         "byte 10", File_Fault::Too_Large},
        {"truncated data", npy(good, data.substr(0, 31)), "byte 159", File_Fault::Npy_Truncated},
        {"trailing data", npy(good, data + "x"), "byte 160", File_Fault::Npy_Trailing},
    });
    expect_refused(kNpy, {{"beyond the limit", npy(good, data), "byte 10", File_Fault::Too_Large}}, 3);
}

/// Every proper prefix of a written file is refused with one report and leaves the
/// receiver unchanged, or (a text format cut at the end of a line, or inside the last
/// value) is accepted.
TEST(Files, EveryTruncationIsRefusedOrWhole) {
    const NMatrix m = NMatrix::Random(3, 4, 9, -100.0, 100.0);
    for (const Format* f : kFormats) {
        const std::string bytes = written(*f, m);
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(std::string(f->name) + ", " + std::to_string(n) + " bytes");
            double array[] = {5, 6};
            NMatrix r(1, 2, array);
            Capture capture;
            const int status = read(*f, r, bytes.substr(0, n));
            if (status == 0) {
                ASSERT_TRUE(f->text);  // a .npy prefix is never complete
                EXPECT_EQ(capture.err(), "");
                continue;
            }
            ASSERT_EQ(status, 1);
            EXPECT_EQ(model::reports_in(capture.err()), 1);
            EXPECT_EQ(r.data, array);
            EXPECT_TRUE(SameBits(array, {5, 6}));
        }
    }
}

TEST(Files, ReceiverTakesTheResultAsCopyDoes) {
    for (const Format* f : kFormats) {
        SCOPED_TRACE(f->name);
        const NMatrix source = NMatrix::Random(2, 3, 1);
        const std::string bytes = written(*f, source);
        double array[6] = {};
        NMatrix wrapped(2, 3, array);  // the same shape: its array receives the elements
        ASSERT_EQ(read(*f, wrapped, bytes), 0);
        EXPECT_EQ(wrapped.data, array);
        EXPECT_FALSE(wrapped.owns_data);
        EXPECT_TRUE(SameBits(array, source.data, 6));
        double other[4] = {};
        NMatrix reshaped(2, 2, other);  // another shape: a new owned buffer
        ASSERT_EQ(read(*f, reshaped, bytes), 0);
        EXPECT_NE(reshaped.data, other);
        EXPECT_TRUE(reshaped.owns_data);
        EXPECT_TRUE(SameBits(reshaped.data, source.data, 6));
        EXPECT_TRUE(SameBits(other, {0, 0, 0, 0}));
    }
}

TEST(Files, NegativeShapesAreNotWritten) {
    NMatrix m(-2, -3);
    m.class_name = "Shape";
    for (const Format* f : kFormats) {
        SCOPED_TRACE(f->name);
        std::ostringstream out;
        Capture capture;
        EXPECT_EQ(f->write(m, out), 1);
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(capture.err(), model::file_report("Shape", f->write_op, "", File_Fault::Not_Writable));
    }
}

TEST(Files, FailedStreams) {
    const NMatrix m = NMatrix::Ones(2, 2);
    for (const Format* f : kFormats) {
        SCOPED_TRACE(f->name);
        std::ostringstream out;
        out.setstate(std::ios::badbit);
        Capture capture;
        EXPECT_EQ(f->write(m, out), 1);
        std::istringstream in(f->bytes(2, 2, {1, 1, 1, 1}));
        in.setstate(std::ios::failbit);
        NMatrix r;
        EXPECT_EQ(f->read(r, in, INT_MAX), 1);
        EXPECT_EQ(r.data, nullptr);
        EXPECT_EQ(capture.err(), model::file_report("NMatrix", f->write_op, "", File_Fault::Write) +
                                     model::file_report("NMatrix", f->read_op, "", File_Fault::Read));
    }
}

}  // namespace
