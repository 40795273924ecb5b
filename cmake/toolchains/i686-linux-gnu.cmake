# SPDX-License-Identifier: MIT
# Cross build for 32-bit x86 Linux with Debian's i686-linux-gnu cross compilers
# (apt-get install g++-i686-linux-gnu googletest). Programs built here, also those ctest
# runs, are run by the x86-64 host itself in 32-bit mode, through the cross tree's dynamic
# loader: qemu-i386 7.2 (Debian 12) hangs in the first thread creation of a 32-bit
# program, and every OpenMP parallel region creates threads. NORVALIN_I686_RUNNER=qemu-i386
# selects the emulator instead, for a kernel without 32-bit support and a qemu without
# that fault. GoogleTest is compiled from the sources in /usr/src/googletest with the
# cross compiler, as part of the build.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(norvalin_triplet i686-linux-gnu)
set(NORVALIN_I686_RUNNER x86-32 CACHE STRING "x86-32 (the host runs the programs) or qemu-i386")
set(norvalin_runner ${NORVALIN_I686_RUNNER})
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
