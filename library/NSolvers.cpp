// SPDX-License-Identifier: MIT
// Linear systems, determinant, inverse, Cholesky factorisation and least squares.
//
// Every algorithm below runs in one order of operations that depends only on the shapes
// of its operands, on the calling thread. Products of blocks go through
// kernels::multiply, whose every element is a sum from 0.0 in increasing k; everything
// else is written out as plain loops in which each element is updated in the order the
// comments state. Loops may be vectorised across independent elements, never within one
// sum (the library is compiled without contraction and without reassociation).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "NError_Output.h"
#include "NMatrix.h"
#include "detail/kernels.h"

namespace Norvalin {

namespace {

const char* const kSingular = "The matrix is singular.";
const char* const kNotPositiveDefinite = "The matrix is not positive definite.";
const char* const kRankDeficient = "The matrix is rank deficient.";

/// Columns per panel of the blocked LU and Cholesky factorisations. It fixes which
/// updates are summed as a block product, so it is part of the results' bits.
constexpr int kPanel = 64;
/// Tiles of the trailing update. Each element of a block product is an independent sum,
/// so these only set the working-set size, not the bits.
constexpr int kUpdateColumns = 64;
constexpr int kUpdateRows = 256;

std::string size_message(const char* operation) {
    return std::string("Error of matrix size in calculating ") + operation + "!";
}

/// True when a is square (n x n, n >= 0), b has n rows and x has b's shape.
bool fits_system(const NMatrix& x, const NMatrix& a, const NMatrix& b) {
    const int n = a.rows;
    return n >= 0 && a.columns == n && b.rows == n && b.columns >= 0 && x.rows == n &&
           x.columns == b.columns;
}

/// The rows * columns elements of m (both non-negative) as a new array.
std::vector<double> elements_of(const NMatrix& m) {
    const std::size_t n = static_cast<std::size_t>(m.rows) * static_cast<std::size_t>(m.columns);
    return n == 0 ? std::vector<double>() : std::vector<double>(m.data, m.data + n);
}

/// Row i of a row-major array with `width` columns.
inline double* row_of(double* a, int i, int width) {
    return a + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
}
inline const double* row_of(const double* a, int i, int width) {
    return a + static_cast<std::size_t>(i) * static_cast<std::size_t>(width);
}

/// Buffers of the trailing update, allocated once per factorisation of an n x n matrix,
/// and only when it has a trailing update (n > kPanel), sized to what it can use. Their
/// elements are written before they are read, so they are left uninitialised.
class UpdateScratch {
  public:
    explicit UpdateScratch(int n) {
        const std::size_t trailing = n > kPanel ? static_cast<std::size_t>(n - kPanel) : 0;
        if (trailing == 0) {
            return;
        }
        const std::size_t width = std::min<std::size_t>(kUpdateColumns, trailing);
        const std::size_t height = std::min<std::size_t>(kUpdateRows, trailing);
        left_.reset(new double[trailing * kPanel]);
        right_.reset(new double[kPanel * width]);
        product_.reset(new double[height * width]);
    }
    double* left() { return left_.get(); }        // rows first..n-1 of the panel, depth wide
    double* right() { return right_.get(); }      // depth x (tile width) of the right factor
    double* product() { return product_.get(); }  // one tile of the product

