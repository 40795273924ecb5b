// SPDX-License-Identifier: MIT
// The file readers on malformed, truncated and hostile inputs, each with its report and an
// unchanged receiver; the writers on shapes they refuse and on failed streams.
#include "test_files.h"

using namespace norvalin_files_test;

namespace {

/// One input that a format must refuse, and where and why.
struct Refused {
    const char* what;
    // A literal converted without a length ends at its first NUL, so the cases "a NUL byte" and
    // "no header length" pass their length explicitly.
    std::string bytes;
    // The place as the report words it, counted in lines for the text formats and in bytes from 0
    // for .npy; it is empty when the report names no place.
    std::string where;
    File_Fault fault;
};

// Runs each case on a new receiver that borrows a local array, so that a replaced pointer, a
// changed shape or an overwritten element all show. The limit is passed on to the reader as the
// largest number of elements it may accept.
void expect_refused(const Format& f, const std::vector<Refused>& cases, int limit = INT_MAX) {
    for (const Refused& c : cases) {
        SCOPED_TRACE(std::string(f.name) + ": " + c.what);
        double array[] = {1, 2, 3, 4};
        NMatrix m(2, 2, array);
        // The report opens with the receiver's class name, so a distinct one shows that it is
        // taken from the object.
        m.class_name = "Receiver";
        Capture capture;
        EXPECT_EQ(read(f, m, c.bytes, limit), 1);
        EXPECT_EQ(capture.err(), model::file_report("Receiver", f.read_op, c.where, c.fault));
        // Some cases fail only after valid values have been read, such as an extra value at the
        // end. The reader must therefore finish all its checks before it touches the receiver.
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
    // The limit counts the elements of the full matrix, not the stored entries: 3 by 3 needs 9 and
    // exceeds 8, although the file lists no entries.
    expect_refused(kMatrixMarket, {
        {"beyond the limit", coordinate + "3 3 0\n", "line 2", File_Fault::Too_Large},
    }, 8);
    NMatrix m;
    // The same file passes with a limit of 9, so the limit itself is still allowed.
    EXPECT_EQ(read(kMatrixMarket, m, coordinate + "3 3 0\n", 9), 0);
}

TEST(Files, CSVRefusals) {
    // CSV has no size line, so the first row sets the column count: "3" after "1,2" is ragged, and
    // so is an empty line between rows. A header line is refused as a bad number, since the reader
    // does not skip it.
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
    // Nine values exceed the limit of 8. Unlike in the other two formats, the report for this
    // fault names no place.
    expect_refused(kCSV, {{"beyond the limit", "1,2,3\n4,5,6\n7,8,9\n", "", File_Fault::Too_Large}}, 8);
}

TEST(Files, NpyRefusals) {
    // The dictionary is 59 characters long and starts at byte 10, so it ends before byte 69. This
    // is why the stray x after a blank is reported at byte 70.
    const std::string good = "{'descr': '<f8', 'fortran_order': False, 'shape': (2, 2), }";
    // Four doubles take 32 bytes. With the 128 bytes before them the whole file has 160, so data
    // cut to 31 bytes ends at byte 159 and one extra byte sits at 160.
    const std::string data = le({1, 2, 3, 4});
    std::string long_header = npy(good, data);
    // Byte 8 is the low byte of the two-byte little-endian length. It raises the length from 118
    // to 255, and 10 + 255 lies beyond the 160 bytes of the file.
    long_header[8] = '\xff';  // the header's length past the end of the file
    std::string v2_length = npy(good, data, 2);
    // Version 2 stores its length in four bytes, 8 to 11, and byte 11 is the highest, so the
    // length grows to more than two thousand million.
    v2_length[11] = '\x7f';
    // Puts a header in front of the same complete data, so that a refusal can only come from the
    // header.
    auto with = [&](const std::string& header) { return npy(header, data); };
    // Positions follow from the header's start at byte 10: the value of 'descr' begins 10
    // characters in, at byte 20, and the second key 17 characters in, at byte 27. The magic and
    // the version are checked before any of this, with faults of their own.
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
    // The file is valid and holds 4 elements, so the limit of 3 is the only reason to refuse it.
    expect_refused(kNpy, {{"beyond the limit", npy(good, data), "byte 10", File_Fault::Too_Large}}, 3);
}

/// Every proper prefix of a written file is refused with one report and leaves the
/// receiver unchanged, or (a text format cut at the end of a line, or inside the last
/// value) is accepted.
TEST(Files, EveryTruncationIsRefusedOrWhole) {
    const NMatrix m = NMatrix::Random(3, 4, 9, -100.0, 100.0);
    for (const Format* f : kFormats) {
        const std::string bytes = written(*f, m);
        // The loop stops one byte short of the full length, so the whole file is never among the
        // prefixes; the empty one is.
        for (std::size_t n = 0; n < bytes.size(); ++n) {
            SCOPED_TRACE(std::string(f->name) + ", " + std::to_string(n) + " bytes");
            // Each prefix gets its own small borrowed array, with a shape unlike the written
            // matrix, so that any change to the receiver shows.
            double array[] = {5, 6};
            NMatrix r(1, 2, array);
            Capture capture;
            const int status = read(*f, r, bytes.substr(0, n));
            // A text prefix can be a complete smaller file: a CSV cut after its first row reads as
            // a matrix of 1 by 4. Such a read must also leave no report.
            if (status == 0) {
                ASSERT_TRUE(f->text);  // a .npy prefix is never complete
                EXPECT_EQ(capture.err(), "");
                continue;
            }
            ASSERT_EQ(status, 1);
            // Only the number of reports is checked, because the fault and its place depend on
            // where the cut falls.
            EXPECT_EQ(model::reports_in(capture.err()), 1);
            EXPECT_EQ(r.data, array);
            EXPECT_TRUE(SameBits(array, {5, 6}));
        }
    }
}

TEST(Files, NegativeShapesAreNotWritten) {
    // Both dimensions are negative, so their product is a positive 6; a check of the element count
    // alone would let this shape through.
    NMatrix m(-2, -3);
    m.class_name = "Shape";
    for (const Format* f : kFormats) {
        SCOPED_TRACE(f->name);
        std::ostringstream out;
        Capture capture;
        EXPECT_EQ(f->write(m, out), 1);
        // The refusal has to come before any output, so not even a banner or a header may reach
        // the stream.
        EXPECT_EQ(out.str(), "");
        EXPECT_EQ(capture.err(), model::file_report("Shape", f->write_op, "", File_Fault::Not_Writable));
    }
}

TEST(Files, FailedStreams) {
    const NMatrix m = NMatrix::Ones(2, 2);
    for (const Format* f : kFormats) {
        SCOPED_TRACE(f->name);
        std::ostringstream out;
        // The stream is already bad before the call, so the writer has to notice the stream's
        // state and return 1.
        out.setstate(std::ios::badbit);
        Capture capture;
        EXPECT_EQ(f->write(m, out), 1);
        // The bytes form a valid 2 by 2 file, so the failed state set on the next line is the only
        // cause of the refusal.
        std::istringstream in(f->bytes(2, 2, {1, 1, 1, 1}));
        in.setstate(std::ios::failbit);
        NMatrix r;
        EXPECT_EQ(f->read(r, in, INT_MAX), 1);
        // A default receiver has no data, and a failed read must not leave it with an allocation.
        EXPECT_EQ(r.data, nullptr);
        // One capture spans both calls, so the expected text is the write report followed by the
        // read report, in the order of the calls.
        EXPECT_EQ(capture.err(), model::file_report("NMatrix", f->write_op, "", File_Fault::Write) +
                                     model::file_report("NMatrix", f->read_op, "", File_Fault::Read));
    }
}

}  // namespace
