// SPDX-License-Identifier: MIT
// Norvalin: a Cholesky factorisation kept for any number of solves.
#ifndef NORVALIN_NCHOLESKY_H
#define NORVALIN_NCHOLESKY_H

#include <memory>

#include "NMatrix.h"
#include "NObject.h"

namespace Norvalin {

/// The Cholesky factorisation L L^T = A of a symmetric positive definite matrix, kept so
/// that any number of right-hand sides are solved without factorising again.
///
/// Ownership, emptiness and refusals as NLU: the object owns a copy of L (copies are
/// deep, moves leave the source empty); until a Factor succeeds every other operation
/// writes a report ("No matrix has been factorised."); a refused Factor keeps the
/// factor it had. The factorisation is that of NMatrix::Cholesky (only a's lower
/// triangle is read), so Lower gives the bits of x.Cholesky(a) and Solve those of
/// x.Cholesky_Solve(a, b). Reports are located at "NCholesky::<operation>".
class NORVALIN_EXPORT NCholesky : public NObject {
  public:
    /// An empty factorisation, class name "NCholesky".
    NCholesky();
    /// A deep copy of the factor and the names.
    NCholesky(const NCholesky& source);
    /// Takes over the factor and the names; the source is left empty.
    NCholesky(NCholesky&& source) noexcept;
    /// Replaces the factor and the names by a deep copy of the source's.
    NCholesky& operator=(const NCholesky& source);
    /// Takes over the source's factor and names; the source is left empty.
    NCholesky& operator=(NCholesky&& source) noexcept;
    ~NCholesky() override;

    /// Factorises the symmetric positive definite a (n x n, n >= 0) from its lower
    /// triangle, as NMatrix::Cholesky. Refused (report, 1, the factor kept as it was)
    /// when a is not square ("Specified matrix is not square.") and when a pivot is zero
    /// or negative ("The matrix is not positive definite."); Zero_Pivot then names its
    /// column. A NaN pivot is not refused: it propagates into L. Allocates n x n doubles
    /// (rows padded) and the blocked update's panels; twice that on a refusal, which
    /// factorises leading blocks again to find the column.
    [[nodiscard]] int Factor(const NMatrix& a);

    /// True once a Factor has succeeded (and the factor has not been moved away).
    bool Is_Factored() const;
    /// The order n of the factorised matrix; 0 when empty.
    int Order() const;
    /// The 0-based column whose pivot was zero or negative, found by the last Factor of
    /// a square matrix; -1 when that Factor succeeded, or before any.
    int Zero_Pivot() const { return zero_pivot_; }

    /// x (n x k) = a^-1 b for any b of n rows and k >= 0 columns; x takes b's shape as
    /// NMatrix::Copy does and may be b. Refused (report, 1, x unchanged) when empty, and
    /// unless b.rows == n and b.columns >= 0 ("The sizes of two matrixes are not
    /// consistent.").
    [[nodiscard]] int Solve(NMatrix& x, const NMatrix& b) const;

    /// det a = (the product of L's diagonal in increasing order from 1.0) squared, scaled
    /// back from the safe range by one ldexp; may over- or underflow. Empty: report, NaN.
    double Determinant() const;
    /// log det a without over- or underflow (twice the log of L's diagonal product,
    /// detail/log_determinant.h); `sign` becomes 1 (0 with a NaN result). Empty: report,
    /// NaN, sign unchanged.
    double Log_Abs_Determinant(int& sign) const;
    /// An estimate of 1 / (|a|_1 |a^-1|_1), as LAPACK's dpocon, by the estimator of
    /// NLU::Reciprocal_Condition; |a|_1 read from a's lower triangle. Empty: report, NaN.
    double Reciprocal_Condition() const;

    /// L (n x n, zeros above the diagonal) as a new owned matrix, the bits of
    /// x.Cholesky(a). Empty: report and a 0 x 0 matrix.
    NMatrix Lower() const;

  private:
    struct State;
    std::unique_ptr<State> state_;
    int zero_pivot_ = -1;
    bool factored_or_report(const char* operation) const;
};

}  // namespace Norvalin

#endif  // NORVALIN_NCHOLESKY_H
