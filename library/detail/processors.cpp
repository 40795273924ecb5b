// SPDX-License-Identifier: MIT
// Norvalin internal: the processors that other work leaves free (processors.h).
#include "processors.h"

#include <omp.h>

#include <algorithm>

#if defined(__linux__)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Norvalin {
namespace kernels {

namespace {

/// Threads ready to run on the whole machine, the calling one included, or -1.
int runnable_threads() {
#if defined(__linux__)
    // "0.52 0.58 0.59 3/412 12345": the fourth field counts the threads running or ready.
    const int file = ::open("/proc/loadavg", O_RDONLY | O_CLOEXEC);
    if (file < 0) {
        return -1;
    }
    char text[128];
    const ssize_t length = ::read(file, text, sizeof text - 1);
    ::close(file);
    if (length <= 0) {
        return -1;
    }
    text[length] = '\0';
    int spaces = 0;
    const char* c = text;
    for (; *c != '\0' && spaces < 3; ++c) {
        spaces += *c == ' ' ? 1 : 0;
    }
    if (spaces < 3 || *c < '0' || *c > '9') {
        return -1;
    }
    long running = 0;
    for (; *c >= '0' && *c <= '9' && running < 1000000; ++c) {
        running = running * 10 + (*c - '0');
    }
    return *c == '/' ? static_cast<int>(running) : -1;
#else
    return -1;
#endif
}

}  // namespace

int free_processors(int own) {
    const int processors = std::max(1, omp_get_num_procs());
    const int running = runnable_threads();
    if (running < 0) {
        return processors;
    }
    const int elsewhere = std::max(0, running - 1 - std::max(0, own));
    return std::max(1, processors - elsewhere);
}

}  // namespace kernels
}  // namespace Norvalin
