// SPDX-License-Identifier: MIT
// Reference model: every operation of the library on model matrices. Each returns what
// the library returns (a status 0 or 1, a value or a new matrix), changes its receiver as
// the library changes it and appends the report of a refusal to `err`. Operands are taken
// by value where the receiver may be one of them: the operand keeps the shape it had when
// the operation began, while the elements it shares with the receiver stay shared.
// The refusal predicates (refuses_*) say when an operation refuses, on its operands alone.
#ifndef NORVALIN_TESTS_MODEL_OPERATIONS_H
#define NORVALIN_TESTS_MODEL_OPERATIONS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "matrix.h"

namespace norvalin_model {

// Constructors (storage.cpp).

/// NMatrix(rows, columns, array + offset): wraps the caller's array.
Matrix wrapped(long long rows, long long columns, std::shared_ptr<Block> array, std::size_t offset);
/// NMatrix(rows, columns, nullptr): an owned buffer of indeterminate elements.
Matrix owned(long long rows, long long columns);
/// NMatrix(rows, columns): an owned buffer of zeros.
Matrix zeros(long long rows, long long columns);
/// NMatrix() or NVector(): no shape, no buffer.
Matrix empty(bool vector);
/// NVector(n, code, array): a row (code 1) or column (code 0) vector over the caller's
/// array or (array null) an owned buffer; any other code is reported and leaves a row.
Matrix new_vector(long long n, int code, std::shared_ptr<Block> array, std::size_t offset,
                  std::string& err);
/// The copy constructor of NMatrix or (class_name "NVector") NVector.
Matrix copy_constructed(const Matrix& source, const char* class_name);
/// NMatrix(NMatrix&&): takes the source's state, which is left empty and unnamed.
Matrix moved(Matrix& source);

// Storage, copying and assignment (storage.cpp).

/// Fill(x): 1 without a buffer (silently), else 0.
int fill(Matrix& m, double x);
bool refuses_reshape(const Matrix& m, long long rows, long long columns);
int reshape(Matrix& m, long long rows, long long columns, std::string& err);
/// Copy(from): never refused; a receiver of another shape gets a fresh owned buffer.
int copy(Matrix& to, Matrix from);
/// operator=: copies when the shapes agree, else reports; returns the copy of the receiver.
Matrix assign(Matrix& to, Matrix from, std::string& err);
/// Get(r, c) and Set(r, c, x).
double get(const Matrix& m, long long r, long long c);
void set(Matrix& m, long long r, long long c, double x);

// Arithmetic (arithmetic.cpp).

enum class Elementwise { Add, Sub, Hadamard };
/// The operation's name in its report location ("Add", "Sub", "Hadamard").
const char* name_of(Elementwise op);
bool refuses_elementwise(const Matrix& out, const Matrix& a, const Matrix& b);
/// Add, Sub and Hadamard: out = a op b element by element.
int elementwise(Matrix& out, Matrix a, Matrix b, Elementwise op, std::string& err);
bool refuses_multi(const Matrix& out, const Matrix& a, const Matrix& b);
/// Multi: out = a b by the textbook product; out may share storage with a or b.
int multi(Matrix& out, Matrix a, Matrix b, std::string& err);
/// operator+ and operator- (Elementwise::Add, Sub): a new owned matrix; zeros and a
/// report when the shapes differ.
Matrix plus_minus(const Matrix& l, const Matrix& r, Elementwise op, std::string& err);
/// operator*: a new owned matrix of l's rows and r's columns; zeros and a report when the
/// inner dimensions differ.
Matrix times(const Matrix& l, const Matrix& r, std::string& err);
/// Scalar_Product(x): every visited element times x.
void scale(Matrix& m, double x);
/// x * m and m * x: a new owned copy of m, scaled.
Matrix scaled(const Matrix& m, double x);
/// operator+= (subtract false) and operator-= (true): Add or Sub into the receiver.
void compound_add(Matrix& t, Matrix m, bool subtract, std::string& err);
/// operator*= (divide false) and operator/= (true).
void compound_scale(Matrix& m, double x, bool divide);
/// Unary operator-: a new owned copy with every sign flipped.
Matrix negated(const Matrix& m);
/// operator== (operator!= is its negation).
bool equal(const Matrix& l, const Matrix& r);

enum class Reduction { Sum, Trace, FrobeniusNorm, MaxAbs };
double reduce(const Matrix& m, Reduction which);

// Shape work, rows and columns (shape.cpp).

bool refuses_transpose(const Matrix& t, const Matrix& a);
/// Transpose(a) into t; t may share storage with a.
int transpose(Matrix& t, Matrix a, std::string& err);
/// Transpose(): a new owned matrix of the transposed shape.
Matrix transposed(const Matrix& a, std::string& err);
/// Identity(): 1 without a buffer (silently), else ones on the diagonal and zeros.
int identity(Matrix& m);
bool refuses_line(const Matrix& m, bool row, long long index);
/// Get_Row (row true) or Get_Column of m into out, which takes the line's shape.
int get_line(Matrix m, bool row, long long index, Matrix& out, std::string& err);
/// Set_Row (row true) or Set_Column of m from v's vector view.
int set_line(Matrix& m, bool row, long long index, Matrix v, std::string& err);

// Text (texts.cpp).

/// Print(per_line, scientific): `sticky` is standard output's scientific flag, set by a
/// scientific print for the rest of the process.
std::string print(const Matrix& m, int per_line, bool scientific, bool& sticky);

// Vectors (vectors.cpp).

double norm(const Matrix& v);
bool refuses_dot(const Matrix& first, const Matrix& second);
/// Dot_Product(first, second): -1.0 and a report when refused.
double dot(const Matrix& first, const Matrix& second, std::string& err);
bool refuses_cross(const Matrix& r, const Matrix& a, const Matrix& b);
/// r.Cross_Product(a, b); r may be a or b.
void cross(Matrix& r, Matrix a, Matrix b, std::string& err);
bool refuses_range_copy(const Matrix& r, const Matrix& source, long long start, long long end,
                        long long pos);
/// r.Copy(source, start, end, pos); the two may share storage.
int range_copy(Matrix& r, Matrix source, long long start, long long end, long long pos,
               std::string& err);

// Solvers, by the plain reference versions of solver_reference.h (solvers.cpp).

enum class Solver { Solve, Inverse, Cholesky, CholeskySolve, LeastSquares };
const char* name_of(Solver s);
bool refuses_solver_shape(Solver s, const Matrix& t, const Matrix& a, const Matrix& b);
/// t = the solution with operands a (and b, unused by Inverse and Cholesky).
int solve(Solver s, Matrix& t, Matrix a, Matrix b, std::string& err);
/// Determinant(): NaN and a report when m is not square.
double determinant(const Matrix& m, std::string& err);

// Kept factorisations, conditioning and value forms (factorisations.cpp).

/// Norm_1 (infinity false) and Norm_Inf: 0.0 without elements.
double matrix_norm(const Matrix& m, bool infinity);
/// Log_Abs_Determinant: NaN and a report, sign unchanged, when m is not square.
double log_abs_determinant(const Matrix& m, int& sign, std::string& err);
/// t.Triangular_Solve(tri, b, form); t may share storage with tri or b.
int triangular_solve(Matrix& t, Matrix tri, Matrix b, int form, std::string& err);
/// What Solve_Expert gives besides its receivers.
struct Expert {
    double reciprocal_condition = 0.0;
};
/// t.Solve_Expert(a, b, ...): forward and backward become 1 x k.
int solve_expert(Matrix& t, Matrix a, Matrix b, Expert& out, Matrix& forward, Matrix& backward,
                 std::string& err);
/// The value forms a.Solve(b), a.Inverse(), a.Cholesky(), a.Cholesky_Solve(b),
/// a.Least_Squares(b): a new owned matrix, zeros when refused.
Matrix solver_value(Solver s, const Matrix& a, const Matrix& b, std::string& err);
/// An NLU (cholesky false) or NCholesky: Factor(a), then Solve(x, b) (Solve_Transposed
/// when transposed) on the factored or, after a refusal, empty object, and the other
/// results of a factored one.
struct FactorOutcome {
    int factor = 0, solve = 0, zero_pivot = -1, sign = 0;
    double determinant = 0.0, log = 0.0, reciprocal_condition = 0.0;
};
FactorOutcome factor_solve(bool cholesky, bool transposed, Matrix a, Matrix b, Matrix& x,
                           std::string& err);
// Makers and the random stream (makers.cpp).

/// Word k (from 0) of the library's random stream for `seed`, and its conversions: the
/// derivation written out in docs/reproducibility.md.
std::vector<std::uint64_t> stream_words(std::uint64_t seed, long long count);
double unit_value(std::uint64_t word);
double range_value(double unit, double low, double high);
/// Ones, Constant, Linspace and the Random makers: new owned matrices.
Matrix constant(long long rows, long long columns, double value);
Matrix linspace(double first, double last, long long count);
Matrix random(long long rows, long long columns, std::uint64_t seed);
bool refuses_random_range(double low, double high);
Matrix random_range(long long rows, long long columns, std::uint64_t seed, double low,
                    double high, std::string& err);
/// Fill_Random(seed) and Fill_Random(seed, low, high) into m.
int fill_random(Matrix& m, std::uint64_t seed);
int fill_random_range(Matrix& m, std::uint64_t seed, double low, double high,
                      std::string& err);

// Files (files.cpp): what the writers write, and the readers' reports.

/// The bytes of Write_CSV, Write_Matrix_Market and Write_Npy for rows x columns elements
/// given row by row.
std::string csv_text(long long rows, long long columns, const std::vector<double>& elements);
std::string matrix_market_text(long long rows, long long columns,
                               const std::vector<double>& elements);
std::string npy_bytes(long long rows, long long columns, const std::vector<double>& elements);

/// The faults of the readers and writers, as their reports word them.
enum class File_Fault {
    Open, Read, Write, Not_Writable, Banner, Banner_Kind, Size_Line, Too_Large, Not_Square,
    Too_Short, Number, Out_Of_Range, Fields, Index, Upper_Entry, Missing_Entries,
    Extra_Entries, Ragged, Npy_Magic, Npy_Version, Npy_Header, Npy_Descr, Npy_Shape,
    Npy_Truncated, Npy_Trailing
};
/// The report of a file fault at "<class_name>::<operation>", where the input went wrong
/// being `where` ("line 3", "byte 8", a path, or empty).
std::string file_report(const std::string& class_name, const std::string& operation,
                        const std::string& where, File_Fault fault);
// Blocks (blocks.cpp).

bool refuses_view_rows(const Matrix& m, long long first, long long count, const Matrix& view);
/// View_Rows(first, count, view): view wraps rows first .. first + count - 1 of m.
int view_rows(const Matrix& m, long long first, long long count, Matrix& view, std::string& err);
bool refuses_block(const Matrix& m, long long row, long long column, long long rows,
                   long long columns);
/// Get_Block of m into out, which takes the block's shape as Get_Row's receiver does.
int get_block(Matrix m, long long row, long long column, long long rows, long long columns,
              Matrix& out, std::string& err);
/// Set_Block: the block of `block`'s shape at (row, column) of m takes its elements.
int set_block(Matrix& m, long long row, long long column, Matrix block, std::string& err);

// Element-wise functions (elementwise_functions.cpp).

enum class Function { Abs, Sqrt, Min, Max, Clamp };
/// The operation's name in its report location ("Abs", ..., "Elementwise_Min", "Clamp").
const char* name_of(Function f);
/// IEEE 754-2019 minimum and maximum: a NaN operand's NaN (x's first), -0.0 below +0.0.
double ieee_minimum(double x, double y);
double ieee_maximum(double x, double y);
bool refuses_function(const Matrix& out, const Matrix& a, const Matrix& b, Function f, double low,
                      double high);
/// Abs, Sqrt (b unused), Elementwise_Min, Elementwise_Max, Clamp (b unused; low, high).
int function(Matrix& out, Matrix a, Matrix b, Function f, double low, double high,
             std::string& err);
/// Apply(a, f): `given` false stands for an empty function.
int apply(Matrix& out, Matrix a, double (*f)(double), bool given, std::string& err);

// Row-wise and column-wise work (rowwise.cpp).

bool refuses_line_sums(const Matrix& m, bool by_rows, bool mean);
/// Row_Sums, Column_Sums (by_rows false), Row_Means and Column_Means (mean true) into out,
/// which takes the vector's shape as Get_Row's receiver does.
int line_sums(Matrix m, bool by_rows, bool mean, Matrix& out, std::string& err);
bool refuses_broadcast(const Matrix& out, const Matrix& a, const Matrix& v, bool along_rows);
/// Add_Row, Sub_Row, Hadamard_Row (along_rows) and the _Column forms: out = a op v.
int broadcast(Matrix& out, Matrix a, Matrix v, bool along_rows, Elementwise op, std::string& err);

// Extremes and mean (extremes.cpp).

/// Min (largest false) and Max: NaN and a report without elements.
double extreme(const Matrix& m, bool largest, std::string& err);
/// Min_Position and Max_Position: 1 and a report without elements, row and column kept.
int extreme_position(const Matrix& m, bool largest, long long& row, long long& column,
                     std::string& err);
/// Mean: NaN and a report without elements.
double mean(const Matrix& m, std::string& err);

// Values, the const dot product and the exchange (values.cpp).

/// NMatrix(rows, columns, values): an owned copy, 0.0 past the values, a report when the
/// number differs.
Matrix from_values(long long rows, long long columns, const std::vector<double>& values,
                   std::string& err);
/// NMatrix::Copy_Of(rows, columns, values); `values` null stands for a null pointer.
Matrix copy_of(long long rows, long long columns, const std::vector<double>* values,
               std::string& err);
/// To_Std_Vector.
std::vector<double> to_std_vector(const Matrix& m);
/// NVector(n, code) with zeros, and NVector(values, code).
Matrix vector_of(long long n, int code, const std::vector<double>* values, std::string& err);
/// NVector::Dot(first, second): NaN and a report on unequal lengths.
double dot_any(const Matrix& first, const Matrix& second, std::string& err);
/// swap(a, b): buffers, shapes and ownership exchanged, names kept.
void exchange(Matrix& a, Matrix& b);

}  // namespace norvalin_model

#endif  // NORVALIN_TESTS_MODEL_OPERATIONS_H
