// SPDX-License-Identifier: MIT
// Norvalin: dense row-major matrix of doubles.
#ifndef NORVALIN_NMATRIX_H
#define NORVALIN_NMATRIX_H

#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iosfwd>
#include <string>

#include "NObject.h"

namespace Norvalin {

class NVector;

/// A dense matrix of doubles stored row by row: element (r, c) is data[c + r * columns].
///
/// Storage is in one of three states:
///  - none:    `data` is null (default construction, or a copy of such a matrix);
///  - wrapped: `data` is an array owned by the caller, who keeps it alive, holding at
///             least rows * columns elements, for as long as the matrix uses it. The
///             matrix never releases or reallocates it; writes land in it;
///  - owned:   `data` was allocated by this matrix (array new) and is released by it.
/// Only Copy(const NMatrix&) with a source of another shape changes the state (to owned).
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
    /// was and no report is written. \since 1.0.0
    NMatrix operator=(const NMatrix& source);
    ///@}

    /// \name Text
    /// Defined in NMatrix.cpp, or inline here. Released in 1.0.0: ToString and both
    /// Print. Open: the streaming operator<< (a free function below the class).
    ///@{

    /// "Class Name: ..\nObject Name: ..\nMatrix Size: (rows,columns)\n". \since 1.0.0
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
    /// less than 1.6 x 10^7 floating-point operations: small products run on the calling
    /// thread alone. Each element is computed by one thread in the same order, so
    /// the bits equal Multi(a, b)'s for every thread count. Same refusals and report as
    /// Multi(a, b) (location NMatrix::Multi); 1 on refusal, 0 otherwise.
    int Multi(const NMatrix& a, const NMatrix& b, int threads);

    /// this(i, j) = a(i, j) * b(i, j): the element-wise product, one IEEE multiplication
    /// per element. Any of a and b may be this matrix. 0, or 1 (report at
    /// "<class>::Hadamard", unchanged) unless this, a and b all have the same shape.
    int Hadamard(const NMatrix& a, const NMatrix& b);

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
    int Transpose(const NMatrix& a);
    /// The transpose as a new owned matrix of columns x rows, named "NMatrix" with an empty
    /// object name.
    NMatrix Transpose() const;

    /// Ones on the main diagonal, zeros elsewhere, whatever the shape: 0, or 1 (silently,
    /// nothing written) without a buffer, as Fill.
    int Identity();
    /// A new owned new_rows x new_columns matrix with ones on the main diagonal and zeros
    /// elsewhere. Dimensions as for NMatrix(int, int).
    static NMatrix Identity(int new_rows, int new_columns);
    /// The n x n identity matrix.
    static NMatrix Identity(int n) { return Identity(n, n); }

    /// `out` becomes row `row` of this matrix as a 1 x columns row vector: when out
    /// already has that shape its buffer (wrapped or owned) receives the elements,
    /// otherwise it takes a new owned buffer, as Copy does. `out` may share storage with
    /// this matrix, or be it. Refused (report at "<class>::Get_Row", 1, out unchanged)
    /// unless 0 <= row < rows and columns >= 0.
    int Get_Row(int row, NVector& out) const;
    /// `out` becomes column `column` as a rows x 1 column vector; as Get_Row. Refused
    /// (report at "<class>::Get_Column") unless 0 <= column < columns and rows >= 0.
    int Get_Column(int column, NVector& out) const;
    /// Row `row` takes the elements of v (read by the vector rules of NVector, so a
    /// vector of general shape gives its first column). v may share storage with this
    /// matrix. Refused (report at "<class>::Set_Row", 1, nothing changed) unless
    /// 0 <= row < rows, columns >= 0 and v's length equals columns.
    int Set_Row(int row, const NVector& v);
    /// Column `column` takes the elements of v; as Set_Row, with v's length equal to rows
    /// (report at "<class>::Set_Column").
    int Set_Column(int column, const NVector& v);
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
    /// is an n x 1 matrix), by LU factorisation with partial pivoting: the pivot of each
    /// column is its element of largest magnitude on or below the diagonal, the first
    /// such row on a tie (a column whose candidates are all zero or NaN pivots on its
    /// first NaN). Refused unless this already has b's shape, and when every candidate
    /// for a pivot is exactly zero ("The matrix is singular."). Allocates n x n + n x k doubles, n
    /// ints, the blocked update's panels, at most 64 x (n + 256) doubles (none for
    /// n <= 64), the panels' halves, 64 x n + 1024 doubles (none for n <= 16), and the
    /// substitutions' blocks, 64 x (n - 64 + min(k, 256)) doubles (none for n <= 64 or
    /// k = 0), and for k > 256 n x 256 doubles for the columns substituted at a time.
    int Solve(const NMatrix& a, const NMatrix& b);

