// SPDX-License-Identifier: MIT
// Property suite: the generator's operands for the solvers and the vector operations.
#include <array>
#include <climits>
#include <cmath>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "property.h"

namespace norvalin_property {

// Fills in the operands of solver, decomposition and vector operations, working from lists of slot
// numbers. The three builders draw through prefer and any; prefer favours a fitting object but may
// return another, so shapes that do not match come up as well. Operand a is drawn before b in
// each, since what b should look like can depend on a's rows or length. They look at the model's
// matrices only to choose and to bound the work, write their choice into op, and return false when
// no usable operation came out.
bool Generator::build_solver(Op& op, const std::vector<int>& objects) {
    const bool tall = op.kind == Kind::LeastSquares;
    op.a = prefer(objects, [&](const Matrix& r) {
        return r.columns >= 0 && (tall ? r.rows >= r.columns : r.rows == r.columns);
    });
    const Matrix& a = at(op.a);
    if (op.kind == Kind::Determinant) {
        // The run of a determinant reads slot t and not a, so t has to name the chosen matrix.
        op.t = op.a;
        return a.stored() <= 4096;
    }
    const bool with_b = op.kind == Kind::Solve || op.kind == Kind::CholeskySolve || tall;
    if (with_b) {
        op.b = prefer(objects, [&](const Matrix& r) { return r.rows == a.rows; });
    }
    // Kinds without a right-hand side let a stand in for it, so the receiver wanted below takes
    // its columns from a.
    const Matrix& rhs = with_b ? at(op.b) : a;
    // A least squares result has one row per column of a: a 10 by 3 a with a 10 by 2 b wants a 3
    // by 2 receiver.
    const long long rows = tall ? a.columns : rhs.rows;
    if (rng_.chance(30)) {
        op.t = with_b && rng_.chance(50) ? op.b : op.a;
    } else {
        op.t = prefer(objects,
                      [&](const Matrix& r) { return r.rows == rows && r.columns == rhs.columns; });
    }
    return a.stored() <= 4096 && rhs.stored() <= 4096;
}

bool Generator::build_decomposition(Op& op, const std::vector<int>& objects) {
    const bool general = op.kind == Kind::GeneralEigen;
    const bool symmetric = op.kind == Kind::SymmetricEigen || general;
    op.a = prefer(objects, [&](const Matrix& r) {
        return symmetric ? r.rows == r.columns : r.rows >= 0 && r.columns >= 0;
    });
    const Matrix& a = at(op.a);
    if (a.stored() > 1024 || a.rows > 64 || a.columns > 64) {
        return false;
    }
    // Receivers: the operand itself now and then, else any object; distinct from each
    // other.
    op.t = rng_.chance(20) ? op.a : any(objects);
    // With vectors, a symmetric problem writes two objects and an SVD three. The redraw loops
    // below need that many different slots to choose from, or they would never end.
    op.flag = objects.size() >= (symmetric ? 2u : 3u) && rng_.chance(70);
    if (general && objects.size() < 2u) {
        return false;
    }
    op.flag = op.flag || general;  // General_Eigenvalues always has two receivers
    if (op.flag) {
        do {
            op.b = any(objects);
        } while (op.b == op.t);
        if (!symmetric) {
            do {
                op.i[0] = any(objects);
            } while (op.i[0] == op.t || op.i[0] == op.b);
        }
    }
    return true;
}

bool Generator::build_vector_op(Op& op, const std::vector<int>& vectors) {
    if (vectors.empty()) {
        return false;
    }
    op.t = any(vectors);
    const Matrix& t = at(op.t);
    switch (op.kind) {
        case Kind::Norm:
            return true;
        case Kind::Dot: {
            op.a = prefer(vectors, [](const Matrix& r) { return r.rows == 1; });
            const long long n = at(op.a).length();
            std::vector<int> partners;
            for (int s : vectors) {
                if (at(s).columns == 1 && at(s).length() == n) {
                    partners.push_back(s);
                }
            }
            // The operation can change kind here. If a is 1 by 5 and no 5 by 1 vector lives, this
            // becomes a MakeVector of length 5, so that a later Dot can find its partner. Slot a
            // is spared, because overwriting it would lose the row vector again.
            if (partners.empty() && at(op.a).rows == 1 && rng_.chance(60)) {
                // Make the column vector that an accepted product needs.
                op.kind = Kind::MakeVector;
                op.i[0] = static_cast<int>(n);
                op.i[1] = 0;
                op.array = -1;
                do {
                    op.t = any_slot();
                } while (op.t == op.a);
                return true;
            }
            op.b = !partners.empty() && rng_.chance(85) ? any(partners) : any(vectors);
            return true;
        }
        case Kind::Cross:
            op.a = prefer(vectors, [](const Matrix& r) { return r.length() == 3; });
            op.b = prefer(vectors, [](const Matrix& r) { return r.length() == 3; });
            if (rng_.chance(30)) {
                (rng_.chance(50) ? op.a : op.b) = op.t;  // receiver is an operand
            }
            return true;
        case Kind::RangeCopy: {
            op.a = rng_.chance(25) ? op.t : any(vectors);
            const std::array<int, 3> r = random_range(rng_, at(op.a).length(), t.length());
            op.i[0] = r[0];
            op.i[1] = r[1];
            op.i[2] = r[2];
            return true;
        }
        default:
            return false;
    }
}

}  // namespace norvalin_property
