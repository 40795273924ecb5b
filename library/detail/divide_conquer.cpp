// SPDX-License-Identifier: MIT
// Norvalin internal: the divide and conquer of a symmetric tridiagonal eigenproblem
// (divide_conquer.h).
#include "divide_conquer.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "arrays.h"
#include "plane.h"
#include "secular.h"
#include "symmetric_qr.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

/// A block [lo, hi), split at mid (leaves: mid == lo).
struct Block {
    // mid is the first index of the second half, so e[mid - 1] is the element that couples the
    // halves.
    int lo;
    int mid;
    int hi;
};

/// Step 1: the leaves in increasing lo, the merges children first.
void plan(int lo, int hi, std::vector<Block>& leaves, std::vector<Block>& merges) {
    // Pushing a merge after both recursive calls means that its halves are solved by the time it
    // runs. A block [0, 5) that is split gets mid = 2, with halves of 2 and 3.
    if (hi - lo <= kLeaf) {
        leaves.push_back({lo, lo, hi});
        return;
    }
    const int mid = lo + (hi - lo) / 2;
    plan(lo, mid, leaves, merges);
    plan(mid, hi, leaves, merges);
    merges.push_back({lo, mid, hi});
}

// The casts come before the product so that large matrices do not overflow an int; columns is the
// row stride.
std::size_t at(int row, int column, int columns) {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column);
}

