// SPDX-License-Identifier: MIT
// The norms, the log-determinant, the triangular and expert solves, the value forms and
// the kept factorisations, against the reference model.
#include <NCholesky.h>
#include <NLU.h>

#include <climits>
#include <cmath>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "fuzz.h"

namespace norvalin_fuzz {

namespace {

/// Few enough operations for the unblocked reference to redo.
bool small_solve(const NMatrix& a, const NMatrix& b) {
    // Both counts become doubles before the arithmetic, so shapes near INT_MAX cannot overflow the
    // estimate. With 200 rows in a and 10 columns in b, n is 201 and k is 11, which gives 201 *
    // 201 * (201 + 88) = 11675889 to hold against the limit.
    const double n = a.rows + 1.0;
    const double k = (b.columns > 0 ? b.columns : 0) + 1.0;
    return a.rows <= 200 && n * n * (n + 8.0 * k) <= kMaxReferenceWork;
}

}  // namespace

// Draws two operands and lets one byte choose a branch, each of which runs the library inside
// captured, replays the call on the model from snapshots and compares status, report and elements.
// Nothing here keeps a, b and m apart, so one object may be both operand and receiver.
void Session::factorisations(NMatrix& m) {
    NMatrix* a = object(slot());
    NMatrix* b = object(slot());
    if (a == nullptr || b == nullptr) {
        return;
    }
    const int which = in_.byte() % 6;
    // The snapshots must precede every library call: a solve writes m, which may also be a or b,
    // and the model has to start from the operands as they were.
    const Snapshot before(m), sa(*a), sb(*b);
    if (which == 0) {
        if (stored_of(m) > kMaxElements) {
            return;
        }
        const double one = m.Norm_1(), inf = m.Norm_Inf();
        check(same_value(one, model::matrix_norm(before.model(), false)), "Norm_1");
        check(same_value(inf, model::matrix_norm(before.model(), true)), "Norm_Inf");
        return;
    }
    // From here on the cost depends on the operands, so their sizes are bounded; the norms above
    // read only the receiver and are bounded by it alone.
    if (!small_solve(*a, *b) || stored_of(*a) > kMaxElements || stored_of(*b) > kMaxElements) {
        return;
    }
    std::string err, model_err;
    int status = 0, modelled_status = 0;
    if (which == 1) {
        // Both signs start at the same 2, so a path on which neither side sets one still compares
        // equal, while a sign written by one side only shows up as a difference.
        int sign = 2, model_sign = 2;
        double log = 0.0;
        err = captured([&] { log = a->Log_Abs_Determinant(sign); });
        const double expected = model::log_abs_determinant(sa.model(), model_sign, model_err);
        check(same_value(log, expected) && sign == model_sign && err == model_err,
              "Log_Abs_Determinant");
        return;
    }
    if (which == 2) {
        const int form = in_.byte() % 9;  // 8: outside the forms
        err = captured([&] { status = m.Triangular_Solve(*a, *b, form); });
        // The lambda also fills modelled_status and model_err, so this call has to come before the
        // checks that read them.
        const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
            modelled_status = model::triangular_solve(t, sa.model(), sb.model(), form, model_err);
        });
        status_ok(status);
        check(status == modelled_status && err == model_err, "Triangular_Solve status");
        refusal(status == 1, err, before, m);
        check_elements(m, expected, "Triangular_Solve values");
        return;
    }
    if (which == 3) {
        NMatrix forward, backward;
        // The starting -1.0 is a marker: after a nonzero status it must still be there, which
        // shows that the refused call did not write the condition.
        double rcond = -1.0;
        err = captured([&] { status = m.Solve_Expert(*a, *b, rcond, forward, backward); });
        model::Expert e;
        model::Matrix mf = model::empty(false), mb = model::empty(false);
        const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
            modelled_status = model::solve_expert(t, sa.model(), sb.model(), e, mf, mb, model_err);
        });
        status_ok(status);
        check(status == modelled_status && err == model_err, "Solve_Expert status");
        refusal(status == 1, err, before, m);
        check_elements(m, expected, "Solve_Expert values");
        if (status == 0) {
            check(same_value(rcond, e.reciprocal_condition), "Solve_Expert condition");
            check_elements(forward, mf.elements(mf.stored()), "Solve_Expert forward errors");
            check_elements(backward, mb.elements(mb.stored()), "Solve_Expert backward errors");
        } else {
            check(rcond == -1.0 && forward.data == nullptr,
                  "a refused Solve_Expert writes nothing");
        }
        return;
    }
    if (which == 4) {
        const int form = in_.byte() % 5;
        // The result's shape, negative dimensions as 0: a count beyond the int range
        // throws, as every new matrix does; a large one is not worth allocating here.
        const long long rows = form == 2 ? a->rows : a->columns;
        const long long columns = form == 1 ? a->rows : form == 2 ? a->columns : b->columns;
        const long long count = (rows > 0 ? rows : 0) * (columns > 0 ? columns : 0);
        // Only counts between the two bounds are skipped. One above INT_MAX goes on, because the
        // exception it must raise is what gets compared.
        if (count > kMaxElements && count <= INT_MAX) {
            return;
        }
        std::unique_ptr<NMatrix> r;
        bool threw = false, model_threw = false;
        try {
            err = captured([&] {
                const NMatrix& ca = *a;
                r = std::make_unique<NMatrix>(form == 0   ? ca.Solve(*b)
                                              : form == 1 ? ca.Inverse()
                                              : form == 2 ? ca.Cholesky()
                                              : form == 3 ? ca.Cholesky_Solve(*b)
                                                          : ca.Least_Squares(*b));
            });
        } catch (const std::bad_array_new_length&) {
            threw = true;
        }
        model::Matrix expected;
        try {
            // The cast relies on the model's Solver values following the same 0 to 4 order as the
            // conditional chain above.
            expected = model::solver_value(static_cast<model::Solver>(form), sa.model(), sb.model(),
                                           model_err);
        } catch (const model::BadLength&) {
            model_threw = true;
        }
        check(threw == model_threw, "value forms throw for a count beyond the int range");
        // After a throw r is still null and err was never assigned, so the checks below must not
        // be reached.
        if (threw) {
            return;
        }
        check(err == model_err && r->rows == expected.rows && r->columns == expected.columns &&
                  r->class_name == "NMatrix",
              "value forms: report and shape");
        check_elements(*r, expected.elements(expected.stored()), "value forms: elements");
        check(before.same_as(m), "value forms change no operand");
        return;
    }
    const bool cholesky = (in_.byte() & 1) != 0;
    // The second byte is read only when the first did not choose Cholesky, so the two paths
    // consume different amounts of input.
    const bool transposed = !cholesky && (in_.byte() & 1) != 0;
    model::FactorOutcome f;
    err = captured([&] {
        if (cholesky) {
            Norvalin::NCholesky c;
            status = c.Factor(*a);
            // For 3 rows the accepted values are -1 to 2. Without rows the upper bound becomes 1,
            // so that -1 and 0 pass.
            check(c.Zero_Pivot() >= -1 && c.Zero_Pivot() < (a->rows > 0 ? a->rows : 1),
                  "NCholesky zero pivot in range");
            // In this branch modelled_status carries the library's own zero pivot out of the
            // lambda, to be compared with f.zero_pivot below.
            modelled_status = c.Zero_Pivot();
            // Solve runs even after a failed Factor. Doubling its status keeps the two apart in
            // one number: a factor status of 1 and a solve status of 1 give 3, a solve status of 1
            // alone gives 2.
            status += 2 * c.Solve(m, *b);
        } else {
            Norvalin::NLU lu;
            status = lu.Factor(*a);
            modelled_status = lu.Zero_Pivot();
            status += 2 * (transposed ? lu.Solve_Transposed(m, *b) : lu.Solve(m, *b));
        }
    });
    const std::vector<double> expected = modelled(before, [&](model::Matrix& t) {
        f = model::factor_solve(cholesky, transposed, sa.model(), sb.model(), t, model_err);
    });
    check(status == f.factor + 2 * f.solve && modelled_status == f.zero_pivot && err == model_err,
          "NLU and NCholesky statuses and reports");
    if (f.solve == 1) {
        check(before.same_as(m), "a refused solve leaves its receiver unchanged");
    }
    check_elements(m, expected, "NLU and NCholesky solutions");
}

}  // namespace norvalin_fuzz
