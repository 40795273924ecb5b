# Cross build for aarch64 Linux with Debian's aarch64-linux-gnu cross compilers
# (apt-get install g++-aarch64-linux-gnu qemu-user googletest). Programs built here run under
# the qemu-aarch64 user-mode emulator, also from ctest. GoogleTest is compiled from the
# sources in /usr/src/googletest with the cross compiler, as part of the build.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)

set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)

# Libraries, headers and packages come from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# qemu-aarch64, through a wrapper that also runs the programs the emulated ones start from their
# own argv[0]. The emulated programs load the target's dynamic loader, libstdc++ and
# libgomp from the cross tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/emulate.sh qemu-aarch64 /usr/aarch64-linux-gnu)

set(NORVALIN_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to build the tests against")
