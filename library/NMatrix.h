// SPDX-License-Identifier: MIT
// Norvalin: dense row-major matrix of doubles.
#ifndef NORVALIN_NMATRIX_H
#define NORVALIN_NMATRIX_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <string>
#include <vector>

#include "NObject.h"

namespace Norvalin {

class NVector;

/// A dense matrix of doubles stored row by row: element (r, c) is data[c + r * columns].
///
/// Storage is in one of three states:
///  - none:    `data` is null (default construction, or a copy of such a matrix);
///  - wrapped: `data` is an array owned by the caller, who keeps it alive, holding at
///             least rows * columns elements, for as long as the matrix uses it (or, for
///             a view made by View_Rows, rows of another matrix's buffer). The matrix
///             never releases or reallocates it; writes land in it;
///  - owned:   `data` was allocated by this matrix (array new) and is released by it.
/// Only Copy(const NMatrix&) with a source of another shape changes the state (to owned),
/// and the receivers that take a result's shape as Copy does (Get_Row, Get_Block, Row_Sums
/// and the like); View_Rows makes its receiver wrapped; swap exchanges two states.
///
/// Refusals (mismatched shapes, a size-changing Reshape) write one three-line report to
/// standard error and return 1 (or a defined result), never throw. Only memory exhaustion
/// leaves an operation, as std::bad_alloc; an element count that is negative or does not
/// fit in an int is reported that way too (std::bad_array_new_length).
///
/// Element indices are not checked in release builds; builds without NDEBUG assert them.
///
///     double a[] = {1, 2, 3, 4};
///     Norvalin::NMatrix m(2, 2, a);   // wraps a, copies nothing
///     Norvalin::NMatrix p = m * m;    // owns its buffer: (7, 10), (15, 22)
///
/// The members come in groups, each defined in one source file that the group names.
/// Those marked "since 1.0.0" were released in 1.0.0 and are frozen: name, signature,
/// const-ness, virtual slot, inline placement and report text stay. The others are open
/// (listed under [Unreleased] in CHANGELOG.md) until the next release.
class NORVALIN_EXPORT NMatrix : public NObject {
  public:
    /// \name Storage, element access and copying
    /// Defined in NMatrix.cpp, or inline here. Released in 1.0.0: NMatrix(),
    /// NMatrix(int, int, double*), NMatrix(const NMatrix&), ~NMatrix, allocate_initialize,
    /// Row, Column, GetElement, Get, SetElement, Set, Copy, Fill, Reshape, operator=.
    /// Open: NMatrix(int, int), the literal and the moving constructors, operator().
    ///@{

    /// A 0 x 0 matrix without a buffer. \since 1.0.0
    NMatrix();

    /// A new_rows x new_columns matrix over `array` (wrapped, not copied), or over a new
    /// owned buffer of new_rows * new_columns uninitialised elements when `array` is null.
    /// Dimensions are not validated; a buffer count outside the int range throws
    /// std::bad_array_new_length. \since 1.0.0
    NMatrix(int new_rows, int new_columns, double* array) {
        allocate_initialize(new_rows, new_columns, array);
    }

    /// A new_rows x new_columns matrix over a new owned buffer with every element 0.0.
    /// Dimensions are not validated (two negative ones give a buffer of their product, all
    /// 0.0); a negative count, or one outside the int range, throws
    /// std::bad_array_new_length.
    ///
    /// Braces: `NMatrix m{2, 3}` is this constructor (2 x 3 zeros), because 2 and 3 are not
    /// rows of a literal; `NMatrix m{{2, 3}}` is the literal 1 x 2 matrix (2, 3).
    explicit NMatrix(int new_rows, int new_columns);

    /// A literal matrix over a new owned buffer, one inner list per row:
    /// `NMatrix m{{1, 2, 3}, {4, 5, 6}}` is 2 x 3. Rows of unequal length write a report at
    /// "NMatrix::NMatrix" ("Rows of the initializer list are not of one length.") and the
    /// matrix is still complete: as many columns as the longest row, the missing elements
    /// of shorter rows 0.0. `NMatrix m{}` is the default 0 x 0 matrix without a buffer;
    /// `NMatrix m{{}}` is 1 x 0.
    NMatrix(std::initializer_list<std::initializer_list<double>> literal);

    /// A new matrix with the source's shape and its own copy of the source's elements
    /// (no buffer when the source has none). Names are not copied: the class name is
    /// "NMatrix" and the object name is empty. \since 1.0.0
    NMatrix(const NMatrix& source);

    /// Takes over the source's buffer in whatever state it is (a wrapped array stays the
    /// caller's and is now referenced by this matrix only), its shape and its object name;
    /// the class name is "NMatrix". The source is left a 0 x 0 matrix without a buffer and
    /// with an empty object name, safe to destroy or to Copy into. Allocates nothing.
    /// Assignment has no moving form: `m = a + b` copies through operator= as always.
    NMatrix(NMatrix&& source) noexcept;

    /// Releases an owned buffer; a wrapped array is left untouched. \since 1.0.0
    ~NMatrix() override;

    /// Set-up step of NMatrix(int, int, double*). Precondition: the matrix holds no buffer.
    /// \since 1.0.0
    void allocate_initialize(int new_rows, int new_columns, double* array);

    /// The number of rows. \since 1.0.0
    int Row() const { return rows; }
    /// The number of columns. \since 1.0.0
    int Column() const { return columns; }

    /// Element (row, column). Unchecked in release builds. \since 1.0.0
    double GetElement(int row, int column) const {
        assert(in_range(row, column));
        return data[column + row * columns];
    }
    /// The same as GetElement. \since 1.0.0
    double Get(int row, int column) const { return GetElement(row, column); }