/// Step 3 for one block of m values d (two ascending halves, n1 in the first) with z as
/// gathered from the halves' eigenvectors (step 3a before its scaling) and the r x m
/// rows mq (ldq apart) of the block's eigenvectors, the first `top` of them in the first
/// half.
bool merge(double* d, const double* z, double beta, int m, int n1, double* mq, int ldq, int r,
           int top) {
    // The gathered z joins two unit rows and has norm sqrt(2). Scaling it by 1 / sqrt(2) makes it
    // a unit vector, and the doubled rho keeps the rank-one term the same.
    const double half = 1.0 / std::sqrt(2.0);
    const double rho = 2.0 * std::fabs(beta);
    // b. The stable merge of the halves.
    std::vector<int> type(static_cast<std::size_t>(m));
    std::vector<double> dp(static_cast<std::size_t>(m));
    std::vector<double> zp(static_cast<std::size_t>(m));
    std::vector<double> qp(static_cast<std::size_t>(r) * m);
    std::vector<int> source(static_cast<std::size_t>(m));
    // On equal values the first half goes first. Halves {1, 4} and {2, 3} give source = 0, 2, 3,
    // 1.
    for (int t = 0, a = 0, b = n1; t < m; ++t) {
        const int from = (b >= m || (a < n1 && d[a] <= d[b])) ? a++ : b++;
        source[t] = from;
        dp[t] = d[from];
        // rho is kept non-negative, so the sign of a negative beta moves into the second half of
        // z.
        const double x = from >= n1 && beta < 0.0 ? -z[from] : z[from];
        zp[t] = x * half;
        // The type is a bit mask of the halves in which a column can be nonzero: 1 the first, 2
        // the second, 3 both.
        type[t] = from < n1 ? 1 : 2;
    }
    // The columns are permuted into a copy, which leaves mq untouched until the final write.
    for (int row = 0; row < r; ++row) {
        const double* from = mq + at(row, 0, ldq);
        double* to = qp.data() + at(row, 0, m);
        for (int t = 0; t < m; ++t) {
            to[t] = from[source[t]];
        }
    }
    // c. Deflation.
    double dmax = 0.0;
    double zmax = 0.0;
    for (int j = 0; j < m; ++j) {
        dmax = std::max(dmax, std::fabs(dp[j]));
        zmax = std::max(zmax, std::fabs(zp[j]));
    }
    const double tol = 8.0 * DBL_EPSILON * std::max(dmax, zmax);
    std::vector<int> kept;
    std::vector<int> deflated;
    // The coupling is negligible as a whole, so every value is deflated, k stays 0 and the secular
    // problem is skipped.
    if (rho * zmax <= tol) {
        for (int j = 0; j < m; ++j) {
            deflated.push_back(j);
        }
    } else {
        // p is the last value not yet decided: it is kept or deflated only once the next candidate
        // is known.
        int p = -1;
        for (int j = 0; j < m; ++j) {
            // With almost no weight in z, this eigenpair passes through the merge unchanged.
            if (rho * std::fabs(zp[j]) <= tol) {
                deflated.push_back(j);
                continue;
            }
            if (p < 0) {
                p = j;
                continue;
            }
            // The rotation moves the weight of p into j, at the price of an off-diagonal element
            // (g * c) * s, and is applied only when that is within tol. For zp[p] = 0.3 and zp[j]
            // = 0.4: t = 0.5, c = 0.8, s = -0.6, so g * 0.48 is judged.
            double s = zp[p];
            double c = zp[j];
            const double t = pythagoras(c, s);
            const double g = dp[j] - dp[p];
            c = c / t;
            s = -s / t;
            if (std::fabs((g * c) * s) <= tol) {
                zp[j] = t;
                zp[p] = 0.0;
                for (int row = 0; row < r; ++row) {
                    const double x = qp[at(row, p, m)];
                    const double y = qp[at(row, j, m)];
                    qp[at(row, p, m)] = c * x + s * y;
                    qp[at(row, j, m)] = c * y - s * x;
                }
                // A rotation between columns of different halves fills both, so each takes the
                // union of the bits.
                type[p] = type[j] = type[p] | type[j];
                // f waits in a temporary because the next line still needs the old dp[p]. The new
                // dp[j] lies between the two old values, which keeps the kept values ascending.
                const double f = dp[p] * (c * c) + dp[j] * (s * s);
                dp[j] = dp[p] * (s * s) + dp[j] * (c * c);
                dp[p] = f;
                deflated.push_back(p);
            } else {
                kept.push_back(p);
            }
            p = j;
        }
        // The last candidate has no successor to be compared with, so it is kept.
        if (p >= 0) {
            kept.push_back(p);
        }
    }
    // d. The secular problem of the kept values and its vectors.
    const int k = static_cast<int>(kept.size());
    std::vector<double> values(static_cast<std::size_t>(m));
    std::vector<double> out(static_cast<std::size_t>(r) * k);
    if (k > 0) {
        std::vector<double> dk(static_cast<std::size_t>(k));
        std::vector<double> zk(static_cast<std::size_t>(k));
        for (int t = 0; t < k; ++t) {
            dk[t] = dp[kept[t]];
            zk[t] = zp[kept[t]];
        }
        std::vector<int> origin(static_cast<std::size_t>(k));
        std::vector<double> tau(static_cast<std::size_t>(k));
        // On failure d and mq are still as they were on entry, since the work so far went into
        // copies.
        if (!secular_roots(dk.data(), zk.data(), k, rho, origin.data(), tau.data())) {
            return false;
        }
        std::vector<double> u(static_cast<std::size_t>(k) * k);
        std::vector<double> w(static_cast<std::size_t>(k));
        secular_vectors(dk.data(), zk.data(), k, origin.data(), tau.data(), u.data(), w.data());
        for (int t = 0; t < k; ++t) {
            // Each root is stored as an offset tau from one of the poles dk, and is put together
            // only here.
            values[t] = dk[origin[t]] + tau[t];
        }
        // Q_k u, each half's rows over the kept columns with an element in that half.
        std::vector<int> columns;
        std::vector<double> a;
        std::vector<double> uh;
        for (int h = 0; h < 2; ++h) {
            // The first top rows belong to the first half, the rest to the second. Columns that
            // are zero in a half are left out of its product, which makes the multiplication
            // smaller.
            const int first = h == 0 ? 0 : top;
            const int rows = h == 0 ? top : r - top;
            const int bit = h == 0 ? 1 : 2;
            if (rows == 0) {
                continue;
            }
            columns.clear();
            for (int t = 0; t < k; ++t) {
                if ((type[kept[t]] & bit) != 0) {
                    columns.push_back(t);
                }
            }
            const int kh = static_cast<int>(columns.size());
            double* to = out.data() + at(first, 0, k);
            // No kept column reaches into this half, so the new vectors are zero there.
            if (kh == 0) {
                std::fill(to, to + static_cast<std::size_t>(rows) * k, 0.0);
                continue;
            }
            a.resize(static_cast<std::size_t>(rows) * kh);
            uh.resize(static_cast<std::size_t>(kh) * k);
            for (int row = 0; row < rows; ++row) {
                for (int c = 0; c < kh; ++c) {
                    a[at(row, c, kh)] = qp[at(first + row, kept[columns[c]], m)];
                }
            }
            // The rows of u are picked by the same list as the columns of a, so the inner indices
            // of the product match.
            for (int c = 0; c < kh; ++c) {
                std::copy(u.data() + at(columns[c], 0, k), u.data() + at(columns[c] + 1, 0, k),
                          uh.data() + at(c, 0, k));
            }
            multiply(to, a.data(), uh.data(), rows, kh, k);
        }
    }
    // e. Roots, then the deflated values, sorted stably.
    for (int t = k; t < m; ++t) {
        values[t] = dp[deflated[t - k]];
    }
    std::vector<int> order(static_cast<std::size_t>(m));
    // An insertion sort of indices; the strict comparison leaves equal values in their order,
    // roots before deflated ones.
    for (int j = 0; j < m; ++j) {
        int i = j;
        for (; i > 0 && values[order[i - 1]] > values[j]; --i) {
            order[i] = order[i - 1];
        }
        order[i] = j;
    }
    for (int t = 0; t < m; ++t) {
        d[t] = values[order[t]];
    }
    for (int row = 0; row < r; ++row) {
        double* to = mq + at(row, 0, ldq);
        const double* roots = out.data() + at(row, 0, k);
        const double* others = qp.data() + at(row, 0, m);
        for (int t = 0; t < m; ++t) {
            const int from = order[t];
            // With k = 3, from = 4 takes the column deflated[1] of qp, while from = 2 takes column
            // 2 of the new vectors.
            to[t] = from < k ? roots[from] : others[deflated[from - k]];
        }
    }
    return true;
}

}  // namespace

