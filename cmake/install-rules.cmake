# SPDX-License-Identifier: MIT
# Install rules: the library, its headers under include/norvalin, a CMake package
# `Norvalin` (find_package(Norvalin 1 CONFIG REQUIRED), target Norvalin::norvalin), a
# pkg-config file, the licence and, optionally, the demonstration program. The same package
# files are also written into the build tree, so a build directory can serve as
# Norvalin_DIR. Everything but the demo is the component "Development", which is what the
# Debian package holds.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(NORVALIN_INSTALL_CMAKEDIR "${CMAKE_INSTALL_LIBDIR}/cmake/Norvalin"
    CACHE STRING "Install directory of Norvalin's CMake package files, relative to the prefix")
mark_as_advanced(NORVALIN_INSTALL_CMAKEDIR)
# On by default only for Norvalin's own build; a project that builds Norvalin as a
# dependency does not install its demo.
option(NORVALIN_INSTALL_DEMO "Install the demonstration program" ${PROJECT_IS_TOP_LEVEL})

# The consumer's include directory is include/norvalin, so `#include <NMatrix.h>` reads
# the same in the install tree as in the build tree (library/).
# Installing a Debug and a Release build into one prefix keeps both libraries (the Debug
# one as libnorvalind) and both configurations' NorvalinTargets-<config>.cmake, so each
# consumer links the library of its own build type.
install(TARGETS norvalin norvalin_reproducible
  EXPORT NorvalinTargets
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT Development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT Development
  FILE_SET HEADERS DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/norvalin COMPONENT Development)

install(EXPORT NorvalinTargets
  NAMESPACE Norvalin::
  DESTINATION ${NORVALIN_INSTALL_CMAKEDIR}
  COMPONENT Development)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE
  DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/norvalin
  COMPONENT Development)

configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/NorvalinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/install-files/NorvalinConfig.cmake
  INSTALL_DESTINATION ${NORVALIN_INSTALL_CMAKEDIR})
write_basic_package_version_file(
  ${PROJECT_BINARY_DIR}/NorvalinConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES
  ${PROJECT_BINARY_DIR}/install-files/NorvalinConfig.cmake
  ${PROJECT_BINARY_DIR}/NorvalinConfigVersion.cmake
  DESTINATION ${NORVALIN_INSTALL_CMAKEDIR}
  COMPONENT Development)

# Build tree: Norvalin_DIR=<build directory> finds the freshly built library.
export(EXPORT NorvalinTargets
  NAMESPACE Norvalin::
  FILE ${PROJECT_BINARY_DIR}/NorvalinTargets.cmake)
configure_package_config_file(
  ${CMAKE_CURRENT_LIST_DIR}/NorvalinConfig.cmake.in
  ${PROJECT_BINARY_DIR}/NorvalinConfig.cmake
  INSTALL_DESTINATION ${PROJECT_BINARY_DIR}
  INSTALL_PREFIX ${PROJECT_BINARY_DIR})

# pkg-config: the prefix is found relative to the .pc file, so the installed tree can be
# moved. The OpenMP runtime is needed only to link the static library (pkg-config
# --static). A Debug build installs norvalind.pc for libnorvalind beside norvalin.pc.
set(norvalin_pc_dir "${CMAKE_INSTALL_LIBDIR}/pkgconfig")
if(IS_ABSOLUTE "${norvalin_pc_dir}")
  set(NORVALIN_PC_PREFIX "${CMAKE_INSTALL_PREFIX}")
else()
  file(RELATIVE_PATH norvalin_pc_up "/prefix/${norvalin_pc_dir}" "/prefix")
  string(REGEX REPLACE "/$" "" norvalin_pc_up "${norvalin_pc_up}")
  set(NORVALIN_PC_PREFIX "\${pcfiledir}/${norvalin_pc_up}")
endif()
foreach(dir LIBDIR INCLUDEDIR)
  if(IS_ABSOLUTE "${CMAKE_INSTALL_${dir}}")
    set(NORVALIN_PC_${dir} "${CMAKE_INSTALL_${dir}}")
  else()
    set(NORVALIN_PC_${dir} "\${prefix}/${CMAKE_INSTALL_${dir}}")
  endif()
endforeach()
string(REPLACE ";" " " NORVALIN_PC_LIBS_PRIVATE "${NORVALIN_OPENMP_RUNTIME}")
# What Norvalin::reproducible gives a CMake consumer, as a variable a pkg-config consumer
# asks for: pkg-config --variable=reproducible_cflags norvalin.
string(REPLACE ";" " " NORVALIN_PC_REPRODUCIBLE_CFLAGS "${NORVALIN_REPRODUCIBLE_FLAGS}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/norvalin.pc.in ${PROJECT_BINARY_DIR}/norvalin.pc.in @ONLY)
set(norvalin_pc_file
    "${PROJECT_BINARY_DIR}/pkgconfig-$<CONFIG>/$<TARGET_FILE_BASE_NAME:norvalin>.pc")
file(GENERATE OUTPUT "${norvalin_pc_file}" INPUT ${PROJECT_BINARY_DIR}/norvalin.pc.in)
install(FILES "${norvalin_pc_file}" DESTINATION ${norvalin_pc_dir} COMPONENT Development)

# The program is called "test", so it goes to libexec/norvalin rather than onto the PATH,
# where it would shadow the system's test command.
if(NORVALIN_INSTALL_DEMO AND TARGET norvalin_demo)
  set(norvalin_demo_dir "${CMAKE_INSTALL_LIBEXECDIR}/norvalin")
  if(norvalin_type STREQUAL "SHARED_LIBRARY" AND NOT IS_ABSOLUTE "${norvalin_demo_dir}"
     AND NOT IS_ABSOLUTE "${CMAKE_INSTALL_LIBDIR}")
    file(RELATIVE_PATH norvalin_to_lib "/prefix/${norvalin_demo_dir}"
         "/prefix/${CMAKE_INSTALL_LIBDIR}")
    set_target_properties(norvalin_demo PROPERTIES INSTALL_RPATH "\$ORIGIN/${norvalin_to_lib}")
  endif()
  install(TARGETS norvalin_demo RUNTIME DESTINATION ${norvalin_demo_dir} COMPONENT Demo)
endif()

if(PROJECT_IS_TOP_LEVEL)
  include(${CMAKE_CURRENT_LIST_DIR}/package-rules.cmake)
endif()
