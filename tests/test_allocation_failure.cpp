// SPDX-License-Identifier: MIT
// Memory exhaustion: every allocation of every allocating operation is made to fail in
// turn (operator new and new[], buffers, temporaries and the strings of reports and
// descriptions alike). Each failure must leave as std::bad_alloc (or its
// std::bad_array_new_length), release everything allocated meanwhile, and leave every
// object and caller's array exactly as it was.
#include <gtest/gtest.h>

#include <NCholesky.h>
#include <NLU.h>
#include <NDecompositions.h>
#include <NMatrix.h>
#include <NVector.h>
#include <detail/variants.h>

#include <array>
#include <cstring>
#include <functional>
#include <iostream>
#include <memory>
#include <new>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "model/product.h"
#include "model/snapshot.h"
#include "support/allocations.h"
#include "support/elements.h"

namespace {

using Norvalin::NMatrix;
using Norvalin::NVector;
using norvalin_test::ArrayAllocations;

/// Swallows output without allocating, so that the redirection itself cannot fail.
class NullBuffer : public std::streambuf {
  protected:
    // A return equal to eof tells the stream that the write failed, and the stream then sets
    // badbit. So a call that carries no character, with c equal to eof, answers 0 instead, and a
    // real character is answered with itself.
    int overflow(int c) override { return c == traits_type::eof() ? 0 : c; }
    // Claims the whole run of n characters as written. A smaller count would put the stream into a
    // failed state, and later writes would be skipped along with any allocations they make.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

/// The objects every operation works on, made anew for each attempt: owned and wrapped
/// matrices, row and column vectors, vectors long enough for the parallel copy, and a
/// vector over a row of a wrapped matrix.
struct Objects {
    // Runs before fails_cleanly starts its allocation watch, so nothing allocated here is counted
    // or made to fail. The elements get known values so that two snapshots of untouched objects
    // agree bit for bit.
    Objects() {
        // The values run from -3.0 at index 0 in steps of 0.5 to 2.5 at index 11. `wrapped` and
        // `wrapped_row` look straight into this array, so the loop sets their elements too.
        for (std::size_t i = 0; i < array.size(); ++i) {
            array[i] = 0.5 * static_cast<double>(i) - 3.0;
        }
        for (std::size_t i = 0; i < long_array.size(); ++i) {
            long_array[i] = static_cast<double>(i);
        }
        fill(a, 1.0);
        fill(b, -2.0);
        // Gives the rows (0.25, 1.25, 2.25), (3.25, 4.25, 5.25) and (6.25, 7.25, 8.25), all exact
        // in binary. The first row plus the third is twice the second, so the matrix is singular,
        // which the refused Solve and Factor entries rely on.
        fill(square, 0.25);
        fill(wide_square, -0.75);
        fill(row, 3.0);
        fill(column, -1.5);
        fill(long_row, 7.0);
        a.Object_Name("a");
        wrapped.Object_Name("wrapped");
        row.Object_Name("row");
    }

    // Writes first, first + 1, first + 2 and so on in storage order. For `b`, which is 4 x 2 and
    // starts at -2.0, that is -2 to 5. The matrix must already have a buffer of rows * columns
    // elements.
    static void fill(NMatrix& m, double first) {
        for (int i = 0; i < m.rows * m.columns; ++i) {
            m.data[i] = first + i;
        }
    }

    /// Every object, in a fixed order, for snapshots.
    std::vector<const NMatrix*> all() const {
        // The position in this list is the object number that a failure message prints: 0 is `a`,
        // 3 is `wrapped`, 14 is `empty`. An object added to the struct but not to this list would
        // change without the test noticing.
        return {&a,           &b,   &square, &wrapped,  &row,  &column, &long_row, &long_wrapped,
                &wrapped_row, &spd, &rhs,    &solution, &tall, &fit,    &empty, &wide_square};
    }

