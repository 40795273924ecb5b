// SPDX-License-Identifier: MIT
// Reference model: the solvers and the determinant, by the plain reference versions of
// solver_reference.h.
#include <limits>
#include <string>

#include "operations.h"
#include "solver_reference.h"
#include "texts.h"

namespace norvalin_model {

// Runs the solvers and the determinant on model matrices, turning each refusal into text appended
// to err. solve first checks the shapes, then copies the operands into Dense matrices, passes them
// to the reference routine for the chosen solver and writes the answer into t last. A refused
// shape or a failed factorisation therefore leaves t as it was. determinant takes the same path
// through dense_of, but shows a refusal by returning NaN instead of a status.
const char* name_of(Solver s) {
    switch (s) {
        case Solver::Solve:
            return "Solve";
        case Solver::Inverse:
            return "Inverse";
        case Solver::Cholesky:
            return "Cholesky";
        case Solver::CholeskySolve:
            return "Cholesky_Solve";
        case Solver::LeastSquares:
            break;
    }
    return "Least_Squares";
}

namespace {

using norvalin_test::reference::Dense;

// Model matrix and Dense are both row-major, so one flat index serves for both. The result is a
// separate copy that later writes to the model matrix cannot reach.
Dense dense_of(const Matrix& m) {
    Dense d(static_cast<int>(m.rows), static_cast<int>(m.columns));
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = m.get(static_cast<long long>(i));
    }
    return d;
}

bool one_operand(Solver s) {
    return s == Solver::Inverse || s == Solver::Cholesky;
}

}  // namespace

bool refuses_solver_shape(Solver s, const Matrix& t, const Matrix& a, const Matrix& b) {
    // With one operand, b is ignored and a takes its place, which makes t's required shape that of
    // a itself.
    const Matrix& rhs = one_operand(s) ? a : b;
    // Least squares wants a with at least as many rows as columns: a 5 x 3 and b 5 x 2 need t 3 x
    // 2. The other solvers want a square.
    const bool fits = s == Solver::LeastSquares
                          ? a.columns >= 0 && a.rows >= a.columns && b.rows == a.rows &&
                                b.columns >= 0 && t.rows == a.columns && t.columns == b.columns
                          : a.rows >= 0 && a.columns == a.rows && rhs.rows == a.rows &&
                                rhs.columns >= 0 && t.rows == rhs.rows && t.columns == rhs.columns;
    return !fits;
}

int solve(Solver s, Matrix& t, Matrix a, Matrix b, std::string& err) {
    namespace reference = norvalin_test::reference;
    const std::string at = location(t.class_name, name_of(s));
    if (refuses_solver_shape(s, t, a, b)) {
        err += report(at, size_message(name_of(s)));
        return 1;
    }
    // The shape check has already tied t's rows to a's columns, so t has no elements to write
    // here.
    if (a.columns == 0) {
        return 0;
    }
    Dense x;
    bool done = false;
    const char* refusal = kSingular;
    switch (s) {
        case Solver::Solve:
            done = reference::solve(dense_of(a), dense_of(b), x);
            break;
        case Solver::Inverse: {
            // The inverse is the X that solves a X = I.
            Dense unit(static_cast<int>(a.rows), static_cast<int>(a.rows));
            for (int i = 0; i < unit.rows; ++i) {
                unit(i, i) = 1.0;
            }
            done = reference::solve(dense_of(a), unit, x);
            break;
        }
        case Solver::Cholesky:
            done = reference::cholesky(dense_of(a), x);
            refusal = kNotPositiveDefinite;
            break;
        case Solver::CholeskySolve:
            done = reference::cholesky_solve(dense_of(a), dense_of(b), x);
            refusal = kNotPositiveDefinite;
            break;
        case Solver::LeastSquares:
            done = reference::least_squares(dense_of(a), dense_of(b), x);
            refusal = kRankDeficient;
            break;
    }
    if (!done) {
        err += report(at, refusal);
        return 1;
    }
    // x is complete before the first write, so t may share storage with a or b.
    for (std::size_t i = 0; i < x.v.size(); ++i) {
        t.set(static_cast<long long>(i), x.v[i]);
    }
    return 0;
}

double determinant(const Matrix& m, std::string& err) {
    // A 0 x 0 matrix passes this check and goes on to the reference routine.
    if (m.rows < 0 || m.columns != m.rows) {
        err += report(location(m.class_name, "Determinant"), kNotSquare);
        return std::numeric_limits<double>::quiet_NaN();
    }
    return norvalin_test::reference::determinant(dense_of(m));
}

}  // namespace norvalin_model
