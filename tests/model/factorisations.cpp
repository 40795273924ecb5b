// SPDX-License-Identifier: MIT
// Reference model: the kept factorisations, the norms, the log-determinant, the triangular
// and expert solves and the value forms, by the plain reference versions of
// factor_reference.h.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "factor_reference.h"
#include "operations.h"
#include "texts.h"

namespace norvalin_model {

namespace {

namespace reference = norvalin_test::reference;
using reference::Dense;

// Reads go through get, so an element that nothing has written yet raises ReadsIndeterminate here,
// before any factorisation starts.
Dense dense_of(const Matrix& m) {
    Dense d(static_cast<int>(m.rows), static_cast<int>(m.columns));
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = m.get(static_cast<long long>(i));
    }
    return d;
}

/// x becomes rows x columns with v's elements, as Copy makes it.
void store(Matrix& x, long long rows, long long columns, const std::vector<double>& v) {
    // A receiver that already has this shape keeps its buffer, so every matrix sharing the block
    // sees the new elements too.
    reshape_owned(x, rows, columns);
    for (std::size_t i = 0; i < v.size(); ++i) {
        x.set(static_cast<long long>(i), v[i]);
    }
}

bool square(const Matrix& a) {
    return a.rows >= 0 && a.columns == a.rows;
}

const char* const kNotFactorised = "No matrix has been factorised.";
const char* const kTriangularForm = "Specified triangular form is invalid.";

}  // namespace

// The buffer is tested before dense_of, which reads through the block.
double matrix_norm(const Matrix& m, bool infinity) {
    if (m.visited() == 0 || !m.block) {
        return 0.0;
    }
    const Dense d = dense_of(m);
    return infinity ? reference::matrix_norm_inf(d) : reference::matrix_norm_1(d);
}

// A singular matrix is valid input: it gives sign 0 and minus infinity without a report. Only a
// matrix that is not square adds to err, and sign then keeps the caller's value.
double log_abs_determinant(const Matrix& m, int& sign, std::string& err) {
    if (!square(m)) {
        err += report(location(m.class_name, "Log_Abs_Determinant"), kNotSquare);
        return std::numeric_limits<double>::quiet_NaN();
    }
    reference::LU lu;
    if (!reference::factor(dense_of(m), lu)) {
        sign = 0;
        return -std::numeric_limits<double>::infinity();
    }
    return reference::log_abs_determinant(lu, sign);
}

// Sizes, form and diagonal are checked in that order, and the first failure adds one report and
// leaves t untouched. The solution is built in x first, so t may share its buffer with tri or b.
int triangular_solve(Matrix& t, Matrix tri, Matrix b, int form, std::string& err) {
    const std::string at = location(t.class_name, "Triangular_Solve");
    if (!square(tri) || b.rows != tri.rows || b.columns < 0 || t.rows != b.rows ||
        t.columns != b.columns) {
        err += report(at, size_message("Triangular_Solve"));
        return 1;
    }
    // 7 passes, while 8 or a negative number has a bit set above the low three and is refused.
    if ((form & ~7) != 0) {
        err += report(at, kTriangularForm);
        return 1;
    }
    const Dense td = dense_of(tri);
    const bool unit = (form & 2) != 0;
    // The comparison is with exact zero, so a tiny pivot passes and -0.0 is refused. When form
    // includes 2, the stored diagonal is not tested at all.
    for (int i = 0; i < td.rows && !unit; ++i) {
        if (td(i, i) == 0.0) {
            err += report(at, kSingular);
            return 1;
        }
    }
    Dense x = dense_of(b);
    reference::triangular(td, (form & 1) == 0, unit, (form & 4) != 0, x);
    store(t, b.rows, b.columns, x.v);
    return 0;
}

