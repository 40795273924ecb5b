// SPDX-License-Identifier: MIT
// Reference model: Norm, the dot and cross products and the range copy.
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "operations.h"
#include "texts.h"

namespace norvalin_model {

// Elements 3 and 4 sum to 25 and give 5; an empty vector gives 0. The squares are not scaled, so
// an element of 1e200 yields infinity.
double norm(const Matrix& v) {
    double sum = 0.0;
    for (long long k = 0; k < v.length(); ++k) {
        const double e = v.read(k);
        sum = sum + e * e;
    }
    return std::sqrt(sum);
}

// A row times a column is required: 1 x 3 with 3 x 1 passes, while two 3 x 1 vectors are refused
// despite equal lengths.
bool refuses_dot(const Matrix& first, const Matrix& second) {
    return first.rows != 1 || second.columns != 1 || first.length() != second.length();
}

double dot(const Matrix& first, const Matrix& second, std::string& err) {
    if (refuses_dot(first, second)) {
        err += report(location(first.class_name, "Dot_Product"), kVectorShapes);
        // A valid product can also be -1, so only the text added to err tells a refusal apart.
        return -1.0;
    }
    double sum = 0.0;
    for (long long k = 0; k < first.length(); ++k) {
        sum = sum + first.read(k) * second.read(k);
    }
    return sum;
}

// Both operands need exactly three elements. The result may be longer than three, and its length
// is not checked when general() holds.
bool refuses_cross(const Matrix& r, const Matrix& a, const Matrix& b) {
    return a.length() != 3 || b.length() != 3 || (!r.general() && r.length() < 3);
}

void cross(Matrix& r, Matrix a, Matrix b, std::string& err) {
    if (refuses_cross(r, a, b)) {
        err += report(location(a.class_name, "Cross_Product"), kVectorShapes);
        return;
    }
    // All three components are computed before the first write, so r may share elements with a or
    // b. For (1,0,0) and (0,1,0) they are 0, 0 and 1.
    const double e0 = a.read(1) * b.read(2) - a.read(2) * b.read(1);
    const double e1 = a.read(2) * b.read(0) - a.read(0) * b.read(2);
    const double e2 = a.read(0) * b.read(1) - a.read(1) * b.read(0);
    r.write(0, e0);
    r.write(1, e1);
    r.write(2, e2);
}

bool refuses_range_copy(const Matrix& r, const Matrix& source, long long start, long long end,
                        long long pos) {
    // Both ends are included: 1 to 3 is three elements, which fit a length of 5 at pos 2 but not
    // at pos 3. An end below start gives a count of zero or less, which is not refused for that
    // alone.
    const long long count = end - start + 1;
    // Refused too when end - start, computed in int, would overflow.
    return start < 0 || start >= source.length() || end >= source.length() || pos < 0 ||
           end - start < INT_MIN || pos + count > r.length();
}

int range_copy(Matrix& r, Matrix source, long long start, long long end, long long pos,
               std::string& err) {
    if (refuses_range_copy(r, source, start, end, pos)) {
        err += report(location(r.class_name, "Copy(NVector, int, int, int)"), kRange);
        return 1;
    }
    const long long count = end - start + 1;
    // The whole range is read before anything is written, so source and target may overlap.
    // Copying 0 to 2 onto position 1 of (1,2,3,4) gives (1,1,2,3), not a repeated first element.
    std::vector<double> range;
    for (long long k = 0; k < count; ++k) {
        range.push_back(source.read(start + k));
    }
    for (long long k = 0; k < count; ++k) {
        r.write(pos + k, range[static_cast<std::size_t>(k)]);
    }
    return 0;
}

}  // namespace norvalin_model
