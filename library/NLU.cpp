// SPDX-License-Identifier: MIT
// NLU: the kept LU factorisation, through the routines of factors.h.
#include "NLU.h"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <utility>
#include <vector>

#include "detail/arrays.h"
#include "detail/safe_range.h"
#include "factors.h"
#include "reports.h"

namespace Norvalin {

using kernels::row_of;

// Holds one LU factorisation behind a pointer whose null value means "empty", and answers solves,
// determinants and factor extraction from it. Factor builds a new State and installs it only on
// success; the operations that need factors first pass factored_or_report, then hand the State to
// the internal routines or unpack it themselves. Is_Factored and Order also read the pointer, but
// answer for an empty object without a report.
struct NLU::State : internal::LUFactors {};

NLU::NLU() {
    class_name = "NLU";
}

NLU::NLU(const NLU& source)
    : NObject(source),
      state_(source.state_ ? std::make_unique<State>(*source.state_) : nullptr),
      zero_pivot_(source.zero_pivot_) {}

// The NObject base is default-constructed here, so both names have to be set by hand.
NLU::NLU(NLU&& source) noexcept
    : state_(std::move(source.state_)), zero_pivot_(source.zero_pivot_) {
    class_name = "NLU";
    object_name = std::move(source.object_name);
    source.object_name.clear();
    source.zero_pivot_ = -1;
}

NLU& NLU::operator=(const NLU& source) {
    if (this != &source) {
        // The deep copy is made before any member changes, so a failed allocation leaves this
        // object's names, factors and pivot as they were.
        std::unique_ptr<State> copy =
            source.state_ ? std::make_unique<State>(*source.state_) : nullptr;
        NObject::operator=(source);
        state_ = std::move(copy);
        zero_pivot_ = source.zero_pivot_;
    }
    return *this;
}

NLU& NLU::operator=(NLU&& source) noexcept {
    // Without this test a self-move would clear the object's own name and reset its zero pivot to
    // -1.
    if (this != &source) {
        object_name = std::move(source.object_name);
        source.object_name.clear();
        state_ = std::move(source.state_);
        zero_pivot_ = source.zero_pivot_;
        source.zero_pivot_ = -1;
    }
    return *this;
}

// Defined here because destroying the unique_ptr needs the complete State, which the header only
// declares.
NLU::~NLU() = default;

bool NLU::factored_or_report(const char* operation) const {
    if (state_) {
        return true;
    }
    reports::write(*this, reports::Report{operation, reports::kNotFactorised});
    return false;
}

int NLU::Factor(const NMatrix& a) {
    if (a.rows < 0 || a.columns != a.rows) {
        reports::write(*this, reports::kFactorShape);
        return 1;
    }
    auto fresh = std::make_unique<State>();
    const int zero = internal::factor_lu(a.data, a.rows, *fresh);
    // Recorded before the singular test, so a refusal can name its column while state_ still holds
    // earlier factors. For rows (1, 2) and (2, 4) the pivot 2 leaves 2 - 0.5 * 4 = 0, so column 1
    // is reported.
    zero_pivot_ = zero;
    if (zero >= 0) {
        reports::write(*this, reports::kFactorSingular);
        return 1;
    }
    state_ = std::move(fresh);
    return 0;
}

bool NLU::Is_Factored() const {
    return state_ != nullptr;
}

int NLU::Order() const {
    return state_ ? state_->n : 0;
}

namespace {

// Shared by both solves; f must not be null, which the callers ensure through factored_or_report.
int solve_with(const NLU& lu, const internal::LUFactors* f, NMatrix& x, const NMatrix& b,
               bool transposed, const reports::Report& sizes) {
    if (b.rows != f->n || b.columns < 0) {
        reports::write(lu, sizes);
        return 1;
    }
    // The solve runs on a copy of b, and x is written only afterwards, so x may be b itself.
    std::vector<double> v = internal::elements_of(b);
    internal::solve_lu(*f, v, b.columns, transposed);
    internal::store(x, b.rows, b.columns, v);
    return 0;
}

}  // namespace

int NLU::Solve(NMatrix& x, const NMatrix& b) const {
    if (!factored_or_report("::Solve")) {
        return 1;
    }
    return solve_with(*this, state_.get(), x, b, false, reports::kFactorSolve);
}

int NLU::Solve_Transposed(NMatrix& x, const NMatrix& b) const {
    if (!factored_or_report("::Solve_Transposed")) {
        return 1;
    }
    return solve_with(*this, state_.get(), x, b, true, reports::kFactorSolveTransposed);
}

double NLU::Determinant() const {
    if (!factored_or_report("::Determinant")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return internal::lu_determinant(*state_);
}

double NLU::Log_Abs_Determinant(int& sign) const {
    if (!factored_or_report("::Log_Abs_Determinant")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return internal::lu_log_abs_determinant(*state_, sign);
}

double NLU::Reciprocal_Condition() const {
    if (!factored_or_report("::Reciprocal_Condition")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return internal::lu_reciprocal_condition(*state_);
}

NMatrix NLU::Lower() const {
    if (!factored_or_report("::Lower")) {
        return NMatrix();
    }
    const int n = state_->n;
    NMatrix l(n, n);
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(state_->lu.data(), i, state_->lda);
        double* to = row_of(l.data, i, n);
        // L and U share one array whose rows lie lda apart, while the result's lie n apart. For n
        // = 3, row 1 gives L its element 0 and U its elements 1 and 2; L's unit diagonal is
        // written separately.
        std::copy(from, from + i, to);
        to[i] = 1.0;
    }
    return l;
}

NMatrix NLU::Upper() const {
    if (!factored_or_report("::Upper")) {
        return NMatrix();
    }
    const int n = state_->n;
    NMatrix u(n, n);
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(state_->lu.data(), i, state_->lda);
        std::copy(from + i, from + n, row_of(u.data, i, n) + i);
    }
    // Only U carries the power of two applied to the matrix before factorising; L's multipliers
    // are ratios, in which it cancels.
    kernels::scale_by_power_of_two(u.data, static_cast<std::size_t>(n) * n, -state_->exponent);
    return u;
}

std::vector<int> NLU::Pivots() const {
    if (!factored_or_report("::Pivots")) {
        return {};
    }
    return state_->pivots;
}

}  // namespace Norvalin
