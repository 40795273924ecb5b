# SPDX-License-Identifier: MIT
# Runs PROGRAM (through EMULATOR when given) with OMP_NUM_THREADS 1, 2 and 7 and requires
# exit status 0, a digest line for each operation and the same output every time.

cmake_minimum_required(VERSION 3.25)

set(first "")
foreach(threads 1 2 7)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env OMP_NUM_THREADS=${threads} ${EMULATOR}
                          "${PROGRAM}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${PROGRAM} with ${threads} threads exited with ${status}\n${err}")
  endif()
  if(NOT out MATCHES "^([^\n]+ [0-9]+ cases  [0-9a-f]+\n)+$")
    message(FATAL_ERROR "${PROGRAM} printed no digest lines:\n${out}${err}")
  endif()
  if(first STREQUAL "")
    set(first "${out}")
  elseif(NOT out STREQUAL first)
    message(FATAL_ERROR "digests with ${threads} threads differ from 1 thread's.\n"
                        "--- 1 thread\n${first}--- ${threads} threads\n${out}")
  endif()
endforeach()
