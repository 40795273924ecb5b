// SPDX-License-Identifier: MIT
// Copy, the copy constructor and assignment: buffers, names, the parallel element copy
// and the failure of an allocation.
#include <gtest/gtest.h>

#include <NMatrix.h>
#include <NVector.h>
#include <dirent.h>
#include <omp.h>

#include <cstdio>
#include <cstdlib>
#include <new>
#include <ostream>
#include <string>
#include <vector>

#include "model/texts.h"
#include "support/allocations.h"
#include "support/capture.h"
#include "support/elements.h"

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_model::report;
using norvalin_test::ArrayAllocations;
using norvalin_test::Capture;
using norvalin_test::SameBits;

namespace {

const std::string kAssignRefused =
    report("NMatrix::operator=", "The sizes of two matrixes are not consistent.");

/// An owned rows x columns matrix holding first, first + 1, ...
NMatrix counting_matrix(int rows, int columns, double first = 1.0) {
    NMatrix m(rows, columns, nullptr);
    for (int i = 0; i < rows * columns; ++i) {
        m.data[i] = first + i;
    }
    return m;
}

std::vector<double> elements(const NMatrix& m) {
    return std::vector<double>(m.data, m.data + m.rows * m.columns);
}

}  // namespace

TEST(Copy, SameShapeWritesIntoTheWrappedArray) {
    const NMatrix source = counting_matrix(3, 3);
    double a[9] = {};
    NMatrix receiver(3, 3, a);
    ArrayAllocations allocations;
    Capture capture;
    EXPECT_EQ(receiver.Copy(source), 0);
    EXPECT_EQ(receiver.data, a);
    EXPECT_FALSE(receiver.owns_data);
    EXPECT_TRUE(SameBits(a, elements(source)));
    EXPECT_EQ(allocations.allocations(), 0);
    EXPECT_EQ(capture.err() + capture.out(), "");
}

TEST(Copy, ShapeChangeReplacesAnOwnedBuffer) {
    double s[4] = {1, 2, 3, 4};
    NMatrix source(2, 2, s);
    source.Object_Name("source");
    NMatrix receiver(3, 3, nullptr);
    receiver.Object_Name("receiver");
    const double* old_buffer = receiver.data;
    ArrayAllocations allocations;
    EXPECT_EQ(receiver.Copy(source), 0);
    EXPECT_EQ(allocations.allocations(), 1);
    EXPECT_EQ(allocations.releases(), 1);
    EXPECT_TRUE(allocations.released(old_buffer));
    EXPECT_EQ(receiver.rows, 2);
    EXPECT_EQ(receiver.columns, 2);
    EXPECT_TRUE(receiver.owns_data);
    EXPECT_NE(receiver.data, s);
    EXPECT_TRUE(SameBits(receiver.data, s, 4));
    EXPECT_EQ(receiver.object_name, "receiver");
    EXPECT_EQ(receiver.class_name, "NMatrix");
}