  private:
    std::unique_ptr<double[]> left_, right_, product_;
};

/// a(i, c) = a(i, c) - P(i, c) for the rows and columns first..n-1 of the n x n a, rows
/// lda apart (only c <= i when lower_only), where P = left x right, left holding rows
/// first..n-1 packed `depth` wide and pack_right(c0, width, out) writing the depth x
/// width block of the right factor whose columns start at c0. Each P(i, c) is one
/// kernels::multiply sum from 0.0 in increasing k, subtracted from a(i, c) once.
template <class PackRight>
void subtract_product(double* a, int n, int lda, int first, int depth, bool lower_only,
                      UpdateScratch& scratch, PackRight pack_right) {
    for (int c0 = first; c0 < n; c0 += kUpdateColumns) {
        const int width = std::min(kUpdateColumns, n - c0);
        pack_right(c0, width, scratch.right());
        // In the lower triangle no row above c0 has an element in these columns.
        for (int r0 = lower_only ? c0 : first; r0 < n; r0 += kUpdateRows) {
            const int height = std::min(kUpdateRows, n - r0);
            kernels::multiply(scratch.product(), row_of(scratch.left(), r0 - first, depth),
                              scratch.right(), height, depth, width);
            for (int i = 0; i < height; ++i) {
                double* target = row_of(a, r0 + i, lda) + c0;
                const double* p = row_of(scratch.product(), i, width);
                const int end = lower_only ? std::min(width, r0 + i - c0 + 1) : width;
                for (int c = 0; c < end; ++c) {
                    target[c] = target[c] - p[c];
                }
            }
        }
    }
}

/// Copies columns c0..c0+depth-1 of rows first..n-1 of the n x n a (rows lda apart) into
/// scratch.left, `depth` wide.
void pack_left(const double* a, int n, int lda, int first, int c0, int depth,
               UpdateScratch& scratch) {
    for (int i = first; i < n; ++i) {
        const double* from = row_of(a, i, lda) + c0;
        std::copy(from, from + depth, row_of(scratch.left(), i - first, depth));
    }
}

/// LU factorisation with partial pivoting of the n x n a (rows lda apart), in place: L (unit
/// diagonal, not stored) below the diagonal, U on and above it, with P a = L U where
/// step j interchanged rows j and pivots[j]. Returns the number of interchanges, or -1
/// when a pivot is exactly zero (a is then partly factorised).
///
/// Order of operations, for each panel of columns j0..j1-1 (kPanel wide, the last one
/// narrower), in increasing j0:
///  1. for each column j of the panel in increasing order: the pivot is the first row
///     i >= j of largest |a(i, j)|; rows j and pivot are interchanged over all n columns;
///     then for each row i > j in increasing order, l = a(i, j) / a(j, j) is stored and
///     a(i, c) = a(i, c) - l * a(j, c) for the panel's columns c > j;
///  2. for each row r of the panel in increasing order and each k from j0 to r - 1 in
///     increasing order: a(r, c) = a(r, c) - a(r, k) * a(k, c) for every c >= j1;
///  3. every a(i, c) with i, c >= j1 becomes a(i, c) - P(i, c), with P(i, c) the sum
///     from 0.0 of a(i, k) * a(k, c) for k from j0 to j1 - 1 in increasing order.
int lu_factor(double* a, int n, int lda, int* pivots) {
    UpdateScratch scratch(n);
    int interchanges = 0;
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int depth = std::min(kPanel, n - j0);
        const int j1 = j0 + depth;
        for (int j = j0; j < j1; ++j) {
            int pivot_row = j;
            double largest = std::fabs(row_of(a, j, lda)[j]);
            for (int i = j + 1; i < n; ++i) {
                const double magnitude = std::fabs(row_of(a, i, lda)[j]);
                if (magnitude > largest) {
                    largest = magnitude;
                    pivot_row = i;
                }
            }
            pivots[j] = pivot_row;
            if (row_of(a, pivot_row, lda)[j] == 0.0) {
                return -1;
            }
            double* u = row_of(a, j, lda);
            if (pivot_row != j) {
                std::swap_ranges(u, u + n, row_of(a, pivot_row, lda));
                ++interchanges;
            }
            const double pivot = u[j];
            for (int i = j + 1; i < n; ++i) {
                double* row = row_of(a, i, lda);
                const double l = row[j] / pivot;
                row[j] = l;
                for (int c = j + 1; c < j1; ++c) {
                    row[c] = row[c] - l * u[c];
                }
            }
        }
        if (j1 == n) {
            break;
        }
        for (int r = j0 + 1; r < j1; ++r) {
            double* row = row_of(a, r, lda);
            for (int k = j0; k < r; ++k) {
                const double l = row[k];
                const double* u = row_of(a, k, lda);
                for (int c = j1; c < n; ++c) {
                    row[c] = row[c] - l * u[c];
                }
            }
        }
        pack_left(a, n, lda, j1, j0, depth, scratch);
        subtract_product(a, n, lda, j1, depth, false, scratch, [&](int c0, int width, double* out) {
            for (int k = 0; k < depth; ++k) {
                const double* from = row_of(a, j0 + k, lda) + c0;
                std::copy(from, from + width, row_of(out, k, width));
            }
        });
    }
    return interchanges;
}

/// x = R^-1 x for the n x n upper triangle R of r (rows lda apart) and the
/// first n rows of the row-major x (k columns): for each row i in decreasing order, each
/// j > i in increasing order, x(i, c) = x(i, c) - r(i, j) * x(j, c); then
/// x(i, c) = x(i, c) / r(i, i).
void upper_substitute(const double* r, int n, int lda, double* x, int k) {
    for (int i = n - 1; i >= 0; --i) {
        double* xi = row_of(x, i, k);
        const double* ri = row_of(r, i, lda);
        for (int j = i + 1; j < n; ++j) {
            const double* xj = row_of(x, j, k);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] - ri[j] * xj[c];
            }
        }
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] / ri[i];
        }
    }
}

