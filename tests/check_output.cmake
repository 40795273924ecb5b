# SPDX-License-Identifier: MIT
# Runs PROGRAM and requires exit status 0, standard output equal to the file EXPECTED_OUT
# and standard error equal to the file EXPECTED_ERR (empty when it is not given or does
# not exist). EMULATOR, when given, is the command line that runs PROGRAM (a cross
# build's emulator). Used by the tests of the demonstration program and of the examples.

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND ${EMULATOR} "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(READ "${EXPECTED_OUT}" expected_out)
set(expected_err "")
if(EXPECTED_ERR AND EXISTS "${EXPECTED_ERR}")
  file(READ "${EXPECTED_ERR}" expected_err)
endif()
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${PROGRAM} exited with ${status}")
endif()
if(NOT out STREQUAL expected_out)
  message(FATAL_ERROR "standard output differs.\n--- expected\n${expected_out}--- got\n${out}")
endif()
if(NOT err STREQUAL expected_err)
  message(FATAL_ERROR "standard error differs.\n--- expected\n${expected_err}--- got\n${err}")
endif()
