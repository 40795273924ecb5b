# SPDX-License-Identifier: MIT
# Compiles dropped.cpp and checks that the compiler warns of a dropped status on exactly the
# lines marked "dropped": every status added since 1.0.0 is [[nodiscard]], and no status
# released in 1.0.0 is.
#
#   cmake -DCXX=<compiler> -DSOURCE_INCLUDE=<library/> -DGENERATED_INCLUDE=<build/include>
#         -DSOURCE=<dropped.cpp> -DOUTPUT=<object file> -P dropped_status.cmake

cmake_minimum_required(VERSION 3.25)

file(STRINGS "${SOURCE}" lines)
set(expected "")
set(number 0)
foreach(line IN LISTS lines)
  math(EXPR number "${number} + 1")
  if(line MATCHES "// dropped$")
    list(APPEND expected ${number})
  endif()
endforeach()

execute_process(
  COMMAND "${CXX}" -std=c++17 -Wall -Wextra -Wno-unused-parameter -I "${SOURCE_INCLUDE}"
          -I "${GENERATED_INCLUDE}" -c "${SOURCE}" -o "${OUTPUT}"
  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(NOT status STREQUAL "0")
  message(FATAL_ERROR "${CXX}: dropped.cpp does not compile:\n${output}")
endif()

get_filename_component(name "${SOURCE}" NAME)
string(REGEX MATCHALL "${name}:[0-9]+:[0-9]+: warning: ignoring return value[^\n]*" warnings
       "${output}")
set(warned "")
foreach(warning IN LISTS warnings)
  string(REGEX REPLACE "^${name}:([0-9]+):.*" "\\1" at "${warning}")
  list(APPEND warned ${at})
endforeach()
list(REMOVE_DUPLICATES warned)
list(SORT warned COMPARE NATURAL)
if(NOT warned STREQUAL expected)
  message(FATAL_ERROR "${CXX}: dropped statuses warned on lines ${warned}, expected ${expected}:\n"
                      "${output}")
endif()
