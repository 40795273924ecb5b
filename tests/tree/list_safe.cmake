# SPDX-License-Identifier: MIT
# Text as a CMake list of lines, and back: ";" and square brackets would split or join list
# elements, so they travel as <semicolon>, <open> and <close>.

# The lines of `text`, list-safe, into `out`.
function(norvalin_lines text out)
  string(REPLACE ";" "<semicolon>" text "${text}")
  string(REPLACE "[" "<open>" text "${text}")
  string(REPLACE "]" "<close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(${out} "${lines}" PARENT_SCOPE)
endfunction()

# The variable named `var` with the list-safe marks turned back into their characters.
function(norvalin_restore var)
  string(REPLACE "<semicolon>" ";" value "${${var}}")
  string(REPLACE "<open>" "[" value "${value}")
  string(REPLACE "<close>" "]" value "${value}")
  set(${var} "${value}" PARENT_SCOPE)
endfunction()
