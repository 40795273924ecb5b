// SPDX-License-Identifier: MIT
// Reference model: every text the library writes, built from plain values.
#ifndef NORVALIN_TESTS_MODEL_TEXTS_H
#define NORVALIN_TESTS_MODEL_TEXTS_H

#include <ios>
#include <string>
#include <vector>

namespace norvalin_model {

// The messages of the error reports, worded as the library words them.
extern const char* const kSizes;
extern const char* const kRowRange;
extern const char* const kColumnRange;
extern const char* const kLineLength;
extern const char* const kMultiSize;
extern const char* const kReshape;
extern const char* const kVectorType;
extern const char* const kVectorShapes;
extern const char* const kRange;
extern const char* const kSingular;
extern const char* const kNotPositiveDefinite;
extern const char* const kRankDeficient;
extern const char* const kNotSquare;
extern const char* const kRagged;
// The makers' refusal of a range to draw random values from.
extern const char* const kRandomBounds;
// Blocks, element-wise functions, row-wise work, extremes and values.
extern const char* const kBlockRange;
extern const char* const kViewOwner;
extern const char* const kNoElements;
extern const char* const kNegativeDimension;
extern const char* const kClampBounds;
extern const char* const kNoFunction;
extern const char* const kValueCount;
extern const char* const kDotLengths;

/// "Error of matrix size in calculating <operation>!", the size message of Multi and of
/// the solvers.
std::string size_message(const std::string& operation);

/// The three-line block of one refusal: "== Norvalin Error Info : " location, " * "
/// message, an empty line.
std::string report(const std::string& location, const std::string& message);

/// "<class name>::<operation>", the location of a report.
std::string location(const std::string& class_name, const std::string& operation);

/// What a matrix's ToString returns.
std::string description(const std::string& class_name, const std::string& object_name,
                        long long rows, long long columns);

/// What NObject's ToString returns.
std::string object_description(const std::string& class_name, const std::string& object_name);

/// The head of a print: the banner line, " * " and `described` (the receiver's ToString),
/// then two empty lines.
std::string print_head(const std::string& class_name, const std::string& described);

/// What Print(per_line, ...) writes: the banner, `described` (the receiver's ToString), two
/// empty lines, one framed line per row and an empty line. `elements` holds the
/// rows x columns elements row by row when both are positive (else nothing is read);
/// they are written with the format flags and precision in force after the print.
std::string print(const std::string& class_name, const std::string& described, long long rows,
                  long long columns, const std::vector<double>& elements, int per_line,
                  std::ios_base::fmtflags flags, std::streamsize precision = 6);

/// What `os << m` writes: one framed line "| v v v |" per row, each value with the stream's
/// flags and precision and the width set before the call.
std::string framed_rows(long long rows, long long columns, const std::vector<double>& elements,
                        std::ios_base::fmtflags flags, std::streamsize precision = 6,
                        std::streamsize width = 0);

/// The number of well-formed report blocks in `err`, or -1 when it holds anything else.
int reports_in(const std::string& err);

}  // namespace norvalin_model

#endif  // NORVALIN_TESTS_MODEL_TEXTS_H
