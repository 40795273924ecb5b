// SPDX-License-Identifier: MIT
#include "decompositions.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <random>

#include "decomposition_reference.h"
#include "symmetric_reference.h"
#include "svd_reference.h"
#include "operations.h"
#include "texts.h"

namespace norvalin_model {

// The refusal functions below return one of these texts, or one from texts.h, and nullptr when the
// operands are accepted.
const char* const kInvalidShape = "The shape of the matrix is invalid.";
const char* const kNotFinite = "The matrix has an element that is not finite.";
const char* const kNoConvergence = "The iteration did not converge.";
const char* const kInvalidTolerance = "The tolerance is invalid.";

namespace {

using Long = std::vector<long double>;

std::size_t at(int i, int j, int columns) {
    return static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(j);
}

// A count of zero or less is true without reading a, so empty operands pass.
bool finite(const double* a, long long count) {
    for (long long i = 0; i < count; ++i) {
        if (!std::isfinite(a[i])) {
            return false;
        }
    }
    return true;
}

// The product of n reflections with normally distributed vectors, starting from the identity. It
// draws from the caller's generator, so two calls in a row give different matrices while the same
// seed repeats both.
Long orthogonal_long(int n, std::mt19937_64& g) {
    std::normal_distribution<double> gauss;
    Long q(static_cast<std::size_t>(n) * n, 0.0L);
    for (int i = 0; i < n; ++i) {
        q[at(i, i, n)] = 1.0L;
    }
    Long v(static_cast<std::size_t>(n));
    for (int r = 0; r < n; ++r) {
        long double norm = 0.0L;
        for (int i = 0; i < n; ++i) {
            v[i] = gauss(g);
            norm += v[i] * v[i];
        }
        // A zero vector defines no reflection and would divide by zero; skipping it leaves q
        // orthogonal.
        if (norm == 0.0L) {
            continue;
        }
        // q = q (I - 2 v v^T / v^T v).
        for (int i = 0; i < n; ++i) {
            // s is the row's product with v times 2 / v^T v, so the reflection is applied row by
            // row without being formed.
            long double s = 0.0L;
            for (int j = 0; j < n; ++j) {
                s += q[at(i, j, n)] * v[j];
            }
            s = 2.0L * s / norm;
            for (int j = 0; j < n; ++j) {
                q[at(i, j, n)] -= s * v[j];
            }
        }
    }
    return q;
}

}  // namespace

// The shape is tested before any element is read, so a is not touched when it is wrong.
const char* symmetric_eigen_refusal(int rows, int columns, const double* a) {
    if (rows < 0 || columns != rows) {
        return kNotSquare;
    }
    for (int i = 0; i < rows; ++i) {
        // Row i is tested up to its diagonal only. For order 3 that is 1 + 2 + 3 = 6 of 9
        // elements, and a NaN above the diagonal does not cause a refusal.
        if (!finite(a + at(i, 0, rows), i + 1)) {
            return kNotFinite;
        }
    }
    return nullptr;
}

// Any rectangular shape is accepted, including one with zero rows or columns. The product is
// formed in long long, so it is not bound to the range of int.
const char* svd_refusal(int rows, int columns, const double* a) {
    if (rows < 0 || columns < 0) {
        return kInvalidShape;
    }
    return finite(a, static_cast<long long>(rows) * columns) ? nullptr : kNotFinite;
}

// The order of the tests decides the text when several operands are bad: shape, matching rows,
// tolerance, elements of b, and elements of a last. A null tolerance means that none was given.
const char* minimum_norm_refusal(int m, int n, const double* a, int b_rows, int b_columns,
                                 const double* b, const double* tolerance) {
    if (m < 0 || n < 0 || b_columns < 0) {
        return kInvalidShape;
    }
    if (b_rows != m) {
        return kSizes;
    }
    // Written as a negation so that NaN, for which each comparison is false, is refused along with
    // negative values. Zero and infinity pass.
    if (tolerance != nullptr && !(*tolerance >= 0.0)) {
        return kInvalidTolerance;
    }
    if (!finite(b, static_cast<long long>(b_rows) * b_columns)) {
        return kNotFinite;
    }
    return svd_refusal(m, n, a);
}

// The tolerance comes first here: a NaN tolerance together with a negative row count reports the
// tolerance, whereas minimum_norm_refusal reports the shape.
const char* rank_refusal(int rows, int columns, const double* a, double tolerance) {
    return tolerance >= 0.0 ? svd_refusal(rows, columns, a) : kInvalidTolerance;
}

const char* general_eigen_refusal(int rows, int columns, const double* a) {
    if (rows < 0 || columns != rows) {
        return kNotSquare;
    }
    // Unlike the symmetric case, both triangles are tested.
    return finite(a, static_cast<long long>(rows) * rows) ? nullptr : kNotFinite;
}

// The reflections are accumulated in long double and rounded to double once at the end, so the
// result is orthogonal to about double precision.
std::vector<double> random_orthogonal(int n, std::uint64_t seed) {
    std::mt19937_64 g(seed);
    const Long q = orthogonal_long(n, g);
    return std::vector<double>(q.begin(), q.end());
}

// Builds Q B Q^T, where B is block upper triangular with the wanted eigenvalues on its diagonal
// and Q is random orthogonal. `upper` scales the random part above the diagonal; with 0 the matrix
// is normal, and larger values take it further from that.
std::vector<double> with_general_eigenvalues(const std::vector<double>& re,
                                             const std::vector<double>& im, double upper,
                                             std::uint64_t seed) {
    const int n = static_cast<int>(re.size());
    std::mt19937_64 g(seed);
    const Long q = orthogonal_long(n, g);
    std::normal_distribution<double> gauss;
    Long b(static_cast<std::size_t>(n) * n, 0.0L);
    for (int i = 0; i < n; ++i) {
        b[at(i, i, n)] = re[i];
        // A positive im[i] opens a conjugate pair, stored as the block [re im; -im re]. The next
        // entry of re and im is taken to be its partner and is not read: re = {1, 2, 2} and im =
        // {0, 3, -3} give 1 and 2 +- 3i.
        if (im[i] > 0.0 && i + 1 < n) {
            b[at(i, i + 1, n)] = im[i];
            b[at(i + 1, i, n)] = -static_cast<long double>(im[i]);
            b[at(i + 1, i + 1, n)] = re[i];
            for (int j = i + 2; j < n; ++j) {
                b[at(i, j, n)] = upper * gauss(g);
                b[at(i + 1, j, n)] = upper * gauss(g);
            }
            // Together with the loop's own increment this steps over both rows of the pair.
            ++i;
            continue;
        }
        for (int j = i + 1; j < n; ++j) {
            b[at(i, j, n)] = upper * gauss(g);
        }
    }
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            long double s = 0.0L;
            // The double sum over k and l makes the whole product cost n^4 operations, so this
            // suits small orders only.
            for (int k = 0; k < n; ++k) {
                for (int l = 0; l < n; ++l) {
                    s += q[at(i, k, n)] * b[at(k, l, n)] * q[at(j, l, n)];
                }
            }
            a[at(i, j, n)] = static_cast<double>(s);
        }
    }
    return a;
}

