#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Writes the solvers' section of bench/RESULTS.md and the plot's data file from the JSON
output of norvalin_solvers_bench (run by bench/run).

    solvers_report.py SOLVERS_JSON LOAD_BEFORE LOAD_AFTER RESULTS_MD SOLVERS_DAT

The section sits between two marker lines; it replaces an earlier one or is appended.
bench/solvers_notes.md, written by hand, closes it.
"""
import datetime
import json
import os
import re
import sys

BEGIN = "<!-- solvers section: written by bench/solvers_report.py -->"
END = "<!-- end of solvers section -->"
SIZES = (64, 128, 256, 512, 1024, 2048)
# (operation, LAPACK routine, label, least ratio at n >= 512)
TARGETS = (
    ("solve", "dgesv", "Solve, one right-hand side", 0.9),
    ("solve_n", "dgesv", "Solve, n right-hand sides", 0.9),
    ("inverse", "dgetrf + dgetri", "Inverse", 0.9),
    ("least_squares", "dgels", "Least_Squares", 0.8),
    ("cholesky", "dpotrf", "Cholesky", 1.0),
)
# name in the benchmark, label, the LAPACK routines, Eigen's call, the operation count
OPERATIONS = (
    ("solve", "Solve, one right-hand side", "dgesv", "PartialPivLU::solve", "2n³/3"),
    ("solve_n", "Solve, n right-hand sides", "dgesv", "PartialPivLU::solve", "8n³/3"),
    ("inverse", "Inverse", "dgetrf + dgetri", "PartialPivLU::inverse", "2n³"),
    ("least_squares", "Least_Squares, 2n × n, one right-hand side", "dgels",
     "HouseholderQR::solve", "10n³/3"),
    ("cholesky", "Cholesky", "dpotrf", "LLT", "n³/3"),
    ("cholesky_solve", "Cholesky_Solve, one right-hand side", "dposv", "LLT::solve", "n³/3"),
    ("determinant", "Determinant", "dgetrf", "PartialPivLU::determinant", "2n³/3"),
)


def load(path):
    """name -> (median GFLOP/s, cv of the time), and the run's context."""
    with open(path) as f:
        data = json.load(f)
    medians, cvs = {}, {}
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        aggregate = b.get("aggregate_name")
        if aggregate in ("median", None) and "GFLOP/s" in b:
            medians[name] = b["GFLOP/s"]
        elif aggregate == "cv":
            cvs[name] = b["real_time"]
    return medians, cvs, data.get("context", {})