    /// Stores `value` at (row, column). Unchecked in release builds. \since 1.0.0
    void SetElement(int row, int column, double value) {
        assert(in_range(row, column));
        data[column + row * columns] = value;
    }
    /// The same as SetElement. \since 1.0.0
    void Set(int row, int column, double value) { SetElement(row, column, value); }

    /// Element (row, column), that is data[column + row * columns], for reading and
    /// writing: `m(1, 2) = 4.5`. Checked as GetElement: unchecked in release builds.
    double& operator()(int row, int column) {
        assert(in_range(row, column));
        return data[column + row * columns];
    }
    /// Element (row, column) of a const matrix; as GetElement.
    double operator()(int row, int column) const {
        assert(in_range(row, column));
        return data[column + row * columns];
    }

    /// Makes this matrix an element-for-element copy of `source`. When the shapes agree
    /// the current buffer (wrapped or owned) receives the elements; otherwise a new owned
    /// buffer of the source's shape replaces it (a wrapped array is left to its owner).
    /// If that allocation throws, this matrix is unchanged. Above 200 elements the copy
    /// runs on an OpenMP thread team. The receiver's buffer may be the source's, or
    /// disjoint from it, or overlap it in part (a wrapped array shifted against the
    /// source's): a partial overlap is copied on the calling thread as memmove copies,
    /// so the receiver ends equal to the source as it was before the call, on every
    /// thread count. Always returns 0. \since 1.0.0
    virtual int Copy(const NMatrix& source);

    /// Sets every element to `value`: 0, or 1 (silently, nothing written) without a buffer.
    /// \since 1.0.0
    virtual int Fill(double value) {
        if (data == nullptr) {
            return 1;
        }
        const std::size_t n = element_count();
        for (std::size_t i = 0; i < n; ++i) {
            data[i] = value;
        }
        return 0;
    }

    /// Reinterprets the buffer as rows x columns without moving any element. Refused
    /// (report, 1, matrix unchanged) when rows * columns differs from the element count.
    /// \since 1.0.0
    virtual int Reshape(int new_rows, int new_columns);

    /// Copies the source's elements into this matrix when the shapes agree; otherwise
    /// writes a report and leaves this matrix unchanged. Either way returns a new copy of
    /// this matrix (by value, with its own buffer), not a reference. The returned copy is
    /// allocated before anything changes: if that allocation throws, this matrix is as it
    /// was and no report is written. To exchange two matrices of any shapes without loss,
    /// call swap (a free function below the class), not std::swap. \since 1.0.0
    NMatrix operator=(const NMatrix& source);
    ///@}

    /// \name Text
    /// Defined in NMatrix.cpp, or inline here. Released in 1.0.0: ToString and both
    /// Print. Open: the streaming operator<< (a free function below the class).
    ///@{

    /// The description, three lines: "Class Name: ..\nObject Name: ..\nMatrix Size:
    /// (rows,columns)\n". \since 1.0.0
    std::string ToString() override;

    /// Prints a banner, the description and the elements row by row to standard output.
    /// `per_line` other than -1 (and 0) ends the line after every per_line-th value of a
    /// row except its last. `scientific` sets std::ios_base::scientific on std::cout when
    /// it is not set yet, and it stays set for the rest of the process. That first
    /// scientific print writes the stream's flags, so it must not run concurrently with
    /// any other output to std::cout; once the flag is set, prints from several threads
    /// only read it (their lines may interleave). \since 1.0.0
    void Print(int per_line, bool scientific);
    /// The same as Print(-1, false). \since 1.0.0
    void Print() { Print(-1, false); }
    ///@}

    /// \name Arithmetic
    /// Defined in NMatrix_arithmetic.cpp, or inline here. Released in 1.0.0: Add,
    /// Sub, Multi(a, b), Scalar_Product, the member operators +, - and * and the two
    /// scalar operator* (free functions below the class). Open: Multi(a, b, threads),
    /// Hadamard, the compound operators, negation and the comparisons.
    ///@{

    /// this = a + b, element-wise. Any of a and b may be this matrix. 0, or 1 (report,
    /// unchanged) unless this, a and b all have the same shape. \since 1.0.0
    int Add(const NMatrix& a, const NMatrix& b);
    /// this = a - b, element-wise; as Add. \since 1.0.0
    int Sub(const NMatrix& a, const NMatrix& b);
    /// this = a x b. Each element sums its products in increasing k from 0.0, one rounding
    /// per product and per addition, so results are reproducible bit for bit. Refused
    /// (report, 1, unchanged) unless this is a.rows x b.columns and a.columns == b.rows.
    /// This matrix may be, or share storage with, a or b. \since 1.0.0
    int Multi(const NMatrix& a, const NMatrix& b);
    /// this = a x b as Multi(a, b), on up to `threads` OpenMP threads (0 or less: the
    /// OpenMP runtime's default). The team is capped by the work, so that no thread gets
    /// less than 2 x 10^6 floating-point operations (small products run on the calling
    /// thread alone), and by the CPUs that other running threads leave free. Each element
    /// is computed by one thread in the same order, so the bits equal Multi(a, b)'s for
    /// every thread count. Same refusals and report as Multi(a, b) (location
    /// NMatrix::Multi); 1 on refusal, 0 otherwise.
    [[nodiscard]] int Multi(const NMatrix& a, const NMatrix& b, int threads);

    /// this(i, j) = a(i, j) * b(i, j): the element-wise product, one IEEE multiplication
    /// per element. Any of a and b may be this matrix. 0, or 1 (report at
    /// "<class>::Hadamard", unchanged) unless this, a and b all have the same shape.
    [[nodiscard]] int Hadamard(const NMatrix& a, const NMatrix& b);

