// SPDX-License-Identifier: MIT
// Norvalin internal: the implicit QL iteration of a symmetric tridiagonal matrix
// (symmetric_qr.h).
#include "symmetric_qr.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <vector>

#include "arrays.h"
#include "plane.h"

namespace Norvalin {
namespace kernels {

namespace {

/// Columns per block when a sweep's rotations are applied to z: the rows of one block
/// stay in cache from one rotation to the next. The block width does not change the
/// bits: every element goes through the same rotations in the same order.
constexpr int kRotationBlock = 128;

/// The rotations (c(i), s(i)) for i = high down to low applied to rows i and i + 1 of z,
/// as step 3 of the header says, column block by column block.
void rotate_rows(double* z, int n, int high, int low, const double* c, const double* s) {
    for (int k0 = 0; k0 < n; k0 += kRotationBlock) {
        const int width = std::min(kRotationBlock, n - k0);
        for (int i = high; i >= low; --i) {
            double* zi = row_of(z, i, n) + k0;
            double* zj = row_of(z, i + 1, n) + k0;
            const double ci = c[i];
            const double si = s[i];
            for (int k = 0; k < width; ++k) {
                const double f = zj[k];
                const double h = zi[k];
                zj[k] = si * h + ci * f;
                zi[k] = ci * h - si * f;
            }
        }
    }
}

/// The exponent of the power of two that brings largest (>= 0) into [1/2, 1) when it is
/// below 1/2, at most 1022 (so 2^up and 2^-up are normal doubles); 0 otherwise.
int scale_up_exponent(double largest) {
    if (!(largest > 0.0) || largest >= 0.5) {
        return 0;
    }
    int x = 0;
    std::frexp(largest, &x);
    return std::min(-x, 1022);
}

}  // namespace

bool tridiagonal_ql(double* d, double* e, int n, double* z, int width, int* order,
                    double* scratch) {
    if (n < 1) {
        return true;  // nothing to diagonalise (and no negative count reaches the copies)
    }
    // The rotations of one sweep, applied to z once the sweep ends.
    std::vector<double> cosines(z != nullptr ? static_cast<std::size_t>(n) : 0);
    std::vector<double> sines(cosines.size());
    const double eps = DBL_EPSILON;
    double largest = 0.0;
    for (int i = 0; i < n; ++i) {
        largest = std::max(largest, std::fabs(d[i]));
        if (i + 1 < n) {
            largest = std::max(largest, std::fabs(e[i]));
        }
    }
    // A matrix below 1/2 is scaled up by 2^up first (exactly): rotations built from
    // subnormal numbers are not orthogonal. Above, nothing changes.
    const int up = scale_up_exponent(largest);
    if (up != 0) {
        const double factor = std::ldexp(1.0, up);
        for (int i = 0; i < n; ++i) {
            d[i] = d[i] * factor;
            if (i + 1 < n) {
                e[i] = e[i] * factor;
            }
        }
        largest = largest * factor;
    }
    const double floor = eps * eps * largest;
    e[n - 1] = 0.0;
    const long long budget = static_cast<long long>(kQlIterations) * n;
    long long iterations = 0;
    for (int l = 0; l < n; ++l) {
        for (;;) {
            int m = l;
            for (; m < n - 1; ++m) {
                const double dd = std::fabs(d[m]) + std::fabs(d[m + 1]);
                const double em = std::fabs(e[m]);
                if (em <= eps * dd || em <= floor || em < DBL_MIN) {
                    break;
                }
            }
            if (m == l) {
                break;
            }
            if (++iterations > budget) {
                return false;
            }
            double g = (d[l + 1] - d[l]) / (2.0 * e[l]);
            double r = pythagoras(g, 1.0);
            g = d[m] - d[l] + e[l] / (g + (g >= 0.0 ? r : -r));
            double s = 1.0;
            double c = 1.0;
            double p = 0.0;
            bool restart = false;
            for (int i = m - 1; i >= l; --i) {
                const double f = s * e[i];
                const double b = c * e[i];
                r = pythagoras(f, g);
                e[i + 1] = r;
                if (r == 0.0) {
                    d[i + 1] = d[i + 1] - p;
                    e[m] = 0.0;
                    restart = true;
                    if (z != nullptr) {
                        rotate_rows(z, width, m - 1, i + 1, cosines.data(), sines.data());
                    }
                    break;
                }
                s = f / r;
                c = g / r;
                g = d[i + 1] - p;
                r = (d[i] - g) * s + 2.0 * c * b;
                p = s * r;
                d[i + 1] = g + p;
                g = c * r - b;
                if (z != nullptr) {
                    cosines[i] = c;
                    sines[i] = s;
                }
            }
            if (restart) {
                continue;
            }
            if (z != nullptr) {
                rotate_rows(z, width, m - 1, l, cosines.data(), sines.data());
            }
            d[l] = d[l] - p;
            e[l] = g;
            e[m] = 0.0;
        }
    }
    if (up != 0) {
        const double factor = std::ldexp(1.0, -up);
        for (int i = 0; i < n; ++i) {
            d[i] = d[i] * factor;
        }
    }
    // A stable insertion sort of the indices: no allocation, and equal values keep
    // their order.
    for (int j = 0; j < n; ++j) {
        int i = j;
        for (; i > 0 && d[order[i - 1]] > d[j]; --i) {
            order[i] = order[i - 1];
        }
        order[i] = j;
    }
    for (int j = 0; j < n; ++j) {
        e[j] = d[order[j]];
    }
    std::copy(e, e + n, d);
    if (z != nullptr) {
        // Rows follow the cycles of the permutation: row j receives old row order[j].
        std::vector<char> done(static_cast<std::size_t>(n), 0);
        for (int j = 0; j < n; ++j) {
            if (done[j] || order[j] == j) {
                continue;
            }
            std::copy(row_of(z, j, width), row_of(z, j, width) + width, scratch);
            int to = j;
            for (;;) {
                done[to] = 1;
                const int from = order[to];
                if (from == j) {
                    std::copy(scratch, scratch + width, row_of(z, to, width));
                    break;
                }
                std::copy(row_of(z, from, width), row_of(z, from, width) + width,
                          row_of(z, to, width));
                to = from;
            }
        }
    }
    return true;
}

}  // namespace kernels
}  // namespace Norvalin
