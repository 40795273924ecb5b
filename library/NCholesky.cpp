// SPDX-License-Identifier: MIT
// NCholesky: the kept Cholesky factorisation, through the routines of factors.h.
#include "NCholesky.h"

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

// The header only declares State, which keeps the layout of the factors out of the public
// interface.
struct NCholesky::State : internal::CholeskyFactors {};

NCholesky::NCholesky() {
    class_name = "NCholesky";
}

NCholesky::NCholesky(const NCholesky& source)
    : NObject(source),
      state_(source.state_ ? std::make_unique<State>(*source.state_) : nullptr),
      zero_pivot_(source.zero_pivot_) {}

NCholesky::NCholesky(NCholesky&& source) noexcept
    : state_(std::move(source.state_)), zero_pivot_(source.zero_pivot_) {
    // The base is default-constructed here, so the names are set by hand.
    class_name = "NCholesky";
    object_name = std::move(source.object_name);
    source.object_name.clear();
    source.zero_pivot_ = -1;
}

NCholesky& NCholesky::operator=(const NCholesky& source) {
    if (this != &source) {
        // Copied before anything is assigned: if this allocation throws, the receiver keeps its
        // names and its factor.
        std::unique_ptr<State> copy =
            source.state_ ? std::make_unique<State>(*source.state_) : nullptr;
        NObject::operator=(source);
        state_ = std::move(copy);
        zero_pivot_ = source.zero_pivot_;
    }
    return *this;
}

NCholesky& NCholesky::operator=(NCholesky&& source) noexcept {
    // Without this test a self-move would clear the object's own name and reset its pivot.
    if (this != &source) {
        object_name = std::move(source.object_name);
        source.object_name.clear();
        state_ = std::move(source.state_);
        zero_pivot_ = source.zero_pivot_;
        source.zero_pivot_ = -1;
    }
    return *this;
}

// Defined here, where State is complete, as std::unique_ptr needs that to delete it.
NCholesky::~NCholesky() = default;

bool NCholesky::factored_or_report(const char* operation) const {
    if (state_) {
        return true;
    }
    reports::write(*this, reports::Report{operation, reports::kNotFactorised});
    return false;
}

int NCholesky::Factor(const NMatrix& a) {
    if (a.rows < 0 || a.columns != a.rows) {
        reports::write(*this, reports::kFactorShape);
        return 1;
    }
    // Factorised into a new object, so a refusal drops the attempt and leaves state_ alone.
    auto fresh = std::make_unique<State>();
    const int zero = internal::factor_cholesky(a.data, a.rows, *fresh);
    // Recorded on both outcomes: after a refusal the column belongs to the new matrix while state_
    // still holds the earlier factor. A non-square matrix returns above and leaves the old value.
    zero_pivot_ = zero;
    if (zero >= 0) {
        reports::write(*this, reports::kFactorNotPositive);
        return 1;
    }
    state_ = std::move(fresh);
    return 0;
}

bool NCholesky::Is_Factored() const {
    return state_ != nullptr;
}

int NCholesky::Order() const {
    return state_ ? state_->n : 0;
}

int NCholesky::Solve(NMatrix& x, const NMatrix& b) const {
    if (!factored_or_report("::Solve")) {
        return 1;
    }
    if (b.rows != state_->n || b.columns < 0) {
        reports::write(*this, reports::kFactorSolve);
        return 1;
    }
    // Solving in a copy and storing last is what allows x to be b.
    std::vector<double> v = internal::elements_of(b);
    internal::solve_cholesky(*state_, v, b.columns);
    internal::store(x, b.rows, b.columns, v);
    return 0;
}

double NCholesky::Determinant() const {
    if (!factored_or_report("::Determinant")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return internal::cholesky_determinant(*state_);
}

double NCholesky::Log_Abs_Determinant(int& sign) const {
    if (!factored_or_report("::Log_Abs_Determinant")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // sign is not touched on the refusal path above.
    return internal::cholesky_log_abs_determinant(*state_, sign);
}

double NCholesky::Reciprocal_Condition() const {
    if (!factored_or_report("::Reciprocal_Condition")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    return internal::cholesky_reciprocal_condition(*state_);
}

NMatrix NCholesky::Lower() const {
    if (!factored_or_report("::Lower")) {
        return NMatrix();
    }
    const int n = state_->n;
    NMatrix l(n, n);
    for (int i = 0; i < n; ++i) {
        const double* from = row_of(state_->l.data(), i, state_->lda);
        // Stored rows are lda apart, those of the result n. Row i gives i + 1 elements, so row 2
        // copies three and nothing above the diagonal is written.
        std::copy(from, from + i + 1, row_of(l.data, i, n));
    }
    // The kept factor is scaled by a power of two; the negated exponent takes that back. The count
    // is formed in std::size_t so that n x n cannot overflow int.
    kernels::scale_by_power_of_two(l.data, static_cast<std::size_t>(n) * n, -state_->half);
    return l;
}

}  // namespace Norvalin
