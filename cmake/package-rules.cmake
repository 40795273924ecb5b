# SPDX-License-Identifier: MIT
# CPack: `cpack -G DEB` in a build directory makes libnorvalin-dev_<version>_<arch>.deb from
# the component "Development" (headers, library, CMake package, pkg-config file, licence;
# not the demo). Configure that build with -DCMAKE_INSTALL_PREFIX=/usr, so that the
# library directory is the distribution's (lib/x86_64-linux-gnu on Debian).
set(CPACK_PACKAGE_NAME libnorvalin-dev)
set(CPACK_PACKAGE_VENDOR "The Norvalin authors")
set(CPACK_PACKAGE_CONTACT "The Norvalin authors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION} (development files)")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_INSTALL_CMAKE_PROJECTS "${PROJECT_BINARY_DIR};${PROJECT_NAME};Development;/")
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

include(CPack)
