// SPDX-License-Identifier: MIT
// The eigenvalues of a general square matrix (NDecompositions.h): checks, a working copy
// scaled by a power of two so that its largest |element| lies in [0.5, 1) (exact apart
// from elements that would become subnormal, and undone exactly on the results), the
// Hessenberg QR iteration of detail/, and the staged stores.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

#include "NDecompositions.h"
#include "decompositions.h"
#include "detail/hessenberg_qr.h"
#include "detail/safe_range.h"
#include "reports.h"

namespace Norvalin {

namespace decompositions {
namespace {

/// v times 2^e, e any exponent, in steps that each stay within scale_by_power_of_two's
/// range.
void scale_exactly(double* v, std::size_t n, int e) {
    while (e != 0) {
        const int step = std::max(-1000, std::min(1000, e));
        kernels::scale_by_power_of_two(v, n, step);
        e -= step;
    }
}

Failure general_eigenvalues(const NMatrix& a, std::vector<double>& wr, std::vector<double>& wi) {
    const int n = a.rows;
    if (n < 0 || a.columns != n) {
        return Failure::Shape;
    }
    const std::size_t count = count_of(n, n);
    if (!finite_elements(a.data, count)) {
        return Failure::NotFinite;
    }
    std::vector<double> h(a.data, a.data + count);
    wr.assign(static_cast<std::size_t>(n), 0.0);
    wi.assign(static_cast<std::size_t>(n), 0.0);
    if (n == 0) {
        return Failure::None;
    }
    double largest = 0.0;
    for (double x : h) {
        largest = std::max(largest, std::fabs(x));
    }
    int x = 0;
    if (largest > 0.0) {
        std::frexp(largest, &x);
    }
    scale_exactly(h.data(), count, -x);
    std::vector<double> work(static_cast<std::size_t>(n));
    if (!kernels::hessenberg_eigenvalues(h.data(), n, wr.data(), wi.data(), work.data())) {
        return Failure::NoConvergence;
    }
    scale_exactly(wr.data(), wr.size(), x);
    scale_exactly(wi.data(), wi.size(), x);
    return Failure::None;
}

}  // namespace
}  // namespace decompositions

int General_Eigenvalues(NMatrix& real, NMatrix& imaginary, const NMatrix& a) {
    using namespace decompositions;
    std::vector<double> wr, wi;
    const Failure f = general_eigenvalues(a, wr, wi);
    if (f != Failure::None) {
        return report(a, f, {reports::kGeneralEigenShape, reports::kGeneralEigenFinite,
                             reports::kGeneralEigenConvergence});
    }
    Staged sr(real, a.rows, 1, wr.data());
    Staged si(imaginary, a.rows, 1, wi.data());
    sr.store();
    si.store();
    return 0;
}

}  // namespace Norvalin