/// x (n x k, row-major) = U^-1 L^-1 P x for the factorisation of lu_factor:
///  1. the interchanges of rows j and pivots[j], for j in increasing order;
///  2. for each row i in increasing order and each j < i in increasing order:
///     x(i, c) = x(i, c) - l(i, j) * x(j, c);
///  3. upper_substitute with U.
void lu_substitute(const double* lu, int n, int lda, const int* pivots, double* x, int k) {
    for (int j = 0; j < n; ++j) {
        if (pivots[j] != j) {
            std::swap_ranges(row_of(x, j, k), row_of(x, j, k) + k, row_of(x, pivots[j], k));
        }
    }
    for (int i = 1; i < n; ++i) {
        double* xi = row_of(x, i, k);
        const double* l = row_of(lu, i, lda);
        for (int j = 0; j < i; ++j) {
            const double* xj = row_of(x, j, k);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] - l[j] * xj[c];
            }
        }
    }
    upper_substitute(lu, n, lda, x, k);
}

/// The panel step of cholesky_factor for one row i: for c from j0 to `last` in
/// increasing order, s = a(i, c) minus a(i, j) * a(c, j) for j from j0 to c - 1 in
/// increasing order, then a(i, c) = sqrt(s) when c == i, else s / a(c, c). False when a
/// diagonal s is not positive (or is NaN).
bool cholesky_panel_row(double* a, int lda, int i, int j0, int last) {
    double* row = row_of(a, i, lda);
    for (int c = j0; c <= last; ++c) {
        const double* lc = row_of(a, c, lda);
        double s = row[c];
        for (int j = j0; j < c; ++j) {
            s = s - row[j] * lc[j];
        }
        if (c == i) {
            if (!(s > 0.0)) {
                return false;
            }
            row[c] = std::sqrt(s);
        } else {
            row[c] = s / lc[c];
        }
    }
    return true;
}

/// The panel step for four rows i..i+3 below the panel's diagonal block at once: the
/// same operations as cholesky_panel_row on each row, interleaved so that four
/// independent sums are in flight.
void cholesky_panel_rows4(double* a, int lda, int i, int j0, int j1) {
    double* r0 = row_of(a, i, lda);
    double* r1 = row_of(a, i + 1, lda);
    double* r2 = row_of(a, i + 2, lda);
    double* r3 = row_of(a, i + 3, lda);
    for (int c = j0; c < j1; ++c) {
        const double* lc = row_of(a, c, lda);
        double s0 = r0[c], s1 = r1[c], s2 = r2[c], s3 = r3[c];
        for (int j = j0; j < c; ++j) {
            s0 = s0 - r0[j] * lc[j];
            s1 = s1 - r1[j] * lc[j];
            s2 = s2 - r2[j] * lc[j];
            s3 = s3 - r3[j] * lc[j];
        }
        r0[c] = s0 / lc[c];
        r1[c] = s1 / lc[c];
        r2[c] = s2 / lc[c];
        r3[c] = s3 / lc[c];
    }
}

