// SPDX-License-Identifier: MIT
// Copy and print benchmarks: Copy, the copy constructor, memcpy, Print and operator<<.
#include <NMatrix.h>

#include <chrono>
#include <cstring>
#include <iostream>
#include <streambuf>
#include <thread>
#include <vector>

#include "bench.h"

namespace norvalin_bench {

using Norvalin::NMatrix;

namespace {

void copy_member(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data()), target(1, count, nullptr);
    // Writing the target before the loop keeps the page faults of a first write to fresh memory
    // out of the timings; copy_memcpy does the same, so the two stay comparable.
    target.Fill(0.0);
    for (auto _ : state) {
        target.Copy(source);
        // These two calls make the pointer and the memory behind it count as used, so the compiler
        // cannot drop a copy whose result nobody reads.
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    // Counts each element twice, once read and once written: 1000 doubles give 16000 bytes per
    // iteration. Starting with 2.0 makes the whole product floating point, so a large count cannot
    // overflow int.
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// Copy after the thread team has been idle for 2 ms, as when copies are far apart:
/// the team's threads have gone to sleep (or are still spinning, by the wait policy).
void copy_member_after_idle(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data()), target(1, count, nullptr);
    // An untimed copy first, so that no timed iteration is the first to write to the target.
    target.Copy(source);
    for (auto _ : state) {
        // The pause leaves the sleep out of the measured time; the clock runs again just before
        // the copy, so any cost of waking threads falls inside the measurement.
        state.PauseTiming();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        state.ResumeTiming();
        target.Copy(source);
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
}

void copy_constructor(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data());
    for (auto _ : state) {
        // The copy is destroyed at the end of each iteration, so its construction and its release
        // are both timed, as in copy_new_memcpy.
        NMatrix copy(source);
        benchmark::DoNotOptimize(copy.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// memcpy between buffers set up exactly as copy_member's.
void copy_memcpy(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<double> v = random_values(static_cast<std::size_t>(count), 6);
    NMatrix source(1, count, v.data()), target(1, count, nullptr);
    target.Fill(0.0);
    for (auto _ : state) {
        std::memcpy(target.data, source.data, static_cast<std::size_t>(count) * sizeof(double));
        benchmark::DoNotOptimize(target.data);
        benchmark::ClobberMemory();
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// Allocation plus memcpy plus release: the baseline of the copy constructor.
void copy_new_memcpy(benchmark::State& state) {
    const auto count = static_cast<std::size_t>(state.range(0));
    std::vector<double> source = random_values(count, 6);
    for (auto _ : state) {
        // new double[count] leaves the elements uninitialised, so memcpy is the first to write
        // them and pays for any page faults.
        double* target = new double[count];
        std::memcpy(target, source.data(), count * sizeof(double));
        benchmark::DoNotOptimize(target);
        benchmark::ClobberMemory();
        delete[] target;
    }
    set_bytes(state, 2.0 * count * sizeof(double));
}

/// A stream buffer that accepts and drops everything.
class NullBuffer : public std::streambuf {
  protected:
    // No put area is set, so single characters arrive here. not_eof returns a value other than
    // end-of-file for any c, which tells the stream that the write succeeded.
    int overflow(int c) override { return traits_type::not_eof(c); }
    // Reports all n characters as written; a smaller number would make the stream set its error
    // state and stop formatting.
    std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

void print_matrix(benchmark::State& state) {
    std::vector<double> v = random_values(100 * 100, 7);
    NMatrix m(100, 100, v.data());
    NullBuffer discard;
    std::streambuf* const saved = std::cout.rdbuf(&discard);
    for (auto _ : state) {
        m.Print();
    }
    // Must run before discard goes out of scope, otherwise std::cout would keep a pointer to a
    // destroyed buffer and later output through it would be undefined.
    std::cout.rdbuf(saved);
}

/// The same 10^4 values written with operator<< alone.
void print_values(benchmark::State& state) {
    std::vector<double> v = random_values(100 * 100, 7);
    NullBuffer discard;
    std::ostream out(&discard);
    for (auto _ : state) {
        for (double x : v) {
            out << x << ' ';
        }
    }
}

}  // namespace

void register_copies() {
    const auto copies = [](const char* name, auto function) {
        benchmark::RegisterBenchmark(name, function)
            ->Arg(100)
            ->Arg(200)
            ->Arg(201)
            ->Arg(1000)
            ->Arg(10000)
            ->Arg(100000)
            ->Arg(1000000)
            ->Arg(10000000)
            ->UseRealTime()
            ->Unit(benchmark::kMicrosecond);
    };
    copies("copy/norvalin", copy_member);
    copies("copy/memcpy", copy_memcpy);
    copies("copy/constructor", copy_constructor);
    copies("copy/new_memcpy", copy_new_memcpy);
    // The iteration count is fixed because the library picks one from the measured time, which
    // leaves out the sleeps, and would run far too long. 200 iterations sleep about 0.4 s per
    // size.
    benchmark::RegisterBenchmark("copy/norvalin_after_idle", copy_member_after_idle)
        ->Arg(200)
        ->Arg(201)
        ->Iterations(200)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);

    benchmark::RegisterBenchmark("print/norvalin/100x100", print_matrix)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("print/ostream/100x100", print_values)
        ->UseRealTime()
        ->Unit(benchmark::kMicrosecond);
}

}  // namespace norvalin_bench
