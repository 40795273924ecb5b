// SPDX-License-Identifier: MIT
// Norvalin internal: the blocked bidiagonal reduction (bidiagonal.h).
#include "bidiagonal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "bidiagonal_loops.h"
#include "plane.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

// Reduces a matrix to bidiagonal form in place, a panel of columns at a time. Within panel, column
// and row reflectors alternate; each step updates only the column and row about to be reduced and
// records the rest of the change in X and Y. bidiagonalise then subtracts that change from the
// trailing block as one product, and only afterwards puts d and e over the ones panel left in the
// matrix, because the product still reads the last superdiagonal one. The buffers in Scratch are
// shared by all steps and overwritten constantly.
std::size_t at(int r, int c, int ld) {
    return static_cast<std::size_t>(r) * static_cast<std::size_t>(ld) + static_cast<std::size_t>(c);
}

/// x times 2^e in steps of at most 600 in magnitude (exact while no result is subnormal).
void times_power(double* x, int count, std::ptrdiff_t stride, int e) {
    // A single factor could overflow: for e = 1072, 2^1072 is infinite, whereas steps of 600 and
    // 472 are both finite. With e = 0 nothing is touched.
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
    for (int j = 0; j < k; ++j) {
        largest = std::max(largest, std::fabs(x[j * stride]));
    }
    int h = 0;
    // The lift brings the largest element into [0.5, 1), so the divisions below do not work on
    // subnormals. Otherwise h stays 0 and the later times_power calls do nothing.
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
        // Dividing by the largest element keeps the squares in range: for 3e200 and 4e200, q =
        // 0.5625 + 1 and xnorm = 1.25 * 4e200 = 5e200, though 3e200 squared would overflow.
        if (s > 0.0) {
            double q = 0.0;
            for (int j = 1; j < k; ++j) {
                const double r = x[j * stride] / s;
                q = q + r * r;
            }
            xnorm = s * std::sqrt(q);
        }
    }
    // Nothing to eliminate, which includes k = 1: tau = 0 makes the reflector the identity and
    // x(0) keeps its value and sign.
    if (xnorm == 0.0) {
        times_power(x, k, stride, h);
        return 0.0;
    }
    double beta = pythagoras(alpha, xnorm);
    // Giving beta the sign opposite to alpha makes alpha - beta a sum of magnitudes, so nothing
    // cancels. For x = (3, 4): beta = -5, tau = -8 / -5 = 1.6, scale = 8 and the vector is (1,
    // 0.5).
    beta = alpha >= 0.0 ? -beta : beta;
    const double tau = (beta - alpha) / beta;
    const double scale = alpha - beta;
    for (int j = 1; j < k; ++j) {
        x[j * stride] = x[j * stride] / scale;
    }
    x[0] = beta;
    // Only beta carries the scaling; tau and the vector are ratios in which the power of two
    // cancels.
    times_power(x, 1, stride, h);
    return tau;
}

/// The chosen instruction set's loops (bidiagonal_loops.h).
struct Loops {
    void (*column_sums)(double*, const double*, std::size_t, const double*, int, int, int);
    double (*lane_sum)(const double*, const double*, int);
};

// Either pair adds in the same order, so the choice is one of speed. The AVX2 functions may be
// called only after this test.
Loops chosen_loops() {
    if (avx2_available()) {
        return {column_sums_avx2, lane_sum_avx2};
    }
    return {column_sums_generic, lane_sum_generic};
}

/// out(r) = the sum from 0.0 of m(r, q) w(q), q < cols in increasing q, for r < rows
/// (rows ldm apart); four rows at a time, each sum its own chain.
void row_sums(double* out, const double* m, std::size_t ldm, const double* w, int rows, int cols) {
    int r = 0;
    // Four independent sums share one pass over w, yet each adds in the order of the single-row
    // loop below. With cols = 0 the outputs become 0.0, which is how step i = 0 of panel passes
    // through its corrections unchanged.
    for (; r + 4 <= rows; r += 4) {
        const double* m0 = m + static_cast<std::size_t>(r) * ldm;
        const double* m1 = m0 + ldm;
        const double* m2 = m1 + ldm;
        const double* m3 = m2 + ldm;
        double s0 = 0.0, s1 = 0.0, s2 = 0.0, s3 = 0.0;
        for (int q = 0; q < cols; ++q) {
            s0 = s0 + m0[q] * w[q];
            s1 = s1 + m1[q] * w[q];
            s2 = s2 + m2[q] * w[q];
            s3 = s3 + m3[q] * w[q];
        }
        out[r] = s0;
        out[r + 1] = s1;
        out[r + 2] = s2;
        out[r + 3] = s3;
    }
    for (; r < rows; ++r) {
        const double* row = m + static_cast<std::size_t>(r) * ldm;
        double s = 0.0;
        for (int q = 0; q < cols; ++q) {
            s = s + row[q] * w[q];
        }
        out[r] = s;
    }
}