// Pairs each known eigenvalue with the nearest computed one still free, since the computed order
// is not fixed. The matching is greedy in the order of the known values. The worst distance is
// returned in units of n, the 1-norm of a and DBL_EPSILON.
double general_eigen_ratio(const std::vector<double>& a, int n, const std::vector<double>& re,
                           const std::vector<double>& im, const std::vector<double>& known_re,
                           const std::vector<double>& known_im) {
    std::vector<char> taken(static_cast<std::size_t>(n), 0);
    double worst = 0.0;
    for (int i = 0; i < n; ++i) {
        // Step i finds n - i computed values still free, so best is always set by the end of the
        // inner loop.
        int best = -1;
        long double best_distance = 0.0L;
        for (int j = 0; j < n; ++j) {
            const long double dr = static_cast<long double>(re[j]) - known_re[i];
            const long double di = static_cast<long double>(im[j]) - known_im[i];
            const long double d = std::sqrt(dr * dr + di * di);
            if (!taken[j] && (best < 0 || d < best_distance)) {
                best = j;
                best_distance = d;
            }
        }
        taken[best] = 1;
        worst = std::max(worst, static_cast<double>(best_distance));
    }
    // The floor at DBL_MIN keeps the divisor from vanishing for a zero matrix.
    return worst / (n * std::max(norm_1(a, n, n), DBL_MIN) * DBL_EPSILON);
}