    /// Multiplies every element by x in place: element times x, one IEEE multiplication
    /// each, in row-major order. \since 1.0.0
    void Scalar_Product(double x) { scale_elements(data, element_count(), x); }

    /// this + m as a new matrix owning its buffer, named "NMatrix" with an empty object
    /// name. On a shape mismatch: a report and a matrix of m's shape with every element
    /// 0.0. Not a const member: a const matrix can only be the right operand of the three
    /// member operators (Add, Sub and Multi take const operands). \since 1.0.0
    NMatrix operator+(const NMatrix& m);
    /// this - m; as operator+ (m's shape on refusal). \since 1.0.0
    NMatrix operator-(const NMatrix& m);
    /// this x m; as operator+, with the rows of this and the columns of m on refusal.
    /// \since 1.0.0
    NMatrix operator*(const NMatrix& m);

    /// this = this + m through Add: refused as Add is (report at "<class>::Add", this
    /// unchanged). Returns this matrix.
    NMatrix& operator+=(const NMatrix& m);
    /// this = this - m through Sub; refused as Sub is. Returns this matrix.
    NMatrix& operator-=(const NMatrix& m);
    /// Every element times x, as Scalar_Product. Returns this matrix.
    NMatrix& operator*=(double x);
    /// Every element divided by x (one IEEE division each, row-major), so 1.0 / 0.0 gives
    /// infinity and 0.0 / 0.0 NaN. Returns this matrix.
    NMatrix& operator/=(double x);

    /// A new owned matrix of this shape whose elements have their signs flipped (0.0
    /// becomes -0.0; a NaN keeps its payload). A matrix without a buffer gives one without.
    NMatrix operator-() const;

    /// True when both have the same shape and every element compares equal as IEEE
    /// values: 0.0 == -0.0, and a NaN is equal to nothing. Matrices with no elements (a
    /// dimension of 0 or less) and the same shape are equal. Names and buffer states do
    /// not take part.
    bool operator==(const NMatrix& m) const;
    /// The negation of operator==.
    bool operator!=(const NMatrix& m) const { return !(*this == m); }
    ///@}

    /// \name Reductions
    /// Defined in NMatrix_arithmetic.cpp. Open. Each reduces the elements of a matrix with
    /// rows > 0 and columns > 0; a matrix with any other shape reads nothing and gives
    /// 0.0. Each runs in one fixed order, one rounding per operation, never reassociated,
    /// so its bits are the same on every machine and thread count.
    ///@{

    /// Sum: 0.0 plus the elements one at a time in row-major order.
    double Sum() const;
    /// 0.0 plus the elements (i, i) in increasing i, for i < min(rows, columns).
    double Trace() const;
    /// The square root of 0.0 plus the squares of the elements in row-major order, as
    /// NVector::Norm sums them (so the two agree bit for bit on a vector). Nothing is
    /// scaled: squares beyond the double range give infinity (elements above about
    /// 1.3e154), and squares below it are lost (elements below about 1.5e-162).
    double Frobenius_Norm() const;
    /// The largest absolute value of the elements; NaN (the first NaN in row-major order,
    /// its sign cleared) when any element is NaN.
    double Max_Abs() const;
    ///@}

    /// \name Shape work: transpose, identity, rows and columns
    /// Defined in NMatrix_shape.cpp, or inline here. Open.
    ///@{

    /// this = the transpose of a: this(j, i) = a(i, j). This matrix must already be
    /// a.columns x a.rows; otherwise a report at "<class>::Transpose", 1, unchanged.
    /// This matrix may be a (square) or share storage with it. A pure permutation of
    /// values, so its bits never depend on the machine. 0 when done.
    [[nodiscard]] int Transpose(const NMatrix& a);
    /// The transpose as a new owned matrix of columns x rows, named "NMatrix" with an empty
    /// object name.
    NMatrix Transpose() const;

    /// Ones on the main diagonal, zeros elsewhere, whatever the shape: 0, or 1 (silently,
    /// nothing written) without a buffer, as Fill.
    [[nodiscard]] int Identity();
    /// A new owned new_rows x new_columns matrix with ones on the main diagonal and zeros
    /// elsewhere. Dimensions as for NMatrix(int, int).
    static NMatrix Identity(int new_rows, int new_columns);
    /// The n x n identity matrix.
    static NMatrix Identity(int n) { return Identity(n, n); }

    /// `out` becomes row `row` of this matrix as a 1 x columns row vector. When out
    /// already has that shape its buffer (wrapped or owned) receives the elements,
    /// otherwise it takes a new owned buffer, as Copy does. `out` may share storage with
    /// this matrix, or be it. Refused (report at "<class>::Get_Row", 1, out unchanged)
    /// unless 0 <= row < rows and columns >= 0.
    [[nodiscard]] int Get_Row(int row, NVector& out) const;
    /// `out` becomes column `column` as a rows x 1 column vector; as Get_Row. Refused
    /// (report at "<class>::Get_Column") unless 0 <= column < columns and rows >= 0.
    [[nodiscard]] int Get_Column(int column, NVector& out) const;
    /// Row `row` takes the elements of v (read by the vector rules of NVector, so a
    /// vector of general shape gives its first column). v may share storage with this
    /// matrix. Refused (report at "<class>::Set_Row", 1, nothing changed) unless
    /// 0 <= row < rows, columns >= 0 and v's length equals columns.
    [[nodiscard]] int Set_Row(int row, const NVector& v);
    /// Column `column` takes the elements of v; as Set_Row, with v's length equal to rows
    /// (report at "<class>::Set_Column").
    [[nodiscard]] int Set_Column(int column, const NVector& v);
    ///@}

