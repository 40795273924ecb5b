// SPDX-License-Identifier: MIT
#include "texts.h"

#include "operations.h"

#include <sstream>

namespace norvalin_model {

const char* const kSizes = "The sizes of two matrixes are not consistent.";
const char* const kRowRange = "Specified row is out of range.";
const char* const kColumnRange = "Specified column is out of range.";
const char* const kLineLength = "The length of vector does not match the matrix.";
// This is the text size_message("Multi") builds, so a change to either wording has to be made in
// both.
const char* const kMultiSize = "Error of matrix size in calculating Multi!";
const char* const kReshape = "The size of matrix must not be changed.";
const char* const kVectorType = "Specified vector type is invalid.";
const char* const kVectorShapes = "Shapes of specified vector are invalid.";
const char* const kRange = "Specified range or position is inappropriate.";
const char* const kSingular = "The matrix is singular.";
const char* const kNotPositiveDefinite = "The matrix is not positive definite.";
const char* const kRankDeficient = "The matrix is rank deficient.";
const char* const kNotSquare = "Specified matrix is not square.";
const char* const kRagged = "Rows of the initializer list are not of one length.";
const char* const kRandomBounds =
    "The range of random values must be low < high with high - low finite.";
const char* const kBlockRange = "Specified block is out of range.";
const char* const kViewOwner = "The view would own the buffer it views.";
const char* const kNoElements = "The matrix has no elements.";
const char* const kNegativeDimension = "The matrix has a negative dimension.";
const char* const kClampBounds = "The bounds of Clamp are not ordered.";
const char* const kNoFunction = "No function was given.";
const char* const kValueCount = "The number of values does not match the shape.";
const char* const kDotLengths = "The lengths of two vectors are not equal.";

std::string size_message(const std::string& operation) {
    return "Error of matrix size in calculating " + operation + "!";
}

// The message carries no line break of its own, so the closing "\n\n" ends its line and adds one
// empty line. reports_in parses exactly this shape and has to change along with it.
std::string report(const std::string& location, const std::string& message) {
    return "== Norvalin Error Info : " + location + "\n * " + message + "\n\n";
}

std::string location(const std::string& class_name, const std::string& operation) {
    return class_name + "::" + operation;
}

std::string object_description(const std::string& class_name, const std::string& object_name) {
    return "Class Name: " + class_name + "\nObject Name: " + object_name + "\n";
}

// For class NMatrix, object A and 2 x 3, the result is "Class Name: NMatrix\nObject Name:
// A\nMatrix Size: (2,3)\n". It ends in a line break, which print_head counts on.
std::string description(const std::string& class_name, const std::string& object_name,
                        long long rows, long long columns) {
    return object_description(class_name, object_name) + "Matrix Size: (" + std::to_string(rows) +
           "," + std::to_string(columns) + ")\n";
}

// Since the described text already ends in a line break, the "\n\n" here leaves two empty lines,
// where the same ending in report leaves one. The opening differs from that of an error report, so
// reports_in answers -1 for a print.
std::string print_head(const std::string& class_name, const std::string& described) {
    return "== Norvalin Info : " + class_name + "::Print()\n * " + described + "\n\n";
}

std::string print(const std::string& class_name, const std::string& described, long long rows,
                  long long columns, const std::vector<double>& elements, int per_line,
                  std::ios_base::fmtflags flags, std::streamsize precision) {
    // A local stream keeps the caller's streams untouched. flags() replaces the whole set instead
    // of adding to it, so the caller passes every flag it wants in force.
    std::ostringstream os;
    os.flags(flags);
    os.precision(precision);
    os << print_head(class_name, described);
    // Zero would divide by zero in the remainder below, and -1 would give remainder 0 for every k
    // and break after each element. Other negative values break like their positive counterparts.
    const bool breaks = per_line != -1 && per_line != 0;
    for (long long i = 0; i < rows; ++i) {
        os << "| ";
        // Without columns a row is just "|  |", and the guard keeps the index arithmetic from
        // turning a negative column count into a huge unsigned offset.
        if (columns > 0) {
            const std::size_t row = static_cast<std::size_t>(i * columns);
            for (long long k = 1; k < columns; ++k) {
                os << elements[row + static_cast<std::size_t>(k - 1)] << " ";
                // k counts the elements written so far in this row. With 4 columns and per_line 2
                // the break falls after the second element; with per_line 4 there is none, because
                // the last element is written after the loop, without a trailing space.
                if (breaks && k % per_line == 0) {
                    os << "\n";
                }
            }
            os << elements[row + static_cast<std::size_t>(columns - 1)];
        }
        os << " |\n";
    }
    os << "\n";
    return os.str();
}

std::string framed_rows(long long rows, long long columns, const std::vector<double>& elements,
                        std::ios_base::fmtflags flags, std::streamsize precision,
                        std::streamsize width) {
    std::ostringstream os;
    os.flags(flags);
    os.precision(precision);
    for (long long i = 0; i < rows; ++i) {
        os << "| ";
        for (long long k = 0; k < columns; ++k) {
            // A stream resets its width to 0 after each formatted value, so it is set again for
            // every element. The separator that follows is therefore not padded.
            os.width(width);
            os << elements[static_cast<std::size_t>(i * columns + k)]
               << (k + 1 < columns ? " " : "");
        }
        os << " |\n";
    }
    return os.str();
}

// Walks err block by block, pos standing at the start of the next expected block. Empty text gives
// 0, and one malformed or stray piece makes the whole result -1, even after valid blocks.
int reports_in(const std::string& err) {
    static const std::string kOpen = "== Norvalin Error Info : ";
    int n = 0;
    std::size_t pos = 0;
    while (pos < err.size()) {
        if (err.compare(pos, kOpen.size(), kOpen) != 0) {
            return -1;
        }
        const std::size_t first = err.find('\n', pos);
        if (first == std::string::npos || err.compare(first + 1, 3, " * ") != 0) {
            return -1;
        }
        const std::size_t second = err.find('\n', first + 1);
        // The message must fit on one line and be followed at once by an empty line, so a line
        // break inside it is refused.
        if (second == std::string::npos || second + 1 >= err.size() || err[second + 1] != '\n') {
            return -1;
        }
        // Skips both line breaks, landing on the next block or exactly on the end of err, which
        // finishes the loop.
        pos = second + 2;
        ++n;
    }
    return n;
}

// sticky is state the caller keeps between prints: one scientific print turns it on, and later
// prints stay scientific even when they ask for false.
std::string print(const Matrix& m, int per_line, bool scientific, bool& sticky) {
    sticky = sticky || scientific;
    // These are the flags of a freshly initialized stream, with neither fixed nor scientific set;
    // precision comes from the default of 6.
    std::ios_base::fmtflags flags = std::ios_base::skipws | std::ios_base::dec;
    if (sticky) {
        flags |= std::ios_base::scientific;
    }
    return norvalin_model::print(m.class_name, m.describe(), m.rows, m.columns,
                                 m.elements(m.visited()), per_line, flags);
}

}  // namespace norvalin_model
