# SPDX-License-Identifier: MIT
# Compile settings shared by Norvalin's own targets.

include(CheckCXXSourceCompiles)

# On 32-bit x86 the compilers default to x87 arithmetic, which keeps intermediates in 80
# bits and rounds twice: the results would differ from every other target. SSE2
# arithmetic rounds each operation to double once, as everywhere else; without it the
# build stops here.
check_cxx_source_compiles("
#if !defined(__i386__) && !defined(_M_IX86)
#error not 32-bit x86
#endif
int main() { return 0; }" NORVALIN_TARGET_X86_32)
set(NORVALIN_SSE2_MATH_FLAGS "")
if(NORVALIN_TARGET_X86_32)
  set(sse2_math_test "
#if !defined(__SSE2_MATH__) && !(defined(_M_IX86_FP) && _M_IX86_FP >= 2)
#error x87 arithmetic
#endif
int main() { return 0; }")
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    set(CMAKE_REQUIRED_FLAGS "-msse2 -mfpmath=sse")
    check_cxx_source_compiles("${sse2_math_test}" NORVALIN_HAS_SSE2_MATH)
    unset(CMAKE_REQUIRED_FLAGS)
    set(NORVALIN_SSE2_MATH_FLAGS -msse2 -mfpmath=sse)
  else()
    check_cxx_source_compiles("${sse2_math_test}" NORVALIN_HAS_SSE2_MATH)
  endif()
  if(NOT NORVALIN_HAS_SSE2_MATH)
    message(FATAL_ERROR
      "Norvalin on 32-bit x86 needs SSE2 floating-point arithmetic (-msse2 -mfpmath=sse), "
      "and ${CMAKE_CXX_COMPILER} does not provide it. x87 arithmetic keeps 80-bit "
      "intermediates and would give results whose bits differ from every other target.")
  endif()
endif()

# No multiply and add may be fused, whatever the compiler or -march, and no intermediate
# is kept wider than double: results must be reproducible bit for bit. The same flags serve
# the library, its checks and, through Norvalin::reproducible, a consumer's own code.
set(NORVALIN_REPRODUCIBLE_FLAGS "")
if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
  set(NORVALIN_REPRODUCIBLE_FLAGS -ffp-contract=off ${NORVALIN_SSE2_MATH_FLAGS})
endif()

function(norvalin_strict_fp target)
  target_compile_options(${target} PRIVATE ${NORVALIN_REPRODUCIBLE_FLAGS})
endfunction()

# Extra warnings for the project's own targets only; never propagated to consumers.
# Warnings become errors through CMAKE_COMPILE_WARNING_AS_ERROR (set by the presets).
function(norvalin_warnings target)
  if(NORVALIN_WARNINGS AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()

# What a cmake -P script that runs one of the project's programs needs to run it: empty in
# a native build, "-DEMULATOR=<emulator command line>" in a cross build.
set(NORVALIN_EMULATOR_ARG "")
if(CMAKE_CROSSCOMPILING AND CMAKE_CROSSCOMPILING_EMULATOR)
  string(REPLACE ";" "\\;" emulator_list "${CMAKE_CROSSCOMPILING_EMULATOR}")
  set(NORVALIN_EMULATOR_ARG "-DEMULATOR=${emulator_list}")
endif()
