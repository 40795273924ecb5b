// SPDX-License-Identifier: MIT
// Blocks and views, the element-wise functions, row-wise work, extremes, the const dot
// product and swap.
#include "fuzz.h"

#include <memory>
#include <utility>
#include <vector>

namespace norvalin_fuzz {

namespace {

// One of nine operations is picked from the fuzz input, run on live matrices and compared with the
// model. The operands are snapshotted first, the library call runs inside captured, which yields
// its report text, and the model then works from the snapshots. The block, view, element-wise,
// line-sum and broadcast branches predict a refusal beforehand; the others compare report texts.
// Each branch returns on its own, and the one choice without a branch falls through to the dot
// product and swap at the end.
double applied(double x) {
    return x * 0.5 + 1.0;
}

}  // namespace

// A null v is tolerated at first, because only the line sums and broadcasts use it and they test
// it themselves. Nothing here rules out that a is m itself, so the checks below have to hold for
// aliased operands too.
void Session::blocks_and_functions(NMatrix& m) {
    NMatrix* a = object(slot());
    NVector* v = vector(slot());
    if (a == nullptr || stored_of(m) > kMaxElements || stored_of(*a) > kMaxElements) {
        return;
    }
    // The snapshots must come before the call: it may overwrite m or a, and the model needs both
    // as they were.
    const Snapshot sm(m), sa(*a);
    // The choice runs from 0 to 8, and 7 has no branch of its own, so it reaches the dot product.
    const int which = in_.byte() % 9;
    const int i0 = in_.integer(), i1 = in_.integer();
    int status = 0;
    std::string err, model_err;
    if (which == 0 || which == 1) {  // Get_Block of m into a, Set_Block of a into m
        const int i2 = in_.integer(), i3 = in_.integer();
        if (which == 0) {
            // The product is formed in long long because two ints can overflow: 65536 by 65536 is
            // 4294967296. Large blocks are skipped, while a negative size such as -3 by 4 gives
            // -12, passes the limit and is left to the refusal rule.
            if (static_cast<long long>(i2) * i3 > kMaxElements) {
                return;
            }
            const bool refuse = model::refuses_block(sm.model(), i0, i1, i2, i3);
            // The call goes through a const reference, so it compiles only while Get_Block can be
            // called on a const matrix.
            err = captured([&] { status = std::as_const(m).Get_Block(i0, i1, i2, i3, *a); });
            check(status == (refuse ? 1 : 0), "Get_Block status");
            refusal(refuse, err, sa, *a);
            // The model starts from the receiver's state before the call, so this comparison also
            // runs after a refusal and then covers the elements the receiver held already.
            check_elements(*a,
                           modelled(sa,
                                    [&](model::Matrix& out) {
                                        model::get_block(sm.model(), i0, i1, i2, i3, out,
                                                         model_err);
                                    }),
                           "Get_Block values");
        } else {
            // The block's shape comes from a here, so the input supplies only its position, and m
            // is the receiver.
            const bool refuse = model::refuses_block(sm.model(), i0, i1, a->rows, a->columns);
            err = captured([&] { status = m.Set_Block(i0, i1, *a); });
            check(status == (refuse ? 1 : 0), "Set_Block status");
            refusal(refuse, err, sm, m);
            check_elements(m,
                           modelled(sm,
                                    [&](model::Matrix& t) {
                                        model::set_block(t, i0, i1, sa.model(), model_err);
                                    }),
                           "Set_Block values");
        }
        return;
    }
    if (which == 2) {  // a view of a caller's array only: an owned buffer could go first
        if (m.owns_data) {
            return;
        }
        // Besides the model's rule, the call must be refused when a owns the very buffer that m
        // looks into. A view has owns_data false, so accepting it would leave that buffer without
        // its owner.
        const bool refuse = model::refuses_view_rows(sm.model(), i0, i1, sa.model()) ||
                            (a->owns_data && a->data != nullptr && a->data == m.data);
        err = captured([&] { status = m.View_Rows(i0, i1, *a); });
        check(status == (refuse ? 1 : 0), "View_Rows status");
        refusal(refuse, err, sa, *a);
        // Rows are stored one after another, so with 5 columns a view from row 2 must start at
        // element 10. The pointer is not compared when m has no buffer, and the offset is widened
        // before multiplying.
        check(refuse || (a->rows == i1 && a->columns == sm.columns && !a->owns_data &&
                         (sm.data == nullptr ||
                          a->data == sm.data + static_cast<long long>(i0) * sm.columns)),
              "View_Rows wraps the rows");
        return;
    }
    if (which == 3) {  // Abs, Sqrt, minimum, maximum, Clamp, Apply into m
        // Operands that start at the same address are allowed, since working in place is part of
        // the test. Only buffers shifted against each other are skipped.
        if (partly_overlap(m, *a)) {
            return;
        }
        // The remainder takes the sign of i0, so -8 gives -2 and then f = 2. Negating the
        // remainder rather than i0 avoids the overflow that negating the smallest int would cause.
        const int f = i0 % 6 < 0 ? -(i0 % 6) : i0 % 6;
        const double low = in_.real(), high = in_.real();
        // Values 0 to 4 are cast straight to model::Function, so its enumerators must keep the
        // order of the calls below. Apply, value 5, lies outside that cast and has the matching
        // shape as its only condition.
        const bool refuse =
            f == 5 ? !model::same_shape(sm.model(), sa.model())
                   : model::refuses_function(sm.model(), sa.model(), sa.model(),
                                             static_cast<model::Function>(f), low, high);
        // The operands are aliased on purpose: Elementwise_Min reads a twice, and Elementwise_Max
        // reads m while writing to it.
        err = captured([&] {
            status = f == 0   ? m.Abs(*a)
                     : f == 1 ? m.Sqrt(*a)
                     : f == 2 ? m.Elementwise_Min(*a, *a)
                     : f == 3 ? m.Elementwise_Max(m, *a)
                     : f == 4 ? m.Clamp(*a, low, high)
                              : m.Apply(*a, applied);
        });
        check(status == (refuse ? 1 : 0), "element-wise function status");
        refusal(refuse, err, sm, m);
        check_elements(m,
                       modelled(sm,
                                [&](model::Matrix& t) {
                                    if (f == 5) {
                                        model::apply(t, sa.model(), applied, true, model_err);
                                    } else {
                                        // t is both the receiver and the left operand of
                                        // Elementwise_Max, so a copy keeps the operand stable
                                        // while t is written.
                                        const model::Matrix self = t;  // Elementwise_Max(m, a)
                                        model::function(t, f == 3 ? self : sa.model(), sa.model(),
                                                        static_cast<model::Function>(f), low, high,
                                                        model_err);
                                    }
                                }),
                       "element-wise function values");
        return;
    }
    if (which == 4 || which == 5) {  // line sums of m into v; a broadcast of v over a into m
        if (v == nullptr || (which == 5 && partly_overlap(m, *a))) {
            return;
        }
        const Snapshot sv(*v);
        // Adding 6 before the second remainder brings negative input into 0 to 5: -1 becomes 5.
        const int k = (i0 % 6 + 6) % 6;
        if (which == 4) {
            if (m.rows > kMaxElements || m.columns > kMaxElements) {
                return;  // one sum per row or column, also of a matrix without elements
            }
            // The two flags must agree with the call chosen below. For k = 3 they say columns and
            // means, which is Column_Means; k = 4 and 5 wrap around to Row_Sums and Column_Sums.
            const bool by_rows = k % 2 == 0, mean = k % 4 >= 2;
            const bool refuse = model::refuses_line_sums(sm.model(), by_rows, mean);
            err = captured([&] {
                status = k % 4 == 0   ? m.Row_Sums(*v)
                         : k % 4 == 1 ? m.Column_Sums(*v)
                         : k % 4 == 2 ? m.Row_Means(*v)
                                      : m.Column_Means(*v);
            });
            check(status == (refuse ? 1 : 0), "line sums status");
            refusal(refuse, err, sv, *v);
            check_elements(*v,
                           modelled(sv,
                                    [&](model::Matrix& out) {
                                        model::line_sums(sm.model(), by_rows, mean, out, model_err);
                                    }),
                           "line sums values");
            return;
        }
        // The table is indexed by k % 3 and the direction by k < 3, so k = 4 means subtraction
        // along columns, the same as Sub_Column below.
        static const model::Elementwise kOps[] = {model::Elementwise::Add, model::Elementwise::Sub,
                                                  model::Elementwise::Hadamard};
        const bool rows = k < 3;
        const bool refuse = model::refuses_broadcast(sm.model(), sa.model(), sv.model(), rows);
        err = captured([&] {
            status = k == 0   ? m.Add_Row(*a, *v)
                     : k == 1 ? m.Sub_Row(*a, *v)
                     : k == 2 ? m.Hadamard_Row(*a, *v)
                     : k == 3 ? m.Add_Column(*a, *v)
                     : k == 4 ? m.Sub_Column(*a, *v)
                              : m.Hadamard_Column(*a, *v);
        });
        check(status == (refuse ? 1 : 0), "broadcast status");
        refusal(refuse, err, sm, m);
        check_elements(m,
                       modelled(sm,
                                [&](model::Matrix& t) {
                                    model::broadcast(t, sa.model(), sv.model(), rows, kOps[k % 3],
                                                     model_err);
                                }),
                       "broadcast values");
        return;
    }
    if (which == 6) {  // the extremes and the mean of m
        const model::Matrix mm = sm.model();
        // The positions start at -1, as the model's do further down, so a call that leaves them
        // unwritten still matches a model that does the same.
        double values[3] = {};
        int rows[2] = {-1, -1}, columns[2] = {-1, -1}, statuses[2] = {};
        // All five calls share one captured text. The model has to be asked in the same order,
        // Min, Max, Mean and then the two positions, or the combined reports would differ.
        err = captured([&] {
            values[0] = m.Min();
            values[1] = m.Max();
            values[2] = m.Mean();
            statuses[0] = m.Min_Position(rows[0], columns[0]);
            statuses[1] = m.Max_Position(rows[1], columns[1]);
        });
        check(same_value(values[0], model::extreme(mm, false, model_err)) &&
                  same_value(values[1], model::extreme(mm, true, model_err)) &&
                  same_value(values[2], model::mean(mm, model_err)),
              "Min, Max and Mean");
        for (int largest = 0; largest < 2; ++largest) {
            long long row = -1, column = -1;
            const int s = model::extreme_position(mm, largest == 1, row, column, model_err);
            check(statuses[largest] == s && rows[largest] == row && columns[largest] == column,
                  "Min_Position and Max_Position");
        }
        check(err == model_err, "the extremes' reports");
        return;
    }
    if (which == 8) {  // values in and out, and the operators of a const left operand
        // The mask keeps both dimensions within 0 to 63, for negative input as well: -1 gives 63.
        // Their product is at most 3969 and fits an int.
        const int rows = i0 & 63, columns = i1 & 63;
        const int code = in_.byte() % 3;
        // The length may fall short of the shape, fit it or exceed it by one: for 2 by 3 the
        // remainder by 8 allows 0 to 7 values. Adding 2 also keeps the divisor from being zero for
        // an empty shape.
        std::vector<double> values(static_cast<std::size_t>(in_.byte() % (rows * columns + 2)));
        for (double& x : values) {
            x = in_.real();
        }
        std::unique_ptr<NMatrix> made;
        err = captured([&] { made = std::make_unique<NMatrix>(rows, columns, values); });
        const model::Matrix expected = model::from_values(rows, columns, values, model_err);
        check(err == model_err, "NMatrix from a std::vector: its report");
        check_elements(*made, expected.elements(expected.stored()), "NMatrix from a std::vector");
        // Copy_Of gets a bare pointer without a length, so it is called only when the vector holds
        // at least rows * columns values.
        if (values.size() >= static_cast<std::size_t>(rows * columns)) {
            const NMatrix copied = NMatrix::Copy_Of(rows, columns, values.data());
            check_elements(copied, expected.elements(rows * columns), "Copy_Of");
        }
        std::unique_ptr<NVector> vector;
        err = captured([&] { vector = std::make_unique<NVector>(values, code); });
        // err was replaced by the second captured call, but model_err still holds the matrix
        // constructor's report and has to be emptied before the next comparison.
        model_err.clear();
        const model::Matrix expected_vector =
            model::vector_of(static_cast<long long>(values.size()), code, &values, model_err);
        check(err == model_err, "NVector from a std::vector: its report");
        check_elements(*vector, expected_vector.elements(expected_vector.stored()),
                       "NVector from a std::vector");
        const std::vector<double> out = std::as_const(m).To_Std_Vector();
        const std::vector<double> want = model::to_std_vector(sm.model());
        bool same = out.size() == want.size();
        for (std::size_t k = 0; same && k < out.size(); ++k) {
            same = same_value(out[k], want[k]);  // NaN as NaN
        }
        check(same, "To_Std_Vector");
        const NMatrix& l = m;
        const int op = in_.byte() % 3;
        // A product has m's rows and a's columns, while a sum or difference is sized by a. The
        // count is needed before the call, to skip results that are too large or have a negative
        // count.
        const long long result_rows = op == 2 ? m.rows : a->rows;
        const long long n = result_rows * a->columns;
        if (n < 0 || n > kMaxElements ||
            (op == 2 && m.rows > 0 && a->columns > 0 && work(m.rows, a->columns, m.columns))) {
            return;  // a bad count throws, as the member operators do
        }
        std::unique_ptr<NMatrix> result;
        err = captured([&] {
            result = std::make_unique<NMatrix>(op == 0 ? l + *a : op == 1 ? l - *a : l * *a);
        });
        model_err.clear();
        const model::Matrix expected_result =
            op == 2 ? model::times(sm.model(), sa.model(), model_err)
                    : model::plus_minus(sm.model(), sa.model(),
                                        op == 0 ? model::Elementwise::Add : model::Elementwise::Sub,
                                        model_err);
        check(err == model_err, "const operators: their reports");
        // Elements that nothing wrote (a result with a dimension of 0 or less) are not read.
        if (!err.empty() || (result_rows > 0 && a->columns > 0)) {
            check_elements(*result, expected_result.elements(expected_result.stored()),
                           "const operators");
        }
        return;
    }
    // The const dot product of m and a, and a swap there and back.
    double dot = 0.0;
    // The order inside the check below matters: dot_any has to fill model_err before the reports
    // are compared.
    err = captured([&] { dot = NVector::Dot(m, *a); });
    check(same_value(dot, model::dot_any(sm.model(), sa.model(), model_err)) && err == model_err,
          "Dot");
    // Comparing pointers shows that the buffers themselves changed places. The second swap returns
    // each buffer to its own object, so the snapshots can then confirm that nothing was altered.
    swap(m, *a);
    check(m.data == sa.data && a->data == sm.data && m.rows == sa.rows && a->columns == sm.columns,
          "swap exchanges the buffers and shapes");
    swap(m, *a);
    check(sm.same_as(m) && sa.same_as(*a), "swap back restores both");
}

}  // namespace norvalin_fuzz
