# Cross build for i686 Linux with Debian's i686-linux-gnu cross compilers
# (apt-get install g++-i686-linux-gnu googletest). Programs built here, also those ctest
# runs, are run by the x86-64 host itself in 32-bit mode, through the cross tree's
# dynamic loader: qemu-i386 7.2 (Debian 12) hangs in the first thread creation of a 32-bit
# program, and every OpenMP parallel region creates threads. NORVALIN_I686_RUNNER=qemu-i386
# selects the emulator instead, for a kernel without 32-bit support and a qemu without
# that fault. GoogleTest is compiled from the sources in /usr/src/googletest with the
# cross compiler, as part of the build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)

set(CMAKE_C_COMPILER i686-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER i686-linux-gnu-g++)

# Libraries, headers and packages come from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/i686-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Through a wrapper that also runs the programs these start from their own argv[0]. The
# programs load the target's dynamic loader, libstdc++ and libgomp from the cross tree.
set(NORVALIN_I686_RUNNER x86-32 CACHE STRING "x86-32 (the host runs the programs) or qemu-i386")
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/emulate.sh ${NORVALIN_I686_RUNNER}
    /usr/i686-linux-gnu)

set(NORVALIN_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to build the tests against")