    // Both arrays are declared ahead of the matrices that take their addresses, because members
    // are constructed in declaration order and destroyed in reverse. The addresses lie inside this
    // very object, so a copied or moved Objects would hold matrices that still point into the
    // source.
    std::array<double, 12> array{};
    std::array<double, 300> long_array{};
    NMatrix a{3, 4, nullptr};
    NMatrix b{4, 2, nullptr};
    NMatrix square{3, 3, nullptr};
    NMatrix wrapped{3, 4, array.data()};
    // The second argument picks the orientation: 1 gives a row vector, here 1 x 3, and 0 a column
    // vector, as in the next line, which is 3 x 1.
    NVector row{3, 1, nullptr};
    NVector column{3, 0, nullptr};
    NVector long_row{300, 1, nullptr};
    NVector long_wrapped{300, 1, long_array.data()};
    // Covers elements 4 to 7 of `array`, the values -1.0, -0.5, 0.0 and 0.5. Operations that take
    // it together with `wrapped` therefore read and write the same storage, and a failure halfway
    // must not leave either one partly written.
    NVector wrapped_row{4, 1, array.data() + 4};   // row 1 of `wrapped`
    // The leading minors are 4, 4 * 3 - 1 * 1 = 11 and 18, all positive, so the LU and the
    // Cholesky operations both have a factorization to compute and run through to their last
    // allocation.
    NMatrix spd{{4, 1, 0}, {1, 3, 1}, {0, 1, 2}};  // symmetric positive definite
    NMatrix rhs{{1}, {2}, {3}};
    NMatrix solution{3, 1};
    // Three rows and two independent columns: the least-squares operations pair it with the 3 x 1
    // `rhs` and get a 2 x 1 solution, the shape of `fit`.
    NMatrix tall{{1, 0}, {0, 1}, {1, 1}};
    NMatrix fit{2, 1};
    // Default-constructed, with no elements. It serves as a receiver that has to obtain its first
    // buffer and as the operand that Min, Max_Position and Row_Means refuse.
    NMatrix empty;
    // Past the small products, which build on the stack: its product with itself
    // allocates the buffer aside.
    NMatrix wide_square{9, 9, nullptr};
};

/// Everything an operation could change in one object.
using State = norvalin_model::Snapshot;

/// Every object's state, then the caller's arrays' elements.
struct Picture {
    // Copies the state out, so that a later picture can be compared with it after the objects have
    // been worked on. fails_cleanly takes one picture before its watch begins and one after it has
    // ended, because copying allocates as well.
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

// Compares bits, not values: 0.0 and -0.0 count as different, and a NaN equals itself when its
// bits are the same. The sizes are compared first because memcmp reads that many bytes from both
// sides, and empty vectors skip it because their data() may be null.
bool same_elements(const std::vector<double>& x, const std::vector<double>& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

// `run` gets fresh objects for each attempt, so an entry may change them freely. An entry must
// allocate at least once, or the test rejects it. Receivers taken from Objects are compared after
// a failure, while an entry's own locals are checked just for released memory.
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
    {"Multi into an operand",
     [](Objects& o) { o.wide_square.Multi(o.wide_square, o.wide_square); }},
    {"Multi refused", [](Objects& o) { o.a.Multi(o.a, o.a); }},
    {"Multi into an operand, deep enough to pack",
     [](Objects&) {
         // The matrix is built inside the watched call, so the allocations of Identity are failure
         // points as well, ahead of those of the product.
         NMatrix m = NMatrix::Identity(40, 40);
         m.Multi(m, m);
     }},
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
    {"Transpose refused", [](Objects& o) { EXPECT_EQ(o.a.Transpose(o.a), 1); }},
    {"Identity(rows, columns)", [](Objects&) { NMatrix m = NMatrix::Identity(4, 5); }},
    {"Hadamard refused", [](Objects& o) { EXPECT_EQ(o.a.Hadamard(o.a, o.b), 1); }},
    {"Get_Row into another shape", [](Objects& o) { EXPECT_EQ(o.a.Get_Row(1, o.column), 0); }},
    {"Get_Column into another shape",
     [](Objects& o) { EXPECT_EQ(o.a.Get_Column(2, o.long_row), 0); }},
    {"Get_Row refused", [](Objects& o) { EXPECT_EQ(o.a.Get_Row(7, o.row), 1); }},
    {"Set_Row from its own storage",
     [](Objects& o) { EXPECT_EQ(o.wrapped.Set_Row(0, o.wrapped_row), 0); }},
    {"Set_Column refused", [](Objects& o) { EXPECT_EQ(o.a.Set_Column(0, o.long_row), 1); }},
    {"operator+= refused", [](Objects& o) { o.a += o.b; }},
    {"Solve", [](Objects& o) { EXPECT_EQ(o.solution.Solve(o.spd, o.rhs), 0); }},
    {"Solve into an operand", [](Objects& o) { EXPECT_EQ(o.rhs.Solve(o.spd, o.rhs), 0); }},
    {"Solve refused for a singular matrix",
     [](Objects& o) { EXPECT_EQ(o.solution.Solve(o.square, o.rhs), 1); }},
    {"Inverse", [](Objects& o) { EXPECT_EQ(o.square.Inverse(o.spd), 0); }},
    {"Cholesky", [](Objects& o) { EXPECT_EQ(o.square.Cholesky(o.spd), 0); }},
    {"Cholesky_Solve", [](Objects& o) { EXPECT_EQ(o.solution.Cholesky_Solve(o.spd, o.rhs), 0); }},
    {"Least_Squares", [](Objects& o) { EXPECT_EQ(o.fit.Least_Squares(o.tall, o.rhs), 0); }},
    {"Determinant", [](Objects& o) { o.spd.Determinant(); }},
    {"Norm_1", [](Objects& o) { o.a.Norm_1(); }},
    {"Log_Abs_Determinant", [](Objects& o) {
         int sign = 0;
         o.spd.Log_Abs_Determinant(sign);
     }},
    {"Triangular_Solve into an operand",
     [](Objects& o) { static_cast<void>(o.rhs.Triangular_Solve(o.spd, o.rhs, NMatrix::Lower)); }},
    {"Solve_Expert", [](Objects& o) {
         double rcond = 0.0;
         // These locals are destroyed while the exception unwinds, before the live blocks are
         // counted, so a block they fail to release would be reported.
         NMatrix forward, backward;
         static_cast<void>(o.solution.Solve_Expert(o.spd, o.rhs, rcond, forward, backward));
     }},
    {"Solve_Expert into its errors' matrix", [](Objects& o) {
         double rcond = 0.0;
         static_cast<void>(o.solution.Solve_Expert(o.spd, o.rhs, rcond, o.a, o.empty));
     }},
    {"value forms", [](Objects& o) {
         // Five results share one scope. When an allocation for `y` fails, `x`, `inverse` and `l`
         // already exist and must give their buffers back during unwinding.
         NMatrix x = o.spd.Solve(o.rhs), inverse = o.spd.Inverse(), l = o.spd.Cholesky(),
                 y = o.spd.Cholesky_Solve(o.rhs), z = o.tall.Least_Squares(o.rhs);
     }},
    {"value form refused", [](Objects& o) { NMatrix x = o.square.Solve(o.rhs); }},
    {"NLU::Factor, accessors and copies", [](Objects& o) {
         Norvalin::NLU lu;
         static_cast<void>(lu.Factor(o.spd));
         lu.Reciprocal_Condition();
         Norvalin::NLU copy(lu);
         NMatrix l = copy.Lower(), u = copy.Upper();
         copy.Pivots();
     }},
    {"NLU::Solve into an operand", [](Objects& o) {
         // The object is factored anew in each attempt, so the failure points of Factor come first
         // and those of Solve follow. `rhs` is right-hand side and receiver at once, and its old
         // elements must survive a failure at any of them.
         Norvalin::NLU lu;
         static_cast<void>(lu.Factor(o.spd));
         static_cast<void>(lu.Solve(o.rhs, o.rhs));
     }},
    {"NLU::Solve_Transposed into another shape", [](Objects& o) {
         Norvalin::NLU lu;
         // The solution is 3 x 1 while the receiver `a` is 3 x 4, so the receiver has to change
         // shape. It must keep its twelve elements if that fails.
         static_cast<void>(lu.Factor(o.spd));
         static_cast<void>(lu.Solve_Transposed(o.a, o.rhs));
     }},
    {"NLU::Factor refused", [](Objects& o) {
         Norvalin::NLU lu;
         static_cast<void>(lu.Factor(o.square));
     }},
    {"NCholesky::Solve into another shape", [](Objects& o) {
         Norvalin::NCholesky ch;
         static_cast<void>(ch.Factor(o.spd));
         ch.Reciprocal_Condition();
         NMatrix l = ch.Lower();
         static_cast<void>(ch.Solve(o.a, o.rhs));
     }},
    {"NCholesky::Factor refused", [](Objects& o) {
         // `square` is neither symmetric nor positive definite: its leading 2 x 2 minor is 0.25 *
         // 4.25 - 1.25 * 3.25 = -3. Factor therefore takes its refusing path.
         Norvalin::NCholesky ch;
         static_cast<void>(ch.Factor(o.square));
     }},
    {"ToString", [](Objects& o) { o.a.ToString(); }},
    {"Print", [](Objects& o) { o.wrapped.Print(2, false); }},
    {"Ones", [](Objects&) { NMatrix m = NMatrix::Ones(3, 4); }},
    {"Linspace", [](Objects&) { NMatrix m = NMatrix::Linspace(0.0, 1.0, 9); }},
    {"Random", [](Objects&) { NMatrix m = NMatrix::Random(5, 6, 1, -1.0, 1.0); }},
    {"Random refused", [](Objects&) { NMatrix m = NMatrix::Random(2, 2, 1, 1.0, 0.0); }},
    {"Fill_Random refused", [](Objects& o) { (void)o.a.Fill_Random(1, 1.0, 0.0); }},
    {"Read_CSV into another shape",
     [](Objects& o) {
         // Two rows of two values, while `a` is 3 x 4, so the receiver needs another shape. The
         // input stream is made under the watch, and anything it allocates is a failure point too.
         std::istringstream in("1,2\n3,4\n");
         (void)o.a.Read_CSV(in);
     }},
    {"Read_Matrix_Market into the receiver's own shape",
     [](Objects& o) {
         // The size line announces 3 rows, 4 columns and one entry, and indices in this format
         // start at 1, so the entry puts 5 at row 1, column 1 counted from zero. The shape equals
         // that of `wrapped`, whose elements are the caller's array.
         std::istringstream in("%%MatrixMarket matrix coordinate real general\n3 4 1\n2 2 5\n");
         (void)o.wrapped.Read_Matrix_Market(in);
     }},
    {"Read_Npy refused",
     [](Objects& o) {
         // The explicit length 14 keeps the zero bytes inside the text. Without it the string
         // would end at the first of them, after seven characters. The header dictionary is empty,
         // so it describes no element type or shape to read.
         std::istringstream in(std::string("\x93NUMPY\x01\x00\x04\x00{}  ", 14));
         (void)o.a.Read_Npy(in);
     }},
    {"Write_Matrix_Market, Write_CSV and Write_Npy",
     [](Objects& o) {
         NullBuffer null;
         std::ostream out(&null);
         (void)o.wrapped.Write_Matrix_Market(out);
         (void)o.wrapped.Write_CSV(out);
         (void)o.wrapped.Write_Npy(out);
     }},
    // Blocks, element-wise functions, row-wise work, extremes and values.
    {"Get_Block into another shape",
     [](Objects& o) { EXPECT_EQ(o.a.Get_Block(1, 1, 2, 3, o.b), 0); }},
    {"Get_Block into the matrix itself",
     [](Objects& o) { EXPECT_EQ(o.wrapped.Get_Block(0, 1, 3, 3, o.wrapped), 0); }},
    {"Get_Block refused", [](Objects& o) { EXPECT_EQ(o.a.Get_Block(2, 0, 2, 1, o.b), 1); }},
    {"Set_Block from its own storage",
     [](Objects& o) { EXPECT_EQ(o.wrapped.Set_Block(1, 0, o.wrapped_row), 0); }},
    {"Set_Block refused", [](Objects& o) { EXPECT_EQ(o.a.Set_Block(0, 1, o.a), 1); }},
    {"View_Rows refused", [](Objects& o) { EXPECT_EQ(o.a.View_Rows(2, 2, o.b), 1); }},
    {"Clamp refused", [](Objects& o) { EXPECT_EQ(o.a.Clamp(o.a, 1.0, 0.0), 1); }},
    {"Row_Sums into another shape", [](Objects& o) { EXPECT_EQ(o.a.Row_Sums(o.row), 0); }},
    {"Column_Means into its own storage",
     [](Objects& o) { EXPECT_EQ(o.wrapped.Column_Means(o.wrapped_row), 0); }},
    {"Row_Means refused", [](Objects& o) { EXPECT_EQ(o.empty.Row_Means(o.row), 1); }},
    {"Add_Row from its own storage",
     [](Objects& o) { EXPECT_EQ(o.wrapped.Add_Row(o.wrapped, o.wrapped_row), 0); }},
    {"Hadamard_Column refused",
     [](Objects& o) { EXPECT_EQ(o.a.Hadamard_Column(o.a, o.long_row), 1); }},
    {"Min refused", [](Objects& o) { o.empty.Min(); }},
    {"Max_Position refused",
     [](Objects& o) {
         int row = 0, column = 0;
         EXPECT_EQ(o.empty.Max_Position(row, column), 1);
     }},
    {"NMatrix from a std::vector",
     [](Objects&) {
         // Three values for a matrix of four elements, so the count disagrees with the shape.
         NMatrix m(2, 2, std::vector<double>{1, 2, 3});
     }},
    {"Copy_Of", [](Objects& o) { NMatrix m = NMatrix::Copy_Of(3, 4, o.array.data()); }},
    {"To_Std_Vector", [](Objects& o) { std::vector<double> v = o.wrapped.To_Std_Vector(); }},
    {"NVector from a std::vector", [](Objects&) { NVector v(std::vector<double>(5, 1.0), 0); }},
    {"NVector zeros with an invalid code", [](Objects&) { NVector v(4, 3); }},
    {"Dot refused", [](Objects& o) { NVector::Dot(o.row, o.long_row); }},
    {"const operator+",
     [](Objects& o) {
         // The const reference makes overload resolution see a const left operand, which `o.a`
         // written directly would not be.
         const NMatrix& a = o.a;
         NMatrix m = a + o.wrapped;
     }},
    {"Symmetric_Eigen into other shapes",
     [](Objects& o) { (void)Norvalin::Symmetric_Eigen(o.row, o.a, o.spd); }},
    {"Symmetric_Eigen into an operand",
     [](Objects& o) { (void)Norvalin::Symmetric_Eigen(o.solution, o.spd, o.spd); }},
    {"Symmetric_Eigen refused", [](Objects& o) { (void)Norvalin::Symmetric_Eigen(o.row, o.a); }},
    {"General_Eigenvalues into other shapes",
     [](Objects& o) { (void)Norvalin::General_Eigenvalues(o.a, o.b, o.square); }},
    {"General_Eigenvalues into its operand and a matching column",
     [](Objects& o) { (void)Norvalin::General_Eigenvalues(o.square, o.solution, o.square); }},
    {"General_Eigenvalues refused",
     [](Objects& o) { (void)Norvalin::General_Eigenvalues(o.row, o.column, o.a); }},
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
    // New objects for each k, because the previous attempt may have changed them. They and the
    // picture are built outside the block below, where nothing is made to fail yet.
    Objects objects;
    const Picture before(objects);
    bool threw = false;
    int live = 0;
    {
        // The block limits the redirection and the watch to the operation. Both end before the
        // second picture and the messages of the checks, which need memory and a working stream.
        // The null buffer is declared first, so it still exists when the streams get their own
        // buffers back.
        NullBuffer null;
        std::streambuf* out = std::cout.rdbuf(&null);
        std::streambuf* err = std::cerr.rdbuf(&null);
        ArrayAllocations watch;
        // k counts from zero. An operation with three allocations throws for k = 0, 1 and 2 and
        // completes for k = 3, having made exactly three.
        watch.fail_at(k);
        try {
            op.run(objects);
        } catch (const std::bad_alloc&) {  // std::bad_array_new_length included
            threw = true;
        }
        allocations = watch.allocations_of_any_kind();
        // Read after the operation's locals are gone, so after a failure this is what was left
        // behind. After a success the objects may rightly own new buffers, which is why the number
        // is checked further down for failed attempts alone.
        live = watch.live_blocks();
        std::cout.rdbuf(out);
        std::cerr.rdbuf(err);
    }
    // Without an exception the attempt must have stopped short of allocation k, so at most k were
    // made. A larger count means that a failed allocation was swallowed on the way. Either way the
    // result is false, which ends the caller's loop.
    if (!threw) {
        EXPECT_LE(allocations, k) << op.name << ": allocation " << k
                                  << " was made to fail, yet nothing was thrown";
        return false;
    }
    EXPECT_EQ(live, 0) << op.name << ": allocation " << k << " failed and " << live
                       << " blocks allocated meanwhile were not released";
    // Taken from the same objects as the first picture and by the same ordered list, so equal
    // indices mean the same object.
    const Picture after(objects);
    for (std::size_t i = 0; i < before.objects.size(); ++i) {
        EXPECT_TRUE(after.objects[i] == before.objects[i])
            << op.name << ": allocation " << k << " failed and object " << i << " changed";
    }
    // The caller's arrays are compared on their own as well, so writes through a wrapping matrix
    // show even if that matrix has since been given another buffer.
    EXPECT_TRUE(same_elements(after.array, before.array) &&
                same_elements(after.long_array, before.long_array))
        << op.name << ": allocation " << k << " failed and a caller's array changed";
    return true;
}

TEST(AllocationFailureTest, EveryAllocationOfEveryOperationFailsCleanly) {
    int points = 0;
    for (const Operation& op : kOperations) {
        // Serves both as the index of the allocation to fail next and as the number failed so far,
        // so a finished loop leaves the operation's allocation count in it.
        int failed = 0;
        int allocations = 0;
        while (fails_cleanly(op, failed, allocations)) {
            ++failed;
            // Bounds the loop for an operation that throws at whichever allocation is picked. The
            // assertion ends the whole test, so the entries after it are not run.
            ASSERT_LT(failed, 64) << op.name << " never completes";
        }
        // An operation in this table that never allocates proves nothing here.
        EXPECT_GT(failed, 0) << op.name << " allocated nothing";
        // The completing run made `allocations` of them and the loop failed one at each index
        // below `failed`. Equality shows that no allocation was passed over.
        EXPECT_EQ(failed, allocations) << op.name;
        points += failed;
    }
    std::cout << "allocation failure: " << points << " allocation points of "
              << sizeof kOperations / sizeof kOperations[0] << " operations made to fail"
              << std::endl;
}

// The packing buffer and the strip of a product are the thread's own, asked for without
// throwing. A fresh thread that finds no over-aligned memory for either runs its products
// unpacked on the stack strip: nothing is thrown and the bits are the textbook loop's, on
// every variant; once memory is there again its next product gets the buffers.
TEST(AllocationFailureTest, ProductsWithoutTheirThreadsBuffersThrowNothingAndKeepTheirBits) {
    // The product must be large enough to ask for both thread buffers, since the test requires at
    // least two refused requests. It takes 100 * 300 * 120 = 3,600,000 multiplications.
    const int m = 100, n = 300, p = 120;
    std::vector<double> a(static_cast<std::size_t>(m) * n), b(static_cast<std::size_t>(n) * p);
    for (std::size_t i = 0; i < a.size(); ++i) {
        // Runs from 0.7 down to about -0.29 and repeats after 97 elements. Most of these values
        // are rounded, so sums taken in another order would tend to show in the last bits.
        a[i] = 1.0 / static_cast<double>(i % 97 + 1) - 0.3;
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        b[i] = static_cast<double>(i % 89) * 0.01 - 0.4;
    }
    // Computed once by the reference loop and compared with each variant, so the variants are also
    // shown to agree with one another.
    const std::vector<double> expected = norvalin_model::product(a, b, m, n, p);
    NMatrix left(m, n, a.data()), right(n, p, b.data());
    for (const Norvalin::kernels::Variant& variant : Norvalin::kernels::variant_table()) {
        if (!Norvalin::kernels::force_variant_for_testing(variant.name)) {
            continue;  // the kernel tests report the variants this processor cannot run
        }
        SCOPED_TRACE(variant.name);
        NMatrix refused(m, p), later(m, p);
        // -1 is neither the accepted status 0 nor the refused status 1, so a product that never
        // returned is told apart from both.
        int refused_status = -1, later_status = -1, refused_attempts = 0, later_attempts = 0;
        bool threw = false;
        // One new thread per variant: buffers obtained by an earlier product would still belong to
        // a reused thread, and then there would be nothing left to refuse.
        std::thread worker([&] {
            ArrayAllocations watch;
            watch.refuse_aligned(true);
            try {
                // One thread is asked for, so the work stays on this worker, whose missing buffers
                // are the subject of the test.
                refused_status = refused.Multi(left, right, 1);
            } catch (...) {
                // An exception that left the thread's function would end the program through
                // std::terminate, so it is noted here and checked after the join.
                threw = true;
            }
            refused_attempts = watch.aligned_allocations();
            watch.refuse_aligned(false);
            later_status = later.Multi(left, right, 1);
            // The counter covers both products, so the first product's share is subtracted: 2
            // before and 3 after gives 1.
            later_attempts = watch.aligned_allocations() - refused_attempts;
        });
        // The variables captured by reference may be read from here on. Before the join the worker
        // could still be writing them.
        worker.join();
        EXPECT_FALSE(threw);
        EXPECT_EQ(refused_status, 0);
        EXPECT_EQ(later_status, 0);
        // Both buffers were asked for and refused, then asked for again.
        EXPECT_GE(refused_attempts, 2);
        EXPECT_GE(later_attempts, 1);
        EXPECT_TRUE(norvalin_test::SameBits(refused.data, expected));
        EXPECT_TRUE(norvalin_test::SameBits(later.data, expected));
    }
    // The forced variant applies to the whole process, so without this call the last one from the
    // table would stay in force for tests that run later.
    Norvalin::kernels::force_variant_for_testing(nullptr);
}

}  // namespace
