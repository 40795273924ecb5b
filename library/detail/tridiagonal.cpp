// SPDX-License-Identifier: MIT
// Norvalin internal: the Householder tridiagonalisation (tridiagonal.h).
#include "tridiagonal.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "arrays.h"
#include "plane.h"
#include "variants.h"

namespace Norvalin {
namespace kernels {

namespace {

/// Rows of the trailing update per block product: only the lower triangle of each block
/// row is computed. It does not change the bits: each element is one sum either way.
constexpr int kUpdateRows = 128;

/// The x for which the largest |v[r]| lies in [2^(x - 1), 2^x) when it is below 2^-900
/// (and not 0); else 0.
int tiny_exponent(const double* v, int k) {
    double largest = 0.0;
    for (int r = 0; r < k; ++r) {
        largest = std::max(largest, std::fabs(v[r]));
    }
    int x = 0;
    if (largest > 0.0 && largest < 0x1p-900) {
        std::frexp(largest, &x);
    }
    return x;
}

/// v times 2^e, in steps of at most 600 in magnitude (each factor a normal double).
void scale_by_two(double* v, int k, int e) {
    while (e != 0) {
        const int step = std::max(-600, std::min(600, e));
        const double f = std::ldexp(1.0, step);
        for (int r = 0; r < k; ++r) {
            v[r] = v[r] * f;
        }
        e -= step;
    }
}

/// Steps 0 and 1 of the header for column i (already updated): d(i), e(i), tau(i), and
/// the vector v in row i of a right of the diagonal. False when tau(i) = 0.
bool make_reflector(double* a, int n, int lda, int i, double* d, double* e, double* tau) {
    const int first = i + 1;
    const int k = n - first;
    // x = column i below the diagonal, gathered into row i right of the diagonal, where
    // the reflector stays.
    double* v = row_of(a, i, lda) + first;
    for (int r = 0; r < k; ++r) {
        v[r] = row_of(a, first + r, lda)[i];
    }
    d[i] = row_of(a, i, lda)[i];
    // A column below 2^-900 is scaled by a power of two into the normal range first, as
    // LAPACK's dlarfg rescales: a reflector made of subnormal numbers is not orthogonal.
    // v and tau do not depend on the scale; beta is scaled back.
    const int shift = tiny_exponent(v, k);
    scale_by_two(v, k, -shift);
    const double alpha = v[0];
    const double xnorm = scaled_norm(v + 1, k - 1);
    if (xnorm == 0.0) {
        scale_by_two(v, k, shift);
        tau[i] = 0.0;
        e[i] = v[0];
        return false;
    }
    const double norm = pythagoras(alpha, xnorm);
    const double beta = alpha >= 0.0 ? -norm : norm;
    const double scale = alpha - beta;
    for (int r = 1; r < k; ++r) {
        v[r] = v[r] / scale;
    }
    v[0] = 1.0;
    tau[i] = (beta - alpha) / beta;
    e[i] = beta;
    scale_by_two(e + i, 1, shift);
    return true;
}

/// y = B v, by the AVX2 loop where the processor has it (the same bits).
void symmetric_times(const double* b, int ldb, int k, const double* v, double* y) {
    static const bool avx2 = avx2_available();
    if (avx2) {
        symmetric_times_avx2(b, ldb, k, v, y);
    } else {
        symmetric_times_generic(b, ldb, k, v, y);
    }
}

/// One unblocked step at column i (steps 0 .. 4 of the header).
void unblocked_step(double* a, int n, int lda, int i, double* d, double* e, double* tau,
                    double* w) {
    if (!make_reflector(a, n, lda, i, d, e, tau)) {
        return;
    }
    const int first = i + 1;
    const int k = n - first;
    const double* v = row_of(a, i, lda) + first;
    const double t = tau[i];
    double* y = w + n;
    symmetric_times(row_of(a, first, lda) + first, lda, k, v, y);
    double pv = 0.0;
    for (int r = 0; r < k; ++r) {
        y[r] = t * y[r];
        pv = pv + y[r] * v[r];
    }
    const double alpha2 = -(t * 0.5) * pv;
    for (int r = 0; r < k; ++r) {
        w[r] = y[r] + alpha2 * v[r];
    }
    for (int r = 0; r < k; ++r) {
        double* b = row_of(a, first + r, lda) + first;
        const double vr = v[r];
        const double wr = w[r];
        for (int c = 0; c <= r; ++c) {
            b[c] = (b[c] - vr * w[c]) - wr * v[c];
        }
    }
}

/// The panel of columns i0 .. i0 + kPanel - 1 (blocked steps 1 .. 3 of the header),
/// then the update of the trailing block.
void panel(double* a, int n, int lda, int i0, double* d, double* e, double* tau) {
    const int nb = kPanel;
    const int rows = n - i0;
    // V and W by global row r at local row r - i0, nb columns.
    std::vector<double> vp(static_cast<std::size_t>(rows) * nb, 0.0);
    std::vector<double> wp(vp.size(), 0.0);
    std::vector<double> y(static_cast<std::size_t>(rows));
    double t1[kPanel];
    double t2[kPanel];
    auto V = [&](int r) { return vp.data() + static_cast<std::size_t>(r - i0) * nb; };
    auto W = [&](int r) { return wp.data() + static_cast<std::size_t>(r - i0) * nb; };
    for (int j = 0; j < nb; ++j) {
        const int i = i0 + j;
        // 1. Column i, rows i .. n - 1, less the panel's earlier reflectors.
        const double* vi = V(i);
        const double* wi = W(i);
        for (int r = i; r < n; ++r) {
            const double* vr = V(r);
            const double* wr = W(r);
            double s1 = 0.0;
            double s2 = 0.0;
            for (int q = 0; q < j; ++q) {
                s1 = s1 + vr[q] * wi[q];
                s2 = s2 + wr[q] * vi[q];
            }
            double& x = row_of(a, r, lda)[i];
            x = (x - s1) - s2;
        }
        if (!make_reflector(a, n, lda, i, d, e, tau)) {
            continue;
        }
        const int first = i + 1;
        const int k = n - first;
        const double* v = row_of(a, i, lda) + first;
        const double t = tau[i];
        // 2. y = B v on the trailing block as it was before this panel, then the
        //    corrections of the earlier reflectors.
        symmetric_times(row_of(a, first, lda) + first, lda, k, v, y.data());
        std::fill(t1, t1 + j, 0.0);
        std::fill(t2, t2 + j, 0.0);
        for (int r = 0; r < k; ++r) {
            const double* vr = V(first + r);
            const double* wr = W(first + r);
            for (int q = 0; q < j; ++q) {
                t1[q] = t1[q] + wr[q] * v[r];
                t2[q] = t2[q] + vr[q] * v[r];
            }
        }
        for (int r = 0; r < k; ++r) {
            const double* vr = V(first + r);
            const double* wr = W(first + r);
            double s1 = 0.0;
            double s2 = 0.0;
            for (int q = 0; q < j; ++q) {
                s1 = s1 + vr[q] * t1[q];
                s2 = s2 + wr[q] * t2[q];
            }
            y[r] = (y[r] - s1) - s2;
        }
        // 3. w = tau y + alpha2 v.
        double pv = 0.0;
        for (int r = 0; r < k; ++r) {
            y[r] = t * y[r];
            pv = pv + y[r] * v[r];
        }
        const double alpha2 = -(t * 0.5) * pv;
        for (int r = 0; r < k; ++r) {
            W(first + r)[j] = y[r] + alpha2 * v[r];
            V(first + r)[j] = v[r];
        }
    }
    // 4. B = B - (V W^T + W V^T) on the trailing block, from the product X Y with
    //    X = [V W] and Y = [W V]^T, block row by block row (lower triangle).
    const int s = i0 + nb;
    const int m = n - s;
    const int inner = 2 * nb;
    std::vector<double> x(static_cast<std::size_t>(m) * inner);
    for (int r = 0; r < m; ++r) {
        double* to = x.data() + static_cast<std::size_t>(r) * inner;
        std::copy(V(s + r), V(s + r) + nb, to);
        std::copy(W(s + r), W(s + r) + nb, to + nb);
    }
    std::vector<double> cut;
    std::vector<double> p;
    for (int r0 = 0; r0 < m; r0 += kUpdateRows) {
        const int r1 = std::min(m, r0 + kUpdateRows);
        cut.resize(static_cast<std::size_t>(inner) * r1);
        for (int q = 0; q < nb; ++q) {
            double* wq = cut.data() + static_cast<std::size_t>(q) * r1;
            double* vq = cut.data() + static_cast<std::size_t>(q + nb) * r1;
            for (int c = 0; c < r1; ++c) {
                wq[c] = W(s + c)[q];
                vq[c] = V(s + c)[q];
            }
        }
        p.resize(static_cast<std::size_t>(r1 - r0) * r1);
        multiply(p.data(), x.data() + static_cast<std::size_t>(r0) * inner, cut.data(), r1 - r0,
                 inner, r1);
        for (int r = r0; r < r1; ++r) {
            double* b = row_of(a, s + r, lda) + s;
            const double* pr = p.data() + static_cast<std::size_t>(r - r0) * r1;
            for (int c = 0; c <= r; ++c) {
                b[c] = b[c] - pr[c];
            }
        }
    }
}

}  // namespace

void symmetric_times_generic(const double* b, int ldb, int k, const double* v, double* y) {
    std::fill(y, y + k, 0.0);
    for (int r = 0; r < k; ++r) {
        const double* row = row_of(b, r, ldb);
        const double vr = v[r];
        double lane[4] = {0.0, 0.0, 0.0, 0.0};
        int c = 0;
        for (; c + 4 <= r; c += 4) {
            lane[0] = lane[0] + row[c] * v[c];
            lane[1] = lane[1] + row[c + 1] * v[c + 1];
            lane[2] = lane[2] + row[c + 2] * v[c + 2];
            lane[3] = lane[3] + row[c + 3] * v[c + 3];
            y[c] = y[c] + row[c] * vr;
            y[c + 1] = y[c + 1] + row[c + 1] * vr;
            y[c + 2] = y[c + 2] + row[c + 2] * vr;
            y[c + 3] = y[c + 3] + row[c + 3] * vr;
        }
        for (; c < r; ++c) {
            lane[c & 3] = lane[c & 3] + row[c] * v[c];
            y[c] = y[c] + row[c] * vr;
        }
        lane[r & 3] = lane[r & 3] + row[r] * vr;
        y[r] = y[r] + ((lane[0] + lane[1]) + (lane[2] + lane[3]));
    }
}

void tridiagonalise(double* a, int n, int lda, double* d, double* e, double* tau, double* w) {
    int i = 0;
    for (; n - i > kBlockedAbove; i += kPanel) {
        panel(a, n, lda, i, d, e, tau);
    }
    for (; i + 1 < n; ++i) {
        unblocked_step(a, n, lda, i, d, e, tau, w);
    }
    d[n - 1] = row_of(a, n - 1, lda)[n - 1];
}
void apply_q(const double* a, int n, int lda, const double* tau, double* z) {
    const int reflectors = n - 1;
    std::vector<double> v, vt, t, x, y;
    std::vector<double> w(static_cast<std::size_t>(kQBlock));
    // Groups j .. j + nb - 1 from the last one down: Z = Z - V (T (V^T Z)) on rows j + 1 ...
    for (int end = reflectors; end > 0; end -= kQBlock) {
        const int j = std::max(0, end - kQBlock);
        const int nb = end - j;
        const int first = j + 1;
        const int k = n - first;
        // V: k x nb, column c the vector of reflector j + c (zero above its unit element).
        v.assign(static_cast<std::size_t>(k) * nb, 0.0);
        vt.assign(static_cast<std::size_t>(nb) * k, 0.0);
        for (int c = 0; c < nb; ++c) {
            const double* from = row_of(a, j + c, lda) + j + c + 1;
            for (int r = c; r < k; ++r) {
                const double x_rc = r == c ? 1.0 : from[r - c];
                v[static_cast<std::size_t>(r) * nb + c] = x_rc;
                vt[static_cast<std::size_t>(c) * k + r] = x_rc;
            }
        }
        // T: nb x nb upper triangular, H(j) .. H(j + nb - 1) = I - V T V^T.
        t.assign(static_cast<std::size_t>(nb) * nb, 0.0);
        for (int c = 0; c < nb; ++c) {
            const double tc = tau[j + c];
            for (int q = 0; q < c; ++q) {
                double sum = 0.0;
                for (int r = c; r < k; ++r) {
                    sum = sum + vt[static_cast<std::size_t>(q) * k + r] *
                                    vt[static_cast<std::size_t>(c) * k + r];
                }
                w[q] = -tc * sum;
            }
            for (int q = 0; q < c; ++q) {
                double sum = 0.0;
                for (int p = q; p < c; ++p) {
                    sum = sum + t[static_cast<std::size_t>(q) * nb + p] * w[p];
                }
                t[static_cast<std::size_t>(q) * nb + c] = sum;
            }
            t[static_cast<std::size_t>(c) * nb + c] = tc;
        }
        // Rows first .. n - 1 of z (tight): X = V^T Z, Y = T X, Z = Z - V Y.
        double* block = row_of(z, first, n);
        x.assign(static_cast<std::size_t>(nb) * n, 0.0);
        multiply(x.data(), vt.data(), block, nb, k, n);
        y.assign(static_cast<std::size_t>(nb) * n, 0.0);
        multiply(y.data(), t.data(), x.data(), nb, nb, n);
        std::vector<double>& p = x;
        p.assign(static_cast<std::size_t>(k) * n, 0.0);
        multiply(p.data(), v.data(), y.data(), k, nb, n);
        for (std::size_t e = 0; e < static_cast<std::size_t>(k) * n; ++e) {
            block[e] = block[e] - p[e];
        }
    }
}

}  // namespace kernels
}  // namespace Norvalin