bool tridiagonal_divide_conquer(double* d, double* e, int n, double* q) {
    std::vector<Block> leaves;
    std::vector<Block> merges;
    plan(0, n, leaves, merges);
    std::vector<double> beta(static_cast<std::size_t>(n), 0.0);
    for (const Block& b : merges) {
        // Each split is torn before any leaf is solved. Diagonals 5 and 7 with coupling -2 become
        // 3 and 5; the rank-one term of the merge later restores both diagonals and the coupling.
        // beta is indexed by mid, which is unique to a split.
        const double x = e[b.mid - 1];
        beta[b.mid] = x;
        d[b.mid - 1] = d[b.mid - 1] - std::fabs(x);
        d[b.mid] = d[b.mid] - std::fabs(x);
    }
    // Two rows per block are enough for the values alone, because a merge reads only the last row
    // of the first half and the first row of the second.
    const bool full = q != nullptr;
    // Without q: the first (row 0) and last (row 1) rows of each block's eigenvectors.
    std::vector<double> ends(full ? 0 : 2 * static_cast<std::size_t>(n));
    if (full) {
        std::fill(q, q + at(n, 0, n), 0.0);
    }
    std::vector<double> z;
    std::vector<int> order;
    std::vector<double> scratch;
    for (const Block& b : leaves) {
        const int m = b.hi - b.lo;
        // z holds one eigenvector per row: all m components with q, otherwise just the first and
        // the last.
        const int width = full ? m : 2;
        z.assign(static_cast<std::size_t>(m) * width, 0.0);
        if (full) {
            for (int i = 0; i < m; ++i) {
                z[at(i, i, m)] = 1.0;
            }
        } else {
            // These are the first and last columns of the identity. For m = 1 both entries of the
            // single row are 1.
            z[at(0, 0, 2)] = 1.0;
            z[at(m - 1, 1, 2)] = 1.0;
        }
        order.resize(static_cast<std::size_t>(m));
        scratch.resize(static_cast<std::size_t>(width));
        if (!tridiagonal_ql(d + b.lo, e + b.lo, m, z.data(), width, order.data(),
                            scratch.data())) {
            return false;
        }
        for (int j = 0; j < m; ++j) {
            if (full) {
                for (int c = 0; c < m; ++c) {
                    // The indices are swapped, as q holds its eigenvectors in columns.
                    q[at(b.lo + c, b.lo + j, n)] = z[at(j, c, m)];
                }
            } else {
                ends[b.lo + j] = z[at(j, 0, 2)];
                ends[n + b.lo + j] = z[at(j, 1, 2)];
            }
        }
    }
    std::vector<double> mq;
    for (const Block& b : merges) {
        const int m = b.hi - b.lo;
        const int n1 = b.mid - b.lo;
        z.resize(static_cast<std::size_t>(m));
        if (full) {
            for (int j = 0; j < m; ++j) {
                // The rows on either side of the split make up z: row mid - 1 over the first
                // half's columns, row mid over the second's.
                z[j] = q[at(j < n1 ? b.mid - 1 : b.mid, b.lo + j, n)];
            }
            if (!merge(d + b.lo, z.data(), beta[b.mid], m, n1, q + at(b.lo, b.lo, n), n, m,
                       n1)) {
                return false;
            }
            continue;
        }
        // The merged block's first row is the first half's, its last the second's.
        mq.assign(2 * static_cast<std::size_t>(m), 0.0);
        for (int j = 0; j < m; ++j) {
            if (j < n1) {
                mq[j] = ends[b.lo + j];
                z[j] = ends[n + b.lo + j];
            } else {
                mq[at(1, j, m)] = ends[n + b.lo + j];
                z[j] = ends[b.lo + j];
            }
        }
        // Of the two rows one belongs to each half, hence r = 2 and top = 1.
        if (!merge(d + b.lo, z.data(), beta[b.mid], m, n1, mq.data(), m, 2, 1)) {
            return false;
        }
        // The end rows of the merged block replace those of its halves, ready for the merge that
        // contains it.
        std::copy(mq.data(), mq.data() + m, ends.data() + b.lo);
        std::copy(mq.data() + m, mq.data() + 2 * m, ends.data() + n + b.lo);
    }
    return true;
}

}  // namespace kernels
}  // namespace Norvalin
