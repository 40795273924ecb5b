# SPDX-License-Identifier: MIT
# Compiles strict.cpp against the public headers through plain include paths, as a
# consumer using pkg-config or its own build would, with every warning that such consumers
# commonly turn into errors.
#
#   cmake -DCXX=<compiler> -DSOURCE_INCLUDE=<library/> -DGENERATED_INCLUDE=<build/include>
#         -DSOURCE=<strict.cpp> -DOUTPUT=<object file> -P strict_headers.cmake

cmake_minimum_required(VERSION 3.25)

foreach(level -O0 -O2)
  execute_process(
    COMMAND "${CXX}" -std=c++17 ${level} -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Werror
            -I "${SOURCE_INCLUDE}" -I "${GENERATED_INCLUDE}" -c "${SOURCE}" -o "${OUTPUT}"
    RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    message(FATAL_ERROR "${CXX} ${level}: the public headers are not clean:\n${output}")
  endif()
endforeach()
