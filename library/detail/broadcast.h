// SPDX-License-Identifier: MIT
// Norvalin internal: one vector combined with every row or every column of a row-major
// array. Not installed, not part of the public interface.
//
// Purpose
//   broadcast  out(i, j) = a(i, j) op v[j] (along_rows) or a(i, j) op v[i], where op is
//              +, - or * (Combine::Add, Sub, Multiply).
//
// Arguments
//   out, a       rows x columns elements; out may be a, other partial overlaps are not
//                allowed.
//   v            columns (along_rows) or rows elements, read; it must not share storage
//                with out (the caller copies a vector that would).
//   rows, columns  the shape, both 1 or more.
//
// Refusal
//   None.
//
// Order of operations
//   One IEEE operation per element, row by row and in increasing j within a row.
#ifndef NORVALIN_DETAIL_BROADCAST_H
#define NORVALIN_DETAIL_BROADCAST_H

namespace Norvalin {
namespace kernels {

enum class Combine { Add, Sub, Multiply };

void broadcast(double* out, const double* a, const double* v, int rows, int columns,
               bool along_rows, Combine op);

}  // namespace kernels
}  // namespace Norvalin

#endif  // NORVALIN_DETAIL_BROADCAST_H
