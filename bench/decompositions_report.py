#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the decompositions' section of bench/RESULTS.md from the JSON output of
norvalin_decompositions_bench (run by bench/run).

    decompositions_report.py JSON LOAD_BEFORE LOAD_AFTER RESULTS_MD

The section sits between two marker lines; it replaces an earlier one or is appended.
"""
import json
import os
import re
import sys

BEGIN = "<!-- decompositions section: written by bench/decompositions_report.py -->"
END = "<!-- end of decompositions section -->"
SIZES = (256, 512, 1024)
# (benchmark prefix, label, LAPACK routine, Eigen class)
OPERATIONS = (
    ("eigen", "Symmetric_Eigen with the eigenvectors", "dsyevd", "SelfAdjointEigenSolver"),
    ("svd", "SVD (thin u, s, v)", "dgesdd", "BDCSVD"),
)
# Targets: speed at least this fraction of LAPACK's, and ahead of Eigen's.
LAPACK_TARGET = 0.5
EIGEN_TARGET = 1.0


def load(path):
    """name -> median time in ms, name -> cv, and the run's context."""
    with open(path) as f:
        data = json.load(f)
    medians, cvs = {}, {}
    for b in data.get("benchmarks", []):
        # The benchmark's own minimum time is part of its name: "svd/dgesdd/256/min_time:0.500".
        name = re.sub(r"/min_time:[^/]*$", "", b.get("run_name", b["name"]))
        aggregate = b.get("aggregate_name")
        if aggregate == "median":
            medians[name] = b["real_time"]
        elif aggregate == "cv":
            cvs[name] = b["real_time"]
    return medians, cvs, data.get("context", {})


def fmt(x, digits=3):
    if x is None:
        return "–"
    return f"{x:.0f}" if x >= 100 else f"{x:.{digits}g}"


def speed_ratio(mine, peer):
    """Norvalin's speed over the peer's: the peer's time over Norvalin's."""
    return None if mine is None or peer is None or mine == 0 else peer / mine


def section(medians, cvs, context, load_before, load_after):
    g = lambda op, impl, n: medians.get(f"{op}/{impl}/{n}")
    lines = [BEGIN, "## Decompositions, n × n (milliseconds, one thread)", "",
             f"- Baselines: {context.get('lapacke', 'LAPACKE not built')};"
             f" {context.get('eigen', 'Eigen not built')}, compiled with -march=native",
             "- One thread everywhere: OMP_NUM_THREADS=1, openblas_set_num_threads(1),"
             " EIGEN_DONT_PARALLELIZE. Operands uniform in [-1, 1) (mirrored for the"
             " symmetric problem); LAPACK and Eigen get a fresh copy per call, inside the"
             " timing, as Norvalin copies internally",
             "- Ratios are speeds (the peer's time over Norvalin's): above 1, Norvalin is faster",
             f"- Load before: `{load_before}`",
             f"- Load after: `{load_after}`", ""]
    verdicts = []
    for op, label, routine, eigen in OPERATIONS:
        lines += [f"### {label}", "",
                  f"| n | Norvalin | LAPACK {routine} | Eigen {eigen} | ÷ LAPACK | ÷ Eigen |"
                  " Norvalin cv |",
                  "|---|---|---|---|---|---|---|"]
        to_lapack, to_eigen = [], []
        for n in SIZES:
            mine, lapack, eig = g(op, "norvalin", n), g(op, routine, n), g(op, "eigen", n)
            r_lapack, r_eigen = speed_ratio(mine, lapack), speed_ratio(mine, eig)
            if r_lapack is not None:
                to_lapack.append(r_lapack)
            if r_eigen is not None:
                to_eigen.append(r_eigen)
            lines.append(f"| {n} | {fmt(mine)} | {fmt(lapack)} | {fmt(eig)} | {fmt(r_lapack)}"
                         f" | {fmt(r_eigen)} | {fmt(cvs.get(f'{op}/norvalin/{n}'), 2)} |")
        lines.append("")
        for ratios, peer, target, word in ((to_lapack, routine, LAPACK_TARGET, "at least"),
                                           (to_eigen, eigen, EIGEN_TARGET, "above")):
            if not ratios:
                verdicts.append(f"- {label} ÷ {peer}: no baseline in this run.")
                continue
            met = min(ratios) >= target if word == "at least" else min(ratios) > target
            verdicts.append(f"- {label} ÷ {peer}: {fmt(min(ratios))} to {fmt(max(ratios))};"
                            f" target {word} {target} {'met' if met else 'missed'}")
    lines += ["Targets at n = 256, 512 and 1024: at least 0.5 × LAPACK's speed and ahead of"
              " Eigen's.", ""] + verdicts + ["", END]
    return "\n".join(lines) + "\n"


def main(json_path, before_path, after_path, md_path):
    medians, cvs, context = load(json_path)
    if not medians:
        sys.exit("decompositions_report.py: no results in " + json_path)
    read = lambda p: open(p).read().strip() if os.path.exists(p) else "?"
    text = section(medians, cvs, context, read(before_path), read(after_path))
    old = open(md_path).read() if os.path.exists(md_path) else "# Benchmark results\n"
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END) + "\n?", re.S)
    new = pattern.sub(lambda _: text, old) if pattern.search(old) else old.rstrip("\n") + "\n\n" + text
    with open(md_path, "w") as f:
        f.write(new)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    main(*sys.argv[1:])
