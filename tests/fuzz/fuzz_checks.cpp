// SPDX-License-Identifier: MIT
// The checks and the model's expected results: elements, descriptions, prints, overlaps.
#include "fuzz.h"

#include <cstdio>
#include <cstdlib>
#include <functional>

namespace norvalin_fuzz {

// A failed check ends the process here: the reason goes to standard error and abort raises the
// signal. The other functions give the test branches an element comparison, expected results
// computed by the model from snapshots, and a test for shifted buffers.
[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "norvalin_fuzz: check failed: %s\n", what);
    std::abort();
}

// The sizes are compared before the loop, so every index below expected.size() is also within m's
// buffer. With nothing expected the loop does not run, and m.data may be null.
NORVALIN_FUZZ_NO_COVERAGE void check_elements(const NMatrix& m, const std::vector<double>& expected,
                                              const char* what) {
    check(static_cast<std::size_t>(stored_of(m)) == expected.size(), what);
    for (std::size_t i = 0; i < expected.size(); ++i) {
        check(same_value(m.data[i], expected[i]), what);
    }
}

// The result gets a fresh matrix in a's shape, so neither snapshot changes, and the model's report
// is dropped.
NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled_elementwise(const Snapshot& a,
                                                                   const Snapshot& b,
                                                                   model::Elementwise op) {
    model::Matrix out = model::owned(a.rows, a.columns);
    std::string err;
    model::elementwise(out, a.model(), b.model(), op, err);
    return out.elements(out.stored());
}

NORVALIN_FUZZ_NO_COVERAGE std::vector<double> modelled_scaled(const Snapshot& m, double x) {
    model::Matrix t = m.model();
    model::scale(t, x);
    return t.elements(t.stored());
}

std::string modelled_description(const Snapshot& m) {
    return model::description(m.class_name, m.object_name, m.rows, m.columns);
}

NORVALIN_FUZZ_NO_COVERAGE std::string modelled_print(const Snapshot& m, int per_line,
                                                     std::ios_base::fmtflags flags,
                                                     std::streamsize precision) {
    return model::print(m.class_name, modelled_description(m), m.rows, m.columns, m.elements,
                        per_line, flags, precision);
}

// The caller must pass 3 to 7, because the index is not checked: 3 gives Solve and 7 gives
// LeastSquares.
model::Solver solver_of(int which) {
    static const model::Solver kSolvers[] = {model::Solver::Solve, model::Solver::Inverse,
                                             model::Solver::Cholesky, model::Solver::CholeskySolve,
                                             model::Solver::LeastSquares};
    return kSolvers[which - 3];
}

bool partly_overlap(const NMatrix& x, const NMatrix& y) {
    const long long nx = stored_of(x), ny = stored_of(y);
    if (nx == 0 || ny == 0 || x.data == y.data) {
        return false;
    }
    // std::less orders pointers into unrelated arrays consistently, which the built-in comparison
    // does not promise. With four elements each, a shift of 2 overlaps, while a shift of 4 only
    // touches and gives false.
    const std::less<const double*> before;
    return before(x.data, y.data + ny) && before(y.data, x.data + nx);
}

}  // namespace norvalin_fuzz
