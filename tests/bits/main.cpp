// SPDX-License-Identifier: MIT
// Prints one line per numeric operation of the library: its name, the number of cases run
// and a 64-bit digest of every result bit, status and error report of those cases. The
// inputs come from a generator of its own that builds each double from its bits, so every
// build of this program, on any processor and with any compiler, library or thread count,
// computes the same cases; .ci/bits.sh compares the lines of many such builds.
//
// Operations that only move values (copies, fills) are digested bit for bit, NaN payloads
// included. For arithmetic, every NaN is digested as one value: IEEE 754 leaves the sign
// and payload of a NaN result open, and processors differ there (x86 produces a negative
// NaN from inf - inf, aarch64 a positive one); whether a result is NaN is digested.
#include "program.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

using namespace norvalin_bits;

struct Operation {
    const char* name;
    void (*run)(Generator&, Digest&);
};

const Operation kOperations[] = {
    {"Add", add},
    {"Sub", sub},
    {"Hadamard", hadamard},
    {"Multi", multi},
    {"Multi(threads)", multi_threads},
    {"Multi(teams 1-16)", multi_teams},
    {"Multi(edges)", multi_edges},
    {"Multi(narrow)", multi_narrow},
    {"Solvers", solvers},
    {"Solvers(edges)", solvers_edges},
    {"Extremes", extremes},
    {"Scalar_Product", scalar_product},
    {"operator*(double,M)", scalar_operators},
    {"operator+-*", member_operators},
    {"operator+=-=*=/=,-,==", compound_operators},
    {"Sum/Trace/Frobenius/Max", reductions},
    {"Copy/operator=/Fill", copy},
    {"Transpose/Identity/Rows", shape_work},
    {"Print/operator<<", print},
    {"Norm", norm},
    {"Dot_Product", dot_product},
    {"Cross_Product", cross_product},
    {"Copy(range)", range_copy},
    {"NLU/NCholesky", factorisations},
    {"Norms/Log_det/Expert", conditioning},
    {"Random stream", random_stream},
    {"Makers(Random,Linspace)", makers},
    {"Files", files},
    {"Get/Set_Block,View_Rows", blocks},
    {"Abs/Sqrt/Min/Max/Clamp", elementwise_functions},
    {"Row/Column sums,bcast", rowwise},
    {"Min/Max/Mean,Dot", extremes_mean_dot},
    {"Decompositions", decompositions},
    {"General_Eigenvalues", general_eigenvalues},
    {"Symmetric_Eigen(blocked)", symmetric_eigen_blocked},
};

/// A seed of its own for each operation, so that adding one changes no other's inputs.
std::uint64_t seed(const char* name) {
    Digest d;
    d.text(name);
    return d.hash();
}

}  // namespace

int main() {
    // Error reports are part of the digests, not of the output.
    std::ostringstream reports;
    std::streambuf* const standard_error = std::cerr.rdbuf(reports.rdbuf());
    for (const Operation& op : kOperations) {
        Generator g(seed(op.name));
        Digest d;
        op.run(g, d);
        d.text(reports.str());
        reports.str("");
        std::printf("%-24s %4d cases  %016llx\n", op.name, d.cases(),
                    static_cast<unsigned long long>(d.hash()));
    }
    std::cerr.rdbuf(standard_error);
    if (stream_faults() != 0) {
        std::fprintf(stderr, "%d words or values of the random stream differ from its derivation\n",
                     stream_faults());
        return 1;
    }
    if (team_faults() != 0) {
        std::fprintf(stderr,
                     "%d threaded products did not form their team or differ from one thread's\n",
                     team_faults());
        return 1;
    }
    return 0;
}
