// SPDX-License-Identifier: MIT
// Symmetric_Eigen beyond the small orders: the blocked reduction's panels and the divide
// and conquer's merges against the plain reference (bits), the same bits on every thread
// count, the accuracy on tridiagonal matrices that deflate in every way, and the refusal
// of a secular equation that does not converge.
#include <gtest/gtest.h>

#include <NDecompositions.h>
#include <NMatrix.h>
#include <detail/secular.h>
#include <detail/tridiagonal.h>
#include <detail/variants.h>

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "model/decompositions.h"
#include "model/symmetric_reference.h"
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

/// Every other eigenvalue negated, so that the spectrum has both signs.
Array with_signs(Array lambda) {
    for (std::size_t i = 1; i < lambda.size(); i += 2) {
        lambda[i] = -lambda[i];
    }
    return lambda;
}

TEST(SymmetricEigenBlockedTest, PanelsAndMergesHaveTheBitsOfTheReference) {
    // 97 takes one panel and splits into leaves of 24 and 25; 130 two panels; 161 a
    // trailing block that is not a multiple of the panel. The kinds: geometric,
    // arithmetic, clustered and half zero (the last two deflate most of each merge).
    const int orders[] = {97, 130, 161};
    for (int n : orders) {
        for (int kind = 0; kind < 4; ++kind) {
            SCOPED_TRACE(testing::Message() << "n " << n << " kind " << kind);
            const Array a = model::with_eigenvalues(with_signs(model::spectrum(n, kind, 1e8)),
                                                    17u * n + kind);
            Array w, z;
            ASSERT_TRUE(reference::symmetric_eigen(a, n, w, &z));
            NMatrix values, vectors, alone;
            ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(n, a)), 0);
            EXPECT_TRUE(same_bits(elements(values), w));
            EXPECT_TRUE(same_bits(elements(vectors), z));
            ASSERT_EQ(Symmetric_Eigen(alone, matrix_of(n, a)), 0);
            EXPECT_TRUE(same_bits(elements(alone), w));
        }
    }
}

TEST(SymmetricEigenBlockedTest, PrescribedSpectraAtOrdersWithSeveralMergeLevels) {
    // The worst ratio of each family is printed at the end.
    const char* kinds[] = {"geometric", "arithmetic", "clustered", "half zero"};
    const double conditions[] = {1.0, 1e5, 1e10, 1e15};
    std::map<std::string, double> worst;
    for (int n : {100, 160}) {
        for (int kind = 0; kind < 4; ++kind) {
            for (double condition : conditions) {
                SCOPED_TRACE(testing::Message() << "n " << n << " " << kinds[kind]
                                                << " condition " << condition);
                const Array lambda = with_signs(model::spectrum(n, kind, condition));
                const Array a = model::with_eigenvalues(lambda, 3u * n + kind);
                NMatrix values, vectors;
                ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(n, a)), 0);
                const Array w = elements(values), z = elements(vectors);
                Array known = lambda;
                std::sort(known.begin(), known.end());
                const double ratios[] = {model::value_ratio(w, known, 1.0),
                                         model::eigen_residual_ratio(a, n, w, z),
                                         model::orthogonality_ratio(z, n, n)};
                const char* names[] = {"values", "residual", "orthogonality"};
                for (int t = 0; t < 3; ++t) {
                    EXPECT_LT(ratios[t], model::kRatioThreshold) << names[t];
                    double& slot = worst[std::string(kinds[kind]) + ", " + names[t]];
                    slot = std::max(slot, ratios[t]);
                }
            }
        }
    }
    for (const auto& [name, r] : worst) {
        std::printf("worst %-32s %8.3f\n", name.c_str(), r);
    }
}

TEST(SymmetricEigenBlockedTest, EveryThreadCountGivesTheSameBits) {
    const int n = 300;
    const Array a = model::with_eigenvalues(with_signs(model::spectrum(n, 0, 1e6)), 5);
    const int saved = omp_get_max_threads();
    Array first_values, first_vectors;
    for (int threads : {1, 2, 4}) {
        omp_set_num_threads(threads);
        NMatrix values, vectors;
        ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(n, a)), 0);
        if (first_values.empty()) {
            first_values = elements(values);
            first_vectors = elements(vectors);
        } else {
            EXPECT_TRUE(same_bits(elements(values), first_values)) << threads;
            EXPECT_TRUE(same_bits(elements(vectors), first_vectors)) << threads;
        }
    }
    omp_set_num_threads(saved);
}

