// SPDX-License-Identifier: MIT
// Reading and writing Matrix Market, CSV and .npy: exact round trips, the writers' bytes
// against the reference model, whatever the locale, the accepted forms of each format,
// and the receiver taking the result as Copy takes a source.
#include "test_files.h"

using namespace norvalin_files_test;

namespace {

/// Values every format must keep: signed zeros, subnormals, the ends of the range,
/// decimals without a short binary form, infinities and NaNs with a sign and a payload.
const std::vector<double> kSpecial = {0.0,     -0.0,      4.9406564584124654e-324, -2.2250738585072009e-308,
                                      DBL_MIN, DBL_MAX,   -DBL_MAX,                0.1,
                                      1.0 / 3, -2.5e-300, kInf,                    -kInf,
                                      kNaN,    -kNaN,     with_bits(0x7ff0000000000123ULL), 123456789.0};

// Each shape is written once, compared with the model's bytes, then parsed back into a fresh
// matrix. The byte check is an EXPECT, so the round trip is still tried when it fails.
TEST(Files, WrittenBytesAndExactRoundTrips) {
    // 4 x 4, 2 x 8 and 16 x 1 have 16 elements, enough for the whole of kSpecial under three
    // layouts; 7 x 5 goes on to 35. The shapes with a zero side hold no values and test what a
    // format keeps of a shape alone.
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
                // The bound of 16 is the length of kSpecial and must follow it. In the 7 x 5 case,
                // elements 16 to 34 come from the random matrix at the same index.
                values.push_back(k < 16 ? kSpecial[k] : random.data[k]);
            }
            const NMatrix m = from(s.rows, s.columns, values);
            const std::string bytes = written(*f, m);
            EXPECT_EQ(bytes, f->bytes(s.rows, s.columns, values));

            NMatrix back;
            // The capture must exist before the read, so that a refusal's report can be shown in
            // the assertion's message.
            Capture capture;
            ASSERT_EQ(read(*f, back, bytes), 0) << capture.err();
            // A CSV of 0 x 3 is an empty text and reads as 0 x 0, while 3 x 0 is three empty lines
            // and keeps both numbers.
            const bool vanishes = f == &kCSV && s.rows == 0;  // no line holds the columns
            EXPECT_EQ(back.rows, s.rows);
            EXPECT_EQ(back.columns, vanishes ? 0 : s.columns);
            std::vector<double> expected = values;
            for (double& x : expected) {
                // The NaN with payload 0x123 comes back from text as the plain quiet NaN with its
                // sign; .npy must return the payload unchanged.
                x = f->text ? through_text(x) : x;
            }
            // Bits are compared because == would take -0.0 for 0.0 and would reject a correct NaN.
            EXPECT_TRUE(SameBits(back.data, expected));
        }
    }
}

TEST(Files, WritingIgnoresTheGlobalAndTheStreamsLocale) {
    // With this facet a stream would print -1234567.25 as -1.234.567,25, so both a decimal comma
    // and digit grouping would show up in the bytes.
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    const std::vector<double> values = {0.5, -1234567.25, 1e-5, 3.0};
    const NMatrix m = from(2, 2, values);
    // The locale takes ownership of the facet and deletes it with its last user, so there is no
    // delete here.
    std::locale comma(std::locale::classic(), new Comma);
    // A locale of the system with a decimal comma, where one is installed, for the C
    // library's functions too.
    const char* const names[] = {"de_DE.UTF-8", "fr_FR.UTF-8", "de_DE", "fr_FR"};
    for (const char* name : names) {
        // The constructor throws when the system lacks the name. The first installed name wins; if
        // none is, comma keeps the facet built above.
        try {
            comma = std::locale(name);
            break;
        } catch (const std::runtime_error&) {
        }
    }
    // A named locale also changes the C library's locale through this call, whereas the unnamed
    // one with the Comma facet affects C++ streams alone. The returned locale is what gets
    // restored.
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
        // The reference bytes are made under the earlier locale, so the expected text does not
        // depend on how the model formats numbers. The comma locale then returns for the next
        // format.
        std::locale::global(before);
        EXPECT_EQ(out.str(), f->bytes(2, 2, values));
        std::locale::global(comma);
    }
    // The global locale belongs to the whole process, so later tests would inherit the comma.
    std::locale::global(before);
}

/// One input that a format must accept, and the matrix it gives.
struct Accepted {
    const char* what;
    // A std::string, since .npy headers contain zero bytes that would end a C string.
    std::string bytes;
    int rows, columns;
    // Expected elements in row-major order, whatever order the input stores them in.
    std::vector<double> values;
};

// A refused input ends the function through ASSERT, so the cases after it are not run; a wrong
// shape or value lets them continue.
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
        // An input of 0 x 5 or 3 x 0 has no elements either, yet its shape differs from the fresh
        // receiver's, so the matrix must come out owning its data.
        EXPECT_EQ(m.owns_data, c.rows != 0 || c.columns != 0);  // 0 x 0 is the receiver's shape
    }
}

TEST(Files, MatrixMarketForms) {
    const std::string coordinate = "%%MatrixMarket matrix coordinate real general\n";
    // Array files list columns first: 1 4 2 5 3 6 becomes the rows 1 2 3 and 4 5 6. The symmetric
    // array gives six numbers for 3 x 3: 1 2 3 fill column 1 downwards, 4 5 column 2 from the
    // diagonal, 6 the corner, and the upper half is mirrored. Coordinate entries are sums that
    // start from 0.0, hence 1.5 + 0.25 = 1.75, and -0.0 turns into 0.0. A pattern entry counts as
    // 1.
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
    // A line end closes a row even without values, so three of them give 3 x 0, but a last line
    // without one still counts. Unlike a coordinate entry, -0 keeps its sign here.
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


TEST(Files, NpyForms) {
    // Arithmetic on this value could set its quiet bit, so the bytes must be swapped as an integer
    // or as raw memory to pass.
    const double payload = with_bits(0xfff4000000000abcULL);  // a signalling NaN's bits
    // The Fortran case stores 1 4 2 5 3 6 and must give the same matrix as the C case. Versions
    // 2.0 and 3.0 have a header length of four bytes instead of two. The shape (0, 4) keeps its 4
    // columns, which CSV cannot do.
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

TEST(Files, ReceiverTakesTheResultAsCopyDoes) {
    for (const Format* f : kFormats) {
        SCOPED_TRACE(f->name);
        const NMatrix source = NMatrix::Random(2, 3, 1);
        const std::string bytes = written(*f, source);
        double array[6] = {};
        NMatrix wrapped(2, 3, array);  // the same shape: its array receives the elements
        ASSERT_EQ(read(*f, wrapped, bytes), 0);
        // The same pointer proves that the elements went into the caller's array and that no new
        // buffer was made.
        EXPECT_EQ(wrapped.data, array);
        EXPECT_FALSE(wrapped.owns_data);
        EXPECT_TRUE(SameBits(array, source.data, 6));
        double other[4] = {};
        NMatrix reshaped(2, 2, other);  // another shape: a new owned buffer
        ASSERT_EQ(read(*f, reshaped, bytes), 0);
        EXPECT_NE(reshaped.data, other);
        EXPECT_TRUE(reshaped.owns_data);
        EXPECT_TRUE(SameBits(reshaped.data, source.data, 6));
        // Four elements cannot hold six values, so the old array must be let go without being
        // written.
        EXPECT_TRUE(SameBits(other, {0, 0, 0, 0}));
    }
}

}  // namespace