def fmt(x, digits=3):
    if x is None:
        return "–"
    return f"{x:.0f}" if x >= 100 else f"{x:.{digits}g}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def section(medians, cvs, context, load_before, load_after):
    g = lambda op, impl, n: medians.get(f"{op}/{impl}/{n}")
    lines = [BEGIN, "## Solvers, n × n (GFLOP/s, one thread)", ""]
    lines += [
        f"- Date: {context.get('date', datetime.datetime.now().isoformat())};"
        f" {context.get('num_cpus', os.cpu_count())} logical CPUs"
        f" ({context.get('mhz_per_cpu', '?')} MHz reported)",
        f"- Baselines: {context.get('lapacke', 'LAPACKE not built')};"
        f" {context.get('eigen', 'Eigen not built')}, compiled with -march=native",
        "- One thread everywhere: OMP_NUM_THREADS=1, openblas_set_num_threads(1),"
        " EIGEN_DONT_PARALLELIZE",
        "- Rates count the conventional operations (given with each table). Each timing"
        " includes the copy of the operands that the call needs (Norvalin copies internally;"
        " LAPACK gets fresh copies; Eigen's decompositions copy on construction). LAPACK is"
        " given the row-major operands as column-major, so it works on their transposes:"
        " the same work, without LAPACKE's layout copies",
        f"- Load before: `{load_before}`",
        f"- Load after: `{load_after}`",
        "",
    ]
    for op, label, routine, eigen, count in OPERATIONS:
        sizes = [n for n in SIZES if any(g(op, i, n) is not None
                                         for i in ("norvalin", "lapacke", "eigen"))]
        if not sizes:
            continue
        lines += [f"### {label} ({count} operations)", "",
                  f"| n | Norvalin | LAPACK {routine} | Eigen {eigen} | Norvalin ÷ LAPACK |"
                  f" Norvalin ÷ Eigen | Norvalin cv |",
                  "|---|---|---|---|---|---|---|"]
        for n in sizes:
            mine = g(op, "norvalin", n)
            cv = cvs.get(f"{op}/norvalin/{n}")
            lines.append(f"| {n} | {fmt(mine)} | {fmt(g(op, 'lapacke', n))}"
                         f" | {fmt(g(op, 'eigen', n))}"
                         f" | {fmt(ratio(mine, g(op, 'lapacke', n)))}"
                         f" | {fmt(ratio(mine, g(op, 'eigen', n)))} | {fmt(cv, 2)} |")
        lines.append("")
    lines.append("Targets, n ≥ 512: Solve (1 and n right-hand sides) and Inverse at least 0.9 ×"
                 " LAPACK, Least_Squares at least 0.8 × dgels, Cholesky at least 1.0 × dpotrf.")
    lines.append("")
    for op, peer, label, target in TARGETS:
        ratios = [ratio(g(op, "norvalin", n), g(op, "lapacke", n)) for n in SIZES if n >= 512]
        ratios = [r for r in ratios if r is not None]
        if not ratios:
            lines.append(f"- {label}: no {peer} baseline in this run.")
            continue
        low, high = min(ratios), max(ratios)
        if low >= target:
            lines.append(f"- {label} ÷ {peer} at n ≥ 512: {fmt(low)} to {fmt(high)}; target"
                         f" {target} met")
        else:
            lines.append(f"- {label} ÷ {peer} at n ≥ 512: {fmt(low)} to {fmt(high)}; target"
                         f" {target} missed (by a factor of {fmt(target / low)} at the worst"
                         " size)")
    lines += ["", "![Norvalin's solvers' speed as a fraction of LAPACK's, against n](solvers.png)",
              ""]
    notes = os.path.join(os.path.dirname(os.path.abspath(__file__)), "solvers_notes.md")
    if os.path.exists(notes):
        lines += [open(notes).read().strip(), ""]
    lines.append(END)
    return "\n".join(lines) + "\n"


def write_dat(medians, dat_path):
    """n, then Norvalin ÷ LAPACK for each operation."""
    present = [(op, label) for op, label, *_ in OPERATIONS
               if any(ratio(medians.get(f"{op}/norvalin/{n}"), medians.get(f"{op}/lapacke/{n}"))
                      for n in SIZES)]
    with open(dat_path, "w") as f:
        f.write("n\t" + "\t".join(f'"{label.split(",")[0]}' +
                                  (", n rhs" if op == "solve_n" else "") + '"'
                                  for op, label in present) + "\n")
        for n in SIZES:
            values = [ratio(medians.get(f"{op}/norvalin/{n}"), medians.get(f"{op}/lapacke/{n}"))
                      for op, _ in present]
            f.write(f"{n}\t" + "\t".join("NaN" if v is None else f"{v:.6g}" for v in values)
                    + "\n")
    with open(dat_path + ".columns", "w") as f:
        f.write(str(len(present) + 1))


def main(json_path, before_path, after_path, md_path, dat_path):
    medians, cvs, context = load(json_path)
    if not medians:
        sys.exit("solvers_report.py: no results in " + json_path)
    read = lambda p: open(p).read().strip() if os.path.exists(p) else "?"
    text = section(medians, cvs, context, read(before_path), read(after_path))
    old = open(md_path).read() if os.path.exists(md_path) else "# Benchmark results\n"
    pattern = re.compile(re.escape(BEGIN) + ".*?" + re.escape(END) + "\n?", re.S)
    new = pattern.sub(lambda _: text, old) if pattern.search(old) else old.rstrip("\n") + "\n\n" + text
    with open(md_path, "w") as f:
        f.write(new)
    write_dat(medians, dat_path)


if __name__ == "__main__":
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    main(*sys.argv[1:])
