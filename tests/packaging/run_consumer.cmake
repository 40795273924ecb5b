# SPDX-License-Identifier: MIT
# One step of the consumer tests, run with cmake -P. Every step starts from an empty
# directory under WORK and fails with the output of the command that failed.
#
#   STEP=install         install into WORK/<LIBRARY>/prefix and check the tree: this build
#                        (BUILD) when its library is of kind LIBRARY (static or shared, as
#                        BUILD_LIBRARY says), otherwise a build of that kind made from
#                        SOURCE; LIBRARY=mixed is a static library built by OTHER_CXX, the
#                        other compiler, for consumers built by CXX
#   STEP=package         consumer with find_package(Norvalin) from that prefix
#   STEP=build-tree      consumer with find_package(Norvalin) from the build directory BUILD
#   STEP=subdirectory    consumer with add_subdirectory of SOURCE
#   STEP=pkg-config      consumer compiled by the command line of pkg-config-<kind>.sh
#   STEP=symbols         check_symbols.cmake on the shared library of WORK/shared/prefix
#   STEP=configurations  Release and then Debug builds of SOURCE installed into one prefix;
#                        a Release and a Debug consumer must each link its own library
#   STEP=fetchcontent    a library project that gets Norvalin by FetchContent from a git
#                        repository of SOURCE's files and installs itself with Norvalin;
#                        then a program that finds that library's package
#
# Other variables: NAME (work directory of a consumer), HERE (this directory), CXX,
# CXX_FLAGS, EXE_LINKER_FLAGS, SHARED_LINKER_FLAGS, GENERATOR, MAKE_PROGRAM, CONFIG, LIBDIR,
# INCLUDEDIR, DEMO (installed demo path or empty), DEMO_EXPECTED (its output), VERSION
# (the project's), NM, READELF, GIT.

cmake_minimum_required(VERSION 3.25)

function(run)
  cmake_parse_arguments(PARSE_ARGV 0 arg "" "IN" "")
  execute_process(COMMAND ${arg_UNPARSED_ARGUMENTS} WORKING_DIRECTORY "${arg_IN}"
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  if(NOT status STREQUAL "0")
    string(REPLACE ";" " " command "${arg_UNPARSED_ARGUMENTS}")
    message(FATAL_ERROR "failed (${status}): ${command}\n${output}")
  endif()
  set(output "${output}" PARENT_SCOPE)
endfunction()

set(prefix "${WORK}/${LIBRARY}/prefix")
set(generator_options -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
    "-DCMAKE_CXX_COMPILER=${CXX}" "-DCMAKE_CXX_FLAGS=${CXX_FLAGS}"
    "-DCMAKE_EXE_LINKER_FLAGS=${EXE_LINKER_FLAGS}"
    "-DCMAKE_SHARED_LINKER_FLAGS=${SHARED_LINKER_FLAGS}")
# The same without this build's instrumentation, for builds whose point is elsewhere (a
# Debug build would turn the hardened preset's _FORTIFY_SOURCE into a warning, an error).
set(plain_options -G "${GENERATOR}" "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}"
    "-DCMAKE_CXX_COMPILER=${CXX}")
set(config_option "")
if(CONFIG)
  set(config_option --config "${CONFIG}")
endif()
# A Debug library carries the postfix d: libnorvalind.a, norvalind.pc.
set(postfix "")
if(CONFIG STREQUAL "Debug")
  set(postfix d)
endif()
set(kind ${LIBRARY})
if(LIBRARY STREQUAL "mixed")
  set(kind static)
endif()

# Builds SOURCE in DIR (options after it) and installs it into PREFIX.
function(build_and_install dir prefix)
  run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${dir}" ${ARGN} -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
      -DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF -DNORVALIN_BUILD_EXAMPLES=OFF
      IN "${WORK}")
  run(${CMAKE_COMMAND} --build "${dir}" --parallel 2 IN "${WORK}")
  run(${CMAKE_COMMAND} --install "${dir}" --prefix "${prefix}" IN "${WORK}")
endfunction()

# Configures (with the options after DIR), builds and runs the consumer project in DIR; it
# must print the consumer's line of success.
function(build_and_run dir)
  run(${CMAKE_COMMAND} -S "${dir}" -B "${dir}/build" ${ARGN} IN "${dir}")
  run(${CMAKE_COMMAND} --build "${dir}/build" --parallel 2 IN "${dir}")
  run("${dir}/build/app" IN "${dir}")
  if(NOT output STREQUAL "consumer: all checks passed\n")
    message(FATAL_ERROR "unexpected output of the consumer in ${dir}:\n${output}")
  endif()
