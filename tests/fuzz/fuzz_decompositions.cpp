// SPDX-License-Identifier: MIT
// The decompositions against the model: refusals by its predicates with their exact
// report and every receiver unchanged, result shapes, and LAPACK's accuracy ratios.
#include <NDecompositions.h>

#include <cstdio>

#include "fuzz.h"
#include "model/decomposition_reference.h"
#include "model/decompositions.h"

namespace norvalin_fuzz {

namespace {

// Each call runs one decomposition on a small operand and judges it by the model. The operand is
// copied and the refusal predicted before the call, because a receiver may be the operand itself.
// A refused call must return status 1, print the exact report and leave the receivers alone; an
// accepted one is checked for shape and then, depending on the operation, for accuracy ratios, a
// range or exact reference values. Before a failed status or ratio check, the operand is printed
// so that the case can be studied.
std::vector<double> stored(const NMatrix& m) {
    return m.data == nullptr || count_of(m) <= 0
               ? std::vector<double>()
               : std::vector<double>(m.data, m.data + count_of(m));
}

/// True when a and b are distinct objects whose buffers share no element.
bool apart(const NMatrix& a, const NMatrix& b) {
    // An object is never apart from itself, even when it is empty and the buffer test below would
    // pass.
    if (&a == &b) {
        return false;
    }
    const long long na = stored_of(a), nb = stored_of(b);
    // The ranges are half open, so a buffer that starts exactly where the other ends is apart from
    // it. Two buffers with the same start are not.
    return na == 0 || nb == 0 || a.data + na <= b.data || b.data + nb <= a.data;
}

/// The operand's elements (hexadecimal) and the results' ratios on standard error, before
/// a failed ratio check: an operand over an owned buffer may hold whatever the heap
/// held, which a replay of the input does not reproduce.
void dump(const char* what, const std::vector<double>& operand, int m, int n,
          const std::vector<double>& ratios) {
    std::fprintf(stderr, "%s of a %d x %d operand; ratios", what, m, n);
    for (double r : ratios) {
        std::fprintf(stderr, " %g", r);
    }
    std::fprintf(stderr, "\nelements:");
    // The %a format writes a double exactly, so the printed operand can be restored bit for bit.
    for (double x : operand) {
        std::fprintf(stderr, " %a", x);
    }
    std::fprintf(stderr, "\n");
}

// A matrix without stored elements counts as finite.
bool all_finite(const NMatrix& m) {
    for (double x : stored(m)) {
        if (!std::isfinite(x)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void Session::decompositions(NMatrix& a) {
    NMatrix* p = object(slot());
    NMatrix* q = object(slot());
    NMatrix* r = object(slot());
    const int which = in_.byte() % 10;
    // The receivers must be pairwise apart, but any of them may still be the operand a. Only large
    // dimensions are skipped; negative ones pass and are left to the refusal rules.
    if (p == nullptr || q == nullptr || r == nullptr || !apart(*p, *q) || !apart(*q, *r) ||
        !apart(*p, *r) || a.rows > 48 || a.columns > 48) {
        return;
    }
    // The least-squares solution has b's columns: b may declare a huge count of them over
    // no rows, and that receiver is rightly allocated.
    if (which == 8 && q->columns > 48) {
        return;
    }
    // Shape and elements are copied now because the accuracy checks need the operand after the
    // call, when a receiver that is a may already have replaced it.
    const Snapshot sa(a), sp(*p), sq(*q), sr(*r);
    const std::vector<double> elements = stored(a);
    const int m = a.rows, n = a.columns;
    // The refusal from the operands as they are before the call (a receiver may be a).
    const char* refusal =
        which == 0   ? model::symmetric_eigen_refusal(m, n, a.data)
        : which == 8 ? model::minimum_norm_refusal(m, n, a.data, q->rows, q->columns, q->data,
                                                   nullptr)
        : which == 9 ? model::general_eigen_refusal(m, n, a.data)
                     : model::svd_refusal(m, n, a.data);
    // The order must follow the switch below, because the name at index which becomes part of the
    // expected report.
    const char* names[] = {"Symmetric_Eigen", "SVD",       "Singular_Values",
                           "Rank",            "Norm_2",    "Condition_2",
                           "Pseudo_Inverse",  "Null_Space", "Minimum_Norm_Least_Squares",
                           "General_Eigenvalues"};
    // The rank starts at -9, outside the valid 0 to k, so a least-squares call that never sets it
    // fails the range check.
    int status = 0, rank = -9;
    double value = 0.0;
    const std::string err = captured([&] {
        switch (which) {
            case 0:
                status = Norvalin::Symmetric_Eigen(*p, *q, a);
                break;
            case 1:
                status = Norvalin::SVD(*p, *q, *r, a);
                break;
            case 2:
                status = Norvalin::Singular_Values(*p, a);
                break;
            case 3:
                // Rank, Norm_2 and Condition_2 return no status. It is derived from their refusal
                // values, a negative rank or a NaN, so the common checks apply to them as well.
                rank = Norvalin::Rank(a);
                status = rank < 0 ? 1 : 0;
                break;
            case 4:
                value = Norvalin::Norm_2(a);
                status = std::isnan(value) ? 1 : 0;
                break;
            case 5:
                value = Norvalin::Condition_2(a);
                status = std::isnan(value) ? 1 : 0;
                break;
            case 6:
                status = Norvalin::Pseudo_Inverse(*p, a);
                break;
            case 7:
                status = Norvalin::Null_Space(*p, a);
                break;
            case 9:
                status = Norvalin::General_Eigenvalues(*p, *q, a);
                break;
            // This is choice 8, the only value left over by the cases above.
            default:
                status = Norvalin::Minimum_Norm_Least_Squares(*p, rank, a, *q);
                break;
        }
    });
    // Failure to converge cannot be foreseen from the operand, so it is recognised by its text in
    // the report. Status 1 is then expected even though no refusal was predicted.
    const bool diverged = err.find(model::kNoConvergence) != std::string::npos;
    // The dump has to come before the check, because a failed check ends the process.
    if (status != ((refusal != nullptr || diverged) ? 1 : 0)) {
        // The operand, and the status and value that the refusal rule did not expect.
        dump(names[which], elements, m, n, {static_cast<double>(status), value});
    }
    check(status == ((refusal != nullptr || diverged) ? 1 : 0), "decomposition status");
    // The count of reports must equal the status: none after success and exactly one after a
    // refusal.
    check(model::reports_in(err) == status, "one report per refused decomposition");
    if (status == 1) {
        // A predicted refusal takes precedence over the convergence text, so a call that should
        // have been refused cannot pass with the wrong reason.
        check(err == model::report(model::location(sa.class_name, names[which]),
                                   refusal != nullptr ? refusal : model::kNoConvergence),
              "decomposition report");
        check(sp.same_as(*p) && sq.same_as(*q) && sr.same_as(*r),
              "a refused decomposition leaves its receivers unchanged");
        return;
    }
    // k is the number of singular values: 3 for a 5 by 3 operand and also for a 3 by 5 one.
    const int k = m < n ? m : n;
    switch (which) {
        case 0:
            check(p->rows == n && p->columns == 1 && q->rows == n && q->columns == n,
                  "Symmetric_Eigen shapes");
            // Eigenvalues beyond the largest double are infinite, as they should be;
            // the ratios hold for the others.
            if (all_finite(*p)) {
                // The residual is computed from the copied elements, not from a, which may now
                // hold a result.
                const std::vector<double> ratios = {
                    model::eigen_residual_ratio(elements, n, stored(*p), stored(*q)),
                    model::orthogonality_ratio(stored(*q), n, n)};
                // A NaN ratio compares false here and therefore counts as a failure.
                const bool ok = ratios[0] < model::kRatioThreshold &&
                                ratios[1] < model::kRatioThreshold;
                if (!ok) {
                    dump("Symmetric_Eigen", elements, m, n, ratios);
                }
                check(ok, "Symmetric_Eigen ratios");
            }
            break;
        case 1:
            // The factors have the reduced shape. A 5 by 3 operand gives 5 by 3, 3 by 1 and 3 by
            // 3; a 3 by 5 one gives 3 by 3, 3 by 1 and 5 by 3, so r holds its vectors as columns.
            check(p->rows == m && p->columns == k && q->rows == k && q->columns == 1 &&
                      r->rows == n && r->columns == k,
                  "SVD shapes");
            if (all_finite(*q)) {
                const std::vector<double> ratios = {
                    model::svd_residual_ratio(elements, m, n, stored(*p), stored(*q), stored(*r)),
                    model::orthogonality_ratio(stored(*p), m, k),
                    model::orthogonality_ratio(stored(*r), n, k)};
                const bool ok = ratios[0] < model::kRatioThreshold &&
                                ratios[1] < model::kRatioThreshold &&
                                ratios[2] < model::kRatioThreshold;
                if (!ok) {
                    dump("SVD", elements, m, n, ratios);
                }
                check(ok, "SVD ratios");
            }
            break;
        case 2:
            check(p->rows == k && p->columns == 1, "Singular_Values shape");
            break;
        case 3:
            check(rank >= 0 && rank <= k, "Rank range");
            break;
        case 4:
        case 5:
            // Infinity passes this check, while a NaN was already turned into status 1 above.
            check(value >= 0.0, "Norm_2 and Condition_2 are not negative");
            break;
        case 6:
            check(p->rows == n && p->columns == m, "Pseudo_Inverse shape");
            break;
        case 7:
            // The null space has n minus the rank columns, and the rank lies between 0 and k. For
            // a 3 by 5 operand that allows 2 to 5 columns.
            check(p->rows == n && p->columns >= n - k && p->columns <= n, "Null_Space shape");
            {
                const double ratio = model::orthogonality_ratio(stored(*p), n, p->columns);
                // The comparison is negated so that a NaN ratio is dumped too.
                if (!(ratio < model::kRatioThreshold)) {
                    dump("Null_Space", elements, m, n, {ratio});
                }
                check(ratio < model::kRatioThreshold, "Null_Space orthonormal");
            }
            break;
        case 9: {
            check(p->rows == n && p->columns == 1 && q->rows == n && q->columns == 1,
                  "General_Eigenvalues shapes");
            std::vector<double> re, im;
            // These values are compared for exact equality, not through a ratio. The reference
            // call stands first because it fills re and im for the two comparisons after it.
            check(norvalin_test::decomposition_reference::general_eigenvalues(elements, n, re, im) &&
                      re == stored(*p) && im == stored(*q),
                  "General_Eigenvalues has the reference's values");
            break;
        }
        default:
            // There is one solution column for each right-hand side in q, counted from its
            // snapshot.
            check(p->rows == n && p->columns == sq.columns && rank >= 0 && rank <= k,
                  "Minimum_Norm_Least_Squares shape and rank");
            break;
    }
}

}  // namespace norvalin_fuzz
