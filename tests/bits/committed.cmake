# SPDX-License-Identifier: MIT
# Runs PROGRAM (through EMULATOR when given) with one OpenMP thread and requires its digests
# to be those committed in DIGESTS (lines starting with # are its header): a change of any
# operation's bits is a deliberate commit that regenerates the file.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${CMAKE_COMMAND} -E env OMP_NUM_THREADS=1 ${EMULATOR} "${PROGRAM}"
                RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} exited with ${status}\n${err}")
endif()
# The file without its comment lines, read as a string (not a list: no line is split).
file(READ "${DIGESTS}" committed)
string(REGEX REPLACE "\n#[^\n]*" "" committed "\n${committed}")
string(REGEX REPLACE "^\n" "" committed "${committed}")
if(committed STREQUAL "")
  message(FATAL_ERROR "${DIGESTS} holds no digest line")
endif()
if(NOT out STREQUAL committed)
  # The lines that differ, on standard output (that diff prints them unwrapped).
  file(WRITE digests.committed.txt "${committed}")
  file(WRITE digests.this-build.txt "${out}")
  execute_process(COMMAND diff -u digests.committed.txt digests.this-build.txt)
  message(FATAL_ERROR "the digests of this build differ from the committed ${DIGESTS}. If "
                      "the change of bits is deliberate, run .ci/bits.sh --regenerate and "
                      "commit the file with a CHANGELOG.md line naming the operations and why.")
endif()
