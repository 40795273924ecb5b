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
    // Starts with "::" because write and write_file_fault append it directly to the class name
    // with no separator: "NMatrix" and "::Add" give "NMatrix::Add". It is plain text that the
    // compiler does not check against any method, so renaming a method means editing its suffix
    // here by hand.
    const char* operation;
    // Not owned. The table's entries are constexpr, so this must point at text of static storage
    // duration, such as a literal or one of the shared constants below. A string built at run time
    // cannot be stored here.
    const char* message;
};

// Messages used by several reports are named once, so rewording this one changes the text of every
// entry that uses it, from assignment to Minimum_Norm_Least_Squares. Such a constant must stay
// above its first use, because the constexpr entries are initialised from it.
constexpr const char* kSizes = "The sizes of two matrixes are not consistent.";
constexpr const char* kRowRange = "Specified row is out of range.";
constexpr const char* kColumnRange = "Specified column is out of range.";
// Shared by Set_Row, Set_Column and the Add, Sub and Hadamard operations on rows and columns, so
// the wording has to fit a vector matched against either dimension.
constexpr const char* kVectorLength = "The length of vector does not match the matrix.";
// The solvers, the inverse and the kept factorisation all end in this text. Only the suffix in
// front of it tells which operation met the singular matrix.
constexpr const char* kSingular = "The matrix is singular.";
constexpr const char* kNotPositiveDefinite = "The matrix is not positive definite.";
constexpr const char* kRankDeficient = "The matrix is rank deficient.";
constexpr const char* kVectorShapes = "Shapes of specified vector are invalid.";

// NMatrix.cpp: storage, copying and assignment.
constexpr Report kRagged{"::NMatrix", "Rows of the initializer list are not of one length."};
constexpr Report kReshape{"::Reshape", "The size of matrix must not be changed."};
// Takes the common size message, while Reshape above has its own text, since it concerns one
// matrix whose element count would change and not two operands.
constexpr Report kAssign{"::operator=", kSizes};

// NMatrix_arithmetic.cpp.
constexpr Report kAdd{"::Add", kSizes};
constexpr Report kSub{"::Sub", kSizes};
constexpr Report kHadamard{"::Hadamard", kSizes};
// Carries its own wording instead of kSizes, as do Solve, Inverse and Cholesky further down. An
// edit to kSizes therefore does not reach these entries.
constexpr Report kMulti{"::Multi", "Error of matrix size in calculating Multi!"};
constexpr Report kPlus{"::operator+", kSizes};
constexpr Report kMinus{"::operator-", kSizes};
constexpr Report kTimes{"::operator*", kSizes};

// NMatrix_shape.cpp.
constexpr Report kTranspose{"::Transpose", kSizes};
constexpr Report kGetRow{"::Get_Row", kRowRange};
constexpr Report kGetColumn{"::Get_Column", kColumnRange};
constexpr Report kSetRow{"::Set_Row", kRowRange};
// Same suffix as kSetRow with a different message: a bad row index and a vector of the wrong
// length are reported from one location and told apart only by the text. The column pair below
// works the same way.
constexpr Report kSetRowLength{"::Set_Row", kVectorLength};
constexpr Report kSetColumn{"::Set_Column", kColumnRange};
constexpr Report kSetColumnLength{"::Set_Column", kVectorLength};

// NMatrix_solvers.cpp.
constexpr Report kSolve{"::Solve", "Error of matrix size in calculating Solve!"};
constexpr Report kSolveSingular{"::Solve", kSingular};
// The wording equals kNotSquare, which is defined later, but it is a separate literal. Changing
// one leaves the other as it was.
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

// NMatrix_conditioning.cpp, NLU.cpp and NCholesky.cpp: conditioning and kept factors.
constexpr const char* kNotFactorised = "No matrix has been factorised.";
// Needed wherever an operation is defined for square matrices only. The eigenvalue entries near
// the end of the table use it too, so it cannot be moved below them.
constexpr const char* kNotSquare = "Specified matrix is not square.";
constexpr Report kLogAbsDeterminant{"::Log_Abs_Determinant", kNotSquare};
constexpr Report kTriangularSolve{"::Triangular_Solve",
                                  "Error of matrix size in calculating Triangular_Solve!"};