// Forms U diag(sigma) V^T with random orthogonal U and V. sigma needs at least min(m, n) entries,
// and further ones are ignored. U is drawn before V from one generator, so swapping the two lines
// would change the matrix for a given seed.
std::vector<double> with_singular_values(int m, int n, const std::vector<double>& sigma,
                                         std::uint64_t seed) {
    std::mt19937_64 g(seed);
    const Long u = orthogonal_long(m, g);
    const Long v = orthogonal_long(n, g);
    std::vector<double> a(static_cast<std::size_t>(m) * n);
    const int r = std::min(m, n);
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            long double s = 0.0L;
            for (int k = 0; k < r; ++k) {
                s += u[at(i, k, m)] * static_cast<long double>(sigma[k]) * v[at(j, k, n)];
            }
            a[at(i, j, n)] = static_cast<double>(s);
        }
    }
    return a;
}

std::vector<double> with_eigenvalues(const std::vector<double>& lambda, std::uint64_t seed) {
    const int n = static_cast<int>(lambda.size());
    std::mt19937_64 g(seed);
    const Long q = orthogonal_long(n, g);
    std::vector<double> a(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        // Only the lower triangle is computed and then mirrored, which makes the result symmetric
        // to the last bit.
        for (int j = 0; j <= i; ++j) {
            long double s = 0.0L;
            for (int k = 0; k < n; ++k) {
                s += q[at(i, k, n)] * static_cast<long double>(lambda[k]) * q[at(j, k, n)];
            }
            a[at(i, j, n)] = static_cast<double>(s);
            a[at(j, i, n)] = static_cast<double>(s);
        }
    }
    return a;
}

// Test spectra starting at 1, descending for a condition above 1. Kind 0 is geometric: 5 values
// with condition 16 give 1, 1/2, 1/4, 1/8, 1/16. Kind 1 falls evenly to 1 / condition, and kind 2
// has a single 1 followed by equal small values.
std::vector<double> spectrum(int count, int kind, double condition) {
    std::vector<double> s(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        // t runs from 0 to 1 over the values; a single value takes t = 0, which avoids 0 / 0.
        const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
        switch (kind) {
        case 0:
            s[i] = static_cast<double>(std::pow(static_cast<long double>(condition),
                                                static_cast<long double>(-t)));
            break;
        case 1:
            s[i] = 1.0 - t * (1.0 - 1.0 / condition);
            break;
        case 2:
            s[i] = i == 0 ? 1.0 : 1.0 / condition;
            break;
        default:
            // Rank deficient: the first half, rounded up, follows the even spacing of kind 1 and
            // the rest is zero. For count 5, three values are nonzero and two are zero.
            s[i] = i < (count + 1) / 2 ? 1.0 - t * (1.0 - 1.0 / condition) : 0.0;
            break;
        }
    }
    return s;
}

namespace {

/// norm_1 in long double, of long double differences: no overflow where the double
/// elements are near the largest double.
long double long_norm_1(const std::vector<long double>& a, int rows, int columns) {
    // The largest column sum of magnitudes, 0 for an empty matrix.
    long double best = 0.0L;
    for (int j = 0; j < columns; ++j) {
        long double s = 0.0L;
        for (int i = 0; i < rows; ++i) {
            s += std::fabs(a[at(i, j, columns)]);
        }
        // A NaN column (a result that went wrong) makes the norm NaN, failing the ratio.
        best = s > best || std::isnan(s) ? s : best;
    }
    return best;
}

}  // namespace

// The largest column sum of magnitudes. Each sum is formed in long double and rounded to double
// when it becomes the new maximum.
double norm_1(const std::vector<double>& a, int rows, int columns) {
    double best = 0.0;
    for (int j = 0; j < columns; ++j) {
        long double s = 0.0L;
        for (int i = 0; i < rows; ++i) {
            s += std::fabs(static_cast<long double>(a[at(i, j, columns)]));
        }
        // Once best is NaN it stays so: no later sum compares greater, and only another NaN
        // replaces it.
        best = s > best || std::isnan(s) ? static_cast<double>(s) : best;
    }
    return best;
}

