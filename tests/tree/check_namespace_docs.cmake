# SPDX-License-Identifier: MIT
# Doxygen reports an undocumented free function only when its namespace is documented, and
# never reports an undocumented namespace. So every namespace that the public headers open
# must carry a `///` comment at one of its openings, or the docs target would let its free
# functions through undocumented.
#
#   cmake -DHEADERS=<header;header;...> -P check_namespace_docs.cmake

cmake_minimum_required(VERSION 3.25)

set(namespaces "")
set(documented "")
foreach(header IN LISTS HEADERS)
  file(STRINGS "${header}" lines)
  set(previous "")
  foreach(line IN LISTS lines)
    if(line MATCHES "^[ \t]*namespace ([A-Za-z_][A-Za-z0-9_]*) {")
      set(namespace ${CMAKE_MATCH_1})
      list(APPEND namespaces ${namespace})
      if(previous MATCHES "^[ \t]*///")
        list(APPEND documented ${namespace})
      endif()
    endif()
    set(previous "${line}")
  endforeach()
endforeach()
list(REMOVE_DUPLICATES namespaces)
if(NOT namespaces)
  message(FATAL_ERROR "no namespace found in ${HEADERS}")
endif()
set(missing "")
foreach(namespace IN LISTS namespaces)
  if(NOT namespace IN_LIST documented)
    list(APPEND missing ${namespace})
  endif()
endforeach()
if(missing)
  message(FATAL_ERROR "namespaces without a /// comment at any opening: ${missing}")
endif()
message(STATUS "namespaces ${namespaces}, each documented")
