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

// Blocks, element-wise functions, row-wise work, extremes, values
// (NMatrix_blocks.cpp, NMatrix_elementwise.cpp, NMatrix_rowwise.cpp, NMatrix_broadcast.cpp,
// NMatrix_reductions.cpp, NMatrix_values.cpp, NVector_values.cpp).
constexpr const char* kBlockRange = "Specified block is out of range.";
constexpr const char* kNoElements = "The matrix has no elements.";
constexpr const char* kNegativeDimension = "The matrix has a negative dimension.";
constexpr Report kViewRows{"::View_Rows", kBlockRange};
constexpr Report kViewOwner{"::View_Rows", "The view would own the buffer it views."};
constexpr Report kGetBlock{"::Get_Block", kBlockRange};
constexpr Report kSetBlock{"::Set_Block", kBlockRange};
constexpr Report kAbs{"::Abs", kSizes};
constexpr Report kSqrt{"::Sqrt", kSizes};
constexpr Report kElementwiseMin{"::Elementwise_Min", kSizes};
constexpr Report kElementwiseMax{"::Elementwise_Max", kSizes};
constexpr Report kClamp{"::Clamp", kSizes};
constexpr Report kClampBounds{"::Clamp", "The bounds of Clamp are not ordered."};
constexpr Report kApply{"::Apply", kSizes};
constexpr Report kApplyEmpty{"::Apply", "No function was given."};
constexpr Report kRowSums{"::Row_Sums", kNegativeDimension};
constexpr Report kColumnSums{"::Column_Sums", kNegativeDimension};
constexpr Report kRowMeans{"::Row_Means", kNegativeDimension};
constexpr Report kRowMeansEmpty{"::Row_Means", kNoElements};
constexpr Report kColumnMeans{"::Column_Means", kNegativeDimension};
constexpr Report kColumnMeansEmpty{"::Column_Means", kNoElements};
constexpr Report kAddRow{"::Add_Row", kSizes};
constexpr Report kAddRowLength{"::Add_Row", kVectorLength};
constexpr Report kSubRow{"::Sub_Row", kSizes};
constexpr Report kSubRowLength{"::Sub_Row", kVectorLength};
constexpr Report kHadamardRow{"::Hadamard_Row", kSizes};
constexpr Report kHadamardRowLength{"::Hadamard_Row", kVectorLength};
constexpr Report kAddColumn{"::Add_Column", kSizes};
constexpr Report kAddColumnLength{"::Add_Column", kVectorLength};
constexpr Report kSubColumn{"::Sub_Column", kSizes};
constexpr Report kSubColumnLength{"::Sub_Column", kVectorLength};
constexpr Report kHadamardColumn{"::Hadamard_Column", kSizes};
constexpr Report kHadamardColumnLength{"::Hadamard_Column", kVectorLength};
constexpr Report kMin{"::Min", kNoElements};
constexpr Report kMax{"::Max", kNoElements};
constexpr Report kMinPosition{"::Min_Position", kNoElements};
constexpr Report kMaxPosition{"::Max_Position", kNoElements};
constexpr Report kMean{"::Mean", kNoElements};
constexpr Report kValueCount{"::NMatrix", "The number of values does not match the shape."};
constexpr Report kVectorValueCount{"::NVector", "The number of values does not match the shape."};
constexpr Report kDot{"::Dot", "The lengths of two vectors are not equal."};

/// Writes `report` at the class name of `concerned`.
inline void write(const NObject& concerned, const Report& report) {
    IO::NError_Output::Puts(concerned.class_name + report.operation, report.message);
}

}  // namespace reports
}  // namespace Norvalin

#endif  // NORVALIN_REPORTS_H