    /// \name Solvers
    /// Defined in NMatrix_solvers.cpp. Open.
    /// Each works on copies of its operands and stores its result only when it succeeds,
    /// so the receiver may be, or share storage with, any operand. A refusal writes one
    /// report, returns 1 and leaves the receiver unchanged; a shape mismatch (a negative
    /// dimension included) is found before anything is allocated or read. Results are
    /// the same bits on every processor, build and thread count: each algorithm runs in
    /// one order of operations fixed by the operands' shapes, on the calling thread. NaN
    /// and infinite elements are not refused as such: they propagate into the result.
    /// A refusal is made only when it holds whatever value a NaN stands for: where every
    /// candidate for a pivot (LU's column below the diagonal, QR's remaining column) is
    /// zero or NaN, the first NaN is taken as the pivot and propagates, so only a column
    /// of exact zeros is singular or rank deficient; a NaN Cholesky pivot propagates, and
    /// only a zero or negative one is refused. The rule decides only cases that would
    /// otherwise be refused: every other input keeps its pivots and bits.
    /// At the ends of the double range an operand whose largest magnitude is finite,
    /// non-zero and below 2^-970 or above 2^970 is scaled by a power of two into that
    /// range before it is factorised, and the result is scaled back (as LAPACK's least
    /// squares driver does), so that entries near 1e308 or subnormal ones are solved as
    /// accurately as those in between; operands inside the range are not scaled.
    /// Nothing is checked for conditioning: a nearly singular A is solved and its result
    /// may carry large errors (judge it by the residual A X - B). In the allocations
    /// below, an n x n working copy has its rows padded by up to 15 elements.
    ///@{

    /// this (n x k) = X with a X = b, for a square a (n x n) and b n x k (a column vector
    /// is an n x 1 matrix), by LU factorisation with partial pivoting. The pivot of each
    /// column is its element of largest magnitude on or below the diagonal, the first
    /// such row on a tie (a column whose candidates are all zero or NaN pivots on its
    /// first NaN). Refused unless this already has b's shape, and when every candidate
    /// for a pivot is exactly zero ("The matrix is singular."). Allocates n x n + n x k doubles, n
    /// ints, the blocked update's panels, at most 64 x (n + 256) doubles (none for
    /// n <= 64), the panels' halves, 64 x n + 1024 doubles (none for n <= 16), and the
    /// substitutions' blocks, 64 x (n - 64 + min(k, 256)) doubles (none for n <= 64 or
    /// k = 0), and for k > 256 n x 256 doubles for the columns substituted at a time.
    [[nodiscard]] int Solve(const NMatrix& a, const NMatrix& b);

    /// The determinant: the product of U's diagonal, in increasing row order from 1.0,
    /// negated when the row interchanges are odd in number. (Of a scaled into the safe
    /// range, the product is then scaled back by one ldexp.) 0.0 when the factorisation
    /// meets a column of exactly zero candidates; NaN when it pivots on a NaN; 1.0 for
    /// 0 x 0. Not square: report and NaN. May
    /// overflow to infinity or underflow to 0.0 for large n. Allocates as Solve with k = 0.
    double Determinant() const;

    /// this (n x n) = a^-1, as Solve with b the identity; refused as Solve. Allocates as
    /// Solve with k = n, and for n > 64 another 64 x n + (n + 64) x min(n, 256) doubles,
    /// n doubles and n ints (it leaves out the products with the zeros of L^-1, which
    /// changes no bit).
    [[nodiscard]] int Inverse(const NMatrix& a);

    /// this (n x n) = the lower-triangular L with L L^T = a for a symmetric positive
    /// definite a (n x n); the upper triangle of this becomes 0.0. Only the lower triangle of
    /// a (diagonal included) is read. Refused on a shape mismatch, and when a pivot is
    /// zero or negative ("The matrix is not positive definite."); a NaN pivot gives NaN
    /// in L. Allocates n x n
    /// doubles, the blocked update's panels and the panels' halves (as Solve).
    [[nodiscard]] int Cholesky(const NMatrix& a);

    /// this (n x k) = X with a X = b for a symmetric positive definite a (n x n, lower
    /// triangle read), through L L^T = a: L y = b, then L^T X = y. Refused as Cholesky,
    /// and unless this already has b's shape. Allocates n x n + n x k doubles, the
    /// blocked update's panels and the panels' halves (as Solve).
    [[nodiscard]] int Cholesky_Solve(const NMatrix& a, const NMatrix& b);

    /// this (n x k) = X minimising the 2-norm of each column of a X - b, for a of m x n
    /// with m >= n and b m x k, by Householder QR. Refused unless m >= n, b has m rows
    /// and this is n x k, and when a column's part on and below the diagonal is exactly
    /// zero as R is built ("The matrix is rank deficient."; a NaN among zeros is no
    /// refusal: it propagates). A nearly rank-deficient a is solved. Allocates m x n +
    /// m x k + max(n, k) doubles, the block reflectors' buffers, at most m x 128 +
    /// 256 x 64 + 32 x 160 doubles, and the substitution's blocks, 64 x (n - 64 + k)
    /// doubles (none for n <= 64 or k = 0).
    [[nodiscard]] int Least_Squares(const NMatrix& a, const NMatrix& b);
    ///@}

    /// \name Blocks: views of whole rows, and copies of sub-blocks
    /// Defined in NMatrix_blocks.cpp. Open.
    /// A view is a matrix that wraps part of another's buffer: writes through either land
    /// in the same elements, and the view lives no longer than the viewed buffer (the
    /// viewed matrix, or the caller's array it wraps). A const matrix gives no view: its
    /// rows are copied out with Get_Block, so no writable view of a const matrix exists.
    /// A block is given by its first row and column and its numbers of rows and columns.
    ///@{

