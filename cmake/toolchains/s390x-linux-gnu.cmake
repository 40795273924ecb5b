# SPDX-License-Identifier: MIT
# Cross build for IBM Z (s390x, big-endian) Linux with Debian's s390x-linux-gnu cross
# compilers (apt-get install g++-s390x-linux-gnu qemu-user googletest). Programs built here
# run under the qemu-s390x user-mode emulator, also those ctest runs. The only big-endian
# target: whatever reads or writes bytes of a number is checked here. The compiler fuses
# multiply-adds by default; the library's -ffp-contract=off stops it (.ci/fma.sh reads the
# object code). GoogleTest is compiled from the sources in /usr/src/googletest with the
# cross compiler, as part of the build.
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(norvalin_triplet s390x-linux-gnu)
set(norvalin_runner qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
