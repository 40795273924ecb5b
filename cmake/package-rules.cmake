# SPDX-License-Identifier: MIT
# CPack: `cpack -G DEB` in a build directory makes libnorvalin-dev_<version>_<arch>.deb from
# the component "Development" (headers, library, CMake package, pkg-config file, licence;
# not the demo). Configure that build with -DCMAKE_INSTALL_PREFIX=/usr, so that the
# library directory is the distribution's (lib/x86_64-linux-gnu on Debian).
set(CPACK_PACKAGE_NAME libnorvalin-dev)
set(CPACK_PACKAGE_VENDOR "The Norvalin authors")
set(norvalin_maintainer "The Norvalin authors <norvalin-maintainers@example.org>")
set(CPACK_PACKAGE_CONTACT "${norvalin_maintainer}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${norvalin_maintainer}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION} (development files)")
# The extended description: lines of at most 80 characters, as Debian's policy asks.
set(CPACK_PACKAGE_DESCRIPTION [=[Norvalin is a small dense linear-algebra library in C++17: matrices of double
stored row by row, row and column vectors, products, transposes, reductions and
solvers (linear systems, determinant, inverse, Cholesky and least squares).
Every refusal is a three-line report on standard error and a status, never an
exception, and every result has the same bits on every processor, compiler and
thread count.
This package holds the headers, the static library, the CMake package and the
pkg-config file, and the API reference under /usr/share/doc/norvalin.]=])
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The package is the component Development and the Debian files below.
set(CPACK_INSTALL_CMAKE_PROJECTS
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Development;/"
    "${PROJECT_BINARY_DIR};${PROJECT_NAME};Debian;/")
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)

# The package depends on the packages that hold the OpenMP runtime files named in its link
# interface, as dpkg knows them on the building machine.
set(norvalin_deb_depends "")
find_program(NORVALIN_DPKG_QUERY dpkg-query)
mark_as_advanced(NORVALIN_DPKG_QUERY)
if(NORVALIN_DPKG_QUERY)
  foreach(file IN LISTS NORVALIN_OPENMP_RUNTIME)
    execute_process(COMMAND ${NORVALIN_DPKG_QUERY} -S "${file}" OUTPUT_VARIABLE owner
                    ERROR_QUIET RESULT_VARIABLE status)
    if(status EQUAL 0 AND owner MATCHES "^([^:,]+)")
      list(APPEND norvalin_deb_depends ${CMAKE_MATCH_1})
    endif()
  endforeach()
  list(REMOVE_DUPLICATES norvalin_deb_depends)
endif()
string(REPLACE ";" ", " CPACK_DEBIAN_PACKAGE_DEPENDS "${norvalin_deb_depends}")

# What Debian requires of every package in /usr/share/doc/<package>: the copyright file
# (the licence in Debian's machine-readable format) and, for a package without a Debian
# revision, changelog.gz compressed with gzip -9n. Only the package installs them (the
# component is excluded from a plain install).
set(norvalin_debian_dir ${PROJECT_BINARY_DIR}/debian-files)
file(READ ${PROJECT_SOURCE_DIR}/LICENSE norvalin_license)
string(REGEX REPLACE "\n+$" "" norvalin_license "${norvalin_license}")
string(REGEX REPLACE "\n\n" "\n.\n" norvalin_license "${norvalin_license}")
string(REPLACE "\n" "\n " norvalin_license " ${norvalin_license}")
string(REGEX MATCH "Copyright \\(c\\) ([^\n]*)" norvalin_copyright "${norvalin_license}")
file(WRITE ${norvalin_debian_dir}/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: ${PROJECT_NAME}

Files: *
Copyright: ${CMAKE_MATCH_1}
License: MIT
${norvalin_license}
")
# Dated by the release's line in CHANGELOG.md ("## [1.0.0] - 2026-12-22"), at noon UTC, so
# that the file does not change from build to build.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGELOG.md norvalin_release_line
     REGEX "^## \\[${PROJECT_VERSION}\\] - [0-9-]+$" LIMIT_COUNT 1)
if(norvalin_release_line MATCHES "([0-9]+)-([0-9]+)-([0-9]+)$")
  # string(TIMESTAMP) formats only the current time; the day's name comes from Zeller's rule.
  set(norvalin_y ${CMAKE_MATCH_1})
  math(EXPR norvalin_m "${CMAKE_MATCH_2}")
  math(EXPR norvalin_d "${CMAKE_MATCH_3}")
  set(norvalin_zy ${norvalin_y})
  set(norvalin_zm ${norvalin_m})
  if(norvalin_m LESS 3)
    math(EXPR norvalin_zm "${norvalin_m} + 12")
    math(EXPR norvalin_zy "${norvalin_y} - 1")
  endif()
  math(EXPR norvalin_wd "(${norvalin_d} + (13 * (${norvalin_zm} + 1)) / 5 + ${norvalin_zy} + ${norvalin_zy} / 4 - ${norvalin_zy} / 100 + ${norvalin_zy} / 400) % 7")
  set(norvalin_days Sat Sun Mon Tue Wed Thu Fri)
  list(GET norvalin_days ${norvalin_wd} norvalin_day)
  math(EXPR norvalin_mi "${norvalin_m} - 1")
  set(norvalin_months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(GET norvalin_months ${norvalin_mi} norvalin_month)
  set(norvalin_changelog_date "${norvalin_day}, ${CMAKE_MATCH_3} ${norvalin_month} ${norvalin_y} 12:00:00 +0000")
else()
  string(TIMESTAMP norvalin_changelog_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
endif()
file(WRITE ${norvalin_debian_dir}/changelog
"${CPACK_PACKAGE_NAME} (${PROJECT_VERSION}) unstable; urgency=medium

  * Norvalin ${PROJECT_VERSION}; its changes are listed in CHANGELOG.md of the
    sources.

 -- ${norvalin_maintainer}  ${norvalin_changelog_date}
")
find_program(NORVALIN_GZIP gzip)
mark_as_advanced(NORVALIN_GZIP)
if(NORVALIN_GZIP)
  execute_process(COMMAND ${NORVALIN_GZIP} -9nf changelog WORKING_DIRECTORY ${norvalin_debian_dir}
                  RESULT_VARIABLE norvalin_gzip_status)
endif()
if(NOT NORVALIN_GZIP OR NOT norvalin_gzip_status EQUAL 0)
  message(WARNING "gzip not found or failed: the Debian package lacks its changelog.gz")
else()
  install(FILES ${norvalin_debian_dir}/copyright ${norvalin_debian_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/doc/${CPACK_PACKAGE_NAME}
          COMPONENT Debian EXCLUDE_FROM_ALL)
endif()

include(CPack)