constexpr Report kTriangularSolveForm{"::Triangular_Solve",
                                      "Specified triangular form is invalid."};
constexpr Report kTriangularSolveSingular{"::Triangular_Solve", kSingular};
constexpr Report kSolveExpert{"::Solve_Expert",
                              "Error of matrix size in calculating Solve_Expert!"};
constexpr Report kSolveExpertSingular{"::Solve_Expert", kSingular};
// The three Factor entries have one suffix, so the class name of the object passed to write is
// what separates the report of one factorisation class from that of another.
constexpr Report kFactorShape{"::Factor", kNotSquare};
constexpr Report kFactorSingular{"::Factor", kSingular};
constexpr Report kFactorNotPositive{"::Factor", kNotPositiveDefinite};
// Has the suffix of kSolve but a different message. With the class name in front, the full
// locations still differ between a matrix and a factorisation object.
constexpr Report kFactorSolve{"::Solve", kSizes};
constexpr Report kFactorSolveTransposed{"::Solve_Transposed", kSizes};

// NVector.cpp.
constexpr Report kVectorType{"::NVector", "Specified vector type is invalid."};
constexpr Report kCrossProduct{"::Cross_Product", kVectorShapes};
constexpr Report kDotProduct{"::Dot_Product", kVectorShapes};
// The suffix spells out the parameter list, which sets this range copy apart from the Copy that
// takes only a source.
constexpr Report kRangeCopy{"::Copy(NVector, int, int, int)",
                            "Specified range or position is inappropriate."};

// NMatrix_makers.cpp.
constexpr const char* kRandomBounds = "The range of random values must be low < high with high - low finite.";
// The message sets two conditions, because ordered bounds are not enough: low = -1e308 and high =
// 1e308 are both finite and in order, yet high - low would be 2e308, which overflows to infinity.
constexpr Report kRandomRange{"::Random", kRandomBounds};
constexpr Report kFillRandomRange{"::Fill_Random", kRandomBounds};

// NMatrix_files.cpp and NMatrix_io_*.cpp: the operations' report locations, and the
// messages of the file faults in the order of kernels::File_Fault. A message is written
// after where the fault lies ("line 4: ", "byte 10: ", or the path of the file).
constexpr const char* kReadMatrixMarket = "::Read_Matrix_Market";
// These locations are bare strings and not Report entries, because the message that goes with them
// is chosen at run time from kFileFaults. They are meant for the operation argument of
// write_file_fault.
constexpr const char* kWriteMatrixMarket = "::Write_Matrix_Market";
constexpr const char* kReadCSV = "::Read_CSV";
constexpr const char* kWriteCSV = "::Write_CSV";
constexpr const char* kReadNpy = "::Read_Npy";
constexpr const char* kWriteNpy = "::Write_Npy";
// The position of a text is its meaning: write_file_fault uses the fault number as the index, so
// number 1 is the failed open and number 11 is "A value is not a number." Inserting or removing a
// line shifts every later message, so the list must change together with kernels::File_Fault. The
// valid indices are 0 to 25.
constexpr const char* kFileFaults[] = {
    "",
    "The file cannot be opened for reading.",
    "The input could not be read.",
    "The output could not be written.",
    "The matrix has a negative dimension or no buffer for its elements.",
    "The first line is not a \"%%MatrixMarket matrix\" banner.",
    "The banner names a format, field or symmetry that is not read.",
    "The size line is missing or malformed.",
    "The declared shape holds more elements than the reader accepts.",
    "A symmetric matrix must be square.",
    "The file is too short for the declared number of values.",
    "A value is not a number.",
    "A value is beyond the range of double.",
    "The line does not hold the expected number of fields.",
    "An entry's row or column is outside the matrix.",
    "A symmetric matrix's entry lies above the diagonal.",
    "The file ends before all declared entries.",
    "The file holds more entries than declared.",
    "The row does not hold as many values as the first row.",
    "The file does not start with the .npy magic string.",
    "The .npy version is not 1.0, 2.0 or 3.0.",
    "The .npy header is cut short or is not the expected dictionary.",
    "The element type is not an 8-byte float ('<f8' or '>f8').",
    "The shape must have one or two dimensions, each at most 2147483647.",
    "The file ends before the data that the shape declares.",
    "The file holds bytes past the data that the shape declares."};