endfunction()

if(STEP STREQUAL "symbols")
  file(GLOB library "${prefix}/${LIBDIR}/libnorvalin${postfix}.so")
  if(NOT library)
    message(FATAL_ERROR "no shared library in ${prefix}/${LIBDIR}")
  endif()
  run(${CMAKE_COMMAND} -DLIBRARY=${library} "-DINCLUDE=${prefix}/${INCLUDEDIR}/norvalin"
      -DNM=${NM} -P "${HERE}/check_symbols.cmake" IN "${WORK}")
  message(STATUS "${output}")
  return()
endif()

if(STEP STREQUAL "configurations")
  set(work "${WORK}/configurations")
  file(REMOVE_RECURSE "${work}")
  set(prefix "${work}/prefix")
  # Release first: before the Debug postfix, the later install replaced its library.
  foreach(type Release Debug)
    build_and_install("${work}/build-${type}" "${prefix}" ${plain_options}
                      "-DCMAKE_BUILD_TYPE=${type}")
  endforeach()
  foreach(type Release Debug)
    set(src "${work}/consumer-${type}")
    file(MAKE_DIRECTORY "${src}")
    file(COPY "${HERE}/main.cpp" "${HERE}/package/CMakeLists.txt" DESTINATION "${src}")
    # Records which library file the package chose for this build type.
    file(WRITE "${src}/record.cmake"
         "file(GENERATE OUTPUT \${CMAKE_BINARY_DIR}/linked.txt"
         " CONTENT \"$<TARGET_FILE:Norvalin::norvalin>\")\n")
    build_and_run("${src}" ${plain_options} "-DCMAKE_BUILD_TYPE=${type}"
                  "-DCMAKE_PREFIX_PATH=${prefix}" "-DCMAKE_PROJECT_app_INCLUDE=${src}/record.cmake")
    file(READ "${src}/build/linked.txt" linked)
    get_filename_component(linked "${linked}" NAME)
    # The Debug library is the only part built with debug information that names the
    # library's sources: the program holds it exactly when it linked that library.
    run(${READELF} --debug-dump=info "${src}/build/app" IN "${src}")
    string(FIND "${output}" "NMatrix.cpp" at)
    if(type STREQUAL "Release")
      set(wanted libnorvalin.a)
      set(has_debug_library FALSE)
    else()
      set(wanted libnorvalind.a)
      set(has_debug_library TRUE)
    endif()
    if(at GREATER -1)
      set(found_debug_library TRUE)
    else()
      set(found_debug_library FALSE)
    endif()
    if(NOT linked STREQUAL wanted OR NOT found_debug_library STREQUAL has_debug_library)
      message(FATAL_ERROR "the ${type} consumer chose ${linked} (wanted ${wanted}); "
                          "debug information of the library's sources in it: "
                          "${found_debug_library}")
    endif()
  endforeach()
  # pkg-config: norvalin is the Release library, norvalind the Debug one.
  foreach(module norvalin norvalind)
    run(${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" pkg-config
        --libs ${module} IN "${work}")
    if(NOT output MATCHES "-l${module}( |\n|$)")
      message(FATAL_ERROR "pkg-config --libs ${module} gives: ${output}")
    endif()
  endforeach()
  return()
endif()

if(STEP STREQUAL "fetchcontent")
  set(work "${WORK}/fetchcontent")
  file(REMOVE_RECURSE "${work}")
  # The ref that the snippet of docs/consuming.md names (the same file, as the snippet
  # check requires) must exist in the sources' repository, so the snippet works as written.
  file(STRINGS "${HERE}/fetchcontent/CMakeLists.txt" tag REGEX "GIT_TAG ")
  string(REGEX REPLACE ".*GIT_TAG ([^ )]+).*" "\\1" tag "${tag}")
  execute_process(COMMAND ${GIT} -C "${SOURCE}" rev-parse --verify --quiet "${tag}^{commit}"
                  RESULT_VARIABLE local OUTPUT_QUIET)
  execute_process(COMMAND ${GIT} -C "${SOURCE}" rev-parse --verify --quiet
                          "origin/${tag}^{commit}"
                  RESULT_VARIABLE remote OUTPUT_QUIET)
  if(NOT local EQUAL 0 AND NOT remote EQUAL 0)
    message(FATAL_ERROR "the FetchContent snippet names GIT_TAG ${tag}, which the repository"
                        " of ${SOURCE} does not have")
  endif()
  # A git repository of the working tree's files (committed or not), on the branch main.
  set(repository "${work}/norvalin.git")
  run(${GIT} -C "${SOURCE}" ls-files --cached --others --exclude-standard IN "${SOURCE}")
  string(REPLACE "\n" ";" files "${output}")
  foreach(file IN LISTS files)
    if(file AND EXISTS "${SOURCE}/${file}" AND NOT IS_DIRECTORY "${SOURCE}/${file}")
      get_filename_component(dir "${file}" DIRECTORY)
      file(COPY "${SOURCE}/${file}" DESTINATION "${repository}/${dir}")
    endif()
  endforeach()
  set(git ${GIT} -c user.name=norvalin -c user.email=norvalin@localhost -c init.defaultBranch=main)
  run(${git} init -q IN "${repository}")
  run(${git} add -A IN "${repository}")
  run(${git} commit -q -m release IN "${repository}")
  run(${git} branch -M "${tag}" IN "${repository}")  # the ref the snippet names

  set(library "${work}/library")
  set(prefix "${work}/prefix")
  file(COPY "${HERE}/fetchcontent/" DESTINATION "${library}")
  run(${CMAKE_COMMAND} -S "${library}" -B "${library}/build" ${generator_options}
      "-DCMAKE_BUILD_TYPE=${CONFIG}" "-DNORVALIN_REPOSITORY=file://${repository}"
      -DFETCHCONTENT_QUIET=OFF IN "${library}")
  run(${CMAKE_COMMAND} --build "${library}/build" --parallel 2 IN "${library}")
  run(${CMAKE_COMMAND} --install "${library}/build" --prefix "${prefix}" IN "${library}")
  build_and_run("${library}/user" ${generator_options} "-DCMAKE_BUILD_TYPE=${CONFIG}"
                "-DCMAKE_PREFIX_PATH=${prefix}")
  return()
endif()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${WORK}/${LIBRARY}")
  if(LIBRARY STREQUAL "mixed")
    # A plain static library of the other compiler (its own OpenMP runtime); sanitizer
    # flags of this build would not mix across compilers.
    build_and_install("${WORK}/${LIBRARY}/build" "${prefix}" -G "${GENERATOR}"
                      "-DCMAKE_MAKE_PROGRAM=${MAKE_PROGRAM}" "-DCMAKE_CXX_COMPILER=${OTHER_CXX}"
                      "-DCMAKE_BUILD_TYPE=${CONFIG}" -DBUILD_SHARED_LIBS=OFF)
  elseif(NOT LIBRARY STREQUAL BUILD_LIBRARY)
    # The other kind of library than this build's, built from the same sources.
    set(build_shared OFF)
    if(LIBRARY STREQUAL "shared")
      set(build_shared ON)
    endif()
    build_and_install("${WORK}/${LIBRARY}/build" "${prefix}" ${generator_options}
                      "-DCMAKE_BUILD_TYPE=${CONFIG}" -DBUILD_SHARED_LIBS=${build_shared})
  else()
    run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" ${config_option} IN "${WORK}")
  endif()

  set(expected
    ${INCLUDEDIR}/norvalin/NDecompositions.h
    ${INCLUDEDIR}/norvalin/NError_Output.h
    ${INCLUDEDIR}/norvalin/NMatrix.h
    ${INCLUDEDIR}/norvalin/NObject.h
    ${INCLUDEDIR}/norvalin/NVector.h
    ${INCLUDEDIR}/norvalin/norvalin_export.h
    ${LIBDIR}/cmake/Norvalin/NorvalinConfig.cmake
    ${LIBDIR}/cmake/Norvalin/NorvalinConfigVersion.cmake
    ${LIBDIR}/cmake/Norvalin/NorvalinTargets.cmake
    ${INCLUDEDIR}/norvalin/norvalin_version.h
    ${LIBDIR}/pkgconfig/norvalin${postfix}.pc
    share/doc/norvalin/LICENSE)
  if(kind STREQUAL "shared")
    string(REGEX MATCH "^[0-9]+" major "${VERSION}")
    list(APPEND expected ${LIBDIR}/libnorvalin${postfix}.so
         ${LIBDIR}/libnorvalin${postfix}.so.${major} ${LIBDIR}/libnorvalin${postfix}.so.${VERSION})
    set(other_kind ${LIBDIR}/libnorvalin${postfix}.a)
  else()
    list(APPEND expected ${LIBDIR}/libnorvalin${postfix}.a)
    set(other_kind ${LIBDIR}/libnorvalin${postfix}.so)
  endif()
  if(EXISTS "${prefix}/${other_kind}")
    message(FATAL_ERROR "a ${LIBRARY} install holds ${other_kind}")
  endif()
  if(LIBRARY STREQUAL BUILD_LIBRARY)
    list(APPEND expected ${DEMO})
  endif()
  foreach(file IN LISTS expected)
    if(NOT EXISTS "${prefix}/${file}")
      file(GLOB_RECURSE installed RELATIVE "${prefix}" "${prefix}/*")
      string(REPLACE ";" "\n  " installed "${installed}")
      message(FATAL_ERROR "${file} was not installed; the prefix holds:\n  ${installed}")
    endif()
  endforeach()
  if(DEMO AND LIBRARY STREQUAL BUILD_LIBRARY)
    # The installed demo runs from the prefix (a shared library through its run path).
    run("${prefix}/${DEMO}" IN "${WORK}")
    file(READ "${DEMO_EXPECTED}" expected_output)
    if(NOT output STREQUAL expected_output)
      message(FATAL_ERROR "the installed demo printed:\n${output}")
    endif()
  endif()
  return()
endif()

set(src "${WORK}/${NAME}")
file(REMOVE_RECURSE "${src}")
file(MAKE_DIRECTORY "${src}")
file(COPY "${HERE}/main.cpp" DESTINATION "${src}")

if(STEP STREQUAL "pkg-config")
  # `c++` in the command line stands for the compiler that built the library, with its
  # flags.
  file(WRITE "${src}/bin/c++"
       "#!/bin/sh\nexec \"${CXX}\" ${CXX_FLAGS} ${EXE_LINKER_FLAGS} \"$@\"\n")
  file(CHMOD "${src}/bin/c++" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE)
  # A Debug install's module is norvalind.
  file(READ "${HERE}/pkg-config-${kind}.sh" command)
  string(REPLACE " norvalin)" " norvalin${postfix})" command "${command}")
  file(WRITE "${src}/pkg-config.sh" "${command}")
  run(${CMAKE_COMMAND} -E env "PATH=${src}/bin:$ENV{PATH}"
      "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" sh "${src}/pkg-config.sh" IN "${src}")
  # The flags of Norvalin::reproducible, for a pkg-config consumer's own code.
  run(${CMAKE_COMMAND} -E env "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" pkg-config
      --variable=reproducible_cflags norvalin${postfix} IN "${src}")
  if(NOT output MATCHES "-ffp-contract=off")
    message(FATAL_ERROR "pkg-config --variable=reproducible_cflags gives: ${output}")
  endif()
  # A shared library outside the loader's path is found through LD_LIBRARY_PATH.
  set(program ${CMAKE_COMMAND} -E env "LD_LIBRARY_PATH=${prefix}/${LIBDIR}" "${src}/app")
else()
  if(STEP STREQUAL "subdirectory")
    file(COPY "${HERE}/subdirectory/CMakeLists.txt" DESTINATION "${src}")
    file(MAKE_DIRECTORY "${src}/extern")
    file(CREATE_LINK "${SOURCE}" "${src}/extern/norvalin" SYMBOLIC)
    set(options "")  # no build type: Norvalin must not impose one
  else()
    file(COPY "${HERE}/package/CMakeLists.txt" DESTINATION "${src}")
    set(options "-DCMAKE_BUILD_TYPE=${CONFIG}")
    if(STEP STREQUAL "build-tree")
      list(APPEND options "-DNorvalin_DIR=${BUILD}")
    else()
      list(APPEND options "-DCMAKE_PREFIX_PATH=${prefix}")
    endif()
  endif()
  run(${CMAKE_COMMAND} -S "${src}" -B "${src}/build" ${generator_options} ${options} IN "${src}")
  run(${CMAKE_COMMAND} --build "${src}/build" --parallel 2 IN "${src}")
  set(program "${src}/build/app")
endif()

run(${program} IN "${src}")
if(NOT output STREQUAL "consumer: all checks passed\n")
  message(FATAL_ERROR "unexpected output of the consumer:\n${output}")
endif()