// The 1-norm of A - U S V^T relative to that of A, in units of max(m, n) * DBL_EPSILON. u is m x r
// and v is n x r with r = min(m, n), the singular vectors in their columns, so v is not passed
// transposed.
double svd_residual_ratio(const std::vector<double>& a, int m, int n, const std::vector<double>& u,
                          const std::vector<double>& s, const std::vector<double>& v) {
    const int r = std::min(m, n);
    std::vector<long double> d(static_cast<std::size_t>(m) * n), full(d.size());
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            long double x = a[at(i, j, n)];
            full[at(i, j, n)] = x;
            for (int k = 0; k < r; ++k) {
                x -= static_cast<long double>(u[at(i, k, r)]) * s[k] * v[at(j, k, r)];
            }
            d[at(i, j, n)] = x;
        }
    }
    // As LAPACK's test programs: the norm at least the safe minimum, since results in the
    // subnormal range carry only their absolute precision.
    const long double an = std::max<long double>(long_norm_1(full, m, n), DBL_MIN);
    const long double dn = long_norm_1(d, m, n);
    // Empty matrices have no residual; with both dimensions zero the quotient below would be 0 /
    // 0.
    if (m == 0 || n == 0) {
        return 0.0;
    }
    return static_cast<double>(dn / an / (std::max(m, n) * DBL_EPSILON));
}

// The 1-norm of I - Q^T Q in units of rows * DBL_EPSILON. It tests the columns only, so a thin Q
// with more rows than columns is fine.
double orthogonality_ratio(const std::vector<double>& q, int rows, int columns) {
    std::vector<double> d(static_cast<std::size_t>(columns) * columns);
    for (int i = 0; i < columns; ++i) {
        for (int j = 0; j < columns; ++j) {
            long double x = i == j ? 1.0L : 0.0L;
            for (int k = 0; k < rows; ++k) {
                x -= static_cast<long double>(q[at(k, i, columns)]) * q[at(k, j, columns)];
            }
            d[at(i, j, columns)] = static_cast<double>(x);
        }
    }
    return rows == 0 ? 0.0 : norm_1(d, columns, columns) / (rows * DBL_EPSILON);
}

double eigen_residual_ratio(const std::vector<double>& a, int n, const std::vector<double>& lambda,
                            const std::vector<double>& z) {
    // Rebuild the full matrix from the lower triangle, the part that symmetric_eigen_refusal
    // examines, so whatever stands above the diagonal has no effect on the ratio.
    std::vector<double> full(static_cast<std::size_t>(n) * n);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            full[at(i, j, n)] = a[at(i, j, n)];
            full[at(j, i, n)] = a[at(i, j, n)];
        }
    }
    std::vector<long double> d(static_cast<std::size_t>(n) * n), whole(d.size());
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            // Column j of A Z - Z diag(lambda): eigenvector j is column j of z and belongs to
            // lambda[j]. The subtracted term goes in first and the products are added to it in
            // long double.
            long double x = -static_cast<long double>(z[at(i, j, n)]) * lambda[j];
            for (int k = 0; k < n; ++k) {
                x += static_cast<long double>(full[at(i, k, n)]) * z[at(k, j, n)];
            }
            d[at(i, j, n)] = x;
            whole[at(i, j, n)] = full[at(i, j, n)];
        }
    }
    const long double an = std::max<long double>(long_norm_1(whole, n, n), DBL_MIN);
    const long double dn = long_norm_1(d, n, n);
    if (n == 0) {
        return 0.0;
    }
    return static_cast<double>(dn / an / (n * DBL_EPSILON));
}

// The largest difference between values at equal positions, so both lists must be in the same
// order and computed at least as long as known. The unit is scale * count * DBL_EPSILON.
double value_ratio(const std::vector<double>& computed, const std::vector<double>& known,
                   double scale) {
    double worst = 0.0;
    for (std::size_t i = 0; i < known.size(); ++i) {
        worst = std::max(worst, std::fabs(computed[i] - known[i]));
    }
    // With nothing to scale by, an exact match gives 0 and any other difference 1 / DBL_EPSILON,
    // about 4.5e15, far beyond a usual bound.
    if (scale == 0.0) {
        return worst == 0.0 ? 0.0 : 1.0 / DBL_EPSILON;
    }
    return worst / scale / (static_cast<double>(known.size()) * DBL_EPSILON);
}

}  // namespace norvalin_model

