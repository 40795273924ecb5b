# SPDX-License-Identifier: MIT
# Cross build for 64-bit RISC-V Linux (rv64gc) with Debian's riscv64-linux-gnu cross
# compilers (apt-get install g++-riscv64-linux-gnu qemu-user googletest). Programs built
# here run under the qemu-riscv64 user-mode emulator, also those ctest runs. The compiler
# fuses multiply-adds by default; the library's -ffp-contract=off stops it (.ci/fma.sh reads
# the object code). GoogleTest is compiled from the sources in /usr/src/googletest with the
# cross compiler, as part of the build.
set(CMAKE_SYSTEM_PROCESSOR riscv64)
set(norvalin_triplet riscv64-linux-gnu)
set(norvalin_runner qemu-riscv64)
include(${CMAKE_CURRENT_LIST_DIR}/debian-cross.cmake)