    /// `view` becomes a wrapped count x columns matrix over rows first .. first + count - 1
    /// of this matrix (a row range of a row-major buffer is contiguous: nothing is copied).
    /// An owned buffer of `view` is released first; its names are kept. Refused (report at
    /// "<class>::View_Rows", 1, view unchanged) unless 0 <= first, 0 <= count,
    /// first + count <= rows and columns >= 0, and when `view` owns the buffer that would
    /// be viewed (releasing it would leave the view dangling).
    [[nodiscard]] int View_Rows(int first, int count, NMatrix& view);

    /// `out` becomes the block_rows x block_columns block whose first element is
    /// (row, column): when out already has that shape its buffer (wrapped or owned)
    /// receives the elements, otherwise it takes a new owned buffer, as Copy does. `out`
    /// may share storage with this matrix, or be it. Refused (report at
    /// "<class>::Get_Block", 1, out unchanged) unless 0 <= row, 0 <= column, both counts
    /// are 0 or more and the block lies within this matrix.
    [[nodiscard]] int Get_Block(int row, int column, int block_rows, int block_columns,
                                NMatrix& out) const;
    /// The block of block's shape whose first element is (row, column) takes block's
    /// elements. `block` may share storage with this matrix. Refused (report at
    /// "<class>::Set_Block", 1, nothing changed) unless 0 <= row, 0 <= column, block's
    /// dimensions are 0 or more and the block lies within this matrix.
    [[nodiscard]] int Set_Block(int row, int column, const NMatrix& block);
    ///@}

    /// \name Element-wise functions
    /// Defined in NMatrix_elementwise.cpp. Open.
    /// Each writes this(i, j) = f(a(i, j)) (or f(a(i, j), b(i, j))), one element at a time
    /// in row-major order, into this matrix, which must already have a's shape (and b's);
    /// otherwise a report at "<class>::<operation>", 1, unchanged. Any operand may be this
    /// matrix, as with Add. Every result is exactly specified by IEEE 754, so its bits are
    /// the same everywhere. Minimum and maximum order -0.0 below +0.0 and give a NaN
    /// operand's NaN (the first operand's when both are NaN), as IEEE 754-2019 minimum and
    /// maximum do.
    ///@{

    /// this(i, j) = |a(i, j)|: the sign bit cleared (a NaN keeps its payload).
    [[nodiscard]] int Abs(const NMatrix& a);
    /// this(i, j) = the square root of a(i, j), correctly rounded (IEEE 754): -0.0 gives
    /// -0.0, a negative number NaN.
    [[nodiscard]] int Sqrt(const NMatrix& a);
    /// this(i, j) = the minimum of a(i, j) and b(i, j).
    [[nodiscard]] int Elementwise_Min(const NMatrix& a, const NMatrix& b);
    /// this(i, j) = the maximum of a(i, j) and b(i, j).
    [[nodiscard]] int Elementwise_Max(const NMatrix& a, const NMatrix& b);
    /// this(i, j) = the minimum of high and the maximum of low and a(i, j): a NaN element
    /// stays NaN. Refused also (report "The bounds of Clamp are not ordered.") unless
    /// low <= high, neither being NaN.
    [[nodiscard]] int Clamp(const NMatrix& a, double low, double high);
    /// this(i, j) = function(a(i, j)), called once per element in row-major order on the
    /// calling thread. The bits are the function's: the library adds no operation of its
    /// own. Refused also (report "No function was given.") when `function` is empty.
    /// What the function throws leaves the call, with the elements written so far.
    [[nodiscard]] int Apply(const NMatrix& a, const std::function<double(double)>& function);
    ///@}

    /// \name Row-wise and column-wise work: sums, means and broadcasting
    /// Defined in NMatrix_rowwise.cpp (sums and means) and NMatrix_broadcast.cpp. Open.
    /// Each sum starts from 0.0 and adds the elements one at a time in increasing index;
    /// each mean is that sum divided once by the number of its elements, so the bits are
    /// the same on every machine. A receiver `out` takes the result's shape as Get_Row's
    /// does (its own buffer when the shape fits, else a new owned one) and may share
    /// storage with this matrix. Vector operands are read by the vector rules of NVector.
    ///@{

    /// `out` becomes the rows x 1 column vector of the sums of each row. Refused (report
    /// at "<class>::Row_Sums", 1, out unchanged) when rows or columns is negative.
    [[nodiscard]] int Row_Sums(NVector& out) const;
    /// `out` becomes the 1 x columns row vector of the sums of each column; as Row_Sums.
    [[nodiscard]] int Column_Sums(NVector& out) const;
    /// `out` becomes the rows x 1 column vector of the means of each row; refused as
    /// Row_Sums, and when columns is 0 ("The matrix has no elements.").
    [[nodiscard]] int Row_Means(NVector& out) const;
    /// `out` becomes the 1 x columns row vector of the means of each column; refused as
    /// Column_Sums, and when rows is 0.
    [[nodiscard]] int Column_Means(NVector& out) const;

    /// this(i, j) = a(i, j) + row[j]: `row` added to every row of a. This matrix must
    /// already have a's shape (report "<class>::Add_Row" with the sizes message) and row's
    /// length must be a's columns (the vector-length message); 1 and unchanged otherwise.
    /// a may be this matrix, as with Add; row may share storage with either.
    [[nodiscard]] int Add_Row(const NMatrix& a, const NVector& row);
    /// this(i, j) = a(i, j) - row[j]; as Add_Row.
    [[nodiscard]] int Sub_Row(const NMatrix& a, const NVector& row);
    /// this(i, j) = a(i, j) * row[j]; as Add_Row.
    [[nodiscard]] int Hadamard_Row(const NMatrix& a, const NVector& row);
    /// this(i, j) = a(i, j) + column[i]: `column` added to every column of a; its length
    /// must be a's rows. As Add_Row otherwise.
    [[nodiscard]] int Add_Column(const NMatrix& a, const NVector& column);
    /// this(i, j) = a(i, j) - column[i]; as Add_Column.
    [[nodiscard]] int Sub_Column(const NMatrix& a, const NVector& column);
    /// this(i, j) = a(i, j) * column[i]; as Add_Column.
    [[nodiscard]] int Hadamard_Column(const NMatrix& a, const NVector& column);
    ///@}

