// SPDX-License-Identifier: MIT
// Transpose, Hadamard, Identity, lines, comparison, reductions, compound operators, moves.
#include "fuzz.h"

#include <climits>
#include <cmath>
#include <new>

namespace norvalin_fuzz {

// A byte of input selects one everyday operation on m, with a second matrix and a slot number as
// further operands. Transpose, Hadamard and the compound operators set a predicted refusal and
// expected elements, then share the checks at the end. Identity checks itself, while lines,
// reductions and new_objects take over the remaining choices completely. Everywhere the expected
// values come from snapshots taken before the library writes, and t, the slot of m, matters only
// to new_objects.
void Session::everyday(int t, NMatrix& m) {
    NMatrix* a = object(slot());
    const int s = slot();
    if (a == nullptr || stored_of(m) > kMaxElements || stored_of(*a) > kMaxElements) {
        return;
    }
    const Snapshot before(m), sa(*a);
    const int which = in_.byte() % 7;
    const int index = in_.integer();
    int status = 0;
    std::string err;
    std::vector<double> expected = before.elements;
    bool refuse = false;
    if (which == 0) {
        refuse = model::refuses_transpose(before.model(), sa.model());
        err = captured([&] { status = m.Transpose(*a); });
        check(status == 1 || (m.rows == a->columns && m.columns == a->rows), "Transpose");
        std::string ignored;
        // Inside the lambda t is the model's matrix and hides the slot number t. The model's
        // report is dropped, since the captured text is judged by refusal further down.
        expected =
            modelled(before, [&](model::Matrix& t) { model::transpose(t, sa.model(), ignored); });
    } else if (which == 1) {
        if (partly_overlap(m, *a)) {
            return;
        }
        refuse = model::refuses_elementwise(before.model(), sa.model(), sa.model());
        err = captured([&] { status = m.Hadamard(*a, *a); });
        std::string ignored;
        expected = modelled(before, [&](model::Matrix& t) {
            model::elementwise(t, sa.model(), sa.model(), model::Elementwise::Hadamard, ignored);
        });
    } else if (which == 2) {
        err = captured([&] { status = m.Identity(); });
        // The status starts at 1 and is set only when modelled runs the lambda, so the comparison
        // with it has to come afterwards.
        int modelled_status = 1;
        expected =
            modelled(before, [&](model::Matrix& t) { modelled_status = model::identity(t); });
        check(err.empty() && status == modelled_status, "Identity");
        check_elements(m, expected, "Identity values");
        return;  // its one refusal, without a buffer, is silent
    } else if (which == 3) {
        lines(m, *a, s, index);
        return;
    } else if (which == 4) {
        reductions(m, *a);
        return;
    } else if (which == 5) {
        const int op = in_.byte() % 4;
        const double x = in_.real();
        // Only += and -= read a, so a shifted overlap does not matter for scaling by x.
        if (op <= 1 && partly_overlap(m, *a)) {
            return;
        }
        // m stands for both the receiver and the left operand. Scaling is never expected to be
        // refused, so refuse stays false for *= and /=.
        refuse = op <= 1 && model::refuses_elementwise(before.model(), before.model(), sa.model());
        NMatrix* returned = nullptr;
        err = captured([&] {
            returned = op == 0   ? &(m += *a)
                       : op == 1 ? &(m -= *a)
                       : op == 2 ? &(m *= x)
                                 : &(m /= x);
        });
        // Comparing addresses shows that the operator returned m itself and not a copy.
        check(returned == &m, "compound operators return their receiver");
        // The operators return a reference instead of a status, so the prediction is used in its
        // place. The report and the elements then decide whether the operator really behaved that
        // way.
        status = refuse ? 1 : 0;
        std::string ignored;
        expected = modelled(before, [&](model::Matrix& t) {
            if (op <= 1) {
                model::compound_add(t, sa.model(), op == 1, ignored);
            } else {
                model::compound_scale(t, x, op == 3);
            }
        });
    } else {
        new_objects(t, m, s);
        return;
    }
    status_ok(status);
    check(status == (refuse ? 1 : 0), "status of the everyday operations");
    refusal(status == 1, err, before, m);
    check_elements(m, expected, "values of the everyday operations");
}

// One line is copied between a vector and a matrix: setting writes v into m, getting reads from a
// into v. The library's status is taken first, and after a success the model must accept the same
// line and give the same elements.
void Session::lines(NMatrix& m, NMatrix& a, int s, int index) {
    NVector* v = vector(s);
    if (v == nullptr) {
        return;
    }
    const Snapshot line(*v), sm(m), sa(a);
    // The parity of index chooses row or column and half of it the position, so 7 means column 3.
    // Division truncates toward zero: -1 gives column 0, and -3 gives column -1, an invalid
    // position.
    const bool row = index % 2 == 0;
    const int k = index / 2;
    const bool set = in_.byte() & 1;
    int status = 0;
    const std::string err = captured([&] {
        status = set ? (row ? m.Set_Row(k, *v) : m.Set_Column(k, *v))
                     : (row ? a.Get_Row(k, *v) : a.Get_Column(k, *v));
    });
    status_ok(status);
    // Status and report must agree: success prints nothing, and a refusal reports exactly once.
    check(status == 1 || err.empty(), "line access reports only refusals");
    check(status == 0 || model::reports_in(err) == 1, "a refused line access reports once");
    // All three objects are compared, although a single call uses only one of the matrices, so a
    // stray write to the other is noticed as well.
    if (status == 1) {
        check(line.same_as(*v) && sm.same_as(m) && sa.same_as(a),
              "a refused line access changes nothing");
        return;
    }
    std::string ignored;
    int modelled_status = 1;
    if (set) {
        // modelled has to run before the status check, because its lambda is what replaces the
        // initial 1.
        const std::vector<double> expected = modelled(sm, [&](model::Matrix& t) {
            modelled_status = model::set_line(t, row, k, line.model(), ignored);
        });
        check(modelled_status == 0, "Set_Row and Set_Column accept only a fitting line");
        check_elements(m, expected, "Set_Row and Set_Column values");
        return;
    }
    const std::vector<double> expected = modelled(line, [&](model::Matrix& t) {
        modelled_status = model::get_line(sa.model(), row, k, t, ignored);
    });
    // The vector takes the direction of the line: from a 3 by 5 matrix a row arrives as 1 by 5 and
    // a column as 3 by 1.
    const int n = row ? sa.columns : sa.rows;
    check(modelled_status == 0, "Get_Row and Get_Column accept only a line of the matrix");
    check(row ? v->rows == 1 && v->columns == n : v->rows == n && v->columns == 1,
          "Get_Row and Get_Column shape");
    check_elements(*v, expected, "Get_Row and Get_Column values");
}

// The results that m returns are compared with the model's reductions of its snapshot, and the
// snapshots then confirm that neither matrix was written.
void Session::reductions(NMatrix& m, NMatrix& a) {
    const Snapshot sm(m);
    const model::Matrix mm = sm.model();
    using R = model::Reduction;
    check(same_value(m.Sum(), model::reduce(mm, R::Sum)) &&
              same_value(m.Trace(), model::reduce(mm, R::Trace)) &&
              same_value(m.Frobenius_Norm(), model::reduce(mm, R::FrobeniusNorm)),
          "Sum, Trace and Frobenius_Norm");
    // A NaN among the elements gives a NaN with its sign cleared.
    const double max_abs = m.Max_Abs();
    check(same_value(max_abs, model::reduce(mm, R::MaxAbs)) &&
              !(std::isnan(max_abs) && std::signbit(max_abs)),
          "Max_Abs");
    const Snapshot sa(a);
    const bool equal = model::equal(mm, sa.model());
    // Both operators are checked against the one modelled answer, so they can neither agree with
    // each other nor both be wrong.
    check((m == a) == equal && (m != a) == !equal, "== and !=");
    check(sm.same_as(m) && sa.same_as(a), "reductions and comparisons write nothing");
}

// A new matrix is built from m or from a drawn shape, checked, and placed in slot s. The
// unique_ptr owns it until the end, so the early returns and a throwing constructor leak nothing.
void Session::new_objects(int t, NMatrix& m, int s) {
    const Snapshot sm(m);
    const int which = in_.byte() % 5;
    const int r = in_.integer(), c = in_.integer();
    const long long n = static_cast<long long>(r) * c;
    std::unique_ptr<NMatrix> made;
    std::vector<double> expected;
    try {
        switch (which) {
            case 0:
                // Without a buffer there is nothing to allocate, so a negative count is skipped
                // only when m has data. Transpose() below owns a buffer in any case and therefore
                // skips every negative count.
                if (m.data != nullptr && count_of(m) < 0) {
                    return;  // its copy throws, as every copy of a bad count
                }
                made.reset(new NMatrix(-m));
                // Negating a matrix without a buffer must give one without a buffer too, not an
                // empty allocation.
                check(made->rows == sm.rows && made->columns == sm.columns &&
                          (made->data == nullptr) == (sm.data == nullptr),
                      "negation shape");
                expected = modelled(sm, [](model::Matrix& t) { t = model::negated(t); });
                break;
            case 1:
                if (count_of(m) < 0) {
                    return;  // a negative count throws, as for any new buffer
                }
                made.reset(new NMatrix(m.Transpose()));
                check(made->rows == sm.columns && made->columns == sm.rows && made->owns_data,
                      "Transpose() shape");
                expected = modelled(sm, [](model::Matrix& t) {
                    std::string ignored;
                    t = model::transposed(t, ignored);
                });
                if (!sm.visited()) {  // nothing is read; what the buffer holds is unchecked
                    expected.assign(made->data, made->data + stored_of(*made));
                }
                break;
            case 2:
            case 3:
                // Counts that are valid but too large to allocate here are skipped. Those beyond
                // an int go ahead because they must throw: 65536 by 65536 is 4294967296, above the
                // limit of 2147483647.
                if (n > kMaxElements && n <= INT_MAX) {
                    return;
                }
                made.reset(which == 2 ? new NMatrix(NMatrix::Identity(r, c)) : new NMatrix(r, c));
                // Reaching this line means that nothing was thrown, so the count has to be valid.
                // Only the product is judged.
                check(n >= 0 && n <= INT_MAX, "a bad count throws");
                check(made->rows == r && made->columns == c && made->owns_data,
                      "Identity and zero-filled shape");
                {
                    model::Matrix e = model::zeros(r, c);
                    if (which == 2) {
                        model::identity(e);
                    }
                    expected = e.elements(e.stored());
                }
                break;
            default: {
                // m's buffer, shape and object name move; m is left empty.
                made.reset(new NMatrix(std::move(m)));
                // The same data pointer shows that the buffer was moved and not copied. The object
                // name comes from the source, but the class name must be NMatrix whatever the
                // source's was.
                check(made->data == sm.data && made->rows == sm.rows &&
                          made->columns == sm.columns && made->owns_data == sm.owns &&
                          made->object_name == sm.object_name && made->class_name == "NMatrix",
                      "the moving constructor takes everything");
                check(m.data == nullptr && m.rows == 0 && m.columns == 0 && !m.owns_data &&
                          m.object_name.empty(),
                      "the moving constructor empties its source");
                // The buffer is the one m had, so its earlier elements are expected; m itself can
                // no longer supply them.
                expected = sm.elements;
                // Storing the new object here would replace m in its own slot. Returning destroys
                // made instead, together with the buffer if it owned one.
                if (s == t) {
                    return;  // the emptied source stays in its slot
                }
                break;
            }
        }
    } catch (const std::bad_array_new_length&) {
        // Negation and Transpose() return early for negative counts, so a throw from either of
        // them fails this check.
        check(which >= 2 && (n < 0 || n > INT_MAX), "a new object threw needlessly");
        return;
    }
    // Only the moving constructor passes on a name; the other new objects must have none.
    check(made->class_name == "NMatrix" && (which == 4 || made->object_name.empty()),
          "new objects are plain matrices");
    check_elements(*made, expected, "values of new objects");
    // The checks come first because release gives up ownership: from here on the pointer belongs
    // to the slot and made is empty.
    put(s, made.release(), false);
}

}  // namespace norvalin_fuzz