TEST(Copy, ShapeChangeLeavesTheWrappedArrayToItsOwner) {
    double s[4] = {1, 2, 3, 4};
    NMatrix source(2, 2, s);
    double a[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    ArrayAllocations allocations;
    const double* new_buffer = nullptr;
    {
        NMatrix receiver(3, 3, a);
        EXPECT_EQ(receiver.Copy(source), 0);
        new_buffer = receiver.data;
        EXPECT_NE(receiver.data, a);
        EXPECT_TRUE(receiver.owns_data);
        EXPECT_EQ(receiver.rows, 2);
        EXPECT_EQ(receiver.columns, 2);
        EXPECT_TRUE(SameBits(receiver.data, s, 4));
        EXPECT_EQ(allocations.releases(), 0);
    }
    EXPECT_EQ(allocations.releases(), 1);
    EXPECT_TRUE(allocations.released(new_buffer));
    const double untouched[9] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    EXPECT_TRUE(SameBits(a, untouched, 9));
}

TEST(Copy, DefaultSourceLeavesAnEmptyOwnedBuffer) {
    const NMatrix source;
    NMatrix receiver(2, 2, nullptr);
    const double* old_buffer = receiver.data;
    ArrayAllocations allocations;
    EXPECT_EQ(receiver.Copy(source), 0);
    EXPECT_TRUE(allocations.released(old_buffer));
    EXPECT_EQ(receiver.rows, 0);
    EXPECT_EQ(receiver.columns, 0);
    EXPECT_NE(receiver.data, nullptr);
    EXPECT_TRUE(receiver.owns_data);
}

TEST(Copy, OntoItselfKeepsEveryElement) {
    for (int n : {3, 15}) {  // 9 and 225 elements: below and above the parallel threshold
        NMatrix m = counting_matrix(n, n, -4.5);
        const std::vector<double> before = elements(m);
        const double* buffer = m.data;
        ArrayAllocations allocations;
        EXPECT_EQ(m.Copy(m), 0);
        EXPECT_EQ(m.data, buffer);
        EXPECT_TRUE(SameBits(m.data, before)) << n;
        EXPECT_EQ(allocations.allocations(), 0);
    }
}

TEST(Copy, VectorReceiverKeepsItsNames) {
    double v[3] = {};
    NVector receiver(3, 0, v);
    receiver.Object_Name("v");
    NMatrix source = counting_matrix(2, 2);
    source.Object_Name("source");
    EXPECT_EQ(receiver.Copy(static_cast<const NMatrix&>(source)), 0);
    EXPECT_EQ(receiver.class_name, "NVector");
    EXPECT_EQ(receiver.object_name, "v");
    EXPECT_TRUE(SameBits(receiver.data, elements(source)));
}

/// Restores the OpenMP thread count that a test changes.
class WithThreadCount {
  public:
    explicit WithThreadCount(int threads) : saved_(omp_get_max_threads()) {
        omp_set_num_threads(threads);
    }
    ~WithThreadCount() { omp_set_num_threads(saved_); }
    WithThreadCount(const WithThreadCount&) = delete;
    WithThreadCount& operator=(const WithThreadCount&) = delete;

  private:
    int saved_;
};

struct ParallelCase {
    int rows, columns, threads;
};

void PrintTo(const ParallelCase& c, std::ostream* os) {
    *os << c.rows << "x" << c.columns << " on " << c.threads << " threads";
}

class CopyEveryElementOnce : public ::testing::TestWithParam<ParallelCase> {};

TEST_P(CopyEveryElementOnce, WhateverTheThreadCount) {
    const ParallelCase& c = GetParam();
    const int n = c.rows * c.columns;
    const NMatrix source = counting_matrix(c.rows, c.columns, 0.25);
    WithThreadCount threads(c.threads);

    // Same shape: into a caller's array with guard elements on both sides, so that a
    // block written twice, missed or written past either end shows.
    constexpr int kGuard = 16;
    std::vector<double> array(n + 2 * kGuard, -1.0);
    NMatrix wrapped(c.rows, c.columns, array.data() + kGuard);
    EXPECT_EQ(wrapped.Copy(source), 0);
    EXPECT_TRUE(SameBits(wrapped.data, elements(source)));
    EXPECT_TRUE(SameBits(array.data(), std::vector<double>(kGuard, -1.0)));
    EXPECT_TRUE(SameBits(array.data() + kGuard + n, std::vector<double>(kGuard, -1.0)));

    // Shape change: into a new buffer.
    NMatrix owned(1, 1, nullptr);
    EXPECT_EQ(owned.Copy(source), 0);
    EXPECT_EQ(owned.rows, c.rows);
    EXPECT_EQ(owned.columns, c.columns);
    EXPECT_TRUE(SameBits(owned.data, elements(source)));
}

INSTANTIATE_TEST_SUITE_P(Counts, CopyEveryElementOnce,
                         ::testing::Values(ParallelCase{10, 20, 1}, ParallelCase{10, 20, 4},
                                           ParallelCase{10, 20, 64}, ParallelCase{3, 67, 1},
                                           ParallelCase{3, 67, 4}, ParallelCase{3, 67, 64},
                                           ParallelCase{1001, 999, 1}, ParallelCase{1001, 999, 4},
                                           ParallelCase{1001, 999, 64}),
                         [](const ::testing::TestParamInfo<ParallelCase>& info) {
                             return std::to_string(info.param.rows * info.param.columns) +
                                    "_elements_" + std::to_string(info.param.threads) + "_threads";
                         });

namespace {

/// Threads of this process, as the kernel lists them.
int process_threads() {
    int n = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir)) {
            n += entry->d_name[0] != '.';
        }
        closedir(dir);
    }
    return n;
}