/// Symmetric_Eigen of the n x n a: ascending values, LAPACK's ratios below the threshold,
/// and the plain reference's bits.
void expect_accurate_with_the_reference_bits(const Array& a, int n) {
    NMatrix values, vectors;
    ASSERT_EQ(Symmetric_Eigen(values, vectors, matrix_of(n, a)), 0);
    const Array w = elements(values), z = elements(vectors);
    EXPECT_TRUE(std::is_sorted(w.begin(), w.end()));
    EXPECT_LT(model::eigen_residual_ratio(a, n, w, z), model::kRatioThreshold);
    EXPECT_LT(model::orthogonality_ratio(z, n, n), model::kRatioThreshold);
    Array rw, rz;
    ASSERT_TRUE(reference::symmetric_eigen(a, n, rw, &rz));
    EXPECT_TRUE(same_bits(w, rw));
    EXPECT_TRUE(same_bits(z, rz));
}

TEST(SymmetricEigenBlockedTest, TridiagonalMatricesThatDeflateKeepTheRatios) {
    // Tridiagonal operands reach the divide and conquer almost as they are: a zero
    // coupling at a split (rho = 0), equal diagonals (pairs deflated by rotation), a
    // Wilkinson matrix (pairs of eigenvalues equal to many digits), tiny couplings, and
    // glued copies of one block (multiple eigenvalues).
    struct Case {
        const char* name;
        int n;
        double (*diagonal)(int i, int n);
        double (*coupling)(int i, int n);
    };
    const Case cases[] = {
        {"zero coupling at the middle", 80, [](int i, int) { return std::cos(i * 0.7); },
         [](int i, int n) { return i == n / 2 - 1 ? 0.0 : 0.5; }},
        {"constant diagonal", 100, [](int, int) { return 2.0; }, [](int, int) { return 1.0; }},
        {"Wilkinson", 121, [](int i, int n) { return std::fabs(i - (n - 1) / 2.0); },
         [](int, int) { return 1.0; }},
        {"tiny couplings", 90, [](int i, int) { return 1.0 + i * 1e-3; },
         [](int i, int) { return i % 3 == 0 ? 1e-18 : 1e-9; }},
        {"glued blocks", 128, [](int i, int) { return 1.0 + (i % 32) * 0.25; },
         [](int i, int) { return i % 32 == 31 ? 1e-14 : 0.3; }},
        {"diagonal", 70, [](int i, int) { return (i * 37 % 70) * 0.1; },
         [](int, int) { return 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = c.n;
        Array a(static_cast<std::size_t>(n) * n, 0.0);
        for (int i = 0; i < n; ++i) {
            a[static_cast<std::size_t>(i) * n + i] = c.diagonal(i, n);
            if (i + 1 < n) {
                const double b = c.coupling(i, n);
                a[static_cast<std::size_t>(i + 1) * n + i] = b;
                a[static_cast<std::size_t>(i) * n + i + 1] = b;
            }
        }
        expect_accurate_with_the_reference_bits(a, n);
    }
}

TEST(SymmetricEigenBlockedTest, ALeafFarBelowTheLargestElementKeepsOrthogonalVectors) {
    // A leaf of the divide and conquer about 2^-968 below the rest, half of it near the
    // smallest normal doubles (after a matrix found by the fuzzer): unless the QL iteration scales it up,
    // its rotations are built from subnormal numbers and the vectors lose orthogonality
    // (about 36 n eps before the fix).
    const double low_d[] = {
        0x1.39296bbab155bp-970,  -0x1.18066a9cc5178p-971, 0x1.837da1751d763p-973,
        0x1.01ea3ece1ed60p-971,  -0x1.89b084dcde268p-974, -0x1.706dbf80c5d78p-972,
        -0x1.ef73682365a3ep-973, -0x1.0762cad7997dep-979, 0x1.f03faac8353e4p-979,
        0x1.288bccccc1734p-979,  0x1.06fcb7a808335p-982,  0x1.cf8c64450e3f8p-1021,
        0x1.cc257575ccddcp-1022, -0x0.adc0276780f5ep-1022, -0x1.10c042b1ff6dep-1022,
        -0x0.632ea04726486p-1022, -0x1.db4668003b790p-1022, -0x0.5e62163cbf53ap-1022,
        -0x1.3934087220b72p-1022, -0x0.e8748cf0272c2p-1022};
    const double low_e[] = {
        0x1.fc50e1be872a9p-971,  -0x1.8271e595d94bep-972, 0x1.1c57ad6f6dd50p-972,
        -0x1.058914298074ep-972, -0x1.a17e0a56e5b89p-974, 0x1.b8c6a8ad9ff26p-975,
        -0x1.5c0d18c14d318p-975, -0x1.2025ba3ba5af2p-977, 0x1.8673e1cc93ff7p-979,
        0x1.f39c4332b00e9p-981,  0x1.bf8f411b474afp-1021, 0x1.e4a49d254740bp-1022,
        0x1.0b1a8f2502d0ep-1021, 0x1.5b832e6f62719p-1021, -0x1.7fb4ec31473ffp-1021,
        -0x1.d9c305c22831cp-1022, 0x1.7fa679859064fp-1021, -0x1.330e6e25d7505p-1022,
        0x0.02f8cfe9d4cd1p-1022};
    // The halves of 20 rows are the two leaves; the coupling between them is torn off.
    const double coupling = 0x1.47a4b208e2c18p-969;
    const int top = 20, low = 20, n = top + low;
    Array a(static_cast<std::size_t>(n) * n, 0.0);
    const auto set = [&](int i, int j, double v) {
        a[static_cast<std::size_t>(i) * n + j] = v;
        a[static_cast<std::size_t>(j) * n + i] = v;
    };
    for (int i = 0; i < top; ++i) {
        set(i, i, 0.75 * std::cos(i * 0.7));
        if (i + 1 < top) {
            set(i + 1, i, 0.5);
        }
    }
    set(top, top - 1, coupling);
    for (int i = 0; i < low; ++i) {
        set(top + i, top + i, low_d[i]);
        if (i + 1 < low) {
            set(top + i + 1, top + i, low_e[i]);
        }
    }
    expect_accurate_with_the_reference_bits(a, n);
}

TEST(SymmetricEigenBlockedTest, ASecularEquationThatDoesNotConvergeIsRefused) {
    // With no iteration allowed, the first merge whose secular equation has two roots
    // or more refuses; a matrix of at most one leaf needs none and is decomposed.
    struct Case {
        int n;
        bool refused;
    };
    const Case cases[] = {{80, true}, {33, true}, {32, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.n);
        const Array a = model::with_eigenvalues(model::spectrum(c.n, 0, 10.0), 11);
        NMatrix values(2, 2), vectors(1, 3), alone(4, 1);
        values.data[0] = 42;
        const Array before_values = elements(values), before_vectors = elements(vectors),
                    before_alone = elements(alone);
        const double* values_buffer = values.data;
        kernels::limit_secular_iterations_for_testing(0);
        int status = 0, status_alone = 0;
        std::string err;
        {
            Capture capture;
            status = Symmetric_Eigen(values, vectors, matrix_of(c.n, a));
            status_alone = Symmetric_Eigen(alone, matrix_of(c.n, a));
            err = capture.err();
        }
        kernels::limit_secular_iterations_for_testing(-1);
        if (c.refused) {
            EXPECT_EQ(status, 1);
            EXPECT_EQ(status_alone, 1);
            const std::string report = model::report("NMatrix::Symmetric_Eigen",
                                                     "The iteration did not converge.");
            EXPECT_EQ(err, report + report);
            EXPECT_EQ(values.data, values_buffer);
            EXPECT_EQ(values.rows, 2);
            EXPECT_EQ(vectors.columns, 3);
            EXPECT_EQ(alone.rows, 4);
            EXPECT_TRUE(same_bits(elements(values), before_values));
            EXPECT_TRUE(same_bits(elements(vectors), before_vectors));
            EXPECT_TRUE(same_bits(elements(alone), before_alone));
        } else {
            EXPECT_EQ(status, 0);
            EXPECT_EQ(status_alone, 0);
            EXPECT_EQ(err, "");
            EXPECT_EQ(values.rows, c.n);
        }
        // The limit restored: the same operand converges.
        NMatrix again;
        EXPECT_EQ(Symmetric_Eigen(again, matrix_of(c.n, a)), 0);
    }
}

TEST(SymmetricEigenBlockedTest, TheAvx2SymmetricProductHasTheGenericBits) {
    if (!kernels::avx2_available()) {
        GTEST_SKIP() << "no AVX2 on this processor or in this build";
    }
    // Orders around the four lanes and the pairs of rows; rows wider than the order.
    for (int k : {1, 2, 3, 4, 5, 7, 8, 9, 13, 37, 64}) {
        SCOPED_TRACE(k);
        const int ldb = k + 3;
        Array b(static_cast<std::size_t>(k) * ldb), v(k);
        for (std::size_t i = 0; i < b.size(); ++i) {
            b[i] = std::sin(0.37 * static_cast<double>(i)) *
                   std::ldexp(1.0, static_cast<int>(i % 7));
        }
        for (int i = 0; i < k; ++i) {
            v[i] = std::cos(1.3 * i) / 3.0;
        }
        Array generic(k, 1.0), avx2(k, 2.0);
        kernels::symmetric_times_generic(b.data(), ldb, k, v.data(), generic.data());
        kernels::symmetric_times_avx2(b.data(), ldb, k, v.data(), avx2.data());
        EXPECT_TRUE(same_bits(generic, avx2));
    }
}

}  // namespace
