# Runs an example and requires exit status 0, standard output equal to <EXPECTED>.out and
# standard error equal to <EXPECTED>.err (empty when that file does not exist).

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${PROGRAM}" RESULT_VARIABLE status OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
file(READ "${EXPECTED}.out" expected_out)
set(expected_err "")
if(EXISTS "${EXPECTED}.err")
  file(READ "${EXPECTED}.err" expected_err)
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
