// SPDX-License-Identifier: MIT
// Norvalin internal: the 1-norm and its estimate (condition.h).
#include "condition.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "arrays.h"

namespace Norvalin {
namespace kernels {

namespace {

/// The largest of the n sums in increasing order; the first NaN at once.
double largest_sum(const std::vector<double>& s) {
    double largest = 0.0;
    for (const double x : s) {
        // NaN needs its own test, since x > largest is false for it and the loop would drop it in
        // silence.
        if (std::isnan(x)) {
            return x;
        }
        largest = x > largest ? x : largest;
    }
    return largest;
}

double sum_of_magnitudes(const std::vector<double>& v) {
    double s = 0.0;
    for (const double x : v) {
        s = s + std::fabs(x);
    }
    return s;
}

// Both zeros count as positive; a NaN fails the comparison and gives -1.0, so the result is a
// usable sign for any input.
double sign_of(double x) {
    return x >= 0.0 ? 1.0 : -1.0;
}

/// The first i of largest |v(i)|.
std::size_t first_max(const std::vector<double>& v) {
    // v must not be empty. The strict comparison below keeps the earliest index on a tie.
    std::size_t j = 0;
    double largest = std::fabs(v[0]);
    for (std::size_t i = 1; i < v.size(); ++i) {
        if (std::fabs(v[i]) > largest) {
            largest = std::fabs(v[i]);
            j = i;
        }
    }
    return j;
}

}  // namespace

double one_norm(const double* a, int n, int lda) {
    std::vector<double> s(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double* row = row_of(a, i, lda);
        for (int j = 0; j < n; ++j) {
            s[static_cast<std::size_t>(j)] = s[static_cast<std::size_t>(j)] + std::fabs(row[j]);
        }
    }
    return largest_sum(s);
}

double symmetric_one_norm(const double* a, int n, int lda) {
    std::vector<double> s(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Entries above the diagonal come from their mirror below it, so whatever the upper
            // triangle holds has no effect.
            const double x = j <= i ? row_of(a, i, lda)[j] : row_of(a, j, lda)[i];
            s[static_cast<std::size_t>(j)] = s[static_cast<std::size_t>(j)] + std::fabs(x);
        }
    }
    return largest_sum(s);
}

double one_norm_estimate(int n, const std::function<void(double*, bool)>& apply) {
    constexpr int kIterations = 5;
    const std::size_t m = static_cast<std::size_t>(n);
    // The entries of x sum to 1, so the sum of magnitudes after apply cannot exceed the operator's
    // 1-norm.
    std::vector<double> x(m, 1.0 / n), signs(m), v(m);
    apply(x.data(), false);
    // Leaving here also keeps n - 1 from being a zero divisor in the last step.
    if (n == 1) {
        return std::fabs(x[0]);
    }
    double estimate = sum_of_magnitudes(x);
    for (std::size_t i = 0; i < m; ++i) {
        signs[i] = sign_of(x[i]);
        x[i] = signs[i];
    }
    apply(x.data(), true);
    // The largest component of the transposed product names the column of B to try next.
    std::size_t j = first_max(x);
    for (int iteration = 2;; ++iteration) {
        std::fill(x.begin(), x.end(), 0.0);
        x[j] = 1.0;
        apply(x.data(), false);
        v = x;
        const double old = estimate;
        estimate = sum_of_magnitudes(v);
        bool same = true;
        for (std::size_t i = 0; i < m && same; ++i) {
            same = sign_of(x[i]) == signs[i];
        }
        // Unchanged signs would lead the transposed product back to the same column, so another
        // round could bring nothing new.
        if (same || estimate <= old) {
            break;
        }
        for (std::size_t i = 0; i < m; ++i) {
            signs[i] = sign_of(x[i]);
            x[i] = signs[i];
        }
        apply(x.data(), true);
        const std::size_t last = j;
        j = first_max(x);
        // Two calls come before the loop, at most two in each of its four passes and one after it,
        // which makes 11.
        if (std::fabs(x[last]) == std::fabs(x[j]) || iteration >= kIterations) {
            break;
        }
    }
    // This vector guards against operators whose cancellations mislead the search. For n = 3 it is
    // 1, -1.5, 2 with 1-norm 4.5 = 3n / 2, hence the factor 2 / (3n) below.
    double alternating = 1.0;
    for (std::size_t i = 0; i < m; ++i) {
        x[i] = alternating * (1.0 + static_cast<double>(i) / static_cast<double>(n - 1));
        alternating = -alternating;
    }
    apply(x.data(), false);
    const double t = 2.0 * (sum_of_magnitudes(x) / static_cast<double>(3 * m));
    // If t is NaN the comparison fails and the estimate stands.
    return t > estimate ? t : estimate;
}

}  // namespace kernels
}  // namespace Norvalin