/// Buffers of one panel: small (nb + 1), col (m), sums (max(m, n)), acc (n).
struct Scratch {
    double* small;
    double* col;
    double* sums;
    // Indexed by the column itself, whereas sums starts at the first row asked for. It must be
    // cleared before each use, since column_sums adds to what is there.
    double* acc;
};

/// One panel (dlabrd) of the mm x nn block a (rows lda apart): X (mm x nb) and Y (nn x nb)
/// written, d, e, tauq, taup from the panel's first index. Every sum is the one the
/// header states; they are only grouped so that rows are read whole.
void panel(double* a, int lda, int mm, int nn, int nb, double* x, double* y, const Scratch& w,
           double* d, double* e, double* tauq, double* taup) {
    const Loops loops = chosen_loops();
    const std::size_t ld = static_cast<std::size_t>(lda);
    const std::size_t ldb = static_cast<std::size_t>(nb);
    auto A = [&](int r, int c) -> double& { return a[at(r, c, lda)]; };
    auto X = [&](int r, int c) -> double& { return x[at(r, c, nb)]; };
    auto Y = [&](int r, int c) -> double& { return y[at(r, c, nb)]; };
    double* t = w.small;
    for (int i = 0; i < nb; ++i) {
        const int rows = mm - i;
        row_sums(w.sums, &A(i, 0), ld, &Y(i, 0), rows, i);
        for (int r = i; r < mm; ++r) {
            A(r, i) = A(r, i) - w.sums[r - i];
        }
        // row_sums needs its weights contiguous, so the column above the diagonal is gathered
        // first. Its last entry, A(i - 1, i), must still be the 1.0 stored by the previous step.
        for (int c = 0; c < i; ++c) {
            t[c] = A(c, i);
        }
        row_sums(w.sums, &X(i, 0), ldb, t, rows, i);
        for (int r = i; r < mm; ++r) {
            A(r, i) = A(r, i) - w.sums[r - i];
        }
        tauq[i] = reflector(&A(i, i), mm - i, lda);
        d[i] = A(i, i);
        // The last column has no row part left. This happens only in the final panel, where no
        // trailing block will need X or Y.
        if (i + 1 >= nn) {
            taup[i] = 0.0;
            continue;
        }
        // With the one stored, the sums can read the vector straight from A; beta is already in d.
        A(i, i) = 1.0;
        // Y(i + 1 .., i): the trailing columns against v, rows outermost.
        double* v = w.col;
        for (int r = i; r < mm; ++r) {
            v[r - i] = A(r, i);
        }
        std::fill(w.acc, w.acc + nn, 0.0);
        // These columns of A are still as they were when the panel began. The two corrections that
        // follow subtract what the i earlier reflector pairs would have changed, without ever
        // forming the updated block.
        loops.column_sums(w.acc, &A(i, 0), ld, v, rows, i + 1, nn);
        for (int c = i + 1; c < nn; ++c) {
            Y(c, i) = w.acc[c];
        }
        std::fill(t, t + i, 0.0);
        loops.column_sums(t, &A(i, 0), ld, v, rows, 0, i);
        row_sums(w.sums, &Y(i + 1, 0), ldb, t, nn - i - 1, i);
        for (int c = i + 1; c < nn; ++c) {
            Y(c, i) = Y(c, i) - w.sums[c - i - 1];
        }
        std::fill(t, t + i, 0.0);
        loops.column_sums(t, &X(i, 0), ldb, v, rows, 0, i);
        std::fill(w.acc, w.acc + nn, 0.0);
        loops.column_sums(w.acc, a, ld, t, i, i + 1, nn);
        for (int c = i + 1; c < nn; ++c) {
            Y(c, i) = tauq[i] * (Y(c, i) - w.acc[c]);
        }
        // Row i beyond the diagonal, then its reflector.
        row_sums(w.sums, &Y(i + 1, 0), ldb, &A(i, 0), nn - i - 1, i + 1);
        std::fill(w.acc, w.acc + nn, 0.0);
        loops.column_sums(w.acc, a, ld, &X(i, 0), i, i + 1, nn);
        for (int c = i + 1; c < nn; ++c) {
            // The Y sum runs through column i, so it includes the left reflector just made; the X
            // sum stops before i, as the right one does not exist yet.
            A(i, c) = (A(i, c) - w.sums[c - i - 1]) - w.acc[c];
        }
        // With a single element left, taup is 0 and e takes that element unchanged.
        taup[i] = reflector(&A(i, i + 1), nn - i - 1, 1);
        e[i] = A(i, i + 1);
        A(i, i + 1) = 1.0;
        const double* u = &A(i, 0);
        // X(i + 1 .., i): each row's sum in eight lanes (bidiagonal_loops.h).
        for (int r = i + 1; r < mm; ++r) {
            X(r, i) = loops.lane_sum(&A(r, i + 1), u + i + 1, nn - i - 1);
        }
        std::fill(t, t + i + 1, 0.0);
        // The same scheme as for Y: A is stale here too, so the product with u is corrected
        // through the stored vectors, including column i of Y.
        loops.column_sums(t, &Y(i + 1, 0), ldb, u + i + 1, nn - i - 1, 0, i + 1);
        row_sums(w.sums, &A(i + 1, 0), ld, t, mm - i - 1, i + 1);
        for (int r = i + 1; r < mm; ++r) {
            X(r, i) = X(r, i) - w.sums[r - i - 1];
        }
        row_sums(t, a + (i + 1), ld, u + i + 1, i, nn - i - 1);
        row_sums(w.sums, &X(i + 1, 0), ldb, t, mm - i - 1, i);
        for (int r = i + 1; r < mm; ++r) {
            X(r, i) = taup[i] * (X(r, i) - w.sums[r - i - 1]);
        }
    }
}

}  // namespace

