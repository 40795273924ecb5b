# SPDX-License-Identifier: MIT
# The part of the cross toolchain files that is the same for every Debian cross compiler.
# Expects CMAKE_SYSTEM_PROCESSOR, norvalin_triplet (aarch64-linux-gnu, ...) and
# norvalin_runner (the emulate.sh runner) to be set.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${norvalin_triplet}-gcc)
set(CMAKE_CXX_COMPILER ${norvalin_triplet}-g++)

# Libraries, headers and packages come from the target's tree only; programs from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${norvalin_triplet})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Through a wrapper that also runs the programs these start from their own argv[0]. The
# programs load the target's dynamic loader, libstdc++ and libgomp from the cross tree.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/emulate.sh ${norvalin_runner}
    /usr/${norvalin_triplet})

set(NORVALIN_GTEST_SOURCE_DIR /usr/src/googletest
    CACHE PATH "GoogleTest sources to build the tests against")
