// SPDX-License-Identifier: MIT
// The description of a matrix (ToString) and its framed print on standard output.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <iostream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "model/texts.h"
#include "support/capture.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_test::Capture;

namespace {

/// Banner and description of a print, up to and including the two empty lines.
std::string info_block(const std::string& class_name, const std::string& name,
                       const std::string& size) {
    // Only the size line is put together here, from a size already written as "(rows,columns)". An
    // unnamed matrix passes an empty name, which leaves the object name label with nothing after
    // it.
    return norvalin_model::print_head(
        class_name,
        norvalin_model::object_description(class_name, name) + "Matrix Size: " + size + "\n");
}

}  // namespace

// The expected text is written out in full instead of being built with info_block, so these cases
// don't depend on the model.
struct DescriptionCase {
    const char* label;
    int rows, columns;
    const char* name;
    std::string expected;
};

void PrintTo(const DescriptionCase& c, std::ostream* os) {
    *os << c.label;
}

class Description : public ::testing::TestWithParam<DescriptionCase> {};

TEST_P(Description, AddsTheSizeLineRowsFirst) {
    const DescriptionCase& c = GetParam();
    // The array has six elements, while one case claims 123456 rows. The test may therefore use
    // only the dimensions and the name; reading elements here would run past the array.
    double a[6] = {};
    NMatrix m(c.rows, c.columns, a);
    m.Object_Name(c.name);
    EXPECT_EQ(m.ToString(), c.expected);
}

// The cases fix that rows come before columns, that a negative dimension is shown with its sign
// and that a large number gets no digit grouping.
INSTANTIATE_TEST_SUITE_P(
    Sizes, Description,
    ::testing::Values(
        DescriptionCase{"named", 3, 3, "matrix3",
                        "Class Name: NMatrix\nObject Name: matrix3\nMatrix Size: (3,3)\n"},
        DescriptionCase{"rows_first", 2, 3, "",
                        "Class Name: NMatrix\nObject Name: \nMatrix Size: (2,3)\n"},
        DescriptionCase{"negative", -2, 3, "n",
                        "Class Name: NMatrix\nObject Name: n\nMatrix Size: (-2,3)\n"},
        DescriptionCase{"large", 123456, 1, "big",
                        "Class Name: NMatrix\nObject Name: big\nMatrix Size: (123456,1)\n"}),
    [](const ::testing::TestParamInfo<DescriptionCase>& info) { return info.param.label; });

TEST(DescriptionOfDefault, DefaultMatrixIsZeroByZero) {
    NMatrix m;
    EXPECT_EQ(m.ToString(), "Class Name: NMatrix\nObject Name: \nMatrix Size: (0,0)\n");
}

TEST(DescriptionOfDefault, SizeIgnoresTheStateOfStandardOutput) {
    // The capture comes first so that the flags set on the next line don't outlive this test.
    Capture capture;
    // If the size were formatted with the flags of std::cout, 20 and 30 would come out as 14 and
    // 1E.
    std::cout << std::hex << std::showpos << std::uppercase;
    double a[1] = {};
    NMatrix m(20, 30, a);
    EXPECT_EQ(m.ToString(), "Class Name: NMatrix\nObject Name: \nMatrix Size: (20,30)\n");
}

// expected_rows holds just the framed rows. The test adds the head before them and the closing
// empty line after them, so a matrix without rows has an empty string here.
struct PrintCase {
    const char* label;
    int rows, columns;
    std::vector<double> values;
    int per_line;  // Print() when -1, else Print(per_line, false)
    std::string expected_rows;
};

void PrintTo(const PrintCase& c, std::ostream* os) {
    *os << c.label;
}

class PrintLayout : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintLayout, WritesBannerDescriptionAndFramedRows) {
    const PrintCase& c = GetParam();
    // The matrix needs writable memory, while the parameter is const. The copy also leaves
    // c.values as the reference for the last check, that printing changes no element.
    std::vector<double> values = c.values;
    double unused = 0.0;
    NMatrix m(c.rows, c.columns, values.empty() ? &unused : values.data());
    m.Object_Name("m");
    std::string size = "(" + std::to_string(c.rows) + "," + std::to_string(c.columns) + ")";

