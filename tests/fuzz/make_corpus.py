#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the seed corpus of norvalin_fuzz (tests/fuzz/corpus/). Each seed is a short program in
the harness's byte encoding; libFuzzer mutates them into everything else."""
import pathlib
import struct

# Operation codes (first byte of each operation, modulo 24) and operand encodings as read
# by the harness (fuzz_world.cpp, fuzz_input.cpp).
WRAP, OWN, VECTOR, DEFAULT = 0, 1, 2, 3
COPY_CONSTRUCT, DESTROY, FILL, RESHAPE, COPY, IN_PLACE, OPERATOR, SCALAR, ELEMENT, NAME, PRINT = range(4, 15)
VECTOR_OP = 15
FACTOR = 19
KERNELS, INITIALIZE, EVERYDAY, BLOCKS = 20, 21, 22, 23
# Modes of COPY, and of OPERATOR.
AS_MATRIX, ASSIGN, AS_VECTOR, ASSIGN_VECTOR = range(4)
PLUS, MINUS, TIMES, SCALAR_LEFT, SCALAR_RIGHT = range(5)


def small(v):      # unsigned byte
    return bytes([3, v])


def signed(v):     # signed byte
    return bytes([0, v & 0xFF])


def boundary(i):   # index into the harness's table of boundary values
    return bytes([2, i])


def word(v):       # raw 32-bit value
    return bytes([1]) + struct.pack('<i', v)


def real(v):       # raw 64-bit double
    return bytes([1]) + struct.pack('<d', v)


def new_array(first):   # a caller's array of exactly the wrapped length
    return bytes([0]) + real(first)


def view(k, offset):    # part of the caller's array made k-th
    return bytes([1, k, offset & 0xFF, offset >> 8])


B_201, B_1000, B_65536, B_INT_MAX, B_INT_MIN = 9, 11, 12, 14, 15

