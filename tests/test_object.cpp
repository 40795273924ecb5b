// SPDX-License-Identifier: MIT
// Names and self-descriptions of NObject, and of a matrix seen as an NObject.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NObject.h>

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/allocations.h"

using Norvalin::NMatrix;
using Norvalin::NObject;

TEST(Object, NewObjectHasEmptyNameAndTwoLineDescription) {
    NObject object;
    EXPECT_EQ(object.Object_Name(), "");
    EXPECT_EQ(object.class_name, "NObject");
    // The second line is written even for an empty name, so the text ends with the blank after the
    // colon and a line feed.
    EXPECT_EQ(object.ToString(), "Class Name: NObject\nObject Name: \n");
}

struct NameCase {
    const char* label;
    std::vector<std::string> names_set;  // in order; the last one counts
    std::string expected_name;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase. It prints the label in place of the raw bytes of the struct.
void PrintTo(const NameCase& c, std::ostream* os) {
    *os << c.label;
}

class ObjectNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(ObjectNames, LastNameSetIsReturnedAndDescribedUnchanged) {
    const NameCase& c = GetParam();
    NObject object;
    for (const std::string& name : c.names_set) {
        object.Object_Name(name);
    }
    EXPECT_EQ(object.Object_Name(), c.expected_name);
    EXPECT_EQ(object.object_name, c.expected_name);
    EXPECT_EQ(object.ToString(), "Class Name: NObject\nObject Name: " + c.expected_name + "\n");
    EXPECT_EQ(object.class_name, "NObject");
}

// The labels become part of the test names, so they must be unique and free of blanks and
// punctuation. The embedded_nul strings pass their length, 3, because conversion from the bare
// literal would stop at the NUL and give "a".
INSTANTIATE_TEST_SUITE_P(
    Names, ObjectNames,
    ::testing::Values(NameCase{"set", {"matrix1"}, "matrix1"},
                      NameCase{"set_twice", {"first", "second"}, "second"},
                      NameCase{"reset_to_empty", {"matrix1", ""}, ""},
                      NameCase{"line_feed", {"two\nlines"}, "two\nlines"},
                      NameCase{"blanks_kept", {"  padded  "}, "  padded  "},
                      NameCase{"embedded_nul", {std::string("a\0b", 3)}, std::string("a\0b", 3)}),
    [](const ::testing::TestParamInfo<NameCase>& info) { return info.param.label; });

TEST(Object, ClassNameChangesDoNotTouchTheObjectName) {
    NObject object;
    object.Object_Name("kept");
    // ToString must use the class name as it stands at the call, not the one set at construction.
    object.class_name = "Other";
    EXPECT_EQ(object.Object_Name(), "kept");
    EXPECT_EQ(object.ToString(), "Class Name: Other\nObject Name: kept\n");
}

TEST(Object, MatrixThroughObjectReferenceIsRenamedAndDescribedAsMatrix) {
    double a[6] = {};
    NMatrix matrix(2, 3, a);
    NObject& object = matrix;
    object.Object_Name("renamed");
    EXPECT_EQ(matrix.object_name, "renamed");
    EXPECT_EQ(matrix.Object_Name(), "renamed");
    EXPECT_EQ(matrix.class_name, "NMatrix");
    // Called through the base reference, ToString still runs the matrix's version, which adds the
    // size line.
    EXPECT_EQ(object.ToString(), "Class Name: NMatrix\nObject Name: renamed\nMatrix Size: (2,3)\n");
}

TEST(Object, DeletingMatrixThroughObjectPointerReleasesItsBuffer) {
    // The counter is created before the matrix so that it sees the buffer's allocation.
    norvalin_test::ArrayAllocations allocations;
    // With a null data pointer the matrix allocates its own buffer, which it must then release.
    std::unique_ptr<NObject> object(new NMatrix(2, 2, nullptr));
    // The address is saved now because the matrix is gone after reset; later it is only looked up,
    // not read through.
    const double* buffer = static_cast<NMatrix*>(object.get())->data;
    ASSERT_EQ(allocations.allocations(), 1);
    // Deleting through NObject* reaches the matrix's cleanup only if the base destructor is
    // virtual.
    object.reset();
    EXPECT_EQ(allocations.releases(), 1);
    EXPECT_TRUE(allocations.released(buffer));
}
