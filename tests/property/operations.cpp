// SPDX-License-Identifier: MIT
// Property suite: the names and result texts of the operations.
#include <cmath>
#include <cstddef>
#include <ios>
#include <sstream>
#include <string>

#include "property.h"
#include "support/bits.h"

namespace norvalin_property {

// Puts operations and their results into words and tells which kinds count as solvers. The name
// table is indexed by the numeric value of a Kind, so its entries must stand in the order of the
// enum; the assertion after it checks their number but not their order. status and value build the
// result strings that runs store in an Outcome, so a change to their format has to reach every run
// alike.
const char* const kKindNames[] = {
    "WrapMatrix",    "OwnMatrix",     "DefaultMatrix", "MakeVector",    "DefaultVector",
    "CopyConstruct", "Destroy",       "Name",          "Describe",      "Fill",
    "Reshape",       "Copy",          "Assign",        "AssignVector",  "Add",
    "Sub",           "Multi",         "Plus",          "Minus",         "Times",
    "ScalarLeft",    "ScalarRight",   "ScalarInPlace", "Get",           "Set",
    "Norm",          "Dot",           "Cross",         "RangeCopy",     "Print",
    "Zeros",         "MoveConstruct", "CompoundAdd",   "CompoundScale", "Negate",
    "Equal",         "Hadamard",      "TransposeInto", "TransposeNew",  "Identity",
    "GetLine",       "SetLine",       "Reduce",        "Solve",         "Determinant",
    "Inverse",       "Cholesky",      "CholeskySolve", "LeastSquares",
    "Norm1Inf",      "LogAbsDeterminant", "TriangularSolve", "ExpertSolve", "SolverValue",
    "FactorSolve",   "FillRandom",    "Block",
    "ViewRows",      "Function",      "LineSums",      "Broadcast",     "Extreme",
    "DotAny",        "Swap",          "Values",        "SymmetricEigen", "SingularValues",
    "GeneralEigen"};
static_assert(sizeof kKindNames / sizeof kKindNames[0] == static_cast<std::size_t>(Kind::kCount),
              "one name per kind");

std::string describe(const Op& op) {
    std::ostringstream os;
    os << kKindNames[static_cast<int>(op.kind)] << " t=" << op.t << " a=" << op.a << " b=" << op.b
       << " i=(" << op.i[0] << "," << op.i[1] << "," << op.i[2] << "," << op.i[3] << ") x=" << op.x
       << " array=" << op.array << "+" << op.offset << " flag=" << op.flag;
    if (!op.text.empty()) {
        os << " text=\"" << op.text << "\"";
    }
    return os.str();
}

std::string status(int s) {
    return "int " + std::to_string(s);
}
std::string value(double v) {
    std::ostringstream os;
    // Tested before the bits are written, because NaNs of different sign or payload would
    // otherwise give different texts.
    if (std::isnan(v)) {
        return "double nan";
    }
    // Hexadecimal floating point shows the value without rounding: 1.5 reads 0x1.8p+0, followed by
    // its bit pattern 3ff8000000000000.
    os << "double " << std::hexfloat << v << " bits " << std::hex << norvalin_test::bits(v);
    return os.str();
}

// These kinds write their solution into an existing receiver. SolverValue puts a new object in the
// slot and Determinant returns a number, so neither belongs here.
bool is_solver(Kind k) {
    return k == Kind::Solve || k == Kind::Inverse || k == Kind::Cholesky ||
           k == Kind::CholeskySolve || k == Kind::LeastSquares || k == Kind::TriangularSolve ||
           k == Kind::ExpertSolve || k == Kind::FactorSolve;
}

}  // namespace norvalin_property