/// Cholesky factorisation of the n x n a (rows lda apart), in place: on success its lower
/// triangle holds L with L L^T = a and its upper triangle is 0.0. Only the lower triangle
/// is read. False when a pivot is not positive.
///
/// Order of operations, for each panel of columns j0..j1-1 (kPanel wide, the last one
/// narrower), in increasing j0:
///  1. for each row i >= j0 in increasing order and each of its panel columns c <= i in
///     increasing order: s = a(i, c) minus a(i, j) * a(c, j) for j from j0 to c - 1 in
///     increasing order; a(i, c) = sqrt(s) on the diagonal (refused unless s > 0), else
///     s / a(c, c);
///  2. every a(i, c) with j1 <= c <= i becomes a(i, c) - P(i, c), with P(i, c) the sum
///     from 0.0 of a(i, k) * a(c, k) for k from j0 to j1 - 1 in increasing order.
bool cholesky_factor(double* a, int n, int lda) {
    UpdateScratch scratch(n);
    for (int j0 = 0; j0 < n; j0 += kPanel) {
        const int depth = std::min(kPanel, n - j0);
        const int j1 = j0 + depth;
        for (int i = j0; i < j1; ++i) {
            if (!cholesky_panel_row(a, lda, i, j0, i)) {
                return false;
            }
        }
        int i = j1;
        for (; i + 4 <= n; i += 4) {
            cholesky_panel_rows4(a, lda, i, j0, j1);
        }
        for (; i < n; ++i) {
            cholesky_panel_row(a, lda, i, j0, j1 - 1);
        }
        if (j1 == n) {
            break;
        }
        pack_left(a, n, lda, j1, j0, depth, scratch);
        // The right factor is the left one transposed: L21^T.
        const double* left = scratch.left();
        subtract_product(a, n, lda, j1, depth, true, scratch, [&](int c0, int width, double* out) {
            for (int c = 0; c < width; ++c) {
                const double* from = row_of(left, c0 + c - j1, depth);
                for (int k = 0; k < depth; ++k) {
                    out[static_cast<std::size_t>(k) * width + c] = from[k];
                }
            }
        });
    }
    for (int i = 0; i < n; ++i) {
        double* row = row_of(a, i, lda);
        std::fill(row + i + 1, row + n, 0.0);
    }
    return true;
}

/// x (n x k) = L^-T L^-1 x for the factor of cholesky_factor:
///  1. for each row i in increasing order, each j < i in increasing order:
///     x(i, c) = x(i, c) - l(i, j) * x(j, c); then x(i, c) = x(i, c) / l(i, i);
///  2. for each row i in decreasing order, each j > i in increasing order:
///     x(i, c) = x(i, c) - l(j, i) * x(j, c); then x(i, c) = x(i, c) / l(i, i).
void cholesky_substitute(const double* l, int n, int lda, double* x, int k) {
    for (int i = 0; i < n; ++i) {
        double* xi = row_of(x, i, k);
        const double* li = row_of(l, i, lda);
        for (int j = 0; j < i; ++j) {
            const double* xj = row_of(x, j, k);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] - li[j] * xj[c];
            }
        }
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] / li[i];
        }
    }
    for (int i = n - 1; i >= 0; --i) {
        double* xi = row_of(x, i, k);
        for (int j = i + 1; j < n; ++j) {
            const double lji = row_of(l, j, lda)[i];
            const double* xj = row_of(x, j, k);
            for (int c = 0; c < k; ++c) {
                xi[c] = xi[c] - lji * xj[c];
            }
        }
        const double lii = row_of(l, i, lda)[i];
        for (int c = 0; c < k; ++c) {
            xi[c] = xi[c] / lii;
        }
    }
}

/// y = (I - tau v v^T) y for the rows first..first+height-1 and columns c0..c0+width-1 of
/// the row-major y with `stride` columns, v(0) = 1 and v(i) = a(first + i, column) of the
/// row-major a with a_stride columns for i > 0: w(c) is the sum from 0.0 of v(i) * y(i, c)
/// in increasing i, times tau; then y(i, c) = y(i, c) - v(i) * w(c).
void apply_reflector(const double* a, int a_stride, int column, double tau, int first, int height,
                     double* y, int stride, int c0, int width, std::vector<double>& w) {
    if (width == 0) {
        return;
    }
    std::fill(w.begin(), w.begin() + width, 0.0);
    for (int i = 0; i < height; ++i) {
        const double v = i == 0 ? 1.0 : row_of(a, first + i, a_stride)[column];
        const double* yi = row_of(y, first + i, stride) + c0;
        for (int c = 0; c < width; ++c) {
            w[c] = w[c] + v * yi[c];
        }
    }
    for (int c = 0; c < width; ++c) {
        w[c] = w[c] * tau;
    }
    for (int i = 0; i < height; ++i) {
        const double v = i == 0 ? 1.0 : row_of(a, first + i, a_stride)[column];
        double* yi = row_of(y, first + i, stride) + c0;
        for (int c = 0; c < width; ++c) {
            yi[c] = yi[c] - v * w[c];
        }
    }
}