/// Runs in a fresh process: exits 0 when copies of up to 200 elements, and copies made by
/// the copy constructor of any size, start no thread, and a Copy of 201 elements does.
[[noreturn]] void check_thread_starts() {
    omp_set_num_threads(4);
    const int at_start = process_threads();
    const NMatrix small = counting_matrix(10, 20);
    NMatrix reshaped(1, 1, nullptr);
    reshaped.Copy(small);
    NMatrix same(10, 20, nullptr);
    same.Copy(small);
    const NMatrix large = counting_matrix(30, 30);
    const NMatrix constructed(large);
    const int after_sequential = process_threads();
    NMatrix parallel(3, 67, nullptr);
    parallel.Copy(counting_matrix(3, 67));
    const int after_parallel = process_threads();
    std::fprintf(stderr, "threads: %d at start, %d after sequential copies, %d after 201\n",
                 at_start, after_sequential, after_parallel);
    std::_Exit(after_sequential == at_start && after_parallel >= at_start + 3 ? 0 : 1);
}

}  // namespace

TEST(CopyThreads, OnlyCopiesAboveTwoHundredElementsStartThreads) {
    if (process_threads() == 0) {
        GTEST_SKIP() << "/proc/self/task is not available";
    }
    // "threadsafe" runs the check in a newly started process, before any thread exists.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(check_thread_starts(), ::testing::ExitedWithCode(0), "");
}

struct HugeSource {
    const char* label;
    int rows, columns;
};

void PrintTo(const HugeSource& c, std::ostream* os) {
    *os << c.label;
}

class CopyFromHugeSource : public ::testing::TestWithParam<HugeSource> {};

TEST_P(CopyFromHugeSource, ThrowsAndLeavesTheReceiverAsItWas) {
    const HugeSource& c = GetParam();
    double tiny[4] = {};
    const NMatrix source(c.rows, c.columns, tiny);  // wraps: nothing is allocated
    NMatrix receiver = counting_matrix(2, 2);
    const double* buffer = receiver.data;
    Capture capture;
    EXPECT_THROW(receiver.Copy(source), std::bad_array_new_length);
    EXPECT_THROW({ NMatrix copy(source); }, std::bad_array_new_length);
    EXPECT_EQ(receiver.data, buffer);
    EXPECT_EQ(receiver.rows, 2);
    EXPECT_EQ(receiver.columns, 2);
    EXPECT_TRUE(receiver.owns_data);
    EXPECT_TRUE(SameBits(receiver.data, std::vector<double>{1, 2, 3, 4}));
    EXPECT_EQ(capture.err() + capture.out(), "");
}

INSTANTIATE_TEST_SUITE_P(Counts, CopyFromHugeSource,
                         ::testing::Values(HugeSource{"beyond_int", 65536, 65536},
                                           HugeSource{"just_beyond_int", 46341, 46341},
                                           HugeSource{"negative", -1, 5}),
                         [](const ::testing::TestParamInfo<HugeSource>& info) {
                             return info.param.label;
                         });