    Capture capture;
    // The value -1 selects the call without arguments, so those cases cover the default parameters
    // of Print.
    if (c.per_line == -1) {
        m.Print();
    } else {
        m.Print(c.per_line, false);
    }
    EXPECT_EQ(capture.out(), info_block("NMatrix", "m", size) + c.expected_rows + "\n");
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(values, c.values);
}

// A break follows every per_line-th element of a row unless that element is the last. With five
// elements and 2 per line, breaks come after 2 and 4; with four elements only after 2, since 4 is
// followed by the closing bar. Counting starts again in each row. A row without columns still
// prints its opening "| " and closing " |", which gives two spaces between the bars. The last case
// shows the six significant digits of default formatting: 1234567 becomes 1.23457e+06.
INSTANTIATE_TEST_SUITE_P(
    Layouts, PrintLayout,
    ::testing::Values(
        PrintCase{"default", 2, 3, {1, 2, 3, 4, 5, 6}, -1, "| 1 2 3 |\n| 4 5 6 |\n"},
        PrintCase{"per_line_1", 1, 3, {1, 2, 3}, 1, "| 1 \n2 \n3 |\n"},
        PrintCase{"per_line_2", 1, 5, {1, 2, 3, 4, 5}, 2, "| 1 2 \n3 4 \n5 |\n"},
        PrintCase{"per_line_2_no_break_before_last", 1, 4, {1, 2, 3, 4}, 2, "| 1 2 \n3 4 |\n"},
        PrintCase{"per_line_counts_restart_each_row",
                  2,
                  5,
                  {1, 2, 3, 4, 5, 6, 7, 8, 9, 10},
                  2,
                  "| 1 2 \n3 4 \n5 |\n| 6 7 \n8 9 \n10 |\n"},
        PrintCase{"per_line_equal_to_columns", 1, 3, {1, 2, 3}, 3, "| 1 2 3 |\n"},
        PrintCase{"per_line_above_columns", 1, 3, {1, 2, 3}, 10, "| 1 2 3 |\n"},
        PrintCase{"per_line_minus_1_explicit", 2, 2, {1, 2, 3, 4}, -1, "| 1 2 |\n| 3 4 |\n"},
        PrintCase{"per_line_minus_2_as_2", 1, 5, {1, 2, 3, 4, 5}, -2, "| 1 2 \n3 4 \n5 |\n"},
        PrintCase{"per_line_0_as_minus_1", 1, 3, {1, 2, 3}, 0, "| 1 2 3 |\n"},
        PrintCase{"one_column_ignores_per_line", 3, 1, {1, 2, 3}, 1, "| 1 |\n| 2 |\n| 3 |\n"},
        PrintCase{"zero_rows", 0, 3, {}, -1, ""}, PrintCase{"negative_rows", -2, 3, {}, -1, ""},
        PrintCase{"zero_columns", 2, 0, {}, -1, "|  |\n|  |\n"},
        PrintCase{"negative_columns", 2, -3, {}, 1, "|  |\n|  |\n"},
        PrintCase{"default_double_format",
                  1,
                  5,
                  {0.5, -1.25, 1e6, 1.0 / 3.0, 1234567.0},
                  -1,
                  "| 0.5 -1.25 1e+06 0.333333 1.23457e+06 |\n"}),
    [](const ::testing::TestParamInfo<PrintCase>& info) { return info.param.label; });

TEST(Print, UnnamedMatrixHasNothingAfterTheObjectNameLabel) {
    double a[2] = {7, 8};
    NMatrix m(1, 2, a);
    Capture capture;
    m.Print();
    // The complete text is spelled out here, without the model's helpers, so an error shared by
    // the model and the library would still show. The " * " stands only before the first line of
    // the description.
    EXPECT_EQ(capture.out(),
              "== Norvalin Info : NMatrix::Print()\n"
              " * Class Name: NMatrix\n"
              "Object Name: \n"
              "Matrix Size: (1,2)\n"
              "\n"
              "\n"
              "| 7 8 |\n"
              "\n");
}

