// SPDX-License-Identifier: MIT
// Norvalin internal: every error report of the library, in one table. A report is
// written as "<class name of the object concerned><operation>" and the message, through
// IO::NError_Output::Puts. Not installed, not part of the public interface.
#ifndef NORVALIN_REPORTS_H
#define NORVALIN_REPORTS_H

#include "NError_Output.h"
#include "NObject.h"

namespace Norvalin {
namespace reports {

/// The suffix of a report's location (after the class name) and its message.
struct Report {
    const char* operation;
    const char* message;
};

constexpr const char* kSizes = "The sizes of two matrixes are not consistent.";
constexpr const char* kRowRange = "Specified row is out of range.";
constexpr const char* kColumnRange = "Specified column is out of range.";
constexpr const char* kVectorLength = "The length of vector does not match the matrix.";
constexpr const char* kSingular = "The matrix is singular.";
constexpr const char* kNotPositiveDefinite = "The matrix is not positive definite.";
constexpr const char* kRankDeficient = "The matrix is rank deficient.";
constexpr const char* kVectorShapes = "Shapes of specified vector are invalid.";

// NMatrix.cpp: storage, copying and assignment.
constexpr Report kRagged{"::NMatrix", "Rows of the initializer list are not of one length."};
constexpr Report kReshape{"::Reshape", "The size of matrix must not be changed."};
constexpr Report kAssign{"::operator=", kSizes};

// NMatrix_arithmetic.cpp.
constexpr Report kAdd{"::Add", kSizes};
constexpr Report kSub{"::Sub", kSizes};
constexpr Report kHadamard{"::Hadamard", kSizes};
constexpr Report kMulti{"::Multi", "Error of matrix size in calculating Multi!"};
constexpr Report kPlus{"::operator+", kSizes};
constexpr Report kMinus{"::operator-", kSizes};
constexpr Report kTimes{"::operator*", kSizes};

// NMatrix_shape.cpp.
constexpr Report kTranspose{"::Transpose", kSizes};
constexpr Report kGetRow{"::Get_Row", kRowRange};
constexpr Report kGetColumn{"::Get_Column", kColumnRange};
constexpr Report kSetRow{"::Set_Row", kRowRange};
constexpr Report kSetRowLength{"::Set_Row", kVectorLength};
constexpr Report kSetColumn{"::Set_Column", kColumnRange};
constexpr Report kSetColumnLength{"::Set_Column", kVectorLength};

// NMatrix_solvers.cpp.
constexpr Report kSolve{"::Solve", "Error of matrix size in calculating Solve!"};
constexpr Report kSolveSingular{"::Solve", kSingular};
constexpr Report kDeterminant{"::Determinant", "Specified matrix is not square."};
constexpr Report kInverse{"::Inverse", "Error of matrix size in calculating Inverse!"};
constexpr Report kInverseSingular{"::Inverse", kSingular};
constexpr Report kCholesky{"::Cholesky", "Error of matrix size in calculating Cholesky!"};
constexpr Report kCholeskyNotPositive{"::Cholesky", kNotPositiveDefinite};
constexpr Report kCholeskySolve{"::Cholesky_Solve",
                                "Error of matrix size in calculating Cholesky_Solve!"};
constexpr Report kCholeskySolveNotPositive{"::Cholesky_Solve", kNotPositiveDefinite};
constexpr Report kLeastSquares{"::Least_Squares",
                               "Error of matrix size in calculating Least_Squares!"};
constexpr Report kLeastSquaresRank{"::Least_Squares", kRankDeficient};

// NVector.cpp.
constexpr Report kVectorType{"::NVector", "Specified vector type is invalid."};
constexpr Report kCrossProduct{"::Cross_Product", kVectorShapes};
constexpr Report kDotProduct{"::Dot_Product", kVectorShapes};
constexpr Report kRangeCopy{"::Copy(NVector, int, int, int)",
                            "Specified range or position is inappropriate."};

// NDecompositions.cpp.
constexpr const char* kNotSquare = "Specified matrix is not square.";
constexpr const char* kInvalidShape = "The shape of the matrix is invalid.";
constexpr const char* kNotFinite = "The matrix has an element that is not finite.";
constexpr const char* kNoConvergence = "The iteration did not converge.";
constexpr const char* kInvalidTolerance = "The tolerance is invalid.";
constexpr Report kSymmetricEigenShape{"::Symmetric_Eigen", kNotSquare};
constexpr Report kSymmetricEigenFinite{"::Symmetric_Eigen", kNotFinite};
constexpr Report kSymmetricEigenConvergence{"::Symmetric_Eigen", kNoConvergence};
constexpr Report kSingularValuesShape{"::Singular_Values", kInvalidShape};
constexpr Report kSingularValuesFinite{"::Singular_Values", kNotFinite};
constexpr Report kSingularValuesConvergence{"::Singular_Values", kNoConvergence};
constexpr Report kSVDShape{"::SVD", kInvalidShape};
constexpr Report kSVDFinite{"::SVD", kNotFinite};
constexpr Report kSVDConvergence{"::SVD", kNoConvergence};
constexpr Report kRankShape{"::Rank", kInvalidShape};
constexpr Report kRankFinite{"::Rank", kNotFinite};
constexpr Report kRankConvergence{"::Rank", kNoConvergence};
constexpr Report kRankTolerance{"::Rank", kInvalidTolerance};
constexpr Report kNorm2Shape{"::Norm_2", kInvalidShape};
constexpr Report kNorm2Finite{"::Norm_2", kNotFinite};
constexpr Report kNorm2Convergence{"::Norm_2", kNoConvergence};
constexpr Report kCondition2Shape{"::Condition_2", kInvalidShape};
constexpr Report kCondition2Finite{"::Condition_2", kNotFinite};
constexpr Report kCondition2Convergence{"::Condition_2", kNoConvergence};
constexpr Report kPseudoInverseShape{"::Pseudo_Inverse", kInvalidShape};
constexpr Report kPseudoInverseFinite{"::Pseudo_Inverse", kNotFinite};
constexpr Report kPseudoInverseConvergence{"::Pseudo_Inverse", kNoConvergence};
constexpr Report kNullSpaceShape{"::Null_Space", kInvalidShape};
constexpr Report kNullSpaceFinite{"::Null_Space", kNotFinite};
constexpr Report kNullSpaceConvergence{"::Null_Space", kNoConvergence};
constexpr Report kMinimumNormShape{"::Minimum_Norm_Least_Squares", kInvalidShape};
constexpr Report kMinimumNormSizes{"::Minimum_Norm_Least_Squares", kSizes};
constexpr Report kMinimumNormFinite{"::Minimum_Norm_Least_Squares", kNotFinite};
constexpr Report kMinimumNormConvergence{"::Minimum_Norm_Least_Squares", kNoConvergence};
constexpr Report kMinimumNormTolerance{"::Minimum_Norm_Least_Squares", kInvalidTolerance};

/// Writes `report` at the class name of `concerned`.
inline void write(const NObject& concerned, const Report& report) {
    IO::NError_Output::Puts(concerned.class_name + report.operation, report.message);
}

}  // namespace reports
}  // namespace Norvalin

#endif  // NORVALIN_REPORTS_H