TEST(Copy, FailedAllocationLeavesTheReceiverAsItWas) {
    const NMatrix source = counting_matrix(2, 2);
    double a[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    NMatrix wrapped(3, 3, a);
    NMatrix owned = counting_matrix(3, 3);
    for (NMatrix* receiver : {&wrapped, &owned}) {
        double* const buffer = receiver->data;
        const bool owns = receiver->owns_data;
        ArrayAllocations allocations;
        allocations.fail_next();
        EXPECT_THROW(receiver->Copy(source), std::bad_alloc);
        EXPECT_EQ(allocations.releases(), 0);
        EXPECT_EQ(receiver->data, buffer);
        EXPECT_EQ(receiver->owns_data, owns);
        EXPECT_EQ(receiver->rows, 3);
        EXPECT_EQ(receiver->columns, 3);
        EXPECT_TRUE(SameBits(buffer, std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    }
}

TEST(CopyConstructor, OwnsItsBufferAndTakesNoName) {
    double a[4] = {1, 2, 3, 4};
    NMatrix named(2, 2, a);
    named.Object_Name("named");
    double v[3] = {5, 6, 7};
    NVector vector(3, 0, v);
    vector.Object_Name("vec");
    for (const NMatrix* source :
         {static_cast<const NMatrix*>(&named), static_cast<const NMatrix*>(&vector)}) {
        NMatrix copy(*source);
        EXPECT_EQ(copy.rows, source->rows);
        EXPECT_EQ(copy.columns, source->columns);
        EXPECT_TRUE(copy.owns_data);
        EXPECT_NE(copy.data, source->data);
        EXPECT_TRUE(SameBits(copy.data, elements(*source)));
        EXPECT_EQ(copy.class_name, "NMatrix");
        EXPECT_EQ(copy.object_name, "");
        copy.Fill(0.0);
    }
    EXPECT_TRUE(SameBits(a, std::vector<double>{1, 2, 3, 4}));
    EXPECT_TRUE(SameBits(v, std::vector<double>{5, 6, 7}));
}

TEST(CopyConstructor, EmptySources) {
    ArrayAllocations allocations;
    const NMatrix none;
    const NMatrix from_none(none);
    EXPECT_EQ(from_none.data, nullptr);
    EXPECT_FALSE(from_none.owns_data);
    EXPECT_EQ(from_none.rows, 0);
    EXPECT_EQ(from_none.columns, 0);
    EXPECT_EQ(allocations.allocations(), 0);

    const NMatrix zero_rows(0, 4, nullptr);
    const NMatrix from_zero_rows(zero_rows);
    EXPECT_NE(from_zero_rows.data, nullptr);
    EXPECT_NE(from_zero_rows.data, zero_rows.data);
    EXPECT_TRUE(from_zero_rows.owns_data);
    EXPECT_EQ(from_zero_rows.rows, 0);
    EXPECT_EQ(from_zero_rows.columns, 4);
}

namespace {

/// Counts the calls of the virtual Copy that operator= makes.
class CopyCounter : public NMatrix {
  public:
    CopyCounter(int rows, int columns, double* array) : NMatrix(rows, columns, array) {}
    int Copy(const NMatrix& source) override {
        ++copies;
        return NMatrix::Copy(source);
    }
    int copies = 0;
};

}  // namespace

TEST(Assignment, SameShapeCopiesThroughCopyAndReturnsASeparateCopy) {
    double a[9] = {};
    CopyCounter receiver(3, 3, a);
    receiver.Object_Name("receiver");
    NMatrix source = counting_matrix(3, 3);
    source.Object_Name("source");
    Capture capture;
    NMatrix& as_matrix = receiver;
    const NMatrix result = (as_matrix = source);
    EXPECT_EQ(receiver.copies, 1);
    EXPECT_EQ(capture.err(), "");
    EXPECT_EQ(receiver.data, a);
    EXPECT_FALSE(receiver.owns_data);
    EXPECT_TRUE(SameBits(a, elements(source)));
    EXPECT_EQ(receiver.object_name, "receiver");

    EXPECT_EQ(result.rows, 3);
    EXPECT_EQ(result.columns, 3);
    EXPECT_TRUE(result.owns_data);
    EXPECT_NE(result.data, a);
    EXPECT_NE(result.data, source.data);
    EXPECT_TRUE(SameBits(result.data, elements(source)));
    EXPECT_EQ(result.class_name, "NMatrix");
    EXPECT_EQ(result.object_name, "");
}

TEST(Assignment, DefaultOntoDefaultGivesACopyWithoutBuffer) {
    NMatrix receiver;
    const NMatrix source;
    Capture capture;
    const NMatrix result = (receiver = source);
    EXPECT_EQ(result.data, nullptr);
    EXPECT_FALSE(result.owns_data);
    EXPECT_EQ(receiver.data, nullptr);
    EXPECT_EQ(capture.err(), "");
}

struct MismatchCase {
    const char* label;
    int receiver_rows, receiver_columns, source_rows, source_columns;
    bool vector_receiver;  // a row vector of receiver_columns elements
    std::string expected_report;
};

void PrintTo(const MismatchCase& c, std::ostream* os) {
    *os << c.label;
}

class AssignmentMismatch : public ::testing::TestWithParam<MismatchCase> {};

TEST_P(AssignmentMismatch, ReportsOnceAndLeavesTheReceiverUnchanged) {
    const MismatchCase& c = GetParam();
    std::vector<double> a(static_cast<std::size_t>(c.receiver_rows * c.receiver_columns));
    for (std::size_t i = 0; i < a.size(); ++i) {
        a[i] = 10.0 + static_cast<double>(i);
    }
    const std::vector<double> before = a;
    NMatrix matrix_receiver(c.receiver_rows, c.receiver_columns, a.data());
    NVector vector_receiver(c.receiver_columns, 1, a.data());
    CopyCounter counter(c.receiver_rows, c.receiver_columns, a.data());
    NMatrix& receiver =
        c.vector_receiver ? static_cast<NMatrix&>(vector_receiver) : static_cast<NMatrix&>(counter);
    receiver.Object_Name("receiver");
    const NMatrix source = counting_matrix(c.source_rows, c.source_columns, -1.0);

    Capture capture;
    const NMatrix result = (receiver = source);
    EXPECT_EQ(capture.err(), c.expected_report);
    EXPECT_EQ(capture.out(), "");
    EXPECT_EQ(counter.copies, 0);
    EXPECT_EQ(receiver.rows, c.receiver_rows);
    EXPECT_EQ(receiver.columns, c.receiver_columns);
    EXPECT_EQ(receiver.data, a.data());
    EXPECT_FALSE(receiver.owns_data);
    EXPECT_TRUE(SameBits(a.data(), before));

    EXPECT_EQ(result.rows, c.receiver_rows);
    EXPECT_EQ(result.columns, c.receiver_columns);
    EXPECT_TRUE(result.owns_data);
    EXPECT_NE(result.data, a.data());
    EXPECT_TRUE(SameBits(result.data, before));
    EXPECT_EQ(result.class_name, "NMatrix");
    EXPECT_EQ(result.object_name, "");
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, AssignmentMismatch,
    ::testing::Values(MismatchCase{"smaller", 3, 3, 2, 2, false, kAssignRefused},
                      MismatchCase{"rows_differ", 3, 3, 2, 3, false, kAssignRefused},
                      MismatchCase{"columns_differ", 3, 3, 3, 2, false, kAssignRefused},
                      MismatchCase{"transposed", 2, 3, 3, 2, false, kAssignRefused},
                      MismatchCase{"same_count", 2, 3, 1, 6, false, kAssignRefused},
                      MismatchCase{"vector_receiver", 1, 3, 3, 1, true,
                                   report("NVector::operator=",
                                          "The sizes of two matrixes are not consistent.")}),
    [](const ::testing::TestParamInfo<MismatchCase>& info) { return info.param.label; });