    /// The determinant: the product of U's diagonal, in increasing row order from 1.0,
    /// negated when the row interchanges are odd in number (of a scaled into the safe
    /// range, the product is then scaled back by one ldexp). 0.0 when the factorisation
    /// meets a column of exactly zero candidates; NaN when it pivots on a NaN; 1.0 for
    /// 0 x 0. Not square: report and NaN. May
    /// overflow to infinity or underflow to 0.0 for large n. Allocates as Solve with k = 0.
    double Determinant() const;

    /// this (n x n) = a^-1, as Solve with b the identity; refused as Solve. Allocates as
    /// Solve with k = n, and for n > 64 another 64 x n + (n + 64) x min(n, 256) doubles,
    /// n doubles and n ints (it leaves out the products with the zeros of L^-1, which
    /// changes no bit).
    int Inverse(const NMatrix& a);

    /// this (n x n) = the lower-triangular L with L L^T = a for a symmetric positive
    /// definite a (n x n); the upper triangle of this becomes 0.0. Only the lower triangle of
    /// a (diagonal included) is read. Refused on a shape mismatch, and when a pivot is
    /// zero or negative ("The matrix is not positive definite."); a NaN pivot gives NaN
    /// in L. Allocates n x n
    /// doubles, the blocked update's panels and the panels' halves (as Solve).
    int Cholesky(const NMatrix& a);

    /// this (n x k) = X with a X = b for a symmetric positive definite a (n x n, lower
    /// triangle read), through L L^T = a: L y = b, then L^T X = y. Refused as Cholesky,
    /// and unless this already has b's shape. Allocates n x n + n x k doubles, the
    /// blocked update's panels and the panels' halves (as Solve).
    int Cholesky_Solve(const NMatrix& a, const NMatrix& b);

    /// this (n x k) = X minimising the 2-norm of each column of a X - b, for a of m x n
    /// with m >= n and b m x k, by Householder QR. Refused unless m >= n, b has m rows
    /// and this is n x k, and when a column's part on and below the diagonal is exactly
    /// zero as R is built ("The matrix is rank deficient."; a NaN among zeros is no
    /// refusal: it propagates). A nearly rank-deficient a is solved. Allocates m x n + m x k
    /// + max(n, k) doubles, the block reflectors' buffers, at most m x 128 + 256 x 64 +
    /// 32 x 160 doubles, and the substitution's blocks, 64 x (n - 64 + k) doubles (none for
    /// n <= 64 or k = 0).
    int Least_Squares(const NMatrix& a, const NMatrix& b);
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

/// Writes the rows of m as Print frames them, "| v v v |" and a newline each, without
/// banner or description and without flushing. Values are written with the stream's own
/// format (flags, precision; a width set before the call applies to every value), so
/// `os << std::setprecision(17) << m` writes values that read back exactly. The stream's
/// flags and precision are left as they were; its width is 0 afterwards. (Text, defined in
/// NMatrix.cpp; open.)
NORVALIN_EXPORT std::ostream& operator<<(std::ostream& os, const NMatrix& m);

}  // namespace Norvalin

#endif  // NORVALIN_NMATRIX_H