    /// \name Extremes and mean
    /// Defined in NMatrix_reductions.cpp. Open.
    /// Each scans the elements once in row-major order. A matrix without elements (a
    /// dimension of 0 or less) is refused: a report at "<class>::<operation>" ("The
    /// matrix has no elements.") and NaN, or 1 with row and column unchanged. NaN is
    /// handled as Max_Abs handles it: the first NaN in row-major order is the result (as
    /// it is, sign and payload kept) and its position the position. Otherwise -0.0 counts
    /// as below +0.0, and the first of equal elements is the one found.
    ///@{

    /// The smallest element.
    double Min() const;
    /// The largest element.
    double Max() const;
    /// row and column become the position of the element Min() gives: 0, or 1 refused.
    [[nodiscard]] int Min_Position(int& row, int& column) const;
    /// row and column become the position of the element Max() gives: 0, or 1 refused.
    [[nodiscard]] int Max_Position(int& row, int& column) const;
    /// Sum() divided once by rows * columns.
    double Mean() const;
    ///@}

    /// \name Standard vectors and const arrays
    /// Defined in NMatrix_values.cpp. Open.
    ///@{

    /// A new_rows x new_columns matrix over a new owned buffer holding a copy of `values`
    /// in row-major order. When values.size() differs from rows * columns a report is
    /// written at "NMatrix::NMatrix" ("The number of values does not match the shape.")
    /// and the matrix is still complete: the values that fit, then 0.0. Dimensions as for
    /// NMatrix(int, int).
    NMatrix(int new_rows, int new_columns, const std::vector<double>& values);

    /// A new owned new_rows x new_columns matrix holding a copy of the first
    /// rows * columns elements of `values`, which the caller keeps (the const form of
    /// wrapping, as a copy). A null `values` gives zeros and, unless the shape holds no
    /// element, the report of the vector form.
    static NMatrix Copy_Of(int new_rows, int new_columns, const double* values);

    /// The elements in row-major order (empty without elements).
    std::vector<double> To_Std_Vector() const;
    ///@}

    /// \name Factorisations, conditioning and value forms
    /// Defined in NMatrix_conditioning.cpp (norms, the log-determinant, the triangular
    /// and the expert solves) and NMatrix_solver_values.cpp (the value forms). Open. Each runs in
    /// one order of operations fixed by the shapes, on the calling thread, so its bits
    /// are the same on every machine and thread count. The factorisations kept for many
    /// solves are the classes NLU and NCholesky (NLU.h, NCholesky.h).
    ///@{

    /// The 1-norm: the largest column sum of |a(i, j)|, each sum from 0.0 in increasing
    /// i, the largest taken in increasing j. NaN (as Max_Abs: the first NaN in row-major
    /// order, its sign cleared) when an element is NaN; 0.0 without elements.
    /// Allocates `columns` doubles.
    double Norm_1() const;
    /// The infinity norm: the largest row sum of |a(i, j)|, each sum from 0.0 in
    /// increasing j, the largest taken in increasing i; NaN and 0.0 as Norm_1.
    double Norm_Inf() const;

    /// log |det| of this square matrix, without the over- or underflow of Determinant
    /// (diag(1e200, 1e200, 1e-200, 1e-200) gives 0, not infinity), through the LU
    /// factorisation of Determinant; `sign` becomes the determinant's sign: 1 or -1, and
    /// 0 with -infinity when the factorisation meets a column of exactly zero candidates,
    /// 0 with NaN when it pivots on a NaN. 0.0 and sign 1 for 0 x 0. Not square: report,
    /// NaN, sign unchanged. Allocates as Determinant.
    double Log_Abs_Determinant(int& sign) const;

    /// The forms of Triangular_Solve's triangle, combined with |: Lower or Upper, and
    /// Unit_Diagonal (the diagonal is taken as ones, not read) and Transposed (solve with
    /// the transpose of the triangle) as wanted.
    enum Triangular_Form : int { Lower = 0, Upper = 1, Unit_Diagonal = 2, Transposed = 4 };

    /// this (n x k) = X with op(T) X = b, T the lower or upper triangle of t (n x n) and
    /// op(T) T or T^T, as `form` says (Triangular_Form). Only the named triangle of t is
    /// read, its diagonal only without Unit_Diagonal. Order: detail/triangular.h; nothing
    /// is scaled. Refused (report, 1, unchanged) unless t is square, b has n rows and this
    /// already has b's shape; when `form` has a bit outside the Triangular_Form values;
    /// and, without Unit_Diagonal, when a diagonal element is exactly zero ("The matrix
    /// is singular."; a NaN one propagates). This matrix may be, or share storage with,
    /// t or b. Allocates n x k doubles.
    [[nodiscard]] int Triangular_Solve(const NMatrix& t, const NMatrix& b, int form);

