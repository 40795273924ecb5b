// SPDX-License-Identifier: MIT
// Reference model: Add, Sub, Hadamard, Multi, the operators, scaling, comparison and the
// reductions.
#include <cmath>
#include <string>
#include <vector>

#include "operations.h"
#include "product.h"
#include "texts.h"

namespace norvalin_model {

const char* name_of(Elementwise op) {
    return op == Elementwise::Add ? "Add" : op == Elementwise::Sub ? "Sub" : "Hadamard";
}

bool refuses_elementwise(const Matrix& out, const Matrix& a, const Matrix& b) {
    return b.rows != a.rows || out.rows != b.rows || b.columns != a.columns ||
           out.columns != b.columns;
}

// Refuses unless all three shapes agree exactly; the report then names the receiver's class and
// out is not written.
int elementwise(Matrix& out, Matrix a, Matrix b, Elementwise op, std::string& err) {
    if (refuses_elementwise(out, a, b)) {
        err += report(location(out.class_name, name_of(op)), kSizes);
        return 1;
    }
    for (long long i = 0; i < out.visited(); ++i) {
        // Both elements are read before the one at the same index is written, so the receiver may
        // be an operand too: x + x in place doubles each element once.
        const double x = a.get(i), y = b.get(i);
        out.set(i, op == Elementwise::Add ? x + y : op == Elementwise::Sub ? x - y : x * y);
    }
    return 0;
}

bool refuses_multi(const Matrix& out, const Matrix& a, const Matrix& b) {
    return out.rows != a.rows || out.columns != b.columns || a.columns != b.rows;
}

int multi(Matrix& out, Matrix a, Matrix b, std::string& err) {
    if (refuses_multi(out, a, b)) {
        err += report(location(out.class_name, "Multi"), kMultiSize);
        return 1;
    }
    // An empty receiver is accepted, not refused, once the shapes match.
    if (out.rows <= 0 || out.columns <= 0) {
        return 0;
    }
    // A negative inner dimension counts as 0. For 2 x 3 times 3 x 4, n is 3, so 6 and 12 elements
    // are read and p holds 8.
    const long long n = a.columns > 0 ? a.columns : 0;
    // Both operands are read before the receiver is written: they may share its storage.
    const std::vector<double> p =
        product(a.elements(out.rows * n), b.elements(n * out.columns), static_cast<int>(out.rows),
                static_cast<int>(n), static_cast<int>(out.columns));
    for (std::size_t i = 0; i < p.size(); ++i) {
        out.set(static_cast<long long>(i), p[i]);
    }
    return 0;
}

// The result takes the right operand's shape even on a mismatch: 2 x 2 plus 3 x 1 reports the
// sizes and gives a 3 x 1 of zeros.
Matrix plus_minus(const Matrix& l, const Matrix& r, Elementwise op, std::string& err) {
    Matrix result = owned(r.rows, r.columns);
    if (same_shape(l, r)) {
        elementwise(result, l, r, op, err);
    } else {
        err += report(location(l.class_name, op == Elementwise::Add ? "operator+" : "operator-"),
                      kSizes);
        zero(result);
    }
    return result;
}

// The shape is l.rows by r.columns whether or not the operands fit, so 2 x 3 times 2 x 4 reports
// the sizes and gives a 2 x 4 of zeros.
Matrix times(const Matrix& l, const Matrix& r, std::string& err) {
    Matrix result = owned(l.rows, r.columns);
    if (r.rows == l.columns) {
        multi(result, l, r, err);
    } else {
        err += report(location(l.class_name, "operator*"), kSizes);
        zero(result);
    }
    return result;
}

void scale(Matrix& m, double x) {
    for (long long i = 0; i < m.visited(); ++i) {
        m.set(i, m.get(i) * x);
    }
}

// Scales a copy, so m keeps its values.
Matrix scaled(const Matrix& m, double x) {
    Matrix r = owned(m.rows, m.columns);
    copy(r, m);
    scale(r, x);
    return r;
}

void compound_add(Matrix& t, Matrix m, bool subtract, std::string& err) {
    const Matrix receiver = t;
    elementwise(t, receiver, m, subtract ? Elementwise::Sub : Elementwise::Add, err);
}

void compound_scale(Matrix& m, double x, bool divide) {
    for (long long k = 0; k < m.visited(); ++k) {
        // Division is done directly, because multiplying by 1 / x can round differently and the
        // results are compared bit for bit.
        m.set(k, divide ? m.get(k) / x : m.get(k) * x);
    }
}

Matrix negated(const Matrix& m) {
    Matrix r = copy_constructed(m, "NMatrix");
    for (long long k = 0; k < r.stored(); ++k) {
        // Unary minus also flips the sign of a zero, which 0.0 - x would not do for x = 0.0.
        r.set(k, -r.get(k));
    }
    return r;
}

bool equal(const Matrix& l, const Matrix& r) {
    bool same = same_shape(l, r);
    for (long long k = 0; same && k < l.visited(); ++k) {
        // A NaN makes a matrix unequal even to itself, while 0.0 and -0.0 count as equal. The loop
        // stops at the first difference.
        same = l.get(k) == r.get(k);
    }
    return same;
}

// Folds the elements in storage order, which fixes the rounding of the sums; with no elements
// visited each reduction gives 0.
double reduce(const Matrix& m, Reduction which) {
    double r = 0.0;
    for (long long k = 0; k < m.visited(); ++k) {
        const double x = m.get(k);
        // Row equals column: with 3 columns, k = 4 is row 1, column 1 and on the diagonal, while k
        // = 5 is row 1, column 2.
        const bool diagonal = k / m.columns == k % m.columns;
        if (which == Reduction::Sum) {
            r = r + x;
        } else if (which == Reduction::Trace && diagonal) {
            r = r + x;
        } else if (which == Reduction::FrobeniusNorm) {
            r = r + x * x;
        } else if (which == Reduction::MaxAbs && std::isnan(r)) {
            // Once a NaN has been taken it is final, so the first one met is returned: 1, NaN, -5
            // gives NaN.
            break;
        } else if (which == Reduction::MaxAbs) {
            r = std::isnan(x) || std::fabs(x) > r ? std::fabs(x) : r;
        }
    }
    return which == Reduction::FrobeniusNorm ? std::sqrt(r) : r;
}

}  // namespace norvalin_model
