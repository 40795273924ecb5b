// SPDX-License-Identifier: MIT
// Test helper: plain reference versions of the decompositions, written from their
// documented order of operations (library/detail/hessenberg_qr.h and NDecompositions.h;
// the symmetric eigenproblem is in symmetric_reference.h, the SVD in svd_reference.h),
// element by element, with none of the library's blocking or fusing. The library must
// give exactly their bits. Compiled without contraction, like the library. Operands are taken as accepted (finite, fitting).
#ifndef NORVALIN_TESTS_DECOMPOSITION_REFERENCE_H
#define NORVALIN_TESTS_DECOMPOSITION_REFERENCE_H

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

namespace norvalin_test {
namespace decomposition_reference {

using Array = std::vector<double>;

// Row-major index: row 2, column 1 of a 3-column array is 2 * 3 + 1 = 7. The casts come before the
// product, so it is not limited to the range of int.
inline std::size_t at(int i, int j, int columns) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(j);
}

/// The indices 0 .. n - 1 sorted stably by `before` (an insertion sort: std::stable_sort's
/// temporary buffer would bypass the test suite's counted allocations).
template <typename Before>
std::vector<int> stable_order(int n, Before before) {
    // `before` receives indices, not values, and must be strict: on a tie it returns false, the
    // inner loop stops and the earlier index stays in front. Keys 2, 3, 3 sorted descending give
    // 1, 2, 0.
    std::vector<int> order(static_cast<std::size_t>(n));
    for (int j = 0; j < n; ++j) {
        int i = j;
        for (; i > 0 && before(j, order[i - 1]); --i) {
            order[i] = order[i - 1];
        }
        order[i] = j;
    }
    return order;
}

// The larger magnitude is factored out, so the squared quotient is at most 1 and cannot overflow.
// For 3 and 4: 4 * sqrt(1 + 0.5625) = 5. Two zeros return early, as q / p would be 0 / 0.
inline double hypot2(double a, double b) {
    const double x = std::fabs(a), y = std::fabs(b);
    const double p = std::max(x, y), q = std::min(x, y);
    if (p == 0.0) {
        return 0.0;
    }
    return p * std::sqrt(1.0 + (q / p) * (q / p));
}

// Cosine, sine and length. As rot fills it, r is never negative, and a zero pair gives the
// identity rotation with r = 0.
struct Rot {
    double c, s, r;
};

/// The rotation (a / r, b / r), r = hypot2(a, b); operands below 2^-900 are scaled up by
/// 2^600 first and r scaled back, as a rotation made of subnormal numbers is not one.
inline Rot rot(double f, double g) {
    const double big = std::max(std::fabs(f), std::fabs(g));
    // The recursion goes one level deep: the smallest subnormal, 2^-1074, becomes 2^-474, which is
    // above the threshold. Zero has to be excluded, since scaling leaves it zero and the call
    // would never end.
    if (big > 0.0 && big < 0x1p-900) {
        const Rot p = rot(f * 0x1p600, g * 0x1p600);
        return {p.c, p.s, p.r * 0x1p-600};
    }
    const double r = hypot2(f, g);
    return r == 0.0 ? Rot{1.0, 0.0, 0.0} : Rot{f / r, g / r, r};
}

// Dividing by the largest magnitude keeps the squares from overflowing. A zero or empty vector
// returns before that division.
inline double norm2(const double* x, int n) {
    double s = 0.0;
    for (int i = 0; i < n; ++i) {
        s = std::max(s, std::fabs(x[i]));
    }
    if (s == 0.0) {
        return 0.0;
    }
    double q = 0.0;
    for (int i = 0; i < n; ++i) {
        q = q + (x[i] / s) * (x[i] / s);
    }
    return s * std::sqrt(q);
}

/// v times 2^e, in steps of at most 1000 in magnitude.
inline void scale(Array& v, int e) {
    while (e != 0) {
        // A single factor 2^e may not be representable, so 2500 is applied as 1000, 1000 and 500.
        // Negative exponents are clamped the same way.
        const int step = std::max(-1000, std::min(1000, e));
        for (double& x : v) {
            x = x * std::ldexp(1.0, step);
        }
        e -= step;
    }
}

// The e for which the largest magnitude lies in [2^(e-1), 2^e): 12 gives 4, as 12 = 0.75 * 2^4. An
// array of zeros gives 0, so scaling by it changes nothing.
inline int exponent_of(const Array& v) {
    double largest = 0.0;
    for (double x : v) {
        largest = std::max(largest, std::fabs(x));
    }
    int e = 0;
    if (largest > 0.0) {
        std::frexp(largest, &e);
    }
    return e;
}

/// General_Eigenvalues, first step: the Householder reduction of the n x n h to upper
/// Hessenberg form (u: n doubles of workspace).
inline void hessenberg_reduction(Array& h, int n, Array& u) {
    auto H = [&h, n](int i, int j) -> double& { return h[at(i, j, n)]; };
    // Pass m clears column m - 1 below its subdiagonal. Matrices of order 2 or less already have
    // the form and get no pass.
    for (int m = 1; m + 1 < n; ++m) {
        double scale = 0.0;
        for (int i = m; i < n; ++i) {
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
        // g takes the sign opposite to u[m], so u[m] - g adds magnitudes and does not cancel.
        // Afterwards g2 is half the squared length of u, and the reflector is I - u u^T / g2. For
        // the column part (3, 4): scale 7, g = -5/7, g2 = 40/49, u[m] = 8/7, and the new
        // subdiagonal is 7 * -5/7 = -5.
        const double g = u[m] >= 0.0 ? -std::sqrt(g2) : std::sqrt(g2);
        g2 = g2 - u[m] * g;
        u[m] = u[m] - g;
        for (int j = m; j < n; ++j) {
            double f = 0.0;
            // The sum runs from the last row up while the update below runs down. The direction
            // decides the rounding, so it must stay for the bits to match.
            for (int i = n - 1; i >= m; --i) {
                f = f + u[i] * H(i, j);
            }
            f = f / g2;
            for (int i = m; i < n; ++i) {
                H(i, j) = H(i, j) - f * u[i];
            }
        }
        // The same reflector from the right, over all rows, makes this a similarity
        // transformation, which keeps the eigenvalues.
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
        // The outcome for column m - 1 is known, so it is stored directly, with exact zeros below.
        // The loop over columns above therefore starts at m.
        H(m, m - 1) = scale * g;
        for (int i = m + 1; i < n; ++i) {
            H(i, m - 1) = 0.0;
        }
    }
}

/// General_Eigenvalues of the n x n a (scaled by a power of two, reduced, iterated and
/// scaled back): the real and imaginary parts in the Schur form's diagonal order. False
/// when the iteration fails within sweeps_per_eigenvalue n sweeps in all.
inline bool general_eigenvalues(Array h, int n, Array& wr, Array& wi,
                                int sweeps_per_eigenvalue = 30) {
    wr.assign(static_cast<std::size_t>(n), 0.0);
    wi.assign(static_cast<std::size_t>(n), 0.0);
    if (n == 0) {
        return true;
    }
    const int x = exponent_of(h);
    scale(h, -x);
    Array work(static_cast<std::size_t>(n));
    hessenberg_reduction(h, n, work);
    auto H = [&h, n](int i, int j) -> double& { return h[at(i, j, n)]; };
    // Sum of the magnitudes in the Hessenberg part. It serves as the yardstick in the deflation
    // test when both neighbouring diagonal elements are zero.
    double norm = 0.0;
    for (int i = 0; i < n; ++i) {
        for (int j = std::max(i - 1, 0); j < n; ++j) {
            norm = norm + std::fabs(H(i, j));
        }
    }
    const long long limit = static_cast<long long>(sweeps_per_eigenvalue) * n;
    long long sweeps = 0;
    // `it` counts the sweeps since the last deflation, `sweeps` those of the whole run. `shift`
    // totals what has been subtracted from the diagonal and is added back to each eigenvalue
    // found.
    int it = 0;
    double shift = 0.0;
    int e = n - 1;
    while (e >= 0) {
        // Walk up from e to the first negligible subdiagonal element. Rows l .. e then form the
        // active block, in which no subdiagonal element is negligible.
        int l = e;
        while (l > 0) {
            double s = std::fabs(H(l - 1, l - 1)) + std::fabs(H(l, l));
            if (s == 0.0) {
                s = norm;
            }
            const double below = std::fabs(H(l, l - 1));
            if (below <= DBL_EPSILON * s || below < DBL_MIN) {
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
            // The last two rows are solved as a quadratic. z gets the sign of p to avoid
            // cancellation, and the second root follows from the product of the roots as x - w /
            // z. For [2 1; 1 2]: p = 0, w = 1, z = 1, giving 3 and 1.
            const double w = H(e, e - 1) * H(e - 1, e);
            const double p = (H(e - 1, e - 1) - H(e, e)) / 2.0;
            const double q = p * p + w;
            double z = std::sqrt(std::fabs(q));
            const double x = H(e, e) + shift;
            if (q >= 0.0) {
                z = p >= 0.0 ? p + z : p - z;
                wr[e - 1] = x + z;
                wr[e] = z != 0.0 ? x - w / z : x + z;
                wi[e - 1] = 0.0;
                wi[e] = 0.0;
            } else {
                // A negative discriminant gives a conjugate pair, with the positive imaginary part
                // stored first.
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
        // After ten sweeps without a deflation, the last diagonal element is subtracted from the
        // active diagonal and recorded in shift, and the sweep uses substitute values for x, y and
        // w. e is at least 2 here, so row e - 2 exists.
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
        if (it == 30) {
            // A second exceptional shift, taken from the eigenvalue of the trailing 2 x 2 block
            // that is closer to x. It is applied only when the two eigenvalues are real and
            // distinct (s > 0); otherwise the sweep keeps its ordinary shifts.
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
        int m = e - 2;
        // Search upwards for the row where the sweep can start. p, q, r are the scaled first
        // column of the double-shift polynomial at row m. The divisor H(m + 1, m) is not
        // negligible inside the active block.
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
            // This exit must come before the next test, which reads column m - 1; for l = 0 that
            // column does not exist.
            if (m == l) {
                break;
            }
            if (std::fabs(H(m, m - 1)) * (std::fabs(q) + std::fabs(r)) <
                DBL_EPSILON * (std::fabs(p) * (std::fabs(H(m - 1, m - 1)) + std::fabs(z) +
                                        std::fabs(H(m + 1, m + 1))))) {
                break;
            }
        }
        // Clear what earlier sweeps left below the subdiagonal, as the entries there are read
        // again as the bulge.
        for (int i = m + 2; i <= e; ++i) {
            H(i, i - 2) = 0.0;
            if (i > m + 2) {
                H(i, i - 3) = 0.0;
            }
        }
        // Each step reflects rows and columns k .. k + 2 and pushes the bulge one place down. The
        // last step has only two rows left, hence r = 0.
        for (int k = m; k <= e - 1; ++k) {
            const bool last = k == e - 1;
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
            if (p < 0.0) {
                s = -s;
            }
            if (s == 0.0) {
                continue;
            }
            // Past the start, the reflected column k - 1 has the single entry -s * x, where x
            // undoes the scaling above. At the start, an entry to the left exists within the block
            // only if m lies below l, and it just changes sign.
            if (k != m) {
                H(k, k - 1) = -s * x;
            } else if (l != m) {
                H(k, k - 1) = -H(k, k - 1);
            }
            // The reflector is kept as two vectors, (x, y, z) and (1, q, r), whose roles swap
            // between rows and columns. For the pair (3, 4), s = 5, x = 1.6, y = 0.8 and q = 0.5:
            // p = 3 + 0.5 * 4 = 5, leaving 3 - 8 = -5 and 4 - 4 = 0.
            p = p + s;
            x = p / s;
            y = q / s;
            z = r / s;
            q = q / p;
            r = r / p;
            // Only the active block is updated, columns up to e and, below, rows from l. That is
            // enough for eigenvalues, but the array does not end as a full Schur form.
            for (int j = k; j <= e; ++j) {
                p = H(k, j) + q * H(k + 1, j);
                if (!last) {
                    p = p + r * H(k + 2, j);
                    H(k + 2, j) = H(k + 2, j) - p * z;
                }
                H(k, j) = H(k, j) - p * x;
                H(k + 1, j) = H(k + 1, j) - p * y;
            }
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
    // This x is the exponent from the start of the function, not the shift variable of the loop.
    // Eigenvalues scale with the matrix, so the same power of two restores them.
    scale(wr, x);
    scale(wi, x);
    return true;
}

}  // namespace decomposition_reference
}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_DECOMPOSITION_REFERENCE_H
