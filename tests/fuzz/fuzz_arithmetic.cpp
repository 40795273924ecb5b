// SPDX-License-Identifier: MIT
// The in-place arithmetic, the solvers and the operators, against the reference model.
#include "fuzz.h"

#include <climits>
#include <new>

#include "support/work_cap.h"

namespace norvalin_fuzz {

// Codes 0 to 2 are Add, Sub and Multi, checked here; 3 to 8 go to solver. The model predicts the
// refusal from the old state, then the call runs under capture, and status, report, shape and
// values are compared with the prediction.
void Session::in_place(NMatrix& m) {
    NMatrix* a = object(slot());
    NMatrix* b = object(slot());
    if (a == nullptr || b == nullptr) {
        return;
    }
    const int which = in_.byte() % 9;
    if (which >= 3) {
        solver(m, *a, *b, which);
        return;
    }
    // Large products are skipped to bound the time of one input: 128 x 128 with inner dimension 64
    // is exactly the limit of 1 << 20 and runs, while inner dimension 65 is skipped.
    if (which == 2 && m.rows > 0 && m.columns > 0 && work(m.rows, m.columns, a->columns)) {
        return;
    }
    // A product goes through Multi(a, b, threads) on a team of up to 16 threads when the
    // input asks (0: the two-argument Multi), the work cap lowered so that teams form.
    const int threads = which == 2 ? in_.byte() % 17 : 0;
    // Taken before the call because a or b may be m itself or share its buffer.
    const Snapshot before(m), sa(*a), sb(*b);
    const bool refuse = which == 2
                            ? model::refuses_multi(before.model(), sa.model(), sb.model())
                            : model::refuses_elementwise(before.model(), sa.model(), sb.model());
    int status = 0;
    const std::string err = captured([&] {
        if (threads > 0) {
            // The guard lives until the end of this block, so it covers just this one call.
            const norvalin_test::LowWorkCap low_cap;
            status = m.Multi(*a, *b, threads);
        } else {
            status = which == 0 ? m.Add(*a, *b) : which == 1 ? m.Sub(*a, *b) : m.Multi(*a, *b);
        }
    });
    status_ok(status);
    check(status == (refuse ? 1 : 0), "in-place status");
    refusal(refuse, err, before, m);
    check(m.data == before.data && m.rows == before.rows && m.columns == before.columns,
          "in-place operations keep shape and buffer");
    if (refuse || m.rows <= 0 || m.columns <= 0) {
        check(before.same_as(m), "an empty result changes nothing");
        return;
    }
    if (which == 2) {
        // A negative column count means no terms to sum, so the model gets 0.
        const int inner = a->columns > 0 ? a->columns : 0;
        check_elements(m, model::product(sa.elements, sb.elements, m.rows, inner, m.columns),
                       "Multi values");
    } else if (!partly_overlap(m, *a) && !partly_overlap(m, *b)) {
        // Values are checked only when no operand shares elements with m at other positions. If m
        // began one element after a, writing m[0] would change a[1] before it is read. An operand
        // that is m itself is still checked, since each element depends only on its own position.
        check_elements(m,
                       modelled_elementwise(
                           sa, sb, which == 0 ? model::Elementwise::Add : model::Elementwise::Sub),
                       "Add and Sub values");
    }
}

// Code 8 is Determinant, which reads a alone. The others write into m, and their outcome is
// checked in steps: the refusal, the size report, the kept buffer and, for small accepted solves,
// every element.
void Session::solver(NMatrix& m, const NMatrix& a, const NMatrix& b, int which) {
    if (which == 8) {
        if (work(a.rows, a.columns, a.columns)) {
            return;
        }
        double d = 0.0;
        const std::string err = captured([&] { d = a.Determinant(); });
        // Equal negative dimensions do not count as square, so -2 x -2 must give a report and NaN.
        const bool square = a.rows >= 0 && a.rows == a.columns;
        check(model::reports_in(err) == (square ? 0 : 1),
              "Determinant reports a non-square matrix");
        check(square || std::isnan(d), "Determinant of a non-square matrix is NaN");
        std::string ignored;
        // The short circuit keeps a non-square matrix away from the reference determinant.
        check(!square || same_value(d, model::determinant(Snapshot(a).model(), ignored)),
              "Determinant value");
        return;
    }
    // The first bound covers the work on a, the second the work on the right-hand sides in b.
    if (work(a.rows, a.columns, a.columns) || work(a.rows, b.columns, a.columns)) {
        return;
    }
    const Snapshot before(m), sa(a), sb(b);
    // Decided from the snapshots before the call, since m may be one of the operands.
    const bool fits =
        !model::refuses_solver_shape(solver_of(which), before.model(), sa.model(), sb.model());
    int status = 0;
    const std::string err = captured([&] {
        switch (which) {
            case 3:
                status = m.Solve(a, b);
                break;
            case 4:
                status = m.Inverse(a);
                break;
            case 5:
                status = m.Cholesky(a);
                break;
            case 6:
                status = m.Cholesky_Solve(a, b);
                break;
            default:
                status = m.Least_Squares(a, b);
                break;
        }
    });
    status_ok(status);
    refusal(status == 1, err, before, m);
    // The implication goes one way only: matching shapes may still be refused for their values.
    // The check of the report text below holds in both directions.
    check(fits || status == 1, "a solver refuses shapes that do not fit");
    check((err.find("Error of matrix size") != std::string::npos) == !fits,
          "the size report names exactly the shapes that do not fit");
    check(m.data == before.data && m.rows == before.rows && m.columns == before.columns,
          "solvers keep the receiver's shape and buffer");
    // Inverse and Cholesky do not use b, so the wider of the two operands gives an estimate that
    // serves all the solvers.
    const double columns = sb.columns > sa.columns ? sb.columns : sa.columns;
    const double rows = sa.rows + 1.0;  // + 1: a loop over columns alone costs too
    // For a square a and a b no wider, order 63 costs 64 * 64 * 64 = 262144, exactly the limit,
    // and is redone; order 64 is not.
    if (status != 0 || rows * rows * (columns + 1.0) > kMaxReferenceWork) {
        return;  // the reference is unblocked and slow: only the smaller solves are redone
    }
    // An accepted solve has exactly the bits of the plain reference, computed from the
    // operands as they were (the receiver may share their storage).
    int solved = 1;
    std::string ignored;
    const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
        solved = model::solve(solver_of(which), t, sa.model(), sb.model(), ignored);
    });
    check(solved == 0, "an accepted solve is one the reference can do");
    check_elements(m, expected, "solver values");
}