/// Householder QR of the m x n row-major a (m >= n), in place (R on and above the
/// diagonal, the reflectors' vectors below it), applying each reflector to the m x k
/// row-major b as well. False when a column's norm is exactly zero.
///
/// Order of operations, for each column j in increasing order:
///  1. s = the first largest |a(i, j)| over i >= j; s == 0 refuses. q = the sum from 0.0
///     of (a(i, j) / s)^2 in increasing i >= j; norm = s * sqrt(q);
///  2. beta = -norm when a(j, j) >= 0, else norm; v0 = a(j, j) - beta;
///     tau = (beta - a(j, j)) / beta; a(i, j) = a(i, j) / v0 for i > j; a(j, j) = beta;
///  3. the reflector is applied (apply_reflector) to columns j+1..n-1 of a, then to b.
bool householder_qr(double* a, int m, int n, double* b, int k, std::vector<double>& w) {
    for (int j = 0; j < n; ++j) {
        double scale = 0.0;
        for (int i = j; i < m; ++i) {
            const double magnitude = std::fabs(row_of(a, i, n)[j]);
            if (magnitude > scale) {
                scale = magnitude;
            }
        }
        if (scale == 0.0) {
            return false;
        }
        double q = 0.0;
        for (int i = j; i < m; ++i) {
            const double t = row_of(a, i, n)[j] / scale;
            q = q + t * t;
        }
        const double norm = scale * std::sqrt(q);
        double* diagonal = row_of(a, j, n) + j;
        const double alpha = *diagonal;
        const double beta = alpha >= 0.0 ? -norm : norm;
        const double v0 = alpha - beta;
        const double tau = (beta - alpha) / beta;
        for (int i = j + 1; i < m; ++i) {
            double* element = row_of(a, i, n) + j;
            *element = *element / v0;
        }
        *diagonal = beta;
        apply_reflector(a, n, j, tau, j, m - j, a, n, j + 1, n - j - 1, w);
        apply_reflector(a, n, j, tau, j, m - j, b, k, 0, k, w);
    }
    return true;
}

/// Row stride of the factorisations' working copy of an n x n matrix: n rounded up to
/// whole 64-byte lines, made an odd number of lines, so that the rows of one column do
/// not all fall into the same cache set (as they would for n a multiple of 512). It
/// places the elements only: no result depends on it.
int padded_stride(int n) {
    int lda = (n + 7) / 8 * 8;
    if ((lda / 8) % 2 == 0) {
        lda += 8;
    }
    return lda;
}

/// The n x n a (or, with lower_only, its lower triangle, the rest 0.0) in a working copy
/// of row stride lda.
std::vector<double> working_copy(const NMatrix& a, int lda, bool lower_only) {
    const int n = a.rows;
    std::vector<double> w(static_cast<std::size_t>(n) * static_cast<std::size_t>(lda), 0.0);
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(a.data, i, n);
        std::copy(from, from + (lower_only ? i + 1 : n), row_of(w.data(), i, lda));
    }
    return w;
}

/// The n x n identity.
std::vector<double> identity_of(int n) {
    std::vector<double> x(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        row_of(x.data(), i, n)[i] = 1.0;
    }
    return x;
}

/// Shared body of Solve and Inverse: x = a^-1 rhs, rhs holding n x k elements (x's
/// shape, already checked), reported under `operation` when a is singular.
int lu_solve_into(NMatrix& x, const NMatrix& a, std::vector<double> rhs, const char* operation) {
    const int n = a.rows;
    const int lda = padded_stride(n);
    std::vector<double> lu = working_copy(a, lda, false);
    std::vector<int> pivots(static_cast<std::size_t>(n));
    if (lu_factor(lu.data(), n, lda, pivots.data()) < 0) {
        IO::NError_Output::Puts(x.class_name + operation, kSingular);
        return 1;
    }
    if (!rhs.empty()) {
        lu_substitute(lu.data(), n, lda, pivots.data(), rhs.data(), x.columns);
    }
    std::copy(rhs.begin(), rhs.end(), x.data);
    return 0;
}

