# SPDX-License-Identifier: MIT
# Cross build for aarch64 Linux with Debian's aarch64-linux-gnu cross compilers
# (apt-get install g++-aarch64-linux-gnu qemu-user googletest). Programs built here run
# under the qemu-aarch64 user-mode emulator, also those ctest runs. GoogleTest is compiled
# from the sources in /usr/src/googletest with the cross compiler, as part of the build.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(norvalin_triplet aarch64-linux-gnu)
set(norvalin_runner qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
