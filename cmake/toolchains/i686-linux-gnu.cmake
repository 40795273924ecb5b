# Cross build for i686 Linux with Debian's i686-linux-gnu cross compilers
# (apt-get install g++-i686-linux-gnu qemu-user googletest). Programs built here run under
# the qemu-i386 user-mode emulator, also from ctest. GoogleTest is compiled from the
# sources in /usr/src/googletest with the cross compiler, as part of the build.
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

# -L: the emulated programs load the target's dynamic loader, libstdc++ and libgomp from
# the cross tree.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -L /usr/i686-linux-gnu)

set(NORVALIN_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to build the tests against")