    /// this (n x k) = X with a X = b, as LAPACK's dgesvx with equilibration: a's rows
    /// and columns scaled by powers of two (detail/equilibration.h), the scaled system
    /// factorised as Solve factorises it, solved and refined by at most
    /// five steps of iterative refinement with a deterministic stopping test
    /// (detail/refinement.h). `reciprocal_condition` receives the estimate of the scaled
    /// a's reciprocal condition number (as NLU::Reciprocal_Condition); `forward_errors`
    /// and `backward_errors` become 1 x k, as Copy makes them: for column c, a bound on
    /// max |X - X_true| / max |X| (divided by the column scaling's ratio, as dgesvx
    /// does) and the componentwise relative backward error. Refused (report, 1, every
    /// receiver unchanged) as Solve: unless a is square, b has n rows and this has b's
    /// shape, and when the scaled a is singular. This matrix may share storage with a
    /// or b. Allocates 2 n x n + 3 n x k doubles and the factorisation's work.
    [[nodiscard]] int Solve_Expert(const NMatrix& a, const NMatrix& b, double& reciprocal_condition,
                                   NMatrix& forward_errors, NMatrix& backward_errors);

    /// X with this X = b as a new owned matrix (the receiver form X.Solve(*this, b)).
    /// Refused as that form (its report, at this matrix's class name): a matrix of zeros
    /// of columns x b.columns (a negative dimension taken as 0).
    NMatrix Solve(const NMatrix& b) const;
    /// The inverse as a new owned matrix (X.Inverse(*this)); refused as that form, with
    /// zeros of columns x rows (negative dimensions taken as 0).
    NMatrix Inverse() const;
    /// The Cholesky factor L as a new owned matrix (X.Cholesky(*this)); refused as that
    /// form, with zeros of this shape (negative dimensions taken as 0).
    NMatrix Cholesky() const;
    /// X with this X = b through Cholesky, as a new owned matrix (X.Cholesky_Solve(*this,
    /// b)); refused as that form, with zeros of columns x b.columns.
    NMatrix Cholesky_Solve(const NMatrix& b) const;
    /// The least-squares X as a new owned matrix (X.Least_Squares(*this, b)); refused as
    /// that form, with zeros of columns x b.columns.
    NMatrix Least_Squares(const NMatrix& b) const;
    /// \name Makers
    /// Defined in NMatrix_makers.cpp. Open. Each static maker returns a new owned matrix
    /// named "NMatrix" with an empty object name; dimensions as for NMatrix(int, int).
    /// The random elements come from the library's own generator, whose stream and
    /// conversion to double are fixed (docs/reproducibility.md): a seed gives the same
    /// bits on every processor, compiler and standard library. Elements are drawn in
    /// row-major order, one word of the stream each: element k of a matrix is the k-th
    /// value of its seed's stream, whatever the shape.
    ///@{

    /// A new_rows x new_columns matrix with every element 1.0.
    static NMatrix Ones(int new_rows, int new_columns);
    /// A new_rows x new_columns matrix with every element `value`.
    static NMatrix Constant(int new_rows, int new_columns, double value);
    /// A count x 1 column from `first` to `last`: element 0 is first, element count - 1
    /// is last (both exact), and element i between them is first + i * step (two
    /// roundings) with step = (last - first) / (count - 1), or last / (count - 1) -
    /// first / (count - 1) when that difference overflows. count 1: first alone; count 0:
    /// 0 x 1; a negative count throws std::bad_array_new_length.
    static NMatrix Linspace(double first, double last, int count);
    /// Elements uniform in [0, 1): the stream's word w becomes (w >> 11) * 2^-53, a
    /// multiple of 2^-53 from 0.0 to 1 - 2^-53.
    static NMatrix Random(int new_rows, int new_columns, std::uint64_t seed);
    /// Elements uniform in [low, high): u as above becomes low + (high - low) * u (three
    /// roundings), and a value that rounds to high is replaced by the largest double below
    /// high. Refused unless low < high and high - low is finite (NaN and infinite bounds
    /// included): a report at "NMatrix::Random" and every element 0.0.
    static NMatrix Random(int new_rows, int new_columns, std::uint64_t seed, double low,
                          double high);
    /// Fills this matrix's elements, in row-major order, as Random(rows, columns, seed)
    /// would: 0, or 1 (silently, nothing written) without a buffer, as Fill.
    [[nodiscard]] int Fill_Random(std::uint64_t seed);
    /// Fills as Random(rows, columns, seed, low, high) would. Refused as that maker (report
    /// at "<class>::Fill_Random", 1, unchanged); otherwise as Fill_Random(seed).
    [[nodiscard]] int Fill_Random(std::uint64_t seed, double low, double high);
    ///@}

    /// \name Files
    /// Defined in NMatrix_files.cpp; the formats are parsed and written in
    /// library/detail/ (matrix_market.h, csv.h, npy.h, which give every rule) and
    /// docs/files-and-random.md describes them. Open.
    /// Each reader reads the whole input, and only when all of it is accepted does this
    /// matrix take the result, as Copy takes a source: into its own buffer (wrapped or
    /// owned) when the shapes agree, else into a new owned buffer. A refusal (a malformed,
    /// truncated or unsupported input, a shape of more than max_elements elements, a path
    /// that cannot be opened, a failed stream) writes one report saying where the input
    /// went wrong ("line 4", "byte 10", and the path for the path forms), returns 1 and
    /// leaves this matrix unchanged. Nothing is read outside the input, and the result's
    /// buffer is allocated only once the declared shape has been checked (against
    /// max_elements >= 0 and, where the format allows, against the input's length).
    /// Each writer writes this matrix's elements with every bit kept (text: 17
    /// significant digits in the C locale, whatever the global locale); refused (report,
    /// 1) for a negative dimension, and when the output fails. A path is written as
    /// path + ".tmp", then renamed over path: a failed write removes the temporary file and
    /// leaves path as it was. A stream form may leave part of its output in a failed stream.
    ///@{

