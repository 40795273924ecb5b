# SPDX-License-Identifier: MIT
# Fails unless every tracked source file opens with the licence line in its language's
# comment form (after a "#!" line for scripts):
#   // SPDX-License-Identifier: MIT     C++ sources and headers
#   # SPDX-License-Identifier: MIT      CMake, shell, Python, gnuplot, pkg-config templates
#   /* SPDX-License-Identifier: MIT */  linker scripts
# Source files are those with these extensions and the extensionless scripts of .ci/ and
# bench/ (every tracked file starting with "#!"); data, documentation and JSON are not.
#
#   cmake -DSOURCE=<source tree> -DGIT=<git> -P check_spdx.cmake

cmake_minimum_required(VERSION 3.25)

execute_process(COMMAND "${GIT}" -C "${SOURCE}" ls-files --cached --others --exclude-standard
                RESULT_VARIABLE status OUTPUT_VARIABLE listing ERROR_VARIABLE error)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "git ls-files failed: ${error}")
endif()
string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" files "${listing}")

set(cpp_line "// SPDX-License-Identifier: MIT")
set(hash_line "# SPDX-License-Identifier: MIT")
set(c_line "/* SPDX-License-Identifier: MIT */")
set(checked 0)
set(missing "")
foreach(file IN LISTS files)
  if(file STREQUAL "" OR NOT EXISTS "${SOURCE}/${file}" OR IS_DIRECTORY "${SOURCE}/${file}")
    continue()  # deleted in the working tree, or a submodule
  endif()
  get_filename_component(name "${file}" NAME)
  set(expected "")
  if(name MATCHES "\\.(cpp|cc|cxx|h|hpp|h\\.in)$")
    set(expected "${cpp_line}")
  elseif(name STREQUAL "CMakeLists.txt" OR name MATCHES "\\.(cmake|cmake\\.in|sh|py|gp|pc\\.in)$")
    set(expected "${hash_line}")
  elseif(name MATCHES "\\.map$")
    set(expected "${c_line}")
  endif()
  file(STRINGS "${SOURCE}/${file}" lines LIMIT_COUNT 2)
  list(LENGTH lines count)
  set(line "")
  if(count GREATER 0)
    list(GET lines 0 line)
  endif()
  if(line MATCHES "^#!")
    if(NOT expected)
      set(expected "${hash_line}")  # an extensionless script
    endif()
    set(line "")
    if(count GREATER 1)
      list(GET lines 1 line)
    endif()
  endif()
  if(NOT expected)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  if(NOT line STREQUAL expected)
    string(APPEND missing "\n  ${file} (wants \"${expected}\")")
  endif()
endforeach()

if(missing)
  message(FATAL_ERROR "source files without the licence line:${missing}")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source file found under ${SOURCE}")
endif()
message(STATUS "${checked} source files, each with its licence line")
