# SPDX-License-Identifier: MIT
# The package of the library that embeds Norvalin: Norvalin's package is installed beside it.
include(CMakeFindDependencyMacro)
find_dependency(Norvalin 1 CONFIG)
include("${CMAKE_CURRENT_LIST_DIR}/GeometryTargets.cmake")
