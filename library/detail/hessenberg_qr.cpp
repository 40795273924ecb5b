// SPDX-License-Identifier: MIT
#include "hessenberg_qr.h"

#include <algorithm>
#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstddef>

namespace Norvalin {
namespace kernels {
namespace {

constexpr double kEps = 0x1p-52;

/// The tests' sweep limit per eigenvalue; negative: kHqrIterations.
std::atomic<int> sweeps_for_testing{-1};

/// Householder reduction of the n x n h to upper Hessenberg form; u n doubles.
void reduce_to_hessenberg(double* h, int n, double* u) {
    auto H = [h, n](int i, int j) -> double& {
        return h[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                 static_cast<std::size_t>(j)];
    };
    // Step m clears column m - 1 below its subdiagonal; for n <= 2 there is nothing to clear.
    for (int m = 1; m + 1 < n; ++m) {
        double scale = 0.0;
        for (int i = m; i < n; ++i) {
            // Dividing the column by this sum keeps the squares in g2 from overflowing; a zero sum
            // means the column needs no reflection.
            scale = scale + std::fabs(H(i, m - 1));
        }
        if (scale == 0.0) {
            continue;
        }
        double g2 = 0.0;
        for (int i = n - 1; i >= m; --i) {
            u[i] = H(i, m - 1) / scale;
            g2 = g2 + u[i] * u[i];
        }
        // The sign is opposite to u[m], so u[m] - g adds magnitudes and does not cancel. Entries 3
        // and 4 give scale 7, g = -5/7 and a final subdiagonal of -5.
        const double g = u[m] >= 0.0 ? -std::sqrt(g2) : std::sqrt(g2);
        // This makes g2 half the squared length of the updated u, so that both loops below apply I
        // - u u^T / g2.
        g2 = g2 - u[m] * g;
        u[m] = u[m] - g;
        for (int j = m; j < n; ++j) {
            double f = 0.0;
            for (int i = n - 1; i >= m; --i) {
                f = f + u[i] * H(i, j);
            }
            f = f / g2;
            for (int i = m; i < n; ++i) {
                H(i, j) = H(i, j) - f * u[i];
            }
        }
        // Applying the same reflection from the right makes the step a similarity, which preserves
        // the eigenvalues; it must reach all rows.
        for (int i = 0; i < n; ++i) {
            double f = 0.0;
            for (int j = n - 1; j >= m; --j) {
                f = f + u[j] * H(i, j);
            }
            f = f / g2;
            for (int j = m; j < n; ++j) {
                H(i, j) = H(i, j) - f * u[j];
            }
        }
        H(m, m - 1) = scale * g;
        for (int i = m + 1; i < n; ++i) {
            H(i, m - 1) = 0.0;
        }
    }
}

}  // namespace

// Runs shifted double-step QR sweeps on the Hessenberg form and splits off eigenvalues from the
// bottom, with e the last row still active. h is overwritten, work holds n doubles, and false
// means the sweep budget ran out with wr and wi only partly filled.
bool hessenberg_eigenvalues(double* h, int n, double* wr, double* wi, double* work) {
    reduce_to_hessenberg(h, n, work);
    auto H = [h, n](int i, int j) -> double& {
        return h[static_cast<std::size_t>(i) * static_cast<std::size_t>(n) +
                 static_cast<std::size_t>(j)];
    };
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = std::max(i - 1, 0); j < n; ++j) {
            norm = norm + std::fabs(H(i, j));
        }
    }
    const int per_eigenvalue = sweeps_for_testing.load(std::memory_order_relaxed);
    // The budget is shared by the whole matrix, so a slow eigenvalue may use sweeps that others
    // did not need.
    const long long limit =
        static_cast<long long>(per_eigenvalue >= 0 ? per_eigenvalue : kHqrIterations) * n;
    long long sweeps = 0;
    int it = 0;
    // Sum of the exceptional shifts already subtracted from the diagonal; each eigenvalue adds it
    // back when it is stored.
    double shift = 0.0;
    int e = n - 1;
    while (e >= 0) {
        // Moves l up to the nearest negligible subdiagonal element, or to 0, so that rows l .. e
        // form the active block.
        int l = e;
        while (l > 0) {
            double s = std::fabs(H(l - 1, l - 1)) + std::fabs(H(l, l));
            // With two zero diagonal neighbours the relative test has no scale of its own, so the
            // norm of the whole matrix is used.
            if (s == 0.0) {
                s = norm;
            }
            const double below = std::fabs(H(l, l - 1));
            if (below <= kEps * s || below < DBL_MIN) {
                break;
            }
            --l;
        }
        if (l == e) {
            wr[e] = H(e, e) + shift;
            wi[e] = 0.0;
            --e;
            it = 0;
            continue;
        }
        if (l == e - 1) {
            const double w = H(e, e - 1) * H(e - 1, e);
            const double p = (H(e - 1, e - 1) - H(e, e)) / 2.0;
            const double q = p * p + w;
            double z = std::sqrt(std::fabs(q));
            const double x = H(e, e) + shift;
            if (q >= 0.0) {
                // z takes the sign of p to avoid cancellation, and the second root follows from
                // the product of the roots. Rows (4, 1) and (2, 3) give w = 2, p = 0.5, z = 2,
                // hence 3 + 2 = 5 and 3 - 2 / 2 = 2.
                z = p >= 0.0 ? p + z : p - z;
                wr[e - 1] = x + z;
                wr[e] = z != 0.0 ? x - w / z : x + z;
                wi[e - 1] = 0.0;
                wi[e] = 0.0;
            } else {
                // A negative q gives a conjugate pair, stored with the positive imaginary part
                // first.
                wr[e - 1] = x + p;
                wr[e] = x + p;
                wi[e - 1] = z;
                wi[e] = -z;
            }
            e -= 2;
            it = 0;
            continue;
        }
        if (++sweeps > limit) {
            return false;
        }
        double x = H(e, e);
        double y = H(e - 1, e - 1);
        double w = H(e, e - 1) * H(e - 1, e);
        // After ten sweeps without a split, an exceptional shift replaces the usual one. The block
        // has at least three rows here, so H(e - 1, e - 2) exists.
        if (it == 10) {
            shift = shift + x;
            for (int i = 0; i <= e; ++i) {
                H(i, i) = H(i, i) - x;
            }
            const double s = std::fabs(H(e, e - 1)) + std::fabs(H(e - 1, e - 2));
            x = 0.75 * s;
            y = x;
            w = -0.4375 * s * s;
        }
        // The second exceptional shift subtracts the trailing 2 x 2 block's real eigenvalue nearer
        // x; if that block has no two distinct real eigenvalues, the ordinary shifts stay.
        if (it == 30) {
            double s = (y - x) / 2.0;
            s = s * s + w;
            if (s > 0.0) {
                s = std::sqrt(s);
                if (y < x) {
                    s = -s;
                }
                s = x - w / ((y - x) / 2.0 + s);
                for (int i = 0; i <= e; ++i) {
                    H(i, i) = H(i, i) - s;
                }
                shift = shift + s;
                x = 0.964;
                y = x;
                w = x;
            }
        }
        ++it;
        double p = 0.0, q = 0.0, r = 0.0, z = 0.0;
        // Looks upwards for two small consecutive subdiagonal elements, so the sweep can start
        // below l. p, q and r are the scaled first column of the doubly shifted matrix; the
        // divisor H(m + 1, m) is non-zero because the search for l passed over it.
        int m = e - 2;
        for (;; --m) {
            z = H(m, m);
            r = x - z;
            double s = y - z;
            p = (r * s - w) / H(m + 1, m) + H(m, m + 1);
            q = H(m + 1, m + 1) - z - r - s;
            r = H(m + 2, m + 1);
            s = std::fabs(p) + std::fabs(q) + std::fabs(r);
            p = p / s;
            q = q / s;
            r = r / s;
            // Must come before the next test, which would read column -1 when m is 0.
            if (m == l) {
                break;
            }
            if (std::fabs(H(m, m - 1)) * (std::fabs(q) + std::fabs(r)) <
                kEps * (std::fabs(p) * (std::fabs(H(m - 1, m - 1)) + std::fabs(z) +
                                        std::fabs(H(m + 1, m + 1))))) {
                break;
            }
        }
        // Sweeps leave old values below the subdiagonal, and the reflections below would add to
        // them, so they are cleared first.
        for (int i = m + 2; i <= e; ++i) {
            H(i, i - 2) = 0.0;
            if (i > m + 2) {
                H(i, i - 3) = 0.0;
            }
        }
        for (int k = m; k <= e - 1; ++k) {
            const bool last = k == e - 1;
            // Later steps take the reflection from the bulge left in column k - 1; the last one
            // has only two rows.
            if (k != m) {
                p = H(k, k - 1);
                q = H(k + 1, k - 1);
                r = last ? 0.0 : H(k + 2, k - 1);
                x = std::fabs(p) + std::fabs(q) + std::fabs(r);
                if (x == 0.0) {
                    continue;
                }
                p = p / x;
                q = q / x;
                r = r / x;
            }
            double s = std::sqrt(p * p + q * q + r * r);
            // Giving s the sign of p makes p + s a sum of like signs, so the divisions by p below
            // do not suffer cancellation.
            if (p < 0.0) {
                s = -s;
            }
            if (s == 0.0) {
                continue;
            }
            if (k != m) {
                H(k, k - 1) = -s * x;
            } else if (l != m) {
                // Starting below l, the reflection reduces to a sign change in this column, up to
                // the terms the search found negligible.
                H(k, k - 1) = -H(k, k - 1);
            }
            p = p + s;
            x = p / s;
            y = q / s;
            z = r / s;
            q = q / p;
            r = r / p;
            // Only columns up to e and rows from l are updated: enough for eigenvalues, but h does
            // not end as a full Schur form.
            for (int j = k; j <= e; ++j) {
                p = H(k, j) + q * H(k + 1, j);
                if (!last) {
                    p = p + r * H(k + 2, j);
                    H(k + 2, j) = H(k + 2, j) - p * z;
                }
                H(k, j) = H(k, j) - p * x;
                H(k + 1, j) = H(k + 1, j) - p * y;
            }
            // Row k + 3 is the lowest one the bulge reaches.
            for (int i = l; i <= std::min(e, k + 3); ++i) {
                p = x * H(i, k) + y * H(i, k + 1);
                if (!last) {
                    p = p + z * H(i, k + 2);
                    H(i, k + 2) = H(i, k + 2) - p * r;
                }
                H(i, k) = H(i, k) - p;
                H(i, k + 1) = H(i, k + 1) - p * q;
            }
        }
    }
    return true;
}

// A negative value restores kHqrIterations; 0 makes any matrix that needs a sweep fail. The
// setting is shared by all threads.
void limit_hqr_sweeps_for_testing(int sweeps) {
    sweeps_for_testing.store(sweeps, std::memory_order_relaxed);
}

}  // namespace kernels
}  // namespace Norvalin
