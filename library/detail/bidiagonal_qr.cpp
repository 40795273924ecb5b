// SPDX-License-Identifier: MIT
// Norvalin internal: implicitly shifted QR on a bidiagonal matrix (bidiagonal_qr.h).
#include "bidiagonal_qr.h"

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>

#include "plane.h"

namespace Norvalin {
namespace kernels {

namespace {

// Diagonalizes a bidiagonal matrix by plane rotations, repeating each one on the rows of ut or vt.
// Every pass of the main loop takes the lowest block still coupled and does one thing: drops a
// negligible off-diagonal, chases out a negligible diagonal, or runs one shifted sweep. Signs and
// order are settled once all off-diagonals are zero. The two atomics hold process-wide test
// limits; the QR one is read once per call, the secular one is only stored and handed out here.
std::atomic<int> qr_testing_limit{0};
std::atomic<int> secular_testing_limit{0};

using Rotation = Plane;

Rotation rot(double f, double g) {
    return plane_rotation(f, g);
}

// Kept out of line: g++ 12 for s390x at -O3 gets the zero-diagonal chase wrong when this
// is inlined into it (a zero where the rotated diagonal element belongs); the arithmetic
// is the same either way.
#if defined(__GNUC__) || defined(__clang__)
__attribute__((noinline))
#endif
void rotate_rows(double* rows, int len, int x, int y, double c, double s) {
    // A null matrix means that side's vectors are not wanted; d and e are transformed all the
    // same.
    if (rows == nullptr) {
        return;
    }
    double* px = rows + static_cast<std::size_t>(x) * static_cast<std::size_t>(len);
    double* py = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(len);
    for (int i = 0; i < len; ++i) {
        const double u = px[i];
        const double v = py[i];
        px[i] = c * u + s * v;
        py[i] = c * v - s * u;
    }
}

void swap_rows(double* rows, int len, int x, int y) {
    if (rows == nullptr) {
        return;
    }
    double* px = rows + static_cast<std::size_t>(x) * static_cast<std::size_t>(len);
    double* py = rows + static_cast<std::size_t>(y) * static_cast<std::size_t>(len);
    for (int i = 0; i < len; ++i) {
        std::swap(px[i], py[i]);
    }
}

/// The smaller singular value of [f g; 0 h] (dlas2).
double smaller_singular_value(double f, double g, double h) {
    // Works with ratios to the larger magnitude, so that squares of large entries do not overflow.
    // For f = 3, g = 0, h = 4: as = 1.75, at = 0.25, au = 0, hence c = 1 and the result 3.
    const double fa = std::fabs(f), ga = std::fabs(g), ha = std::fabs(h);
    const double fhmn = fa < ha ? fa : ha;
    const double fhmx = fa < ha ? ha : fa;
    if (fhmn == 0.0) {
        return 0.0;
    }
    if (ga < fhmx) {
        const double as = 1.0 + fhmn / fhmx;
        const double at = (fhmx - fhmn) / fhmx;
        const double au = (ga / fhmx) * (ga / fhmx);
        const double c = 2.0 / (std::sqrt(as * as + au) + std::sqrt(at * at + au));
        return fhmn * c;
    }
    const double au = fhmx / ga;
    // The ratio has underflowed because g dwarfs both diagonals. The general formula would return
    // 0 here, while this product keeps the small value.
    if (au == 0.0) {
        return (fhmn * fhmx) / ga;
    }
    const double as = 1.0 + fhmn / fhmx;
    const double at = (fhmx - fhmn) / fhmx;
    const double c =
        1.0 / (std::sqrt(1.0 + (as * au) * (as * au)) + std::sqrt(1.0 + (at * au) * (at * au)));
    const double s = (fhmn * c) * au;
    return s + s;
}

}  // namespace

void iteration_limits_for_testing(int qr_steps, int secular_iterations) {
    // Relaxed order is enough because each limit stands alone and publishes no other data.
    qr_testing_limit.store(qr_steps, std::memory_order_relaxed);
    secular_testing_limit.store(secular_iterations, std::memory_order_relaxed);
}

int qr_limit_for_testing() {
    return qr_testing_limit.load(std::memory_order_relaxed);
}

int secular_limit_for_testing() {
    return secular_testing_limit.load(std::memory_order_relaxed);
}

bool bidiagonal_qr(double* d, double* e, int n, double* ut, int lu, double* vt, int lv,
                   double thresh) {
    const int forced = qr_limit_for_testing();
    // The cast comes first so that the whole product is formed in long long: n = 20000 gives
    // 2.4e9, beyond a 32-bit int.
    const long long limit = forced > 0 ? forced : static_cast<long long>(kQrStepsPerValue) * n * n;
    long long steps = 0;
    int hi = n - 1;
    while (hi > 0) {
        if (!(std::fabs(e[hi - 1]) > thresh)) {
            e[hi - 1] = 0.0;
            --hi;
            continue;
        }
        // The small e[lo - 1] that ends the block is left as it is; it is zeroed when hi comes
        // down to it.
        int lo = hi - 1;
        while (lo > 0 && std::fabs(e[lo - 1]) > thresh) {
            --lo;
        }
        int zero = -1;
        for (int i = lo; i <= hi && zero < 0; ++i) {
            if (!(std::fabs(d[i]) > thresh)) {
                zero = i;
            }
        }
        // Row zero now holds only e[zero]. Each rotation with row j removes that entry and creates
        // -s e[j] one column further right, until it leaves the block at hi. The block is then
        // split, so its bounds must be found again.
        if (zero >= 0 && zero < hi) {
            d[zero] = 0.0;
            double f = e[zero];
            e[zero] = 0.0;
            for (int j = zero + 1; j <= hi; ++j) {
                const Rotation g = rot(d[j], f);
                d[j] = g.r;
                rotate_rows(ut, lu, j, zero, g.c, g.s);
                if (j < hi) {
                    f = -g.s * e[j];
                    e[j] = g.c * e[j];
                }
            }
            continue;
        }
        // The same chase by columns: the entry above the zero diagonal moves up column hi until it
        // leaves at lo. With e[hi - 1] zero, the next pass lowers hi.
        if (zero == hi) {
            d[hi] = 0.0;
            double f = e[hi - 1];
            e[hi - 1] = 0.0;
            for (int j = hi - 1; j >= lo; --j) {
                const Rotation g = rot(d[j], f);
                d[j] = g.r;
                rotate_rows(vt, lv, j, hi, g.c, g.s);
                if (j > lo) {
                    f = -g.s * e[j - 1];
                    e[j - 1] = g.c * e[j - 1];
                }
            }
            continue;
        }
        // Counted before the sweep, so a refusal falls between sweeps; the chases above are not
        // counted.
        steps += hi - lo;
        if (steps > limit) {
            return false;
        }
        double shift = smaller_singular_value(d[hi - 1], e[hi - 1], d[hi]);
        // All diagonals of the block exceed thresh in magnitude by now, so for thresh >= 0 the
        // divisor is not zero.
        const double ratio = shift / std::fabs(d[lo]);
        if (ratio * ratio < DBL_EPSILON) {
            shift = 0.0;
        }
        // This is (d^2 - shift^2) / d in factored form: d = -2 and shift = 1 give 1 * -1.5 = -1.5.
        // With a zero shift it is d[lo] itself.
        double f = (std::fabs(d[lo]) - shift) * ((d[lo] >= 0.0 ? 1.0 : -1.0) + shift / d[lo]);
        double g = e[lo];
        for (int i = lo; i < hi; ++i) {
            // The right rotation leaves a bulge g below the diagonal; the left one removes it and
            // creates another two places right of the diagonal, which the next right rotation
            // folds into e[i]. At i = lo, f and g only set the shift's direction, so r is not
            // stored.
            const Rotation right = rot(f, g);
            if (i > lo) {
                e[i - 1] = right.r;
            }
            f = right.c * d[i] + right.s * e[i];
            e[i] = right.c * e[i] - right.s * d[i];
            g = right.s * d[i + 1];
            d[i + 1] = right.c * d[i + 1];
            rotate_rows(vt, lv, i, i + 1, right.c, right.s);
            const Rotation left = rot(f, g);
            d[i] = left.r;
            f = left.c * e[i] + left.s * d[i + 1];
            d[i + 1] = left.c * d[i + 1] - left.s * e[i];
            if (i + 1 < hi) {
                g = left.s * e[i + 1];
                e[i + 1] = left.c * e[i + 1];
            }
            rotate_rows(ut, lu, i, i + 1, left.c, left.s);
        }
        e[hi - 1] = f;
    }
    // Moving the sign into the row of vt leaves the product U S V^T as it was.
    for (int i = 0; i < n; ++i) {
        if (d[i] < 0.0) {
            d[i] = -d[i];
            if (vt != nullptr) {
                double* row = vt + static_cast<std::size_t>(i) * static_cast<std::size_t>(lv);
                for (int c = 0; c < lv; ++c) {
                    row[c] = -row[c];
                }
            }
        }
    }
    // Selection sort needs at most n - 1 swaps, which matters because each one moves whole rows.
    // Rows of vt beyond n, if the caller has them, stay in place.
    for (int i = 0; i + 1 < n; ++i) {
        int largest = i;
        for (int j = i + 1; j < n; ++j) {
            if (d[j] > d[largest]) {
                largest = j;
            }
        }
        if (largest != i) {
            std::swap(d[i], d[largest]);
            swap_rows(ut, lu, i, largest);
            swap_rows(vt, lv, i, largest);
        }
    }
    return true;
}

}  // namespace kernels
}  // namespace Norvalin
