// SPDX-License-Identifier: MIT
// Property suite: the generator's operands for the norms, the log-determinant, the
// triangular and expert solves, the value forms and the kept factorisations.
#include <vector>

#include "property.h"

namespace norvalin_property {

bool Generator::build_factor_op(Op& op, const std::vector<int>& objects) {
    static const Kind kKinds[] = {Kind::Norm1Inf,    Kind::LogAbsDeterminant, Kind::TriangularSolve,
                                  Kind::ExpertSolve, Kind::SolverValue,       Kind::FactorSolve};
    op.kind = rng_.pick(kKinds);
    op.a = prefer(objects, [](const Matrix& r) { return r.rows >= 0 && r.rows == r.columns; });
    const Matrix& a = at(op.a);
    if (op.kind == Kind::Norm1Inf) {
        op.t = any(objects);
        op.i[0] = rng_.below(2);
        return at(op.t).stored() <= 100000;
    }
    if (op.kind == Kind::LogAbsDeterminant) {
        return a.stored() <= 4096;
    }
    op.i[0] = rng_.below(8);
    if (op.kind == Kind::TriangularSolve && rng_.chance(5)) {
        op.i[0] = rng_.chance(50) ? 8 : -1;  // outside the forms: refused
    }
    op.flag = rng_.chance(50);
    if (op.kind == Kind::SolverValue) {
        op.i[0] = rng_.below(5);
        if (op.i[0] == 4) {  // least squares: a tall a
            op.a = prefer(objects,
                          [](const Matrix& r) { return r.columns >= 0 && r.rows >= r.columns; });
        }
    }
    const Matrix& lhs = at(op.a);
    op.b = prefer(objects, [&](const Matrix& r) { return r.rows == lhs.rows; });
    const Matrix& rhs = at(op.b);
    if (op.kind == Kind::SolverValue) {
        op.t = any_slot();
    } else if (rng_.chance(30)) {
        op.t = rng_.chance(50) ? op.b : op.a;
    } else {
        op.t = prefer(objects, [&](const Matrix& r) {
            return r.rows == rhs.rows && r.columns == rhs.columns;
        });
    }
    return lhs.stored() <= 4096 && rhs.stored() <= 4096;
}

}  // namespace norvalin_property