// Builds a new matrix from l and r by one of five operators, checks it, and stores it in a slot
// for later operations to use.
void Session::operators(NMatrix& l) {
    NMatrix* r = object(slot());
    if (r == nullptr) {
        return;
    }
    const int which = in_.byte() % 5;  // + - * x*r r*x
    const bool scalar = which >= 3;
    // A product has the rows of l; the other forms take the shape of r, even when a sum is refused
    // for differing shapes.
    const long long rows = which == 2 ? l.rows : r->rows;
    const long long n = rows * r->columns;
    // Counts above INT_MAX are deliberately let through, as they must throw. A 65536 x 0 matrix
    // times a 0 x 32768 one asks for 2147483648 elements, one more than INT_MAX, and costs no
    // work, whereas a valid 100 x 100 result is skipped as too large.
    if ((n > kMaxElements && n <= INT_MAX) ||
        (which == 2 && l.rows > 0 && r->columns > 0 && work(l.rows, r->columns, l.columns)) ||
        (scalar && (r->rows > kMaxElements || r->columns > kMaxElements))) {
        // Scalar_Product visits every row even when there is no column.
        return;
    }
    const int to = slot();
    const Snapshot sl(l), sr(*r);
    const double x = scalar ? in_.real() : 0.0;
    try {
        // The pointer owns the result until put takes it over, so an exception leaves the slots as
        // they were.
        std::unique_ptr<NMatrix> result;
        const std::string err = captured([&] {
            switch (which) {
                case 0:
                    result.reset(new NMatrix(l + *r));
                    break;
                case 1:
                    result.reset(new NMatrix(l - *r));
                    break;
                case 2:
                    result.reset(new NMatrix(l * *r));
                    break;
                case 3:
                    result.reset(new NMatrix(x * *r));
                    break;
                default:
                    result.reset(new NMatrix(*r * x));
                    break;
            }
        });
        // Reaching this line means that nothing was thrown, so the count has to be valid.
        check(n >= 0 && n <= INT_MAX, "result of a bad count");
        const bool refused = which == 2 ? r->rows != l.columns
                             : scalar   ? false
                                        : !model::same_shape(sl.model(), sr.model());
        static const char* const kNames[] = {"::operator+", "::operator-", "::operator*"};
        // The report names the class of the left operand. The table has three entries because a
        // scalar product is never refused, so which is at most 2 when it is indexed.
        check(err == (refused ? model::report(sl.class_name + kNames[which], model::kSizes)
                              : std::string()),
              "one report per refused operator");
        check(result->class_name == "NMatrix" && result->object_name.empty() && result->owns_data &&
                  result->rows == rows && result->columns == r->columns,
              "operator results are plain owned matrices");
        check(sl.same_as(l) && sr.same_as(*r), "operators leave their operands alone");
        // A result with a dimension of 0 or less holds elements that nothing wrote,
        // except that x * r copies r's first.
        const std::size_t count = static_cast<std::size_t>(stored_of(*result));
        // The sign of both dimensions matters, not just their product: -2 x -3 has a count of 6,
        // yet no loop over its rows writes an element.
        const bool written = rows > 0 && r->columns > 0;
        if (refused) {
            check_elements(*result, std::vector<double>(count, 0.0), "refused operator zeros");
        } else if (scalar) {
            check_elements(*result, modelled_scaled(sr, x), "scalar product values");
        } else if (written && which == 2) {
            const int inner = l.columns > 0 ? l.columns : 0;
            check_elements(*result,
                           model::product(sl.elements, sr.elements, l.rows, inner, r->columns),
                           "operator* values");
        } else if (written) {
            check_elements(
                *result,
                modelled_elementwise(
                    sl, sr, which == 0 ? model::Elementwise::Add : model::Elementwise::Sub),
                "operator+ and operator- values");
        }
        // This must come last: slot `to` may hold l or r, and replacing its object destroys that
        // operand. The flag is false because the result is an NMatrix, which must not be cast to
        // NVector later.
        put(to, result.release(), false);
    } catch (const std::bad_array_new_length&) {
        // The exception is accepted only for a count that is negative or does not fit an int.
        check(n < 0 || n > INT_MAX, "operator threw needlessly");
    }
}

}  // namespace norvalin_fuzz
