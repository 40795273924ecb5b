// SPDX-License-Identifier: MIT
// Norvalin: an LU factorisation kept for any number of solves.
#ifndef NORVALIN_NLU_H
#define NORVALIN_NLU_H

#include <memory>
#include <vector>

#include "NMatrix.h"
#include "NObject.h"

namespace Norvalin {

/// The LU factorisation with partial pivoting of a square matrix, P A = L U, kept so that
/// any number of right-hand sides are solved without factorising again.
///
/// The object owns a copy of the factors (value semantics: copies are deep, moves take
/// the factors over and leave the source empty). Until a Factor succeeds it is empty:
/// every other operation then writes a report ("No matrix has been factorised.") and
/// returns 1 or its documented fallback. A refused Factor keeps the factors it had.
///
/// The factorisation is that of NMatrix::Solve, with the same pivots, the same scaling
/// into the safe range and the same order of operations, so Solve here gives the bits of
/// NMatrix::Solve and Determinant those of NMatrix::Determinant, on every machine and
/// thread count. Reports are located at the class name, "NLU::Factor" and so on.
///
///     Norvalin::NLU lu;
///     if (lu.Factor(a) == 0) {
///         int status = lu.Solve(x, b);  // x = a^-1 b, for as many b as needed
///     }
class NORVALIN_EXPORT NLU : public NObject {
  public:
    /// An empty factorisation, class name "NLU".
    NLU();
    /// A deep copy of the factors and the names.
    NLU(const NLU& source);
    /// Takes over the factors and the names; the source is left empty.
    NLU(NLU&& source) noexcept;
    /// Replaces the factors and the names by a deep copy of the source's.
    NLU& operator=(const NLU& source);
    /// Takes over the source's factors and names; the source is left empty.
    NLU& operator=(NLU&& source) noexcept;
    ~NLU() override;

    /// Factorises the square a (n x n, n >= 0): P a = L U, the pivot of each column its
    /// element of largest magnitude on or below the diagonal, the first such row on a
    /// tie (a column of zeros and NaN pivots on its first NaN), as NMatrix::Solve.
    /// Refused (report, 1, the factors kept as they were) when a is not square
    /// ("Specified matrix is not square.") and when every candidate for a pivot of a
    /// column is exactly zero ("The matrix is singular."). Zero_Pivot then names that
    /// column. Allocates n x n doubles (rows padded by up to 15), n ints and the blocked
    /// update's panels.
    [[nodiscard]] int Factor(const NMatrix& a);

    /// True once a Factor has succeeded (and the factors have not been moved away).
    bool Is_Factored() const;
    /// The order n of the factorised matrix; 0 when empty.
    int Order() const;
    /// The 0-based column whose pivot candidates were all exactly zero, found by the last
    /// Factor of a square matrix; -1 when that Factor succeeded, or before any.
    int Zero_Pivot() const { return zero_pivot_; }

    /// x (n x k) = a^-1 b for the factorised a and any b of n rows and k >= 0 columns;
    /// x takes b's shape as NMatrix::Copy does (its own buffer when the shape is b's,
    /// else a new owned one). x may be b. Refused (report, 1, x unchanged) when empty,
    /// and unless b.rows == n and b.columns >= 0 ("The sizes of two matrixes are not
    /// consistent."). The bits of x.Solve(a, b).
    [[nodiscard]] int Solve(NMatrix& x, const NMatrix& b) const;
    /// x = a^-T b: U^T y = b, then L^T z = y, then the interchanges undone in decreasing
    /// order (detail/triangular.h); refused as Solve.
    [[nodiscard]] int Solve_Transposed(NMatrix& x, const NMatrix& b) const;

    /// The determinant of a, with the bits of a.Determinant(); may over- or underflow
    /// (see Log_Abs_Determinant). Empty: report and NaN.
    double Determinant() const;
    /// log |det a|, computed without over- or underflow, and its sign into `sign` (1 or
    /// -1; 0 with a NaN result). Empty: report, NaN, sign unchanged.
    double Log_Abs_Determinant(int& sign) const;
    /// An estimate of 1 / (|a|_1 |a^-1|_1), as LAPACK's dgecon: |a^-1|_1 by Hager's
    /// method refined by Higham, in one fixed order (detail/condition.h): at most five
    /// iterations, ties to the first largest element. 1.0 for n = 0; 0.0 when a norm
    /// is infinite; NaN when a's elements hold a NaN. Empty: report and NaN.
    double Reciprocal_Condition() const;

    /// L (n x n, unit diagonal, zeros above it) as a new owned matrix. Empty: report and
    /// a 0 x 0 matrix.
    NMatrix Lower() const;
    /// U (n x n, zeros below the diagonal), scaled back from the safe range (an element
    /// beyond the double range then over- or underflows). Empty: report and 0 x 0.
    NMatrix Upper() const;
    /// The interchanges, as LAPACK's ipiv but from 0: step j swapped rows j and
    /// Pivots()[j]. Empty: report and no element.
    std::vector<int> Pivots() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
    int zero_pivot_ = -1;
    /// The report `empty` when there is no factorisation; true when there is one.
    bool factored_or_report(const char* operation) const;
};

}  // namespace Norvalin

#endif  // NORVALIN_NLU_H
