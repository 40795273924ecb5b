// SPDX-License-Identifier: MIT
// Norvalin: the symmetric eigenproblem, the singular value decomposition and what
// follows from them.
#ifndef NORVALIN_NDECOMPOSITIONS_H
#define NORVALIN_NDECOMPOSITIONS_H

#include "NMatrix.h"

namespace Norvalin {

/// \name Decompositions
/// Free functions, the receivers first and the operand `a` last, defined in
/// NDecompositions.cpp over the algorithms of detail/ (tridiagonal.h, symmetric_qr.h,
/// bidiagonal.h, bidiagonal_svd.h, bidiagonal_vectors.h). Each computes its whole result aside and stores it only when it
/// succeeds, so a receiver may be, or share storage with, an operand; the receivers
/// themselves must be distinct objects. A receiver takes the result's shape as
/// NMatrix::Copy does: its buffer (wrapped or owned) is reused when the shape already
/// matches, otherwise it gets a new owned buffer. Every new buffer is allocated before
/// any receiver is changed, so memory exhaustion (std::bad_alloc) leaves them all as
/// they were.
///
/// Refusals write one report at "<class name of a>::<function>" (so
/// "NMatrix::Symmetric_Eigen") and return 1 (Rank: -1; Norm_2 and Condition_2: NaN),
/// leaving every receiver unchanged:
///  - "Specified matrix is not square." (Symmetric_Eigen), "The shape of the matrix is
///    invalid." (a negative dimension, the others);
///  - "The matrix has an element that is not finite.": a NaN or an infinity among the
///    elements read (the lower triangle for Symmetric_Eigen, every element otherwise;
///    b's too for Minimum_Norm_Least_Squares). An iteration on them would not converge
///    to anything meaningful, so they are refused before any work;
///  - "The iteration did not converge.": the QL iteration of a block of at most 32 rows
///    past 30 iterations per row, a root of a secular equation past 30 iterations, or
///    the bidiagonal singular value iteration past its limits (bidiagonal_svd.h);
///  - Minimum_Norm_Least_Squares: "The sizes of two matrixes are not consistent." when
///    b's rows are not a's; Rank, Minimum_Norm_Least_Squares: "The tolerance is
///    invalid." for a negative or NaN tolerance.
///
/// Every result has one order of operations fixed by the shapes (documented in the
/// headers of detail/), so its bits are the same on every build and thread count.
/// Algorithms: blocked Householder tridiagonalisation, divide and conquer on the
/// tridiagonal matrix (implicit QL on blocks of at most 32 rows) and the reflectors
/// applied in blocks (symmetric); Householder bidiagonalisation, divide and conquer on
/// the bidiagonal matrix and the reflectors applied back (singular values), accurate to
/// a few eps times the largest singular value.
///
///     Norvalin::NMatrix a{{2, 1}, {1, 2}};
///     Norvalin::NMatrix values, vectors;
///     if (Norvalin::Symmetric_Eigen(values, vectors, a) == 0) { /* values: 1, 3 */ }
///@{

/// The eigenvalues of the symmetric n x n a in ascending order, as an n x 1 values.
/// Only the lower triangle of a is read (the upper one may hold anything).
[[nodiscard]] NORVALIN_EXPORT int Symmetric_Eigen(NMatrix& values, const NMatrix& a);

/// The eigenvalues (n x 1, ascending) and orthonormal eigenvectors (n x n, column j the
/// eigenvector of values(j)) of the symmetric a, of which the lower triangle is read.
[[nodiscard]] NORVALIN_EXPORT int Symmetric_Eigen(NMatrix& values, NMatrix& vectors,
                                                  const NMatrix& a);

/// The singular values of the m x n a, min(m, n) x 1, in descending order.
[[nodiscard]] NORVALIN_EXPORT int Singular_Values(NMatrix& s, const NMatrix& a);

/// The thin singular value decomposition a = u diag(s) v^T: u m x r and v n x r with
/// orthonormal columns, s r x 1 descending, r = min(m, n). Columns for zero singular
/// values complete u and v to orthonormal sets.
[[nodiscard]] NORVALIN_EXPORT int SVD(NMatrix& u, NMatrix& s, NMatrix& v, const NMatrix& a);

/// The number of singular values of a above max(m, n) * s_max * eps (eps = 2^-52, the
/// product computed left to right); 0 for an empty a; -1 with a report on refusal.
NORVALIN_EXPORT int Rank(const NMatrix& a);

/// The number of singular values of a above `tolerance` (>= 0); -1 with a report on
/// refusal.
NORVALIN_EXPORT int Rank(const NMatrix& a, double tolerance);

/// The 2-norm of a, its largest singular value; 0.0 for an empty a; NaN with a report
/// on refusal.
NORVALIN_EXPORT double Norm_2(const NMatrix& a);

/// The 2-norm condition number s_max / s_min over the min(m, n) singular values of a:
/// +infinity when s_min is 0 (a singular, or zero), 1.0 for an empty a (as Determinant
/// gives 1.0 for 0 x 0); NaN with a report on refusal.
NORVALIN_EXPORT double Condition_2(const NMatrix& a);

/// The pseudo-inverse of the m x n a, n x m: v diag(1 / s) u^T over the singular values
/// above Rank's default tolerance (the others taken as zero).
[[nodiscard]] NORVALIN_EXPORT int Pseudo_Inverse(NMatrix& x, const NMatrix& a);

/// An orthonormal basis of the null space of the m x n a, n x (n - Rank(a)): the right
/// singular vectors of the singular values at or below Rank's default tolerance.
[[nodiscard]] NORVALIN_EXPORT int Null_Space(NMatrix& basis, const NMatrix& a);

/// The minimum-norm solution x (n x k) of min ||a x - b|| for the m x n a and the m x k
/// b, through the singular value decomposition, with the singular values above Rank's
/// default tolerance; `rank` receives the number used.
[[nodiscard]] NORVALIN_EXPORT int Minimum_Norm_Least_Squares(NMatrix& x, int& rank,
                                                             const NMatrix& a, const NMatrix& b);

/// Minimum_Norm_Least_Squares with the singular values above `tolerance` (>= 0).
[[nodiscard]] NORVALIN_EXPORT int Minimum_Norm_Least_Squares(NMatrix& x, int& rank,
                                                             const NMatrix& a, const NMatrix& b,
                                                             double tolerance);

///@}

/// \name Value forms
/// The decompositions as new owned matrices (SVD's three in one aggregate), defined in
/// NDecompositions_values.cpp: each runs the receiver form above into a new matrix of
/// zeros of its result's shape (a negative dimension taken as 0), so it refuses exactly
/// as that form does (the same report at "<class name of a>::<function>") and then
/// returns those zeros. Null_Space, whose width depends on the rank, returns a 0 x 0
/// matrix on refusal.
///
///     Norvalin::NMatrix s = Norvalin::Singular_Values(Norvalin::NMatrix{{3, 0}, {0, 4}});
///@{

/// The eigenvalues of the symmetric a, ascending, n x 1 (lower triangle read); zeros of
/// rows x 1 on refusal.
NORVALIN_EXPORT NMatrix Symmetric_Eigen(const NMatrix& a);
/// The singular values of a, descending, min(m, n) x 1; zeros of that shape on refusal.
NORVALIN_EXPORT NMatrix Singular_Values(const NMatrix& a);
/// The pseudo-inverse of the m x n a, n x m; zeros of n x m on refusal.
NORVALIN_EXPORT NMatrix Pseudo_Inverse(const NMatrix& a);
/// An orthonormal basis of a's null space, n x (n - rank); 0 x 0 on refusal.
NORVALIN_EXPORT NMatrix Null_Space(const NMatrix& a);
/// The minimum-norm least-squares solution of a x = b, n x k, with Rank's default
/// tolerance; zeros of n x k on refusal.
NORVALIN_EXPORT NMatrix Minimum_Norm_Least_Squares(const NMatrix& a, const NMatrix& b);
/// Minimum_Norm_Least_Squares with the singular values above `tolerance` (>= 0).
NORVALIN_EXPORT NMatrix Minimum_Norm_Least_Squares(const NMatrix& a, const NMatrix& b,
                                                   double tolerance);

/// The three results of SVD's value form, owned, for a structured binding:
///
///     auto [u, s, v] = Norvalin::SVD(a);
struct NSVD {
    NMatrix u;  ///< m x min(m, n), orthonormal columns
    NMatrix s;  ///< min(m, n) x 1, descending
    NMatrix v;  ///< n x min(m, n), orthonormal columns
};

/// The thin singular value decomposition of the m x n a as SVD(u, s, v, a) gives it;
/// zeros of those shapes on refusal.
NORVALIN_EXPORT NSVD SVD(const NMatrix& a);

///@}

/// \name General eigenvalues
/// The eigenvalues of a general (nonsymmetric) square matrix, defined in
/// NDecompositions_general.cpp over detail/hessenberg_qr.h: Householder reduction to
/// upper Hessenberg form, then the implicit double-shift QR iteration to real Schur form
/// (no balancing; the operand is scaled exactly by a power of two first, as the
/// decompositions above are). Receivers, staging and memory exhaustion as above.
///
/// Refusals write one report at "<class name of a>::General_Eigenvalues" and return 1,
/// leaving both receivers unchanged: "Specified matrix is not square." (a negative
/// dimension too), "The matrix has an element that is not finite." (any element), "The
/// iteration did not converge." (past 30 n QR sweeps in all).
///
///     Norvalin::NMatrix a{{0, -1}, {1, 0}};
///     Norvalin::NMatrix re, im;
///     if (Norvalin::General_Eigenvalues(re, im, a) == 0) { /* re: 0, 0; im: 1, -1 */ }
///@{

/// The eigenvalues real(i) + i imaginary(i) of the n x n a, each receiver n x 1.
/// Their order is that of the diagonal of the real Schur form the iteration reaches
/// (the order in which the deflation finds them, each at its own row): a real
/// eigenvalue has imaginary part exactly 0.0; a complex pair takes two adjacent rows,
/// with equal real parts and opposite imaginary parts, the positive one first.
[[nodiscard]] NORVALIN_EXPORT int General_Eigenvalues(NMatrix& real, NMatrix& imaginary,
                                                      const NMatrix& a);

/// The two results of General_Eigenvalues' value form, owned, for a structured binding:
///
///     auto [re, im] = Norvalin::General_Eigenvalues(a);
struct NEigenvalues {
    NMatrix real;       ///< n x 1, the real parts
    NMatrix imaginary;  ///< n x 1, the imaginary parts
};

/// The eigenvalues of the n x n a as General_Eigenvalues(real, imaginary, a) gives them
/// (defined in NDecompositions_values.cpp with the other value forms); zeros of
/// rows x 1 each on refusal, the report as the receiver form's.
NORVALIN_EXPORT NEigenvalues General_Eigenvalues(const NMatrix& a);

///@}

}  // namespace Norvalin

#endif  // NORVALIN_NDECOMPOSITIONS_H