TEST(Print, VectorPrintsUnderItsOwnClassName) {
    // Three elements with orientation 1 make a row, so the size is (1,3) although the constructor
    // receives 3 first.
    double a[3] = {1, 2, 3};
    NVector v(3, 1, a);
    v.Object_Name("v");
    Capture capture;
    v.Print();
    EXPECT_EQ(capture.out(),
              "== Norvalin Info : NVector::Print()\n"
              " * Class Name: NVector\n"
              "Object Name: v\n"
              "Matrix Size: (1,3)\n"
              "\n"
              "\n"
              "| 1 2 3 |\n"
              "\n");
}

TEST(Print, DescriptionComesFromTheVirtualToString) {
    // The override replaces the description alone. The banner still says NMatrix, because deriving
    // a class doesn't change the class name that the base constructor sets.
    struct Described : NMatrix {
        Described(double* a) : NMatrix(1, 1, a) {}
        std::string ToString() override { return "custom\n"; }
    };
    double a[1] = {4};
    Described d(a);
    Capture capture;
    d.Print();
    // The custom text ends its own line; the two further line ends make the empty lines before the
    // rows.
    EXPECT_EQ(capture.out(), "== Norvalin Info : NMatrix::Print()\n * custom\n\n\n| 4 |\n\n");
}

TEST(Print, FlushesEveryLineEndExceptTheEndsOfRows) {
    double a[6] = {1, 2, 3, 4, 5, 6};
    NMatrix m(2, 3, a);
    m.Object_Name("m");
    // The recorder's trace also marks the places where the stream was flushed, which the text
    // alone can't show. NORVALIN_FLUSH is joined to the neighbouring string literals, so it must
    // itself be a string literal.
    norvalin_test::StreamRecorder out(std::cout);
    m.Print(2, false);
    // The break inside a row, after 2 and after 5, is followed by a flush mark; the row end after
    // 3 is not, so the second row follows it directly in the trace.
    EXPECT_EQ(out.trace(),
              "== Norvalin Info : NMatrix::Print()\n" NORVALIN_FLUSH
              " * Class Name: NMatrix\nObject Name: m\nMatrix Size: (2,3)\n\n" NORVALIN_FLUSH
              "\n" NORVALIN_FLUSH "| 1 2 \n" NORVALIN_FLUSH "3 |\n| 4 5 \n" NORVALIN_FLUSH
              "6 |\n"
              "\n" NORVALIN_FLUSH);
}

TEST(Print, ScientificFlagStaysSetForLaterPrints) {
    double a[2] = {1, 0.5};
    double b[1] = {2};
    NMatrix first(1, 2, a);
    NMatrix second(1, 1, b);
    {
        // The inner scope ends the capture before the final check, which looks at the flags after
        // they have been restored.
        Capture capture;
        first.Print(-1, true);
        EXPECT_TRUE(std::cout.flags() & std::ios_base::scientific);
        second.Print();
        // The second print asks for nothing special, yet 2 appears as 2.000000e+00 because the
        // first call left the flag set on std::cout.
        EXPECT_EQ(capture.out(), info_block("NMatrix", "", "(1,2)") +
                                     "| 1.000000e+00 5.000000e-01 |\n\n" +
                                     info_block("NMatrix", "", "(1,1)") + "| 2.000000e+00 |\n\n");
    }
    // The fixture restores the flags, so no other test sees the flag.
    EXPECT_FALSE(std::cout.flags() & std::ios_base::scientific);
}

TEST(Print, ScientificIsAddedWithoutClearingOtherFlags) {
    double a[2] = {1, 0.5};
    NMatrix m(1, 2, a);
    Capture capture;
    // The floatfield mask clears the other floating-point flags, so fixed is the only one set
    // before the print. Both flags can be present afterwards only if Print adds scientific without
    // such a mask.
    std::cout.setf(std::ios_base::fixed, std::ios_base::floatfield);
    m.Print(-1, true);
    const std::ios_base::fmtflags flags = std::cout.flags();
    EXPECT_TRUE(flags & std::ios_base::fixed);
    EXPECT_TRUE(flags & std::ios_base::scientific);
    // fixed and scientific together select hexadecimal floating point.
    std::ostringstream both;
    // The expected row is written by a second stream with the same flags. This avoids fixing one
    // spelling of hexadecimal floating point, which may differ between standard libraries.
    both.flags(flags);
    both << "| " << 1.0 << " " << 0.5 << " |\n\n";
    EXPECT_EQ(capture.out(), info_block("NMatrix", "", "(1,2)") + both.str());
}
