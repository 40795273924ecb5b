// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked bidiagonal reduction (bidiagonal.h).
#include "bidiagonal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "plane.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

std::size_t at(int r, int c, int ld) {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(ld) +
           static_cast<std::size_t>(c);
}

/// x times 2^e in steps of at most 600 in magnitude (exact while no result is subnormal).
void times_power(double* x, int count, std::ptrdiff_t stride, int e) {
    while (e != 0) {
        const int step = std::max(-600, std::min(600, e));
        const double f = std::ldexp(1.0, step);
        for (int j = 0; j < count; ++j) {
            x[j * stride] = x[j * stride] * f;
        }
        e -= step;
    }
}

/// The reflector of x(0 .. k - 1), elements `stride` apart (bidiagonal.h): x(1 ..) becomes
/// its vector, x(0) beta; returns tau.
double reflector(double* x, int k, std::ptrdiff_t stride) {
    double largest = 0.0;
    for (int j = 1; j < k; ++j) {
        largest = std::max(largest, std::fabs(x[j * stride]));
    }
    int h = 0;
    if (largest > 0.0 && largest < 0x1p-900) {
        std::frexp(largest, &h);
        times_power(x, k, stride, -h);
    }
    const double alpha = x[0];
    double xnorm = 0.0;
    {
        double s = 0.0;
        for (int j = 1; j < k; ++j) {
            s = std::max(s, std::fabs(x[j * stride]));
        }
        if (s > 0.0) {
            double q = 0.0;
            for (int j = 1; j < k; ++j) {
                const double r = x[j * stride] / s;
                q = q + r * r;
            }
            xnorm = s * std::sqrt(q);
        }
    }
    if (xnorm == 0.0) {
        times_power(x, k, stride, h);
        return 0.0;
    }
    double beta = pythagoras(alpha, xnorm);
    beta = alpha >= 0.0 ? -beta : beta;
    const double tau = (beta - alpha) / beta;
    const double scale = alpha - beta;
    for (int j = 1; j < k; ++j) {
        x[j * stride] = x[j * stride] / scale;
    }
    x[0] = beta;
    times_power(x, 1, stride, h);
    return tau;
}

/// The sum of x(c) y(c), c < count, in eight lanes: lane l from 0.0 over the c with
/// c mod 8 == l in increasing c, then ((l0 + l1) + (l2 + l3)) + ((l4 + l5) + (l6 + l7)).
double lane_sum(const double* x, const double* y, int count) {
    double l[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        for (int j = 0; j < 8; ++j) {
            l[j] = l[j] + x[c + j] * y[c + j];
        }
    }
    for (int j = 0; c + j < count; ++j) {
        l[j] = l[j] + x[c + j] * y[c + j];
    }
    return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
}