/// Writes a file fault: at "<class name><operation>", the message kFileFaults[fault]
/// after `where` and ": " (nothing when `where` is empty).
inline void write_file_fault(const NObject& concerned, const char* operation,
                             const std::string& where, int fault) {
    // The index is used as given, so the caller must pass a number within the table, 0 to 25.
    const std::string message = kFileFaults[fault];
    IO::NError_Output::Puts(concerned.class_name + operation,
                            where.empty() ? message : where + ": " + message);
}
// Blocks, element-wise functions, row-wise work, extremes, values
// (NMatrix_blocks.cpp, NMatrix_elementwise.cpp, NMatrix_rowwise.cpp, NMatrix_broadcast.cpp,
// NMatrix_reductions.cpp, NMatrix_values.cpp, NVector_values.cpp).
constexpr const char* kBlockRange = "Specified block is out of range.";
constexpr const char* kNoElements = "The matrix has no elements.";
constexpr const char* kNegativeDimension = "The matrix has a negative dimension.";
constexpr Report kViewRows{"::View_Rows", kBlockRange};
// Kept apart from the range refusal because the block itself may be valid here. Ownership matters
// because an owned buffer is released with delete[] when take_new_buffer replaces it, whereas a
// view only points into a buffer held elsewhere.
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
// The means have this second entry and the sums have none: a sum over no elements is naturally
// 0.0, but a mean over none would divide by a zero count.
constexpr Report kRowMeansEmpty{"::Row_Means", kNoElements};
constexpr Report kColumnMeans{"::Column_Means", kNegativeDimension};
constexpr Report kColumnMeansEmpty{"::Column_Means", kNoElements};
constexpr Report kAddRow{"::Add_Row", kSizes};
// Each of the six row and column operations from here to kHadamardColumnLength has two entries
// under one suffix: kSizes for matrixes that do not agree and kVectorLength for a vector that does
// not fit.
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
// Repeats the text of kValueCount because the suffix names the constructor. A single entry with
// "::NMatrix" would give an NVector the location "NVector::NMatrix".
constexpr Report kVectorValueCount{"::NVector", "The number of values does not match the shape."};
constexpr Report kDot{"::Dot", "The lengths of two vectors are not equal."};
// NDecompositions.cpp.
constexpr const char* kInvalidShape = "The shape of the matrix is invalid.";
constexpr const char* kNotFinite = "The matrix has an element that is not finite.";
constexpr const char* kNoConvergence = "The iteration did not converge.";
constexpr const char* kInvalidTolerance = "The tolerance is invalid.";
// The decompositions follow one pattern of entries: shape, finite elements, convergence. The
// eigenvalue operations require a square matrix, while the singular value family uses
// kInvalidShape, since rectangular matrices have singular values too.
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
// Separate from kMinimumNormShape: that one concerns the shape of a single matrix, this one the
// agreement between two.
constexpr Report kMinimumNormSizes{"::Minimum_Norm_Least_Squares", kSizes};
constexpr Report kMinimumNormFinite{"::Minimum_Norm_Least_Squares", kNotFinite};
constexpr Report kMinimumNormConvergence{"::Minimum_Norm_Least_Squares", kNoConvergence};
constexpr Report kMinimumNormTolerance{"::Minimum_Norm_Least_Squares", kInvalidTolerance};
// NDecompositions_general.cpp.
constexpr Report kGeneralEigenShape{"::General_Eigenvalues", kNotSquare};
constexpr Report kGeneralEigenFinite{"::General_Eigenvalues", kNotFinite};
constexpr Report kGeneralEigenConvergence{"::General_Eigenvalues", kNoConvergence};

/// Writes `report` at the class name of `concerned`.
inline void write(const NObject& concerned, const Report& report) {
    // The class name is read from the object at the time of the report, so one entry serves
    // objects with different names. This only reports: `concerned` is const and nothing is
    // returned, so the caller still has to set its own status or result.
    IO::NError_Output::Puts(concerned.class_name + report.operation, report.message);
}

}  // namespace reports
}  // namespace Norvalin

#endif  // NORVALIN_REPORTS_H