/// Shared body of Cholesky and Cholesky_Solve: the factor of a into l (row stride lda),
/// reported under `operation` when a is not positive definite.
bool cholesky_into(const NMatrix& x, const NMatrix& a, int lda, std::vector<double>& l,
                   const char* operation) {
    l = working_copy(a, lda, true);
    if (!cholesky_factor(l.data(), a.rows, lda)) {
        IO::NError_Output::Puts(x.class_name + operation, kNotPositiveDefinite);
        return false;
    }
    return true;
}

}  // namespace

int NMatrix::Solve(const NMatrix& a, const NMatrix& b) {
    if (!fits_system(*this, a, b)) {
        IO::NError_Output::Puts(class_name + "::Solve", size_message("Solve"));
        return 1;
    }
    return a.rows == 0 ? 0 : lu_solve_into(*this, a, elements_of(b), "::Solve");
}

double NMatrix::Determinant() const {
    const int n = rows;
    if (n < 0 || columns != n) {
        IO::NError_Output::Puts(class_name + "::Determinant", "Specified matrix is not square.");
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (n == 0) {
        return 1.0;
    }
    const int lda = padded_stride(n);
    std::vector<double> lu = working_copy(*this, lda, false);
    std::vector<int> pivots(static_cast<std::size_t>(n));
    const int interchanges = lu_factor(lu.data(), n, lda, pivots.data());
    if (interchanges < 0) {
        return 0.0;
    }
    double product = 1.0;
    for (int i = 0; i < n; ++i) {
        product = product * row_of(lu.data(), i, lda)[i];
    }
    return interchanges % 2 == 0 ? product : -product;
}

int NMatrix::Inverse(const NMatrix& a) {
    if (!fits_system(*this, a, a)) {
        IO::NError_Output::Puts(class_name + "::Inverse", size_message("Inverse"));
        return 1;
    }
    return a.rows == 0 ? 0 : lu_solve_into(*this, a, identity_of(a.rows), "::Inverse");
}

int NMatrix::Cholesky(const NMatrix& a) {
    if (!fits_system(*this, a, a)) {
        IO::NError_Output::Puts(class_name + "::Cholesky", size_message("Cholesky"));
        return 1;
    }
    if (a.rows == 0) {
        return 0;
    }
    const int n = a.rows;
    const int lda = padded_stride(n);
    std::vector<double> l;
    if (!cholesky_into(*this, a, lda, l, "::Cholesky")) {
        return 1;
    }
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(l.data(), i, lda);
        std::copy(from, from + n, row_of(data, i, n));
    }
    return 0;
}

int NMatrix::Cholesky_Solve(const NMatrix& a, const NMatrix& b) {
    if (!fits_system(*this, a, b)) {
        IO::NError_Output::Puts(class_name + "::Cholesky_Solve", size_message("Cholesky_Solve"));
        return 1;
    }
    if (a.rows == 0) {
        return 0;
    }
    const int lda = padded_stride(a.rows);
    std::vector<double> l;
    if (!cholesky_into(*this, a, lda, l, "::Cholesky_Solve")) {
        return 1;
    }
    std::vector<double> x = elements_of(b);
    if (!x.empty()) {
        cholesky_substitute(l.data(), a.rows, lda, x.data(), b.columns);
    }
    std::copy(x.begin(), x.end(), data);
    return 0;
}

int NMatrix::Least_Squares(const NMatrix& a, const NMatrix& b) {
    const int m = a.rows;
    const int n = a.columns;
    if (n < 0 || m < n || b.rows != m || b.columns < 0 || rows != n || columns != b.columns) {
        IO::NError_Output::Puts(class_name + "::Least_Squares", size_message("Least_Squares"));
        return 1;
    }
    if (n == 0) {
        return 0;
    }
    const int k = b.columns;
    std::vector<double> qr = elements_of(a);
    std::vector<double> y = elements_of(b);
    std::vector<double> w(static_cast<std::size_t>(std::max(n, k)));
    if (!householder_qr(qr.data(), m, n, y.data(), k, w)) {
        IO::NError_Output::Puts(class_name + "::Least_Squares", kRankDeficient);
        return 1;
    }
    if (!y.empty()) {
        upper_substitute(qr.data(), n, n, y.data(), k);
    }
    std::copy_n(y.begin(), static_cast<std::size_t>(n) * static_cast<std::size_t>(k), data);
    return 0;
}

}  // namespace Norvalin
