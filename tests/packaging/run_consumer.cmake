# One step of the consumer tests, run with cmake -P. Every step starts from an empty
# directory under WORK and fails with the output of the command that failed.
#
#   STEP=install       install into WORK/<LIBRARY>/prefix and check the tree: this build
#                      (BUILD) when its library is of kind LIBRARY (static or shared, as
#                      BUILD_LIBRARY says), otherwise a build of that kind made from SOURCE
#   STEP=package       consumer with find_package(Norvalin) from that prefix
#   STEP=build-tree    consumer with find_package(Norvalin) from the build directory BUILD
#   STEP=subdirectory  consumer with add_subdirectory of SOURCE
#   STEP=pkg-config    consumer compiled by the command line of pkg-config-<LIBRARY>.sh
#
# Other variables: NAME (work directory of a consumer), HERE (this directory), CXX,
# CXX_FLAGS, EXE_LINKER_FLAGS, SHARED_LINKER_FLAGS, GENERATOR, MAKE_PROGRAM, CONFIG, LIBDIR,
# INCLUDEDIR, DEMO (installed demo path or empty) and DEMO_EXPECTED (its output).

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
set(config_option "")
if(CONFIG)
  set(config_option --config "${CONFIG}")
endif()

if(STEP STREQUAL "install")
  file(REMOVE_RECURSE "${WORK}/${LIBRARY}")
  if(NOT LIBRARY STREQUAL BUILD_LIBRARY)
    # The other kind of library than this build's, built from the same sources.
    set(build_shared OFF)
    if(LIBRARY STREQUAL "shared")
      set(build_shared ON)
    endif()
    set(BUILD "${WORK}/${LIBRARY}/build")
    run(${CMAKE_COMMAND} -S "${SOURCE}" -B "${BUILD}" ${generator_options}
        "-DCMAKE_BUILD_TYPE=${CONFIG}" -DBUILD_SHARED_LIBS=${build_shared}
        -DCMAKE_COMPILE_WARNING_AS_ERROR=ON -DNORVALIN_BUILD_TESTS=OFF -DNORVALIN_BUILD_DEMO=OFF
        -DNORVALIN_BUILD_EXAMPLES=OFF IN "${WORK}")
    run(${CMAKE_COMMAND} --build "${BUILD}" --parallel 2 ${config_option} IN "${WORK}")
  endif()
  run(${CMAKE_COMMAND} --install "${BUILD}" --prefix "${prefix}" ${config_option} IN "${WORK}")

  set(expected
    ${INCLUDEDIR}/norvalin/NError_Output.h
    ${INCLUDEDIR}/norvalin/NMatrix.h
    ${INCLUDEDIR}/norvalin/NObject.h
    ${INCLUDEDIR}/norvalin/NVector.h
    ${INCLUDEDIR}/norvalin/norvalin_export.h
    ${LIBDIR}/cmake/Norvalin/NorvalinConfig.cmake
    ${LIBDIR}/cmake/Norvalin/NorvalinConfigVersion.cmake
    ${LIBDIR}/cmake/Norvalin/NorvalinTargets.cmake
    ${LIBDIR}/pkgconfig/norvalin.pc)
  if(LIBRARY STREQUAL "shared")
    list(APPEND expected ${LIBDIR}/libnorvalin.so ${LIBDIR}/libnorvalin.so.1
         ${LIBDIR}/libnorvalin.so.1.0.0)
    set(other_kind ${LIBDIR}/libnorvalin.a)
  else()
    list(APPEND expected ${LIBDIR}/libnorvalin.a)
    set(other_kind ${LIBDIR}/libnorvalin.so)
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
  run(${CMAKE_COMMAND} -E env "PATH=${src}/bin:$ENV{PATH}"
      "PKG_CONFIG_PATH=${prefix}/${LIBDIR}/pkgconfig" sh "${HERE}/pkg-config-${LIBRARY}.sh"
      IN "${src}")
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