/// One panel (dlabrd) of the mm x nn block a (rows lda apart): X (mm x nb) and Y (nn x nb)
/// written, d, e, tauq, taup from the panel's first index.
void panel(double* a, int lda, int mm, int nn, int nb, double* x, double* y, double* t,
           double* acc, double* d, double* e, double* tauq, double* taup) {
    auto A = [&](int r, int c) -> double& { return a[at(r, c, lda)]; };
    auto X = [&](int r, int c) -> double& { return x[at(r, c, nb)]; };
    auto Y = [&](int r, int c) -> double& { return y[at(r, c, nb)]; };
    for (int i = 0; i < nb; ++i) {
        for (int r = i; r < mm; ++r) {
            double s = 0.0;
            for (int c = 0; c < i; ++c) {
                s = s + A(r, c) * Y(i, c);
            }
            A(r, i) = A(r, i) - s;
            s = 0.0;
            for (int c = 0; c < i; ++c) {
                s = s + X(r, c) * A(c, i);
            }
            A(r, i) = A(r, i) - s;
        }
        tauq[i] = reflector(&A(i, i), mm - i, lda);
        d[i] = A(i, i);
        if (i + 1 >= nn) {
            taup[i] = 0.0;
            continue;
        }
        A(i, i) = 1.0;
        // Y(i + 1 .., i): the trailing columns against v, rows outermost, into the
        // contiguous acc.
        std::fill(acc, acc + nn, 0.0);
        int r = i;
        for (; r + 4 <= mm; r += 4) {
            const double v0 = A(r, i), v1 = A(r + 1, i), v2 = A(r + 2, i), v3 = A(r + 3, i);
            const double* r0 = &A(r, 0);
            const double* r1 = &A(r + 1, 0);
            const double* r2 = &A(r + 2, 0);
            const double* r3 = &A(r + 3, 0);
            for (int c = i + 1; c < nn; ++c) {
                acc[c] = (((acc[c] + r0[c] * v0) + r1[c] * v1) + r2[c] * v2) + r3[c] * v3;
            }
        }
        for (; r < mm; ++r) {
            const double vr = A(r, i);
            const double* row = &A(r, 0);
            for (int c = i + 1; c < nn; ++c) {
                acc[c] = acc[c] + row[c] * vr;
            }
        }
        for (int c = i + 1; c < nn; ++c) {
            Y(c, i) = acc[c];
        }
        for (int c = 0; c < i; ++c) {
            double s = 0.0;
            for (int r = i; r < mm; ++r) {
                s = s + A(r, c) * A(r, i);
            }
            t[c] = s;
        }
        for (int c = i + 1; c < nn; ++c) {
            double s = 0.0;
            for (int q = 0; q < i; ++q) {
                s = s + Y(c, q) * t[q];
            }
            Y(c, i) = Y(c, i) - s;
        }
        for (int c = 0; c < i; ++c) {
            double s = 0.0;
            for (int r = i; r < mm; ++r) {
                s = s + X(r, c) * A(r, i);
            }
            t[c] = s;
        }
        for (int c = i + 1; c < nn; ++c) {
            double s = 0.0;
            for (int q = 0; q < i; ++q) {
                s = s + A(q, c) * t[q];
            }
            Y(c, i) = Y(c, i) - s;
        }
        for (int c = i + 1; c < nn; ++c) {
            Y(c, i) = tauq[i] * Y(c, i);
        }
        // Row i beyond the diagonal, then its reflector.
        for (int c = i + 1; c < nn; ++c) {
            double s = 0.0;
            for (int q = 0; q <= i; ++q) {
                s = s + Y(c, q) * A(i, q);
            }
            A(i, c) = A(i, c) - s;
            s = 0.0;
            for (int q = 0; q < i; ++q) {
                s = s + A(q, c) * X(i, q);
            }
            A(i, c) = A(i, c) - s;
        }
        taup[i] = reflector(&A(i, i + 1), nn - i - 1, 1);
        e[i] = A(i, i + 1);
        A(i, i + 1) = 1.0;
        const double* u = &A(i, 0);
        // X(i + 1 .., i): each row's sum in eight lanes (lane_sum).
        for (int r = i + 1; r < mm; ++r) {
            X(r, i) = lane_sum(&A(r, i + 1), u + i + 1, nn - i - 1);
        }
        for (int q = 0; q <= i; ++q) {
            double s = 0.0;
            for (int c = i + 1; c < nn; ++c) {
                s = s + Y(c, q) * u[c];
            }
            t[q] = s;
        }
        for (int rr = i + 1; rr < mm; ++rr) {
            double s = 0.0;
            for (int q = 0; q <= i; ++q) {
                s = s + A(rr, q) * t[q];
            }
            X(rr, i) = X(rr, i) - s;
        }
        for (int q = 0; q < i; ++q) {
            double s = 0.0;
            for (int c = i + 1; c < nn; ++c) {
                s = s + A(q, c) * u[c];
            }
            t[q] = s;
        }
        for (int rr = i + 1; rr < mm; ++rr) {
            double s = 0.0;
            for (int q = 0; q < i; ++q) {
                s = s + X(rr, q) * t[q];
            }
            X(rr, i) = X(rr, i) - s;
        }
        for (int rr = i + 1; rr < mm; ++rr) {
            X(rr, i) = taup[i] * X(rr, i);
        }
    }
}

}  // namespace

void bidiagonalise(double* a, int m, int n, double* d, double* e, double* tauq, double* taup) {
    const int panel_width = std::min(kBidiagonalPanel, n);
    std::vector<double> x(static_cast<std::size_t>(m) * panel_width);
    std::vector<double> y(static_cast<std::size_t>(n) * panel_width);
    std::vector<double> t(static_cast<std::size_t>(panel_width) + 1);
    std::vector<double> acc(static_cast<std::size_t>(n));
    std::vector<double> w, z, p;
    for (int j0 = 0; j0 < n; j0 += kBidiagonalPanel) {
        const int nb = std::min(kBidiagonalPanel, n - j0);
        const int mm = m - j0, nn = n - j0;
        double* block = a + at(j0, j0, n);
        std::fill(x.begin(), x.end(), 0.0);
        std::fill(y.begin(), y.end(), 0.0);
        panel(block, n, mm, nn, nb, x.data(), y.data(), t.data(), acc.data(), d + j0, e + j0, tauq + j0,
              taup + j0);
        const int tm = mm - nb, tn = nn - nb;
        if (tn > 0) {
            const int inner = 2 * nb;
            w.resize(static_cast<std::size_t>(tm) * inner);
            z.resize(static_cast<std::size_t>(inner) * tn);
            p.resize(static_cast<std::size_t>(tm) * tn);
            for (int r = 0; r < tm; ++r) {
                for (int q = 0; q < nb; ++q) {
                    w[at(r, q, inner)] = block[at(nb + r, q, n)];
                    w[at(r, nb + q, inner)] = x[at(nb + r, q, nb)];
                }
            }
            for (int q = 0; q < nb; ++q) {
                for (int c = 0; c < tn; ++c) {
                    z[at(q, c, tn)] = y[at(nb + c, q, nb)];
                    z[at(nb + q, c, tn)] = block[at(q, nb + c, n)];
                }
            }
            multiply(p.data(), w.data(), z.data(), tm, inner, tn);
            for (int r = 0; r < tm; ++r) {
                double* row = block + at(nb + r, nb, n);
                const double* from = p.data() + at(r, 0, tn);
                for (int c = 0; c < tn; ++c) {
                    row[c] = row[c] - from[c];
                }
            }
        }
        for (int q = 0; q < nb; ++q) {
            block[at(q, q, n)] = d[j0 + q];
            if (j0 + q + 1 < n) {
                block[at(q, q + 1, n)] = e[j0 + q];
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin
