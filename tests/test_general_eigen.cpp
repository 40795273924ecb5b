// SPDX-License-Identifier: MIT
// General_Eigenvalues: known spectra (orthogonal similarities of quasi-triangular
// matrices, companion matrices of polynomials with known roots, triangular and defective
// matrices) against LAPACK's eigenvalue ratio, the documented order, refusals, receivers,
// and the plain reference's bits.
#include <gtest/gtest.h>

#include <NDecompositions.h>
#include <NMatrix.h>
#include <detail/hessenberg_qr.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "model/decomposition_reference.h"
#include "model/decompositions.h"
#include "model/texts.h"
#include "support/capture.h"

using namespace Norvalin;
using norvalin_test::Capture;
namespace model = norvalin_model;
namespace reference = norvalin_test::decomposition_reference;

namespace {

using Array = std::vector<double>;

Array elements(const NMatrix& m) {
    return Array(m.data, m.data + static_cast<std::size_t>(m.rows) * m.columns);
}

NMatrix matrix_of(int n, const Array& v) {
    NMatrix m(n, n);
    std::copy(v.begin(), v.end(), m.data);
    return m;
}

bool same_bits(const Array& x, const Array& y) {
    return x.size() == y.size() &&
           (x.empty() || std::memcmp(x.data(), y.data(), x.size() * sizeof(double)) == 0);
}

/// The order General_Eigenvalues promises in its header: a real eigenvalue's imaginary
/// value is 0.0; a complex one is followed by its conjugate (equal real values, opposite
/// imaginary ones, the positive first).
void expect_pairs_adjacent(const Array& re, const Array& im) {
    for (std::size_t i = 0; i < re.size(); ++i) {
        if (im[i] == 0.0) {
            continue;
        }
        ASSERT_GT(im[i], 0.0) << i;
        ASSERT_LT(i + 1, re.size());
        EXPECT_EQ(re[i + 1], re[i]) << i;
        EXPECT_EQ(im[i + 1], -im[i]) << i;
        ++i;
    }
}

/// Runs General_Eigenvalues on the n x n a and returns the eigenvalue ratio against the
/// known values, after checking the shapes and the order's invariants.
double ratio_of(const Array& a, int n, const Array& known_re, const Array& known_im) {
    NMatrix re, im;
    EXPECT_EQ(General_Eigenvalues(re, im, matrix_of(n, a)), 0);
    EXPECT_EQ(re.rows, n);
    EXPECT_EQ(re.columns, 1);
    EXPECT_EQ(im.rows, n);
    EXPECT_EQ(im.columns, 1);
    expect_pairs_adjacent(elements(re), elements(im));
    return model::general_eigen_ratio(a, n, elements(re), elements(im), known_re, known_im);
}

/// A spectrum of n distinct values (repeated ones in a non-normal matrix would be
/// ill conditioned): real ones and, where `pairs`, every third position starts a complex
/// pair, magnitudes (1 + t / 2) spread^-t for t from 0 to 1, signs alternating.
void spectrum(int n, bool pairs, double spread, Array& re, Array& im) {
    re.assign(static_cast<std::size_t>(n), 0.0);
    im.assign(static_cast<std::size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? static_cast<double>(i) / (n - 1) : 0.0;
        const double magnitude = (1.0 + 0.5 * t) * std::pow(spread, -t);
        re[i] = (i % 2 == 0 ? 1.0 : -1.0) * magnitude;
        if (pairs && i % 3 == 0 && i + 1 < n) {
            im[i] = 0.5 * magnitude;
            im[i + 1] = -im[i];
            re[i + 1] = re[i];
            ++i;
        }
    }
}

TEST(GeneralEigenTest, OrthogonalSimilaritiesOfQuasiTriangularMatricesKeepTheRatio) {
    double worst = 0.0;
    for (int n : {1, 2, 3, 6, 17, 40}) {
        for (bool pairs : {false, true}) {
            for (double upper : {0.0, 1.0}) {
                for (double spread : {1.0, 1e3, 1e12}) {
                    if (upper > 0.0 && spread > 1.0) {
                        continue;  // close small eigenvalues of a non-normal matrix: ill conditioned
                    }
                    SCOPED_TRACE(testing::Message() << n << " pairs " << pairs << " upper "
                                                    << upper << " spread " << spread);
                    Array re, im;
                    spectrum(n, pairs, spread, re, im);
                    // Random triangular parts make the eigenvalues exponentially ill
                    // conditioned as n grows: they are kept of order 1 / n.
                    const Array a = model::with_general_eigenvalues(re, im, upper / n,
                                                                    5u * n + pairs);
                    const double ratio = ratio_of(a, n, re, im);
                    EXPECT_LT(ratio, model::kRatioThreshold);
                    worst = std::max(worst, ratio);
                }
            }
        }
    }
    RecordProperty("worst_ratio", testing::PrintToString(worst));
}

/// The companion matrix of the monic polynomial with the given roots (real ones, and
/// pairs re +- i im for im > 0 given once): first row the negated coefficients, ones on
/// the subdiagonal. Integer roots give exact coefficients.
Array companion(const Array& re, const Array& im, Array& known_re, Array& known_im) {
    std::vector<long double> c{1.0L};  // c[k]: the coefficient of x^(degree - k)
    auto multiply = [&c](const std::vector<long double>& f) {
        std::vector<long double> product(c.size() + f.size() - 1, 0.0L);
        for (std::size_t i = 0; i < c.size(); ++i) {
            for (std::size_t j = 0; j < f.size(); ++j) {
                product[i + j] += c[i] * f[j];
            }
        }
        c = product;
    };
    known_re.clear();
    known_im.clear();
    for (std::size_t i = 0; i < re.size(); ++i) {
        const long double r = re[i], s = im[i];
        if (s > 0.0L) {
            multiply({1.0L, -2.0L * r, r * r + s * s});
            known_re.insert(known_re.end(), {re[i], re[i]});
            known_im.insert(known_im.end(), {im[i], -im[i]});
        } else {
            multiply({1.0L, -r});
            known_re.push_back(re[i]);
            known_im.push_back(0.0);
        }
    }
    const int n = static_cast<int>(c.size()) - 1;
    Array a(static_cast<std::size_t>(n) * n, 0.0);
    for (int j = 0; j < n; ++j) {
        a[j] = static_cast<double>(-c[j + 1]);
    }
    for (int i = 1; i < n; ++i) {
        a[static_cast<std::size_t>(i) * n + i - 1] = 1.0;
    }
    return a;
}

TEST(GeneralEigenTest, CompanionMatricesGiveTheRootsOfTheirPolynomials) {
    struct Case {
        const char* name;
        Array re, im;
    };
    const Case cases[] = {
        {"x^2 + 1", {0}, {1}},
        {"roots 1 .. 5", {1, 2, 3, 4, 5}, {0, 0, 0, 0, 0}},
        {"a real root and two pairs", {-1, 2, -3}, {0, 3, 1}},
        {"roots -2, 0, 2 and 1 +- i", {-2, 0, 2, 1}, {0, 0, 0, 1}},
        {"the fifth roots of unity but 1", {-0.809016994374947451, 0.309016994374947451},
         {0.587785252292473137, 0.951056516295153531}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array known_re, known_im;
        const Array a = companion(c.re, c.im, known_re, known_im);
        const int n = static_cast<int>(known_re.size());
        const double ratio = ratio_of(a, n, known_re, known_im);
        EXPECT_LT(ratio, model::kRatioThreshold);
        RecordProperty(c.name, testing::PrintToString(ratio));
    }
}

TEST(GeneralEigenTest, SmallAndTriangularMatricesGiveExactValues) {
    struct Case {
        const char* name;
        int n;
        Array a, re, im;
    };
    const Case cases[] = {
        {"empty", 0, {}, {}, {}},
        {"1 x 1", 1, {-7.25}, {-7.25}, {0}},
        {"rotation by a quarter turn", 2, {0, -1, 1, 0}, {0, 0}, {1, -1}},
        {"a rotation scaled", 2, {3, -4, 4, 3}, {3, 3}, {4, -4}},
        {"symmetric 2 x 2", 2, {2, 1, 1, 2}, {3, 1}, {0, 0}},
        {"zero 3 x 3", 3, Array(9, 0.0), {0, 0, 0}, {0, 0, 0}},
        // Nothing below the diagonal: every row deflates at once, in row order.
        {"upper triangular", 4, {4, 9, -1, 2, 0, -3, 5, 7, 0, 0, 0.5, 8, 0, 0, 0, 1e-300},
         {4, -3, 0.5, 1e-300}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NMatrix re, im;
        ASSERT_EQ(General_Eigenvalues(re, im, matrix_of(c.n, c.a)), 0);
        EXPECT_EQ(re.rows, c.n);
        EXPECT_EQ(im.rows, c.n);
        EXPECT_EQ(re.columns, 1);
        EXPECT_EQ(im.columns, 1);
        EXPECT_EQ(elements(re), c.re);
        EXPECT_EQ(elements(im), c.im);
    }
}

TEST(GeneralEigenTest, LowerTriangularAndHugeOrTinyMatricesKeepTheRatio) {
    const int n = 6;
    Array lower(static_cast<std::size_t>(n) * n, 0.0), re(n), im(n, 0.0);
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j <= i; ++j) {
            lower[static_cast<std::size_t>(i) * n + j] = i == j ? i + 1.0 : 0.25 * (i - j);
        }
        re[i] = i + 1.0;
    }
    EXPECT_LT(ratio_of(lower, n, re, im), model::kRatioThreshold);
    // Scaling by a power of two scales the eigenvalues exactly, far into both ends of
    // the exponent range.
    Array sre, sim;
    spectrum(n, true, 10.0, sre, sim);
    const Array a = model::with_general_eigenvalues(sre, sim, 0.3, 11);
    NMatrix base_re, base_im;
    ASSERT_EQ(General_Eigenvalues(base_re, base_im, matrix_of(n, a)), 0);
    for (int e : {-1000, 1000}) {
        SCOPED_TRACE(e);
        Array scaled = a;
        for (double& x : scaled) {
            x = std::ldexp(x, e);
        }
        NMatrix sr, si;
        ASSERT_EQ(General_Eigenvalues(sr, si, matrix_of(n, scaled)), 0);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(sr.data[i], std::ldexp(base_re.data[i], e)) << i;
            EXPECT_EQ(si.data[i], std::ldexp(base_im.data[i], e)) << i;
        }
    }
}

TEST(GeneralEigenTest, DefectiveJordanBlocksStayNearTheirEigenvalue) {
    // A Jordan block's eigenvalue moves by about eps^(1/n) under perturbations of eps:
    // the computed ones lie on a small circle around it, their mean much closer.
    for (int n : {2, 3, 4, 6}) {
        SCOPED_TRACE(n);
        const Array q = model::random_orthogonal(n, 40u + n);
        // q J q^T in long double, J = 2 I + the superdiagonal of ones.
        Array a(static_cast<std::size_t>(n) * n);
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) {
                long double s = 0.0L;
                for (int k = 0; k < n; ++k) {
                    s += static_cast<long double>(q[static_cast<std::size_t>(i) * n + k]) * 2.0L *
                         q[static_cast<std::size_t>(j) * n + k];
                    if (k + 1 < n) {
                        s += static_cast<long double>(q[static_cast<std::size_t>(i) * n + k]) *
                             q[static_cast<std::size_t>(j) * n + k + 1];
                    }
                }
                a[static_cast<std::size_t>(i) * n + j] = static_cast<double>(s);
            }
        }
        NMatrix re, im;
        ASSERT_EQ(General_Eigenvalues(re, im, matrix_of(n, a)), 0);
        expect_pairs_adjacent(elements(re), elements(im));
        const double radius = 10.0 * n * std::pow(DBL_EPSILON, 1.0 / n);
        double mean = 0.0;
        for (int i = 0; i < n; ++i) {
            EXPECT_LT(std::hypot(re.data[i] - 2.0, im.data[i]), radius) << i;
            mean += re.data[i];
        }
        EXPECT_NEAR(mean / n, 2.0, 1e3 * n * DBL_EPSILON);
    }
}

TEST(GeneralEigenTest, RefusalsReportAndLeaveTheReceiversUnchanged) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        int m, n;
        Array a;
    };
    const Case cases[] = {
        {"not square", 2, 3, Array(6, 1.0)},
        {"negative rows", -1, -1, {}},
        {"negative columns", 0, -2, {}},
        {"NaN above the diagonal", 2, 2, {1, nan, 0, 1}},
        {"infinity below the diagonal", 3, 3, {1, 0, 0, 0, 1, 0, 0, -inf, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Array storage = c.a;
        NMatrix a;
        a.rows = c.m;
        a.columns = c.n;
        a.data = storage.empty() ? nullptr : storage.data();
        a.owns_data = false;
        NMatrix re(1, 1), im(2, 3);
        re.data[0] = 42;
        const double* re_data = re.data;
        const double* im_data = im.data;
        const char* refusal = model::general_eigen_refusal(c.m, c.n, a.data);
        ASSERT_NE(refusal, nullptr);
        Capture capture;
        EXPECT_EQ(General_Eigenvalues(re, im, a), 1);
        EXPECT_EQ(capture.err(), model::report("NMatrix::General_Eigenvalues", refusal));
        EXPECT_EQ(re.rows, 1);
        EXPECT_EQ(re.columns, 1);
        EXPECT_EQ(re.data, re_data);
        EXPECT_EQ(re.data[0], 42);
        EXPECT_EQ(im.rows, 2);
        EXPECT_EQ(im.columns, 3);
        EXPECT_EQ(im.data, im_data);
        a.data = nullptr;  // not owned: nothing to free
    }
    EXPECT_STREQ(model::general_eigen_refusal(2, 3, nullptr), model::kNotSquare);
    const Array with_nan{1, nan, 0, 1};
    EXPECT_STREQ(model::general_eigen_refusal(2, 2, with_nan.data()), model::kNotFinite);
}

TEST(GeneralEigenTest, ReusesAMatchingBufferAndMayAliasTheOperand) {
    NMatrix a{{1, 2, 0}, {-3, 1, 4}, {0, 5, 2}};
    const Array original = elements(a);
    NMatrix expect_re, expect_im;
    ASSERT_EQ(General_Eigenvalues(expect_re, expect_im, a), 0);
    double storage[3] = {9, 9, 9};
    NMatrix wrapped(3, 1, storage);
    NMatrix im;
    ASSERT_EQ(General_Eigenvalues(wrapped, im, a), 0);
    EXPECT_EQ(wrapped.data, storage);
    EXPECT_TRUE(same_bits(elements(wrapped), elements(expect_re)));
    EXPECT_TRUE(same_bits(elements(a), original));
    // The operand as a receiver: the result replaces it only once complete.
    NMatrix b = a;
    ASSERT_EQ(General_Eigenvalues(b, im, b), 0);
    EXPECT_TRUE(same_bits(elements(b), elements(expect_re)));
    EXPECT_TRUE(same_bits(elements(im), elements(expect_im)));
}

// The sweep limit, lowered by the tests' switch: a matrix that needs more sweeps than the
// limit is refused with the report and leaves its receivers unchanged; one that fits
// gives the reference's bits. The reference counts the sweeps the same way.
TEST(GeneralEigenTest, TheSweepLimitRefusesWithAReportAndKeepsTheReceivers) {
    struct Limit {
        ~Limit() { Norvalin::kernels::limit_hqr_sweeps_for_testing(-1); }
    } restore;
    std::mt19937_64 g(77);
    std::normal_distribution<double> gauss;
    int refused = 0, accepted = 0;
    for (int n : {2, 3, 5, 12}) {
        Array a(static_cast<std::size_t>(n) * n);
        for (double& x : a) {
            x = gauss(g);
        }
        for (int sweeps : {0, 1, 2, 3, 30}) {
            SCOPED_TRACE(std::to_string(n) + " x " + std::to_string(n) + ", " +
                         std::to_string(sweeps) + " sweeps per eigenvalue");
            Norvalin::kernels::limit_hqr_sweeps_for_testing(sweeps);
            Array re, im;
            const bool converges = reference::general_eigenvalues(a, n, re, im, sweeps);
            NMatrix lre(1, 2), lim(1, 2);
            lre.data[0] = 42;
            const double* re_data = lre.data;
            Capture capture;
            const int status = General_Eigenvalues(lre, lim, matrix_of(n, a));
            const std::string err = capture.err();
            if (!converges) {
                ++refused;
                EXPECT_EQ(status, 1);
                EXPECT_EQ(err, model::report("NMatrix::General_Eigenvalues",
                                             model::kNoConvergence));
                EXPECT_EQ(lre.rows, 1);
                EXPECT_EQ(lre.columns, 2);
                EXPECT_EQ(lre.data, re_data);
                EXPECT_EQ(lre.data[0], 42);
                EXPECT_EQ(lim.rows, 1);
            } else {
                ++accepted;
                EXPECT_EQ(status, 0);
                EXPECT_EQ(err, "");
                EXPECT_TRUE(same_bits(elements(lre), re));
                EXPECT_TRUE(same_bits(elements(lim), im));
            }
        }
    }
    // Both sides of the limit were reached.
    EXPECT_GT(refused, 0);
    EXPECT_GT(accepted, 0);
}

TEST(GeneralEigenTest, TheLibraryHasTheBitsOfThePlainReference) {
    std::mt19937_64 g(2024);
    std::normal_distribution<double> gauss;
    for (int n : {1, 2, 3, 4, 7, 16, 33, 60}) {
        SCOPED_TRACE(n);
        Array a(static_cast<std::size_t>(n) * n);
        for (double& x : a) {
            x = gauss(g);
        }
        Array re, im;
        ASSERT_TRUE(reference::general_eigenvalues(a, n, re, im));
        NMatrix lre, lim;
        ASSERT_EQ(General_Eigenvalues(lre, lim, matrix_of(n, a)), 0);
        EXPECT_TRUE(same_bits(elements(lre), re));
        EXPECT_TRUE(same_bits(elements(lim), im));
        expect_pairs_adjacent(re, im);
    }
}

}  // namespace
