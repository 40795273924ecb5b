// SPDX-License-Identifier: MIT
// The element accessors assert their row and column ranges and the presence of a buffer
// in builds without NDEBUG (release builds keep them plain indexing).
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>

#include <functional>

namespace {

struct AccessCase {
    const char* what;
    std::function<void()> access;
};

}  // namespace

TEST(AccessorAssertionDeathTest, OutOfRangeIndexFires) {
#ifdef NDEBUG
    GTEST_SKIP() << "accessors are unchecked when NDEBUG is defined";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    double buffer[6] = {0, 1, 2, 3, 4, 5};
    Norvalin::NMatrix m(2, 3, buffer);
    const Norvalin::NMatrix empty;
    const Norvalin::NVector v(3, 0, buffer);
    const AccessCase cases[] = {
        {"row == rows", [&] { (void)m.GetElement(2, 0); }},
        {"negative row", [&] { (void)m.Get(-1, 0); }},
        {"column == columns", [&] { m.SetElement(0, 3, 9.0); }},
        {"negative column", [&] { m.Set(1, -1, 9.0); }},
        {"no buffer", [&] { (void)empty.GetElement(0, 0); }},
        {"column vector, column 1", [&] { (void)v.GetElement(0, 1); }},
    };
    for (const AccessCase& c : cases) {
        EXPECT_DEATH(c.access(), "Assertion .*in_range\\(row, column\\).* failed") << c.what;
    }
    // The same accessors on in-range indices read and write the wrapped array.
    m.SetElement(1, 2, 9.0);
    EXPECT_EQ(buffer[5], 9.0);
    EXPECT_EQ(m.GetElement(1, 0), 3.0);
    EXPECT_EQ(v.Get(2, 0), 2.0);
#endif
}
