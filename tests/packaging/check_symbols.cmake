# SPDX-License-Identifier: MIT
# Fails unless every dynamic symbol that the shared library LIBRARY defines belongs to the
# public interface declared by the headers in INCLUDE (an installed include/norvalin):
# a member, vtable or typeinfo of a class declared `class NORVALIN_EXPORT <name>`, or a
# function directly in one of the headers' namespaces whose name the headers declare.
# Internal functions (Norvalin::kernels), standard-library instantiations and anything
# else fail the check.
#
#   cmake -DLIBRARY=<libnorvalin.so> -DINCLUDE=<dir> -DNM=<nm> -P check_symbols.cmake

cmake_minimum_required(VERSION 3.25)

file(GLOB headers "${INCLUDE}/*.h")
set(classes "")
set(namespaces "")
set(declarations "")
foreach(header IN LISTS headers)
  file(READ "${header}" text)
  string(APPEND declarations "${text}")
  string(REGEX MATCHALL "class NORVALIN_EXPORT [A-Za-z_][A-Za-z0-9_]*" found "${text}")
  foreach(match IN LISTS found)
    string(REGEX REPLACE ".* " "" match "${match}")
    list(APPEND classes ${match})
  endforeach()
  string(REGEX MATCHALL "namespace [A-Za-z_][A-Za-z0-9_]* {" found "${text}")
  foreach(match IN LISTS found)
    string(REGEX REPLACE "namespace ([A-Za-z0-9_]+) {" "\\1" match "${match}")
    list(APPEND namespaces ${match})
  endforeach()
endforeach()
list(REMOVE_DUPLICATES classes)
list(REMOVE_DUPLICATES namespaces)
if(NOT classes)
  message(FATAL_ERROR "no exported class declared in ${INCLUDE}")
endif()
list(JOIN classes "|" class_pattern)
list(JOIN namespaces "|" namespace_pattern)

execute_process(COMMAND "${NM}" -D --defined-only -C "${LIBRARY}"
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${NM} failed on ${LIBRARY}: ${error}")
endif()
string(REPLACE ";" "<semicolon>" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")

set(count 0)
set(foreign "")
foreach(line IN LISTS lines)
  # "<address> <type> <name>"; the name may contain blanks.
  if(NOT line MATCHES "^[0-9a-fA-F]+ [A-Za-z] (.+)$")
    continue()
  endif()
  set(symbol "${CMAKE_MATCH_1}")
  math(EXPR count "${count} + 1")
  string(REGEX REPLACE "^(typeinfo for|typeinfo name for|vtable for|VTT for) " "" name
                       "${symbol}")
  set(public FALSE)
  if(name MATCHES "^Norvalin::((${namespace_pattern})::)*(${class_pattern})::")
    set(public TRUE)
  elseif(name MATCHES "^Norvalin::((${namespace_pattern})::)*(${class_pattern})$"
         AND NOT name STREQUAL symbol)
    set(public TRUE)  # vtable or typeinfo of a public class
  elseif(name MATCHES "^Norvalin::((${namespace_pattern})::)*([A-Za-z_][A-Za-z0-9_]*)\\(")
    string(FIND "${declarations}" "${CMAKE_MATCH_3}(" at)
    if(at GREATER -1)
      set(public TRUE)  # a free function that the headers declare
    endif()
  elseif(name MATCHES "^Norvalin::((${namespace_pattern})::)*operator")
    set(public TRUE)
  endif()
  if(NOT public)
    string(REPLACE "<semicolon>" ";" symbol "${symbol}")
    string(APPEND foreign "\n  ${symbol}")
  endif()
endforeach()

if(count EQUAL 0)
  message(FATAL_ERROR "${LIBRARY} defines no dynamic symbol")
endif()
if(foreign)
  message(FATAL_ERROR "${LIBRARY} exports names outside the public interface "
                      "(classes ${classes}):${foreign}")
endif()
message(STATUS "${count} dynamic symbols, all of the public classes ${classes}")