void column_sums_generic(double* acc, const double* a, std::size_t lda, const double* v, int rows,
                         int c0, int c1) {
    int r = 0;
    for (; r + 4 <= rows; r += 4) {
        const double* r0 = a + static_cast<std::size_t>(r) * lda;
        const double* r1 = r0 + lda;
        const double* r2 = r1 + lda;
        const double* r3 = r2 + lda;
        const double v0 = v[r], v1 = v[r + 1], v2 = v[r + 2], v3 = v[r + 3];
        for (int c = c0; c < c1; ++c) {
            // The nesting adds the rows one after another, exactly as the loop below does, but
            // loads and stores acc once per four rows.
            acc[c] = (((acc[c] + r0[c] * v0) + r1[c] * v1) + r2[c] * v2) + r3[c] * v3;
        }
    }
    for (; r < rows; ++r) {
        const double* row = a + static_cast<std::size_t>(r) * lda;
        for (int c = c0; c < c1; ++c) {
            acc[c] = acc[c] + row[c] * v[r];
        }
    }
}

double lane_sum_generic(const double* x, const double* y, int count) {
    double l[8] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
    int c = 0;
    for (; c + 8 <= count; c += 8) {
        for (int j = 0; j < 8; ++j) {
            l[j] = l[j] + x[c + j] * y[c + j];
        }
    }
    // The leftovers go to the first lanes: for count = 11, elements 8, 9 and 10 join lanes 0, 1
    // and 2.
    for (int j = 0; c + j < count; ++j) {
        l[j] = l[j] + x[c + j] * y[c + j];
    }
    return ((l[0] + l[1]) + (l[2] + l[3])) + ((l[4] + l[5]) + (l[6] + l[7]));
}

void bidiagonalise(double* a, int m, int n, double* d, double* e, double* tauq, double* taup) {
    const int panel_width = std::min(kBidiagonalPanel, n);
    std::vector<double> x(static_cast<std::size_t>(m) * panel_width);
    std::vector<double> y(static_cast<std::size_t>(n) * panel_width);
    std::vector<double> small(static_cast<std::size_t>(panel_width) + 1);
    std::vector<double> col(static_cast<std::size_t>(m));
    std::vector<double> sums(static_cast<std::size_t>(m));
    std::vector<double> acc(static_cast<std::size_t>(n));
    const Scratch scratch{small.data(), col.data(), sums.data(), acc.data()};
    std::vector<double> w, z, p;
    for (int j0 = 0; j0 < n; j0 += kBidiagonalPanel) {
        // For m = 100 and n = 70 the widths are 32, 32 and 6, with trailing blocks of 68 x 38 and
        // 36 x 6, then none.
        const int nb = std::min(kBidiagonalPanel, n - j0);
        const int mm = m - j0, nn = n - j0;
        double* block = a + at(j0, j0, n);
        std::fill(x.begin(), x.end(), 0.0);
        std::fill(y.begin(), y.end(), 0.0);
        panel(block, n, mm, nn, nb, x.data(), y.data(), scratch, d + j0, e + j0, tauq + j0,
              taup + j0);
        const int tm = mm - nb, tn = nn - nb;
        if (tn > 0) {
            const int inner = 2 * nb;
            // The first trailing block is the largest, so later resizes only shrink these buffers.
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
            // The last diagonal element has no right neighbour. For the last q of an earlier
            // panel, e lands in a row above the next block, which never reads it.
            if (j0 + q + 1 < n) {
                block[at(q, q + 1, n)] = e[j0 + q];
            }
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin
