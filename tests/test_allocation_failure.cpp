// SPDX-License-Identifier: MIT
// Memory exhaustion: every allocation of every allocating operation is made to fail in
// turn (operator new and new[], buffers, temporaries and the strings of reports and
// descriptions alike). Each failure must leave as std::bad_alloc (or its
// std::bad_array_new_length), release everything allocated meanwhile, and leave every
// object and caller's array exactly as it was.
#include <gtest/gtest.h>

#include <NDecompositions.h>
#include <NMatrix.h>
#include <NVector.h>

#include <array>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <streambuf>
#include <string>
#include <vector>

#include "model/snapshot.h"
#include "support/allocations.h"

namespace {

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_test::ArrayAllocations;

/// Swallows output without allocating, so that the redirection itself cannot fail.
class NullBuffer : public std::streambuf {
  protected:
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// The objects every operation works on, made anew for each attempt: owned and wrapped
/// matrices, row and column vectors, vectors long enough for the parallel copy, and a
/// vector over a row of a wrapped matrix.
struct Objects {
    Objects() {
        for (std::size_t i = 0; i < array.size(); ++i) {
            array[i] = 0.5 * static_cast<double>(i) - 3.0;
        }
        for (std::size_t i = 0; i < long_array.size(); ++i) {
            long_array[i] = static_cast<double>(i);
        }
        fill(a, 1.0);
        fill(b, -2.0);
        fill(square, 0.25);
        fill(row, 3.0);
        fill(column, -1.5);
        fill(long_row, 7.0);
        a.Object_Name("a");
        wrapped.Object_Name("wrapped");
        row.Object_Name("row");
    }

    static void fill(NMatrix& m, double first) {
        for (int i = 0; i < m.rows * m.columns; ++i) {
            m.data[i] = first + i;
        }
    }

    /// Every object, in a fixed order, for snapshots.
    std::vector<const NMatrix*> all() const {
        return {&a,           &b,   &square, &wrapped,  &row,  &column, &long_row, &long_wrapped,
                &wrapped_row, &spd, &rhs,    &solution, &tall, &fit,    &empty};
    }