namespace norvalin_model {

namespace {

namespace reference = norvalin_test::decomposition_reference;

/// A new owned rows x columns model matrix holding v.
Matrix holding(long long rows, long long columns, const std::vector<double>& v) {
    // Elements that v does not cover keep the zero they start with.
    Matrix m = zeros(rows, columns);
    for (std::size_t i = 0; i < v.size(); ++i) {
        m.set(static_cast<long long>(i), v[i]);
    }
    return m;
}

}  // namespace

// Appends to err and returns 1 on refusal or failed iteration, leaving values and vectors as they
// were; otherwise returns 0. A null vectors asks for the eigenvalues alone.
int symmetric_eigen(Matrix& values, Matrix* vectors, Matrix a, std::string& err) {
    const std::string at = location(a.class_name, "Symmetric_Eigen");
    const bool square = a.rows >= 0 && a.columns == a.rows;
    const std::vector<double> elements = a.elements(a.stored());
    // A matrix that is not square is passed on as -1 x 0, which always yields the shape refusal
    // before an element is read.
    const char* refusal = symmetric_eigen_refusal(static_cast<int>(square ? a.rows : -1),
                                                  static_cast<int>(square ? a.rows : 0),
                                                  elements.data());
    std::vector<double> w, z;
    // The test of refusal comes first, so the iteration runs on accepted operands only.
    if (refusal == nullptr &&
        !reference::symmetric_eigen(elements, static_cast<int>(a.rows), w,
                                    vectors != nullptr ? &z : nullptr)) {
        refusal = kNoConvergence;
    }
    if (refusal != nullptr) {
        err += report(at, refusal);
        return 1;
    }
    // The results are written only now, after the elements were taken from a and the last possible
    // failure has passed. The eigenvalues form a column of a.rows elements.
    copy(values, holding(a.rows, 1, w));
    if (vectors != nullptr) {
        copy(*vectors, holding(a.rows, a.rows, z));
    }
    return 0;
}

// Follows the same steps as symmetric_eigen. Entry i of real and entry i of imaginary belong to
// one eigenvalue, in the order in which the reference finds them along the diagonal.
int general_eigenvalues(Matrix& real, Matrix& imaginary, Matrix a, std::string& err) {
    const std::string at = location(a.class_name, "General_Eigenvalues");
    const bool square = a.rows >= 0 && a.columns == a.rows;
    const std::vector<double> elements = a.elements(a.stored());
    const char* refusal = general_eigen_refusal(static_cast<int>(square ? a.rows : -1),
                                                static_cast<int>(square ? a.rows : 0),
                                                elements.data());
    std::vector<double> wr, wi;
    if (refusal == nullptr &&
        !reference::general_eigenvalues(elements, static_cast<int>(a.rows), wr, wi)) {
        refusal = kNoConvergence;
    }
    if (refusal != nullptr) {
        err += report(at, refusal);
        return 1;
    }
    copy(real, holding(a.rows, 1, wr));
    copy(imaginary, holding(a.rows, 1, wi));
    return 0;
}

// u alone decides whether the singular vectors are computed and which operation name appears in a
// report, so v is meant to be given together with u.
int singular_value_decomposition(Matrix* u, Matrix& s, Matrix* v, Matrix a, std::string& err) {
    const std::string at = location(a.class_name, u != nullptr ? "SVD" : "Singular_Values");
    const bool valid = a.rows >= 0 && a.columns >= 0;
    const std::vector<double> elements = a.elements(a.stored());
    // A negative dimension is passed on as -1 x 0 and refused for its shape; zero rows or columns
    // are valid.
    const char* refusal = svd_refusal(valid ? static_cast<int>(a.rows) : -1,
                                      valid ? static_cast<int>(a.columns) : 0, elements.data());
    std::vector<double> sv, uv, vv;
    const int m = static_cast<int>(a.rows), n = static_cast<int>(a.columns);
    if (refusal == nullptr &&
        !reference::thin_svd(elements, m, n, sv, u != nullptr ? &uv : nullptr,
                             u != nullptr ? &vv : nullptr)) {
        refusal = kNoConvergence;
    }
    if (refusal != nullptr) {
        err += report(at, refusal);
        return 1;
    }
    // r is taken from the number of singular values returned, and both factors get r columns: u is
    // m x r and v is n x r.
    const long long r = static_cast<long long>(sv.size());
    if (u != nullptr) {
        copy(*u, holding(m, r, uv));
    }
    copy(s, holding(r, 1, sv));
    if (v != nullptr) {
        copy(*v, holding(n, r, vv));
    }
    return 0;
}

}  // namespace norvalin_model
