# SPDX-License-Identifier: MIT
# Cross build for 64-bit little-endian POWER Linux with Debian's powerpc64le-linux-gnu cross
# compilers (apt-get install g++-powerpc64le-linux-gnu qemu-user googletest). Programs built
# here run under the qemu-ppc64le user-mode emulator, also those ctest runs. The compiler
# fuses multiply-adds by default; the library's -ffp-contract=off stops it (.ci/fma.sh reads
# the object code). GoogleTest is compiled from the sources in /usr/src/googletest with the
# cross compiler, as part of the build.
set(CMAKE_SYSTEM_PROCESSOR ppc64le)
set(norvalin_triplet powerpc64le-linux-gnu)
set(norvalin_runner qemu-ppc64le)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
