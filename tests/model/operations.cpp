// SPDX-License-Identifier: MIT
#include "operations.h"

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "product.h"
#include "solver_reference.h"
#include "texts.h"

namespace norvalin_model {

// Computes matrix and vector operations on Matrix values whose elements live in a shared Block, so
// several matrices can look at one buffer. An operation with a refuses_ check runs it before any
// write, so a refusal adds its report to err and leaves the receiver as it was. Operands passed by
// value are new handles on the same block: they keep their own shape while writes to the receiver
// still show through them, which is why many operations buffer their input first. Operators that
// return a new matrix allocate it with owned and hand the work to the in-place operations.
Matrix wrapped(long long rows, long long columns, std::shared_ptr<Block> array,
               std::size_t offset) {
    Matrix r;
    r.rows = rows;
    r.columns = columns;
    r.block = std::move(array);
    r.offset = offset;
    return r;
}

Matrix owned(long long rows, long long columns) {
    Matrix r;
    r.rows = rows;
    r.columns = columns;
    r.block = new_owned(rows, columns);
    r.owns = true;
    return r;
}

namespace {

void zero(Matrix& m) {
    for (long long i = 0; i < m.stored(); ++i) {
        m.set(i, 0.0);
    }
}

/// Gives `to` a fresh owned buffer of rows x columns unless it has that shape already.
void reshape_owned(Matrix& to, long long rows, long long columns) {
    // The shape is compared, not the element count, so 2 x 3 to 3 x 2 gets a new buffer. With an
    // equal shape the block and offset stay, and later writes reach every matrix sharing that
    // block.
    if (to.rows != rows || to.columns != columns) {
        to.block = new_owned(rows, columns);
        to.offset = 0;
        to.owns = true;
        to.rows = rows;
        to.columns = columns;
    }
}

}  // namespace

Matrix zeros(long long rows, long long columns) {
    Matrix r = owned(rows, columns);
    zero(r);
    return r;
}

Matrix empty(bool vector) {
    Matrix r;
    r.vector = vector;
    r.class_name = vector ? "NVector" : "NMatrix";
    return r;
}

Matrix new_vector(long long n, int code, std::shared_ptr<Block> array, std::size_t offset,
                  std::string& err) {
    // Both branches build a 1 x n row. Code 0 then only swaps the dimensions, which is enough
    // because n elements lie in the same order either way.
    Matrix r = array ? wrapped(1, n, std::move(array), offset) : owned(1, n);
    r.vector = true;
    r.class_name = "NVector";
    if (code == 0) {
        r.rows = n;
        r.columns = 1;
    } else if (code != 1) {
        // An unknown code does not stop construction: the row built above is returned along with
        // the report.
        err += report("NVector::NVector", kVectorType);
    }
    return r;
}

Matrix copy_constructed(const Matrix& source, const char* class_name) {
    Matrix r;
    r.class_name = class_name;
    // The flag follows the requested class and not the source, so copying a vector as "NMatrix"
    // clears it.
    r.vector = r.class_name == "NVector";
    r.rows = source.rows;
    r.columns = source.columns;
    // A source without a block still passes on its shape, and the copy then has no block either.
    if (source.block) {
        r.block = new_owned(source.rows, source.columns);
        r.owns = true;
        for (long long i = 0; i < r.count(); ++i) {
            r.set(i, source.get(i));
        }
    }
    return r;
}

Matrix moved(Matrix& source) {
    // This copy shares the source's block and takes over its offset, ownership and object name; no
    // element is copied. Resetting the source afterwards leaves r as the holder of that state.
    Matrix r = source;
    r.vector = false;
    r.class_name = "NMatrix";
    source.rows = source.columns = 0;
    source.block.reset();
    source.offset = 0;
    source.owns = false;
    source.object_name.clear();
    return r;
}

int fill(Matrix& m, double x) {
    if (!m.block) {
        return 1;
    }
    for (long long k = 0; k < m.visited(); ++k) {
        m.set(k, x);
    }
    return 0;
}

bool refuses_reshape(const Matrix& m, long long rows, long long columns) {
    // Only the products are compared: 12 elements in 2 x 6 may become 3 x 4.
    return rows * columns != m.count();
}

int reshape(Matrix& m, long long rows, long long columns, std::string& err) {
    if (refuses_reshape(m, rows, columns)) {
        err += report(location(m.class_name, "Reshape"), kReshape);
        return 1;
    }
    // Elements stay where they are and only their coordinates change. Going from 2 x 6 to 3 x 4,
    // element 5 moves from (0, 5) to (1, 1).
    m.rows = rows;
    m.columns = columns;
    return 0;
}

int copy(Matrix& to, Matrix from) {
    // If this replaces the receiver's block, from still holds the old one through its own handle,
    // so a shared source remains readable.
    reshape_owned(to, from.rows, from.columns);
    // The values are read in full before the first write, since an equal shape keeps the old block
    // and the two may overlap in it.
    const std::vector<double> values = from.elements(from.stored());
    for (std::size_t i = 0; i < values.size(); ++i) {
        to.set(static_cast<long long>(i), values[i]);
    }
    return 0;
}

Matrix assign(Matrix& to, Matrix from, std::string& err) {
    // The returned copy comes first: when it cannot be allocated, nothing has changed.
    Matrix result = copy_constructed(to, "NMatrix");
    if (same_shape(to, from)) {
        copy(to, from);
        // The result was copied before the assignment, so it is brought up to date from the
        // receiver here. After a refusal it keeps the receiver's unchanged elements.
        for (long long i = 0; i < result.count(); ++i) {
            result.set(i, to.get(i));
        }
    } else {
        err += report(location(to.class_name, "operator="), kSizes);
    }
    return result;
}

double get(const Matrix& m, long long r, long long c) {
    // Storage is row by row: with 4 columns, (2, 1) is element 9. The indices are used as given,
    // without a range check at this point.
    return m.get(r * m.columns + c);
}

void set(Matrix& m, long long r, long long c, double x) {
    m.set(r * m.columns + c, x);
}

const char* name_of(Elementwise op) {
    return op == Elementwise::Add ? "Add" : op == Elementwise::Sub ? "Sub" : "Hadamard";
}

bool refuses_elementwise(const Matrix& out, const Matrix& a, const Matrix& b) {
    return b.rows != a.rows || out.rows != b.rows || b.columns != a.columns ||
           out.columns != b.columns;
}

int elementwise(Matrix& out, Matrix a, Matrix b, Elementwise op, std::string& err) {
    if (refuses_elementwise(out, a, b)) {
        err += report(location(out.class_name, name_of(op)), kSizes);
        return 1;
    }
    // Each index is read and written before the next, with no buffer. An operand that starts
    // elsewhere in the receiver's block therefore sees results already written, and buffering the
    // input would change the outcome.
    for (long long i = 0; i < out.visited(); ++i) {
        const double x = a.get(i), y = b.get(i);
        out.set(i, op == Elementwise::Add ? x + y : op == Elementwise::Sub ? x - y : x * y);
    }
    return 0;
}

bool refuses_multi(const Matrix& out, const Matrix& a, const Matrix& b) {
    return out.rows != a.rows || out.columns != b.columns || a.columns != b.rows;
}

int multi(Matrix& out, Matrix a, Matrix b, std::string& err) {
    if (refuses_multi(out, a, b)) {
        err += report(location(out.class_name, "Multi"), kMultiSize);
        return 1;
    }
    if (out.rows <= 0 || out.columns <= 0) {
        return 0;
    }
    // A negative inner dimension passes the check when both operands agree on it, so it is clamped
    // to 0 before it serves as an element count.
    const long long n = a.columns > 0 ? a.columns : 0;
    // Both operands are read before the receiver is written: they may share its storage.
    const std::vector<double> p =
        product(a.elements(out.rows * n), b.elements(n * out.columns), static_cast<int>(out.rows),
                static_cast<int>(n), static_cast<int>(out.columns));
    for (std::size_t i = 0; i < p.size(); ++i) {
        out.set(static_cast<long long>(i), p[i]);
    }
    return 0;
}

Matrix plus_minus(const Matrix& l, const Matrix& r, Elementwise op, std::string& err) {
    Matrix result = owned(r.rows, r.columns);
    // Testing here first means elementwise has nothing left to refuse, as result already has r's
    // shape. A mismatch gives one report, under the operator's name.
    if (same_shape(l, r)) {
        elementwise(result, l, r, op, err);
    } else {
        err += report(location(l.class_name, op == Elementwise::Add ? "operator+" : "operator-"),
                      kSizes);
        zero(result);
    }
    return result;
}

Matrix times(const Matrix& l, const Matrix& r, std::string& err) {
    // The result's shape is fixed before the check: a 2 x 3 times a 5 x 4 is refused but still
    // returns a 2 x 4 of zeros.
    Matrix result = owned(l.rows, r.columns);
    if (r.rows == l.columns) {
        multi(result, l, r, err);
    } else {
        err += report(location(l.class_name, "operator*"), kSizes);
        zero(result);
    }
    return result;
}

void scale(Matrix& m, double x) {
    for (long long i = 0; i < m.visited(); ++i) {
        m.set(i, m.get(i) * x);
    }
}

Matrix scaled(const Matrix& m, double x) {
    Matrix r = owned(m.rows, m.columns);
    // r already has m's shape, so copy keeps the new buffer and m's own elements are not scaled.
    copy(r, m);
    scale(r, x);
    return r;
}

void compound_add(Matrix& t, Matrix m, bool subtract, std::string& err) {
    const Matrix receiver = t;
    // A refusal is reported by elementwise, so its location says Add or Sub and not the compound
    // operator.
    elementwise(t, receiver, m, subtract ? Elementwise::Sub : Elementwise::Add, err);
}

void compound_scale(Matrix& m, double x, bool divide) {
    for (long long k = 0; k < m.visited(); ++k) {
        // Division is done directly and not as a product with 1 / x, which rounds twice: 49 * (1.0
        // / 49) falls just below 1, while 49 / 49 is exactly 1.
        m.set(k, divide ? m.get(k) / x : m.get(k) * x);
    }
}

Matrix negated(const Matrix& m) {
    Matrix r = copy_constructed(m, "NMatrix");
    for (long long k = 0; k < r.stored(); ++k) {
        // Negation flips the sign of zero too, which subtracting from 0.0 would not: 0.0 becomes
        // -0.0.
        r.set(k, -r.get(k));
    }
    return r;
}

bool equal(const Matrix& l, const Matrix& r) {
    bool same = same_shape(l, r);
    for (long long k = 0; same && k < l.visited(); ++k) {
        // This is floating-point equality: a matrix holding a NaN differs from itself, while 0.0
        // and -0.0 match.
        same = l.get(k) == r.get(k);
    }
    return same;
}

double reduce(const Matrix& m, Reduction which) {
    double r = 0.0;
    for (long long k = 0; k < m.visited(); ++k) {
        const double x = m.get(k);
        // Element k lies at row k / columns and column k % columns. In a 2 x 3 matrix, k = 0 and k
        // = 4 are on the diagonal, so Trace also works on shapes that are not square. The division
        // relies on visited() being 0 when there are no columns.
        const bool diagonal = k / m.columns == k % m.columns;
        if (which == Reduction::Sum) {
            r = r + x;
        } else if (which == Reduction::Trace && diagonal) {
            r = r + x;
        } else if (which == Reduction::FrobeniusNorm) {
            r = r + x * x;
        } else if (which == Reduction::MaxAbs && std::isnan(r)) {
            // Once r is NaN the answer is settled; going on could not find a larger value, as
            // comparisons with NaN are false.
            break;
        } else if (which == Reduction::MaxAbs) {
            // NaN needs its own test because fabs(x) > r is false for it and the element would be
            // passed over.
            r = std::isnan(x) || std::fabs(x) > r ? std::fabs(x) : r;
        }
    }
    return which == Reduction::FrobeniusNorm ? std::sqrt(r) : r;
}

bool refuses_transpose(const Matrix& t, const Matrix& a) {
    return t.rows != a.columns || t.columns != a.rows;
}

int transpose(Matrix& t, Matrix a, std::string& err) {
    if (refuses_transpose(t, a)) {
        err += report(location(t.class_name, "Transpose"), kSizes);
        return 1;
    }
    if (t.rows > 0 && t.columns > 0) {
        // All of a is read before t is written: the two may share storage.
        const std::vector<double> values = a.elements(a.count());
        for (long long i = 0; i < a.rows; ++i) {
            for (long long j = 0; j < a.columns; ++j) {
                // Element (i, j) of a goes to (j, i) of t, whose rows are a.rows long. For a 2 x 3
                // source, (0, 2) is read at index 2 and written at 2 * 2 + 0 = 4.
                t.set(j * a.rows + i, values[static_cast<std::size_t>(i * a.columns + j)]);
            }
        }
    }
    return 0;
}

Matrix transposed(const Matrix& a, std::string& err) {
    Matrix fresh = zeros(a.columns, a.rows);
    transpose(fresh, a, err);
    return fresh;
}

int identity(Matrix& m) {
    if (!m.block) {
        return 1;
    }
    for (long long k = 0; k < m.visited(); ++k) {
        // A shape that is not square is accepted: 2 x 3 gets ones at k = 0 and k = 4.
        m.set(k, k / m.columns == k % m.columns ? 1.0 : 0.0);
    }
    return 0;
}

bool refuses_line(const Matrix& m, bool row, long long index) {
    // Besides the index, the line's own length must not be negative; a length of 0 is accepted.
    return row ? index < 0 || index >= m.rows || m.columns < 0
               : index < 0 || index >= m.columns || m.rows < 0;
}

int get_line(Matrix m, bool row, long long index, Matrix& out, std::string& err) {
    if (refuses_line(m, row, index)) {
        err += report(location(m.class_name, row ? "Get_Row" : "Get_Column"),
                      row ? kRowRange : kColumnRange);
        return 1;
    }
    const long long n = row ? m.columns : m.rows;
    std::vector<double> line;
    for (long long k = 0; k < n; ++k) {
        line.push_back(row ? m.get(index * m.columns + k) : m.get(k * m.columns + index));
    }
    // The line is complete before out is reshaped, because out may be the matrix being read. From
    // a 3 x 4 matrix a row becomes 1 x 4 and a column 3 x 1.
    reshape_owned(out, row ? 1 : n, row ? n : 1);
    for (long long k = 0; k < n; ++k) {
        out.set(k, line[static_cast<std::size_t>(k)]);
    }
    return 0;
}

int set_line(Matrix& m, bool row, long long index, Matrix v, std::string& err) {
    const std::string at = location(m.class_name, row ? "Set_Row" : "Set_Column");
    if (refuses_line(m, row, index)) {
        err += report(at, row ? kRowRange : kColumnRange);
        return 1;
    }
    const long long n = row ? m.columns : m.rows;
    // The index was checked first, so a call wrong in both ways gets only the range report. Only
    // v's length counts here, not whether it is a row or a column.
    if (v.length() != n) {
        err += report(at, kLineLength);
        return 1;
    }
    std::vector<double> line;
    // v may share storage with m, so it is read in full before any write.
    for (long long k = 0; k < n; ++k) {
        line.push_back(v.read(k));
    }
    for (long long k = 0; k < n; ++k) {
        // A row is contiguous, while a column steps by m.columns: column 2 of a 3 x 4 matrix is
        // elements 2, 6 and 10.
        m.set(row ? index * m.columns + k : k * m.columns + index,
              line[static_cast<std::size_t>(k)]);
    }
    return 0;
}

std::string print(const Matrix& m, int per_line, bool scientific, bool& sticky) {
    // The flag is updated before the format is chosen and is not cleared here, so a later call
    // with scientific false still prints in scientific form.
    sticky = sticky || scientific;
    // These are the flags a standard stream starts with.
    std::ios_base::fmtflags flags = std::ios_base::skipws | std::ios_base::dec;
    if (sticky) {
        flags |= std::ios_base::scientific;
    }
    return norvalin_model::print(m.class_name, m.describe(), m.rows, m.columns,
                                 m.elements(m.visited()), per_line, flags);
}

double norm(const Matrix& v) {
    double sum = 0.0;
    for (long long k = 0; k < v.length(); ++k) {
        const double e = v.read(k);
        sum = sum + e * e;
    }
    return std::sqrt(sum);
}

bool refuses_dot(const Matrix& first, const Matrix& second) {
    // Orientation matters: the first must be a row and the second a column, such as 1 x 3 with 3 x
    // 1.
    return first.rows != 1 || second.columns != 1 || first.length() != second.length();
}

double dot(const Matrix& first, const Matrix& second, std::string& err) {
    if (refuses_dot(first, second)) {
        err += report(location(first.class_name, "Dot_Product"), kVectorShapes);
        // A dot product can also be -1.0, so only the report in err tells a refusal from a result.
        return -1.0;
    }
    double sum = 0.0;
    for (long long k = 0; k < first.length(); ++k) {
        sum = sum + first.read(k) * second.read(k);
    }
    return sum;
}

bool refuses_cross(const Matrix& r, const Matrix& a, const Matrix& b) {
    // A receiver that is not general needs at least three elements; in a longer one those after
    // the third are left alone.
    return a.length() != 3 || b.length() != 3 || (!r.general() && r.length() < 3);
}

void cross(Matrix& r, Matrix a, Matrix b, std::string& err) {
    if (refuses_cross(r, a, b)) {
        err += report(location(a.class_name, "Cross_Product"), kVectorShapes);
        return;
    }
    // All three components are computed before any is written, since r may be a or b. For (1, 0,
    // 0) and (0, 1, 0) they are 0, 0 and 1.
    const double e0 = a.read(1) * b.read(2) - a.read(2) * b.read(1);
    const double e1 = a.read(2) * b.read(0) - a.read(0) * b.read(2);
    const double e2 = a.read(0) * b.read(1) - a.read(1) * b.read(0);
    r.write(0, e0);
    r.write(1, e1);
    r.write(2, e2);
}

bool refuses_range_copy(const Matrix& r, const Matrix& source, long long start, long long end,
                        long long pos) {
    // Both ends are included: 2 to 4 is three elements. An end before the start gives a count of 0
    // or less, which can pass the check and then copies nothing.
    const long long count = end - start + 1;
    // Refused too when end - start, computed in int, would overflow.
    return start < 0 || start >= source.length() || end >= source.length() || pos < 0 ||
           end - start < INT_MIN || pos + count > r.length();
}

int range_copy(Matrix& r, Matrix source, long long start, long long end, long long pos,
               std::string& err) {
    if (refuses_range_copy(r, source, start, end, pos)) {
        err += report(location(r.class_name, "Copy(NVector, int, int, int)"), kRange);
        return 1;
    }
    const long long count = end - start + 1;
    // Buffering keeps overlapping copies right: elements 0 to 2 of a, b, c, d copied to position 1
    // give a, a, b, c, where a direct forward loop would repeat a.
    std::vector<double> range;
    for (long long k = 0; k < count; ++k) {
        range.push_back(source.read(start + k));
    }
    for (long long k = 0; k < count; ++k) {
        r.write(pos + k, range[static_cast<std::size_t>(k)]);
    }
    return 0;
}

const char* name_of(Solver s) {
    switch (s) {
        case Solver::Solve:
            return "Solve";
        case Solver::Inverse:
            return "Inverse";
        case Solver::Cholesky:
            return "Cholesky";
        case Solver::CholeskySolve:
            return "Cholesky_Solve";
        case Solver::LeastSquares:
            break;
    }
    return "Least_Squares";
}

namespace {

using norvalin_test::reference::Dense;

Dense dense_of(const Matrix& m) {
    // The dimensions are narrowed to int and must not be negative; both callers check the sign
    // before coming here.
    Dense d(static_cast<int>(m.rows), static_cast<int>(m.columns));
    for (std::size_t i = 0; i < d.v.size(); ++i) {
        d.v[i] = m.get(static_cast<long long>(i));
    }
    return d;
}

bool one_operand(Solver s) {
    return s == Solver::Inverse || s == Solver::Cholesky;
}

}  // namespace

bool refuses_solver_shape(Solver s, const Matrix& t, const Matrix& a, const Matrix& b) {
    // For the operations without a right-hand side, a stands in for b, which makes the target rule
    // below demand a's own square shape.
    const Matrix& rhs = one_operand(s) ? a : b;
    // Least squares takes a tall or square a: 5 x 2 with b 5 x 3 needs t 2 x 3. The others need a
    // square a: 3 x 3 with b 3 x 2 needs t 3 x 2.
    const bool fits = s == Solver::LeastSquares
                          ? a.columns >= 0 && a.rows >= a.columns && b.rows == a.rows &&
                                b.columns >= 0 && t.rows == a.columns && t.columns == b.columns
                          : a.rows >= 0 && a.columns == a.rows && rhs.rows == a.rows &&
                                rhs.columns >= 0 && t.rows == rhs.rows && t.columns == rhs.columns;
    return !fits;
}

int solve(Solver s, Matrix& t, Matrix a, Matrix b, std::string& err) {
    namespace reference = norvalin_test::reference;
    const std::string at = location(t.class_name, name_of(s));
    if (refuses_solver_shape(s, t, a, b)) {
        err += report(at, size_message(name_of(s)));
        return 1;
    }
    // No unknowns means success without calling a solver. A b without columns does not return
    // here, so a is still handed to the solver.
    if (a.columns == 0) {
        return 0;
    }
    Dense x;
    bool done = false;
    const char* refusal = kSingular;
    switch (s) {
        case Solver::Solve:
            done = reference::solve(dense_of(a), dense_of(b), x);
            break;
        case Solver::Inverse: {
            // The inverse is found by solving with the identity as right-hand side. Only the
            // diagonal is set, so this relies on a new Dense holding zeros.
            Dense unit(static_cast<int>(a.rows), static_cast<int>(a.rows));
            for (int i = 0; i < unit.rows; ++i) {
                unit(i, i) = 1.0;
            }
            done = reference::solve(dense_of(a), unit, x);
            break;
        }
        case Solver::Cholesky:
            done = reference::cholesky(dense_of(a), x);
            refusal = kNotPositiveDefinite;
            break;
        case Solver::CholeskySolve:
            done = reference::cholesky_solve(dense_of(a), dense_of(b), x);
            refusal = kNotPositiveDefinite;
            break;
        case Solver::LeastSquares:
            done = reference::least_squares(dense_of(a), dense_of(b), x);
            refusal = kRankDeficient;
            break;
    }
    // The solution is built in x, apart from t, so a failed solve leaves t unchanged and t may
    // share storage with a or b.
    if (!done) {
        err += report(at, refusal);
        return 1;
    }
    for (std::size_t i = 0; i < x.v.size(); ++i) {
        t.set(static_cast<long long>(i), x.v[i]);
    }
    return 0;
}

double determinant(const Matrix& m, std::string& err) {
    // A 0 x 0 matrix counts as square and goes on to the reference. The NaN returned on refusal
    // compares unequal to itself, so test it with isnan.
    if (m.rows < 0 || m.columns != m.rows) {
        err += report(location(m.class_name, "Determinant"), kNotSquare);
        return std::numeric_limits<double>::quiet_NaN();
    }
    return norvalin_test::reference::determinant(dense_of(m));
}

}  // namespace norvalin_model
