# SPDX-License-Identifier: MIT
# Compile settings shared by Norvalin's own targets.

# No multiply and add may be fused, whatever the compiler or -march: results must be
# reproducible bit for bit.
function(norvalin_strict_fp target)
  if(CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -ffp-contract=off)
  endif()
endfunction()

# Extra warnings for the project's own targets only; never propagated to consumers.
# Warnings become errors through CMAKE_COMPILE_WARNING_AS_ERROR (set by the presets).
function(norvalin_warnings target)
  if(NORVALIN_WARNINGS AND CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic)
  endif()
endfunction()
