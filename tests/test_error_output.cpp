// SPDX-License-Identifier: MIT
// The three-line error report on standard error.
#include <gtest/gtest.h>

#include <NError_Output.h>

#include <iostream>
#include <ostream>
#include <string>

#include "support/capture.h"

using Norvalin::IO::NError_Output;

// One row of the table below. The label is used as the test's name suffix, so it must be unique in
// the suite and hold only letters, digits and underscores. The expected text is the complete
// report, including the empty line that ends it.
struct ReportCase {
    const char* label;
    std::string location;
    std::string message;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label in place of a byte dump
// of the struct.
void PrintTo(const ReportCase& c, std::ostream* os) {
    *os << c.label;
}

class Puts : public ::testing::TestWithParam<ReportCase> {};

TEST_P(Puts, WritesExactlyThreeLinesToStandardErrorOnly) {
    const ReportCase& c = GetParam();
    norvalin_test::Capture capture;
    NError_Output::Puts(c.location, c.message);
    EXPECT_EQ(capture.err(), c.expected);
    // Checked as well as the error text, because a report that also went to standard output would
    // still pass the first comparison.
    EXPECT_EQ(capture.out(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Reports, Puts,
    ::testing::Values(
        ReportCase{"sub", "NMatrix::Sub", "The sizes of two matrixes are not consistent.",
                   "== Norvalin Error Info : NMatrix::Sub\n"
                   " * The sizes of two matrixes are not consistent.\n"
                   "\n"},
        ReportCase{"empty_location_and_message", "", "", "== Norvalin Error Info : \n * \n\n"},
        ReportCase{"message_with_line_feed", "NVector::Copy(NVector, int, int, int)",
                   "first\nsecond",
                   "== Norvalin Error Info : NVector::Copy(NVector, int, int, int)\n"
                   " * first\nsecond\n"
                   "\n"}),
    [](const ::testing::TestParamInfo<ReportCase>& info) { return info.param.label; });

TEST(PutsStream, EveryLineIsFlushedAndReportsInARowAreSeparatedByOneEmptyLine) {
    norvalin_test::StreamRecorder err(std::cerr);
    norvalin_test::StreamRecorder out(std::cout);
    NError_Output::Puts("A::x", "one");
    NError_Output::Puts("B::y", "two");
    // The flush marker follows each of the six lines, so output that is flushed only once per
    // report gives a different trace although its text is the same.
    EXPECT_EQ(err.trace(),
              "== Norvalin Error Info : A::x\n" NORVALIN_FLUSH " * one\n" NORVALIN_FLUSH
              "\n" NORVALIN_FLUSH "== Norvalin Error Info : B::y\n" NORVALIN_FLUSH
              " * two\n" NORVALIN_FLUSH "\n" NORVALIN_FLUSH);
    // std::cerr is tied to std::cout, so std::cout may be flushed, but receives nothing.
    EXPECT_EQ(out.text(), "");
}