seeds = {
    'matrices': [
        bytes([WRAP, 0]) + small(3) + small(3) + new_array(1.0),
        bytes([OWN, 1]) + small(3) + small(3),
        bytes([FILL, 1]) + real(0.5),
        bytes([IN_PLACE, 1, 0, 1, 2]),        # Multi: slot 1 = slot 0 x slot 1 (aliased)
        bytes([IN_PLACE, 1, 0, 0, 0]),        # Add
        bytes([OPERATOR, 0, 1, 2, 3]),        # slot 3 = slot 0 * slot 1
        bytes([PRINT, 3]) + signed(-1) + bytes([0]),
        bytes([COPY, 3, 0, AS_MATRIX, 0]),
        bytes([RESHAPE, 0]) + small(1) + small(9),
        bytes([KERNELS, 1]),                  # the generic kernels from here on
        bytes([WRAP, 4]) + small(1) + small(3) + view(0, 3),   # row 1 of slot 0's array
        bytes([IN_PLACE, 4, 4, 0, 2]),        # Multi into storage shared with an operand
        bytes([OPERATOR, 4, 4, SCALAR_RIGHT, 5]) + real(-2.0),
        bytes([DEFAULT, 5, 0]),
        bytes([INITIALIZE, 5]) + small(2) + small(2) + bytes([0]),
        bytes([PRINT, 5]) + small(0) + bytes([0]),
        bytes([EVERYDAY, 0, 1, 2, 0]) + small(0),             # Identity of slot 0
        bytes([EVERYDAY, 1, 0, 2, 0]) + small(0),             # slot 1 = transpose of slot 0
        bytes([EVERYDAY, 0, 1, 0, 4]) + small(0),             # reductions and ==
        bytes([EVERYDAY, 0, 1, 0, 5]) + small(0) + bytes([0]),  # slot 0 += slot 1
        bytes([EVERYDAY, 0, 1, 3, 6]) + small(2) + bytes([1]),  # -slot 0 into slot 3
    ],
    'vectors': [
        bytes([VECTOR, 0]) + small(3) + small(0) + bytes([1]) + new_array(3.0),  # wrapped column
        bytes([VECTOR, 1]) + small(3) + small(1) + bytes([0]),         # owned row
        bytes([FILL, 1]) + real(2.0),
        bytes([VECTOR, 2]) + small(4) + signed(7) + bytes([1]) + view(0, 0),  # invalid code
        bytes([VECTOR_OP, 1, 1, 0, 1]),                                # Dot
        bytes([VECTOR_OP, 1, 1, 0, 2]),                                # Cross into an operand
        bytes([VECTOR_OP, 2, 2, 2, 3]) + small(0) + small(2) + small(1),  # overlapping range
        bytes([VECTOR_OP, 2, 0, 1, 3]) + signed(-1) + boundary(B_INT_MIN) + boundary(B_INT_MAX),
        bytes([VECTOR_OP, 0, 0, 0, 0]),                                # Norm
        bytes([COPY, 1, 0, AS_VECTOR, 0]),                             # whole-vector Copy
        bytes([COPY, 2, 0, ASSIGN_VECTOR, 0]),                         # vector assignment
    ],
    'threshold': [
        bytes([OWN, 0]) + small(1) + boundary(B_201),
        bytes([FILL, 0]) + real(-3.25),
        bytes([OWN, 1]) + small(3) + small(67),
        bytes([COPY, 1, 0, AS_MATRIX, 0]),                            # parallel copy, new shape
        bytes([OWN, 2]) + small(10) + small(20),
        bytes([COPY, 2, 2, ASSIGN, 3]),                                # assignment onto itself
        bytes([VECTOR, 3]) + boundary(B_1000) + small(1) + bytes([1]) + new_array(0.5),
        bytes([COPY_CONSTRUCT, 3, 4, 1]),
    ],
    'overflow': [
        bytes([OWN, 0]) + boundary(B_65536) + boundary(B_65536),       # count beyond int
        bytes([OWN, 0]) + signed(-2) + signed(-3),                     # negative dimensions
        bytes([OWN, 1]) + signed(-1) + small(5),                       # negative count
        bytes([DEFAULT, 2, 0]),
        bytes([RESHAPE, 2]) + boundary(B_65536) + boundary(B_65536),   # wraps to 0 in int
        bytes([RESHAPE, 2]) + small(0) + boundary(B_INT_MAX),
        bytes([RESHAPE, 0]) + signed(-3) + signed(-2),
        bytes([IN_PLACE, 0, 0, 0, 0]),
        bytes([COPY, 1, 0, AS_MATRIX, 0]),
        bytes([VECTOR, 3]) + word(-7) + small(0) + bytes([1]) + new_array(0.0),
        bytes([COPY, 4, 3, AS_MATRIX, 0]),
    ],
    'solvers': [
        bytes([WRAP, 0]) + small(3) + small(3) + new_array(0.5),
        bytes([ELEMENT, 0]) + struct.pack('<II', 0, 0) + real(4.0) + bytes([0]),
        bytes([OWN, 1]) + small(3) + small(1),
        bytes([FILL, 1]) + real(1.0),
        bytes([IN_PLACE, 1, 0, 1, 3]),        # Solve: slot 1 = slot 0 \ slot 1 (aliased)
        bytes([IN_PLACE, 0, 0, 0, 4]),        # Inverse of slot 0 into itself
        bytes([IN_PLACE, 0, 0, 0, 5]),        # Cholesky
        bytes([IN_PLACE, 1, 0, 1, 6]),        # Cholesky_Solve
        bytes([IN_PLACE, 1, 1, 1, 7]),        # Least_Squares 3 x 1 into 3 x 1: refused
        bytes([IN_PLACE, 0, 0, 0, 8]),        # Determinant
        bytes([IN_PLACE, 1, 0, 0, 3]),        # Solve into a receiver of the wrong shape
    ],
    'factorisations': [
        bytes([WRAP, 0]) + small(3) + small(3) + new_array(0.5),
        bytes([ELEMENT, 0]) + struct.pack('<II', 0, 0) + real(4.0) + bytes([0]),
        bytes([OWN, 1]) + small(3) + small(2),
        bytes([FILL, 1]) + real(1.0),
        bytes([FACTOR, 0, 0, 0, 0]),          # Norm_1 and Norm_Inf of slot 0
        bytes([FACTOR, 0, 0, 0, 1]),          # Log_Abs_Determinant of slot 0
        bytes([FACTOR, 1, 0, 1, 2, 5]),       # Triangular_Solve, upper unit-diagonal transposed
        bytes([FACTOR, 1, 0, 1, 3]),          # Solve_Expert into the right-hand side
        bytes([FACTOR, 1, 0, 1, 4, 0]),       # the value form of Solve
        bytes([FACTOR, 1, 0, 1, 5, 0, 1]),    # NLU, transposed solve
        bytes([FACTOR, 2, 0, 1, 5, 1]),       # NCholesky, into an empty slot's neighbour
    ],
    'blocks': [
        bytes([OWN, 0]) + small(4) + small(3),
        bytes([FILL, 0]) + real(1.5),
        bytes([WRAP, 1]) + small(3) + small(3) + new_array(2.0),
        bytes([VECTOR, 2]) + small(3) + small(1) + bytes([0]),          # owned row
        bytes([BLOCKS, 0, 1, 2, 0]) + small(1) + small(0) + small(2) + small(2),  # Get_Block
        bytes([BLOCKS, 1, 0, 2, 1]) + small(0) + small(1) + small(0) + small(0),  # Set_Block
        bytes([BLOCKS, 1, 0, 2, 2]) + small(1) + small(2),            # View_Rows into slot 0
        bytes([BLOCKS, 0, 0, 2, 3]) + small(1) + small(0) + real(-1.0) + real(1.0),  # Sqrt
        bytes([BLOCKS, 1, 1, 2, 3]) + small(4) + small(0) + real(-1.0) + real(1.0),  # Clamp
        bytes([BLOCKS, 1, 0, 2, 4]) + small(2) + small(0),            # Row_Means into slot 2
        bytes([BLOCKS, 1, 1, 2, 5]) + small(0) + small(0),            # Add_Row
        bytes([BLOCKS, 1, 0, 2, 6]) + small(0) + small(0),            # Min, Max, Mean
        bytes([BLOCKS, 1, 2, 2, 7]) + small(0) + small(0),            # Dot and swap
        bytes([BLOCKS, 0, 1, 2, 8]) + small(2) + small(3) + bytes([1, 6])
        + real(1.0) * 6 + bytes([0]),                                 # values, const l + a
    ],
    'operators': [
        bytes([OWN, 0]) + small(2) + small(3),
        bytes([FILL, 0]) + real(1.5),
        bytes([OWN, 1]) + small(3) + small(2),
        bytes([FILL, 1]) + real(-0.0),
        bytes([OPERATOR, 0, 1, PLUS, 2]),     # 2x3 + 3x2: refused, zeros
        bytes([OPERATOR, 0, 1, TIMES, 3]),    # 2x3 * 3x2
        bytes([OPERATOR, 0, 0, TIMES, 4]),    # 2x3 * 2x3: refused
        bytes([OPERATOR, 1, 1, SCALAR_LEFT, 5]) + real(float('inf')),
        bytes([SCALAR, 5]) + real(0.0),
        bytes([ELEMENT, 3]) + struct.pack('<II', 7, 9) + real(float('nan')) + bytes([2]),
        bytes([NAME, 3, 2]),
        bytes([PRINT, 5]) + small(1) + bytes([1]),
        bytes([DESTROY, 0]),
    ],
}

out = pathlib.Path(__file__).resolve().parent / 'corpus'
out.mkdir(exist_ok=True)
for name, ops in seeds.items():
    (out / name).write_bytes(b''.join(ops))