    /// Reads a Matrix Market file: array or coordinate; real, double, integer or pattern
    /// (coordinate only); general or symmetric (both triangles filled). Coordinate entries
    /// at one position are added to 0.0 in file order.
    [[nodiscard]] int Read_Matrix_Market(const std::string& path, int max_elements = 2147483647);
    /// Reads a Matrix Market file from a stream; as the path form.
    [[nodiscard]] int Read_Matrix_Market(std::istream& in, int max_elements = 2147483647);
    /// Writes "%%MatrixMarket matrix array real general": the shape, then the elements
    /// column by column, one per line.
    [[nodiscard]] int Write_Matrix_Market(const std::string& path) const;
    /// Writes the Matrix Market form to a stream; as the path form.
    [[nodiscard]] int Write_Matrix_Market(std::ostream& out) const;

    /// Reads CSV: one row per line, values separated by commas, every row as long as the
    /// first; numbers as std::from_chars reads them (also "inf", "nan"), a leading '+'
    /// allowed, blanks around a value ignored. An empty input is 0 x 0.
    [[nodiscard]] int Read_CSV(const std::string& path, int max_elements = 2147483647);
    /// Reads CSV from a stream; as the path form.
    [[nodiscard]] int Read_CSV(std::istream& in, int max_elements = 2147483647);
    /// Writes one line per row, values with 17 significant digits joined by commas;
    /// infinities as "inf" and "-inf", NaN as "nan" or "-nan" (its payload is not kept).
    /// A matrix of 0 rows is an empty file, so 0 x n reads back as 0 x 0.
    [[nodiscard]] int Write_CSV(const std::string& path) const;
    /// Writes CSV to a stream; as the path form.
    [[nodiscard]] int Write_CSV(std::ostream& out) const;

    /// Reads NumPy's .npy (versions 1.0, 2.0 and 3.0) of 8-byte floats, little- or
    /// big-endian, in C or Fortran order; a shape (r, c) is r x c and (n,) an n x 1 column.
    /// Bits are kept exactly, NaN payloads included, on every host.
    [[nodiscard]] int Read_Npy(const std::string& path, int max_elements = 2147483647);
    /// Reads .npy bytes from a stream (open it in binary mode); as the path form.
    [[nodiscard]] int Read_Npy(std::istream& in, int max_elements = 2147483647);
    /// Writes .npy version 1.0: '<f8', C order, shape (rows, columns), every bit kept.
    [[nodiscard]] int Write_Npy(const std::string& path) const;
    /// Writes .npy bytes to a stream (open it in binary mode); as the path form.
    [[nodiscard]] int Write_Npy(std::ostream& out) const;
    ///@}

    /// \name Fields
    /// Released in 1.0.0: their order, types and meaning.
    ///@{
    double* data = nullptr;  ///< Row-major elements; see the storage states above.
    int rows = 0;            ///< Number of rows.
    int columns = 0;         ///< Number of columns.
    bool owns_data = false;  ///< True when `data` was allocated by this matrix.

    ///@}

  private:
    /// v[i] * x into v[i] for i < count, by the vectorised loop chosen for this processor.
    static void scale_elements(double* v, std::size_t count, double x);

    /// rows * columns when both are positive, else 0.
    std::size_t element_count() const {
        return rows > 0 && columns > 0
                   ? static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)
                   : 0;
    }
    bool in_range(int row, int column) const {
        return data != nullptr && row >= 0 && row < rows && column >= 0 && column < columns;
    }
};

/// x * every element of m, as a new matrix (Arithmetic; inline). \since 1.0.0
inline NMatrix operator*(double x, const NMatrix& m) {
    NMatrix result(m.rows, m.columns, nullptr);
    result.Copy(m);
    result.Scalar_Product(x);
    return result;
}

/// Every element of m * x, as a new matrix; the same as x * m. \since 1.0.0
inline NMatrix operator*(const NMatrix& m, double x) {
    return x * m;
}

/// \name Const operands and exchange
/// Free functions, defined in NMatrix_values.cpp. Open.
///@{

/// l + r for a const left operand, as the member operator+ (report at
/// "<class of l>::operator+" and zeros of r's shape on a mismatch). A non-const left
/// operand still calls the member, which is the better match.
NORVALIN_EXPORT NMatrix operator+(const NMatrix& l, const NMatrix& r);
/// l - r for a const left operand, as the member operator-.
NORVALIN_EXPORT NMatrix operator-(const NMatrix& l, const NMatrix& r);
/// l x r for a const left operand, as the member operator*.
NORVALIN_EXPORT NMatrix operator*(const NMatrix& l, const NMatrix& r);

/// Exchanges the buffers, shapes and ownership of a and b, whatever their shapes, without
/// copying or allocating; the class and object names stay with each object. Found by
/// argument-dependent lookup: `using std::swap; swap(a, b);`. operator= copies only
/// between equal shapes, so std::swap called by its qualified name, and the standard
/// containers and algorithms that move elements by assignment (std::sort, erasing from a
/// std::vector), lose data between matrices of different shapes: keep matrices of
/// several shapes in containers of pointers, or swap them with this function.
NORVALIN_EXPORT void swap(NMatrix& a, NMatrix& b) noexcept;
///@}

/// Writes the rows of m as Print frames them, "| v v v |" and a newline each, without
/// banner or description and without flushing. Values are written with the stream's own
/// format (flags, precision; a width set before the call applies to every value), so
/// `os << std::setprecision(17) << m` writes values that read back exactly. The stream's
/// flags and precision are left as they were; its width is 0 afterwards. (Text, defined in
/// NMatrix.cpp; open.)
NORVALIN_EXPORT std::ostream& operator<<(std::ostream& os, const NMatrix& m);

}  // namespace Norvalin

#endif  // NORVALIN_NMATRIX_H