    std::array<double, 12> array{};
    std::array<double, 300> long_array{};
    NMatrix a{3, 4, nullptr};
    NMatrix b{4, 2, nullptr};
    NMatrix square{3, 3, nullptr};
    NMatrix wrapped{3, 4, array.data()};
    NVector row{3, 1, nullptr};
    NVector column{3, 0, nullptr};
    NVector long_row{300, 1, nullptr};
    NVector long_wrapped{300, 1, long_array.data()};
    NVector wrapped_row{4, 1, array.data() + 4};   // row 1 of `wrapped`
    NMatrix spd{{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};  // symmetric positive definite
    NMatrix rhs{{1}, {2}, {3}};
    NMatrix solution{3, 1};
    NMatrix tall{{1, 0}, {0, 1}, {1, 1}};
    NMatrix fit{2, 1};
    NMatrix empty;
};

/// Everything an operation could change in one object.
using State = norvalin_model::Snapshot;

/// Every object's state, then the caller's arrays' elements.
struct Picture {
    explicit Picture(const Objects& o)
        : array(o.array.begin(), o.array.end()),
          long_array(o.long_array.begin(), o.long_array.end()) {
        for (const NMatrix* m : o.all()) {
            objects.emplace_back(*m);
        }
    }
    std::vector<State> objects;
    std::vector<double> array;
    std::vector<double> long_array;
};

bool same_elements(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

struct Operation {
    const char* name;
    std::function<void(Objects&)> run;
};

// What each operation may allocate: result and returned buffers, temporaries of aliased
// products and overlapping range copies, and the strings of reports and descriptions.
const Operation kOperations[] = {
    {"NMatrix(rows, columns, nullptr)", [](Objects&) { NMatrix m(20, 30, nullptr); }},
    {"NVector(length, code, nullptr)", [](Objects&) { NVector v(250, 0, nullptr); }},
    {"NVector with an invalid code", [](Objects&) { NVector v(5, 7, nullptr); }},
    {"NMatrix copy construction", [](Objects& o) { NMatrix m(o.a); }},
    {"NVector copy construction", [](Objects& o) { NVector v(o.long_row); }},
    {"allocate_initialize", [](Objects& o) { o.empty.allocate_initialize(2, 5, nullptr); }},
    {"Copy into another shape (owned)", [](Objects& o) { o.a.Copy(o.b); }},
    {"Copy into another shape (wrapped)", [](Objects& o) { o.wrapped.Copy(o.square); }},
    {"Copy into a matrix without a buffer", [](Objects& o) { o.empty.Copy(o.long_row); }},
    {"whole-vector Copy into another shape", [](Objects& o) { o.row.Copy(o.long_row); }},
    {"operator= between equal shapes", [](Objects& o) { o.wrapped = o.a; }},
    {"operator= of a parallel copy", [](Objects& o) { o.long_wrapped = o.long_row; }},
    {"operator= refused", [](Objects& o) { o.a = o.b; }},
    {"NVector operator=", [](Objects& o) { o.row = o.column; }},
    {"Multi into an operand", [](Objects& o) { o.square.Multi(o.square, o.square); }},
    {"Multi refused", [](Objects& o) { o.a.Multi(o.a, o.a); }},
    {"Add refused", [](Objects& o) { o.a.Add(o.a, o.b); }},
    {"Sub refused", [](Objects& o) { o.a.Sub(o.b, o.a); }},
    {"Reshape refused", [](Objects& o) { o.a.Reshape(5, 5); }},
    {"operator+", [](Objects& o) { NMatrix m = o.a + o.wrapped; }},
    {"operator+ refused", [](Objects& o) { NMatrix m = o.a + o.b; }},
    {"operator-", [](Objects& o) { NMatrix m = o.a - o.wrapped; }},
    {"operator- refused", [](Objects& o) { NMatrix m = o.b - o.a; }},
    {"operator*", [](Objects& o) { NMatrix m = o.a * o.b; }},
    {"operator* refused", [](Objects& o) { NMatrix m = o.a * o.a; }},
    {"scalar times matrix", [](Objects& o) { NMatrix m = 2.0 * o.long_row; }},
    {"matrix times scalar", [](Objects& o) { NMatrix m = o.wrapped * -1.0; }},
    {"range Copy within one vector", [](Objects& o) { o.long_row.Copy(o.long_row, 0, 99, 1); }},
    {"range Copy refused", [](Objects& o) { o.row.Copy(o.column, 0, 5, 0); }},
    {"Cross_Product refused", [](Objects& o) { o.row.Cross_Product(o.long_row, o.column); }},
    {"Dot_Product refused", [](Objects& o) { NVector::Dot_Product(o.column, o.row); }},
    {"zero-filled constructor", [](Objects&) { NMatrix m(6, 7); }},
    {"literal constructor",
     [](Objects&) {
         NMatrix m{{1, 2, 3}, {4, 5}};
     }},
    {"negation", [](Objects& o) { NMatrix m = -o.a; }},
    {"Transpose()", [](Objects& o) { NMatrix m = o.a.Transpose(); }},
    {"Transpose refused", [](Objects& o) { o.a.Transpose(o.a); }},
    {"Identity(rows, columns)", [](Objects&) { NMatrix m = NMatrix::Identity(4, 5); }},
    {"Hadamard refused", [](Objects& o) { o.a.Hadamard(o.a, o.b); }},
    {"Get_Row into another shape", [](Objects& o) { o.a.Get_Row(1, o.column); }},
    {"Get_Column into another shape", [](Objects& o) { o.a.Get_Column(2, o.long_row); }},
    {"Get_Row refused", [](Objects& o) { o.a.Get_Row(7, o.row); }},
    {"Set_Row from its own storage", [](Objects& o) { o.wrapped.Set_Row(0, o.wrapped_row); }},
    {"Set_Column refused", [](Objects& o) { o.a.Set_Column(0, o.long_row); }},
    {"operator+= refused", [](Objects& o) { o.a += o.b; }},
    {"Solve", [](Objects& o) { o.solution.Solve(o.spd, o.rhs); }},
    {"Solve into an operand", [](Objects& o) { o.rhs.Solve(o.spd, o.rhs); }},
    {"Solve refused for a singular matrix", [](Objects& o) { o.solution.Solve(o.square, o.rhs); }},
    {"Inverse", [](Objects& o) { o.square.Inverse(o.spd); }},
    {"Cholesky", [](Objects& o) { o.square.Cholesky(o.spd); }},
    {"Cholesky_Solve", [](Objects& o) { o.solution.Cholesky_Solve(o.spd, o.rhs); }},
    {"Least_Squares", [](Objects& o) { o.fit.Least_Squares(o.tall, o.rhs); }},
    {"Determinant", [](Objects& o) { o.spd.Determinant(); }},
    {"ToString", [](Objects& o) { o.a.ToString(); }},
    {"Print", [](Objects& o) { o.wrapped.Print(2, false); }},
    {"Symmetric_Eigen into other shapes",
     [](Objects& o) { (void)Norvalin::Symmetric_Eigen(o.row, o.a, o.spd); }},
    {"Symmetric_Eigen into an operand",
     [](Objects& o) { (void)Norvalin::Symmetric_Eigen(o.solution, o.spd, o.spd); }},
    {"Symmetric_Eigen refused", [](Objects& o) { (void)Norvalin::Symmetric_Eigen(o.row, o.a); }},
    {"SVD into other shapes", [](Objects& o) { (void)Norvalin::SVD(o.a, o.row, o.b, o.tall); }},
    {"Singular_Values of a wide matrix",
     [](Objects& o) { (void)Norvalin::Singular_Values(o.column, o.a); }},
    {"Rank, Norm_2 and Condition_2",
     [](Objects& o) {
         (void)Norvalin::Rank(o.wrapped);
         (void)Norvalin::Norm_2(o.a);
         (void)Norvalin::Condition_2(o.tall);
     }},
    {"Pseudo_Inverse into an operand",
     [](Objects& o) { (void)Norvalin::Pseudo_Inverse(o.square, o.square); }},
    {"Null_Space of a wide matrix", [](Objects& o) { (void)Norvalin::Null_Space(o.b, o.a); }},
    {"Minimum_Norm_Least_Squares",
     [](Objects& o) {
         int rank = 0;
         (void)Norvalin::Minimum_Norm_Least_Squares(o.fit, rank, o.tall, o.rhs);
     }},
    {"Minimum_Norm_Least_Squares refused",
     [](Objects& o) {
         int rank = 0;
         (void)Norvalin::Minimum_Norm_Least_Squares(o.fit, rank, o.a, o.rhs, -1.0);
     }},
};

/// Runs `op` on fresh objects with allocation k made to fail. Returns true when the
/// operation reached allocation k (and so was checked); false once it completes without.
bool fails_cleanly(const Operation& op, int k, int& allocations) {
    Objects objects;
    const Picture before(objects);
    bool threw = false;
    int live = 0;
    {
        NullBuffer null;
        std::streambuf* out = std::cout.rdbuf(&null);
        std::streambuf* err = std::cerr.rdbuf(&null);
        ArrayAllocations watch;
        watch.fail_at(k);
        try {
            op.run(objects);
        } catch (const std::bad_alloc&) {  // std::bad_array_new_length included
            threw = true;
        }
        allocations = watch.allocations_of_any_kind();
        live = watch.live_blocks();
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
    if (!threw) {
        EXPECT_LE(allocations, k) << op.name << ": allocation " << k
                                  << " was made to fail, yet nothing was thrown";
        return false;
    }
    EXPECT_EQ(live, 0) << op.name << ": allocation " << k << " failed and " << live
                       << " blocks allocated meanwhile were not released";
    const Picture after(objects);
    for (std::size_t i = 0; i < before.objects.size(); ++i) {
        EXPECT_TRUE(after.objects[i] == before.objects[i])
            << op.name << ": allocation " << k << " failed and object " << i << " changed";
    }
    EXPECT_TRUE(same_elements(after.array, before.array) &&
                same_elements(after.long_array, before.long_array))
        << op.name << ": allocation " << k << " failed and a caller's array changed";
    return true;
}

TEST(AllocationFailureTest, EveryAllocationOfEveryOperationFailsCleanly) {
    int points = 0;
    for (const Operation& op : kOperations) {
        int failed = 0;
        int allocations = 0;
        while (fails_cleanly(op, failed, allocations)) {
            ++failed;
            ASSERT_LT(failed, 64) << op.name << " never completes";
        }
        // An operation in this table that never allocates proves nothing here.
        EXPECT_GT(failed, 0) << op.name << " allocated nothing";
        EXPECT_EQ(failed, allocations) << op.name;
        points += failed;
    }
    std::cout << "allocation failure: " << points << " allocation points of "
              << sizeof kOperations / sizeof kOperations[0] << " operations made to fail"
              << std::endl;
}

}  // namespace