int solve_expert(Matrix& t, Matrix a, Matrix b, Expert& out, Matrix& forward, Matrix& backward,
                 std::string& err) {
    const std::string at = location(t.class_name, "Solve_Expert");
    if (!square(a) || b.rows != a.rows || b.columns < 0 || t.rows != b.rows ||
        t.columns != b.columns) {
        err += report(at, size_message("Solve_Expert"));
        return 1;
    }
    reference::Expert e;
    if (!reference::solve_expert(dense_of(a), dense_of(b), e)) {
        err += report(at, kSingular);
        return 1;
    }
    // Nothing is stored before the reference solve has succeeded, so a refusal leaves t, forward,
    // backward and out unchanged.
    store(t, b.rows, b.columns, e.x.v);
    store(forward, 1, b.columns, e.forward);
    store(backward, 1, b.columns, e.backward);
    out.reciprocal_condition = e.reciprocal_condition;
    return 0;
}

Matrix solver_value(Solver s, const Matrix& a, const Matrix& b, std::string& err) {
    const bool one = s == Solver::Inverse || s == Solver::Cholesky;
    // For a of 3 x 2 and b of 3 x 4, Inverse gets a 2 x 3 result, Cholesky 3 x 2, and any other
    // solver 2 x 4.
    const long long rows = s == Solver::Cholesky ? a.rows : a.columns;
    const long long columns = s == Solver::Inverse    ? a.rows
                              : s == Solver::Cholesky ? a.columns
                                                      : b.columns;
    Matrix result = zeros(std::max(rows, 0LL), std::max(columns, 0LL));
    // The result borrows a's class name while solve runs, so that a report naming the target's
    // class names the operand's; then it becomes an NMatrix again.
    result.class_name = a.class_name;
    solve(s, result, a, one ? a : b, err);
    result.class_name = "NMatrix";
    return result;
}

// Factors a and solves for b in one call, recording in the outcome how each step ended. A refused
// factorisation falls through to the end, where the solve is refused as well; a successful one
// returns from its own branch.
FactorOutcome factor_solve(bool cholesky, bool transposed, Matrix a, Matrix b, Matrix& x,
                           std::string& err) {
    const std::string cls = cholesky ? "NCholesky" : "NLU";
    FactorOutcome o;
    if (!square(a)) {
        err += report(location(cls, "Factor"), kNotSquare);
        o.factor = 1;
    } else if (cholesky) {
        reference::Cholesky c;
        const Dense ad = dense_of(a);
        if (!reference::factor(ad, c)) {
            err += report(location(cls, "Factor"), kNotPositiveDefinite);
            o.factor = 1;
            o.zero_pivot = c.zero_pivot;
        } else {
            // These figures are set before b's shape is checked, so they are filled in even when
            // the solve is refused.
            o.determinant = reference::determinant(c);
            o.log = reference::log_abs_determinant(c, o.sign);
            o.reciprocal_condition = reference::reciprocal_condition(c);
            if (b.rows != a.rows || b.columns < 0) {
                err += report(location(cls, "Solve"), kSizes);
                o.solve = 1;
            } else {
                const Dense bd = dense_of(b);
                // An empty right-hand side skips the reference solve, but x still takes b's shape.
                store(x, b.rows, b.columns, bd.v.empty() ? bd.v : reference::solve(c, ad, bd).v);
            }
            return o;
        }
    } else {
        reference::LU lu;
        if (!reference::factor(dense_of(a), lu)) {
            err += report(location(cls, "Factor"), kSingular);
            o.factor = 1;
            o.zero_pivot = lu.zero_pivot;
        } else {
            // An empty matrix has determinant 1, the empty product, set without calling the
            // reference.
            o.determinant = a.rows == 0 ? 1.0 : reference::determinant(dense_of(a));
            o.log = reference::log_abs_determinant(lu, o.sign);
            o.reciprocal_condition = reference::reciprocal_condition(lu);
            if (b.rows != a.rows || b.columns < 0) {
                err += report(location(cls, transposed ? "Solve_Transposed" : "Solve"), kSizes);
                o.solve = 1;
            } else {
                const Dense bd = dense_of(b);
                store(x, b.rows, b.columns,
                      bd.v.empty() ? bd.v : reference::solve(lu, bd, transposed).v);
            }
            return o;
        }
    }
    // Refused: the object is empty, so the solve is refused too.
    err += report(location(cls, transposed ? "Solve_Transposed" : "Solve"), kNotFactorised);
    o.solve = 1;
    return o;
}

}  // namespace norvalin_model
