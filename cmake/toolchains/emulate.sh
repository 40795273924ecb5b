#!/bin/sh
# SPDX-License-Identifier: MIT
# Runs a cross-built program:
#     emulate.sh RUNNER SYSROOT PROGRAM [ARGUMENT...]
# RUNNER is a qemu user-mode emulator (qemu-aarch64, ...), or "x86-32" for a 32-bit x86
# program that the x86-64 host runs itself through the dynamic loader of SYSROOT. SYSROOT
# is where the program finds its dynamic loader and libraries.
#
# A program that starts itself again by executing its own argv[0] (GoogleTest's
# "threadsafe" death tests do) would hand the host kernel a binary it cannot load. The
# program's argv[0] is therefore this script, which, executed that way, runs the same
# program the same way again with the arguments it was given.
set -eu
if [ -z "${NORVALIN_EMULATED_PROGRAM:-}" ]; then
    NORVALIN_RUNNER=$1
    NORVALIN_SYSROOT=$2
    NORVALIN_EMULATED_PROGRAM=$3
    shift 3
    export NORVALIN_RUNNER NORVALIN_SYSROOT NORVALIN_EMULATED_PROGRAM
fi
if [ "$NORVALIN_RUNNER" = x86-32 ]; then
    exec "$NORVALIN_SYSROOT/lib/ld-linux.so.2" --library-path "$NORVALIN_SYSROOT/lib" \
        --argv0 "$0" "$NORVALIN_EMULATED_PROGRAM" "$@"
fi
QEMU_LD_PREFIX=$NORVALIN_SYSROOT
QEMU_ARGV0=$0
export QEMU_LD_PREFIX QEMU_ARGV0
exec "$NORVALIN_RUNNER" "$NORVALIN_EMULATED_PROGRAM" "$@"
