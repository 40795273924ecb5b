#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Turns the JSON output of bench/run into bench/RESULTS.md and the plot's data file.

    report.py RESULTS_DIR BUILD_DIR RESULTS_MD PRODUCT_DAT
    report.py --plot PRODUCT_DAT PRODUCT_PNG     (matplotlib, when gnuplot is absent)
"""
import datetime
import json
import os
import platform
import re
import subprocess
import sys

UNIT_TO_US = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}


def load(path):
    """run name -> {"us": median real time in µs, "cv": its variation, counters...}."""
    if not os.path.exists(path):
        return {}, {}
    with open(path) as f:
        data = json.load(f)
    runs = {}
    for b in data.get("benchmarks", []):
        name = b.get("run_name", b["name"])
        name = re.sub(r"(/iterations:\d+)?/real_time$", "", name)
        aggregate = b.get("aggregate_name")
        entry = runs.setdefault(name, {})
        if aggregate == "median" or aggregate is None:
            entry["us"] = b["real_time"] * UNIT_TO_US[b.get("time_unit", "ns")]
            for key in ("FLOP/s", "bytes/s", "identical", "within_rounding"):
                if key in b:
                    entry[key] = b[key]
            if "error_message" in b:
                entry["error"] = b["error_message"]
        elif aggregate == "cv":
            entry["cv"] = b["real_time"]
    return runs, data.get("context", {})


def fmt(x, digits=3):
    if x is None:
        return "–"
    if x >= 100:
        return f"{x:.0f}"
    return f"{x:.{digits}g}"


def ratio(a, b):
    return None if a is None or b is None or b == 0 else a / b


def first_line(command):
    try:
        out = subprocess.run(command, capture_output=True, text=True, check=False).stdout
        return out.strip().splitlines()[0] if out.strip() else "?"
    except OSError:
        return "?"


def cache_value(build, key):
    try:
        with open(os.path.join(build, "CMakeCache.txt")) as f:
            for line in f:
                if line.startswith(key + ":"):
                    return line.split("=", 1)[1].strip()
    except OSError:
        pass
    return ""


# x86 "flags" and Arm "Features" of /proc/cpuinfo that name SIMD instruction sets.
SIMD_FLAG = {"flags": re.compile(r"^(mmx|sse|ssse|avx|fma|f16c|amx|xop)"),
             "Features": re.compile(r"^(asimd|neon|sve|sme|fphp|i8mm|bf16)")}


def simd_flags():
    """The SIMD instruction sets in the first processor's flags (x86 "flags", Arm
    "Features"), in /proc/cpuinfo's order."""
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                key = line.split(":", 1)[0].strip()
                if key in ("flags", "Features", "isa"):
                    words = line.split(":", 1)[1].split()
                    if key == "isa":
                        return words
                    return [w for w in words if SIMD_FLAG[key].match(w)]
    except OSError:
        pass
    return []


def read_text(path, default="?"):
    try:
        with open(path) as f:
            return f.read().strip()
    except OSError:
        return default


def machine_lines(context):
    model = "?"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = "?"
    try:
        with open("/proc/meminfo") as f:
            kib = int(f.readline().split()[1])
            memory = f"{kib / 2**20:.0f} GiB"
    except (OSError, ValueError, IndexError):
        pass
    caches = ", ".join(
        f"L{c['level']}{'d' if c['type'] == 'Data' else 'i' if c['type'] == 'Instruction' else ''}"
        f" {c['size'] // 1024} KiB" + (f" (shared by {c['num_sharing']})" if c['num_sharing'] > 1 else "")
        for c in context.get("caches", []))
    return [
        f"- Processor: {model}, {context.get('num_cpus', os.cpu_count())} logical CPUs"
        f" ({context.get('mhz_per_cpu', '?')} MHz reported); caches {caches}",
        f"- Instruction sets (SIMD flags of /proc/cpuinfo): {' '.join(simd_flags()) or '?'}",
        f"- AVX2 variant selected at run time: {context.get('norvalin.avx2', '?')}",
        f"- Memory: {memory}; {platform.system()} {platform.release()}",
    ]


def main(results, build, md_path, dat_path):
    main_runs, context = load(os.path.join(results, "main.json"))
    if not main_runs:
        sys.exit("report.py: no results in " + results)
    variants = {}
    for name in ("copy_threads1", "copy_threads2", "copy_threads4", "copy_passive",
                 "copy_active", "copy_threads4_passive"):
        variants[name] = load(os.path.join(results, name + ".json"))[0]

    def t(runs, name):
        return runs.get(name, {}).get("us")

    def g(name):
        flops = main_runs.get(name, {}).get("FLOP/s")
        return None if flops is None else flops / 1e9

    def ident(name):
        v = main_runs.get(name, {}).get("identical")
        return None if v is None else v >= 1

    def rounding_word(names):
        """yes, no or at which of the names' runs the result was within rounding of the
        literal loop's (a product outside it is reported with an error, not timed)."""
        flags = []
        for name in names:
            entry = main_runs.get(name, {})
            if "error" in entry:
                flags.append((name, False))
            elif "within_rounding" in entry:
                flags.append((name, entry["within_rounding"] >= 1))
        if not flags:
            return None
        if all(f for _, f in flags):
            return "yes"
        return "**no** at " + ", ".join(n for n, f in flags if not f)

    lines = []
    w = lines.append
    compiler_path = cache_value(build, "CMAKE_CXX_COMPILER")
    w("# Benchmark results")
    w("")
    w("Written by `bench/run` (do not edit by hand; run it again). Medians of the repetitions,"
      " wall-clock time; `cv` is the repetitions' coefficient of variation.")
    w("")
    w("## Conditions")
    w("")
    w(f"- Date: {context.get('date', datetime.datetime.now().isoformat())}")
    w(f"- Compiler: {first_line([compiler_path or 'c++', '--version'])};"
      f" Release flags `{cache_value(build, 'CMAKE_CXX_FLAGS_RELEASE')}`, library and literal"
      f" loop with `-ffp-contract=off`")
    for line in machine_lines(context):
        w(line)
    w(f"- Google Benchmark library build type: {context.get('library_build_type', '?')}."
      " Debian's libbenchmark-dev is built so, and every benchmark process then prints"
      " `***WARNING*** Library was built as DEBUG. Timings may be affected.`: what is"
      " unoptimised is the harness's own loop and timer bookkeeping around each batch of"
      " iterations, not the timed code (this Release build), and every ratio below compares"
      " two measurements taken through the same harness")
    for key, label in (("eigen", "Eigen -march=native"), ("eigen_default", "Eigen, default flags"),
                       ("openblas", "OpenBLAS")):
        w(f"- {label}: {context.get(key, 'not found, baseline skipped')}")
    core = "?"
    if "openblas" in context:
        core = context["openblas"].rpartition("; core ")[2] or "?"
        request = read_text(os.path.join(results, "openblas_core.txt"))
        requested = re.search(r"OPENBLAS_CORETYPE=(\S+)", request)
        mismatch = (" **not the core requested**"
                    if requested and requested.group(1).lower() != core.lower() else "")
        w(f"- OpenBLAS core used (openblas_get_corename): {core}{mismatch}; {request}")
    for which in ("before", "after"):
        try:
            with open(os.path.join(results, f"load_{which}.txt")) as f:
                w(f"- Load {which} the run: `{f.read().strip()}`")
        except OSError:
            pass
    note = os.environ.get("BENCH_NOTE")
    if note:
        w(f"- Note: {note}")
    w("")

    # ---- Product
    sizes = [64, 100, 128, 256, 512, 999, 1000, 1024, 2048]
    impls = [("norvalin", "Multi (dispatched)"), ("norvalin_generic", "generic kernel"),
             ("norvalin_avx2", "AVX2 kernel"), ("operator", "operator*"),
             ("literal", "literal i-j-k"), ("eigen", "Eigen -march=native"),
             ("eigen_default", "Eigen default flags"), ("openblas", "OpenBLAS")]
    present = [(k, label) for k, label in impls
               if any(f"product/{k}/{n}" in main_runs for n in sizes)]
    w("## Product, n × n times n × n (GFLOP/s, one thread)")
    w("")
    w("| n | " + " | ".join(label for _, label in present) +
      " | Multi ÷ OpenBLAS | Multi ÷ Eigen native | Multi ÷ Eigen default | Multi ÷ literal |")
    w("|---" * (len(present) + 5) + "|")
    for n in sizes:
        row = [fmt(g(f"product/{k}/{n}")) for k, _ in present]
        multi = g(f"product/norvalin/{n}")
        row += [fmt(ratio(multi, g(f"product/openblas/{n}"))),
                fmt(ratio(multi, g(f"product/eigen/{n}"))),
                fmt(ratio(multi, g(f"product/eigen_default/{n}"))),
                fmt(ratio(multi, g(f"product/literal/{n}")))]
        w(f"| {n} | " + " | ".join(row) + " |")
    w("")
    bits = []
    for k, label in present:
        if k == "operator":
            continue
        flags = [ident(f"product/{k}/{n}") for n in sizes]
        measured = [(n, f) for n, f in zip(sizes, flags) if f is not None]
        if measured:
            word = ("yes" if all(f for _, f in measured) else
                    "no" if not any(f for _, f in measured) else
                    "at n = " + ", ".join(str(n) for n, f in measured if f))
            bits.append(f"{label}: {word}")
    w("Same bits as the literal loop (checked on every run): " + "; ".join(bits) + ".")
    w("Eigen and OpenBLAS block, reorder and (with FMA) fuse their sums, so their bits"
      " differ in general.")
    checked = [(label, rounding_word([f"{prefix}/{k}/{rest}" for prefix, rest in cases]))
               for k, label in (("openblas", "OpenBLAS"), ("eigen", "Eigen native"),
                                ("eigen_default", "Eigen default"))
               for cases in [[("product", n) for n in sizes] +
                             [("product_threads", name.split("/", 2)[2]) for name in main_runs
                              if name.startswith("product_threads/norvalin/")] +
                             [("shape", name.split("/", 2)[2]) for name in main_runs
                              if name.startswith("shape/norvalin/")]]]
    checked = [(label, word) for label, word in checked if word is not None]
    if checked:
        w("Each peer's product is checked once before its timing to lie within rounding of"
          " the literal loop's (every element within 2γₙ (|A| |B|)ᵢⱼ, γₙ = nu/(1 − nu)), on one"
          " thread and on every team: " + "; ".join(f"{label}: {word}" for label, word in checked)
          + ".")
    w("")
    w("![GFLOP/s against n, one thread](product.png)")
    w("")

    # ---- Threads
    team_impls = [("norvalin", "Multi(a, b, T)"), ("openblas", "OpenBLAS"),
                  ("eigen", "Eigen native"), ("eigen_default", "Eigen default")]
    team_present = [(k, label) for k, label in team_impls
                    if any(k_ == k for k_ in [name.split("/")[1] for name in main_runs
                                               if name.startswith("product_threads/")])]
    every = int(context.get("num_cpus", os.cpu_count() or 1))
    thread_counts = [t_ for t_ in (1, 2, 4, 8) if t_ < every] + [every]
    thread_sizes = [64, 256, 512, 1024, 2048]
    w("## Product on T threads, n × n (GFLOP/s)")
    w("")
    w("| n | T | " + " | ".join(label for _, label in team_present) +
      " | Multi ÷ OpenBLAS | Multi ÷ Eigen native | Multi ÷ Multi on 1 | bits as literal |")
    w("|---" * (len(team_present) + 6) + "|")
    for n in thread_sizes:
        one = g(f"product_threads/norvalin/{n}/1")
        for threads in thread_counts:
            cells = [fmt(g(f"product_threads/{k}/{n}/{threads}")) for k, _ in team_present]
            multi = g(f"product_threads/norvalin/{n}/{threads}")
            same = ident(f"product_threads/norvalin/{n}/{threads}")
            cells += [fmt(ratio(multi, g(f"product_threads/openblas/{n}/{threads}"))),
                      fmt(ratio(multi, g(f"product_threads/eigen/{n}/{threads}"))),
                      fmt(ratio(multi, one)),
                      "–" if same is None else ("yes" if same else "no")]
            w(f"| {n} | {threads} | " + " | ".join(cells) + " |")
    w("")
    w("![GFLOP/s against threads](scaling.png)")
    w("")

    # ---- Shapes
    shape_names = ["tall_skinny 8192 × 64 times 64 × 64", "short_wide 64 × 64 times 64 × 8192",
                   "inner_heavy 64 × 8192 times 8192 × 64", "matrix_vector 2048 × 2048 times 2048 × 1",
                   "vector_matrix 1 × 2048 times 2048 × 2048"]
    w(f"## Rectangular products (GFLOP/s, on 1 and on {every} threads)")
    w("")
    w("| shape | T | " + " | ".join(label for _, label in team_present) +
      " | Multi ÷ OpenBLAS | Multi ÷ Eigen native | bits as literal |")
    w("|---" * (len(team_present) + 5) + "|")
    for i, shape in enumerate(shape_names):
        for threads in sorted({1, every}):
            cells = [fmt(g(f"shape/{k}/{i}/{threads}")) for k, _ in team_present]
            multi = g(f"shape/norvalin/{i}/{threads}")
            same = ident(f"shape/norvalin/{i}/{threads}")
            cells += [fmt(ratio(multi, g(f"shape/openblas/{i}/{threads}"))),
                      fmt(ratio(multi, g(f"shape/eigen/{i}/{threads}"))),
                      "–" if same is None else ("yes" if same else "no")]
            w(f"| {shape} | {threads} | " + " | ".join(cells) + " |")
    w("")

    # ---- Narrow and small products
    narrow_impls = [("norvalin", "Multi"), ("eigen", "Eigen native"), ("openblas", "OpenBLAS")]
    w("## Matrix × vector, vector × matrix and thin products (GFLOP/s, one thread)")
    w("")
    w("Multi into an existing receiver; OpenBLAS through dgemv for the vectors and dgemm for"
      " the thin products (n × n times n × w).")
    w("")
    w("| shape | n | " + " | ".join(label for _, label in narrow_impls) +
      " | Multi ÷ Eigen native | Multi ÷ OpenBLAS | bits as literal |")
    w("|---" * (len(narrow_impls) + 5) + "|")
    narrow_names = [("matrix_vector", "n × n times n × 1"), ("vector_matrix", "1 × n times n × n"),
                    ("thin2", "n × n times n × 2"), ("thin4", "n × n times n × 4"),
                    ("thin8", "n × n times n × 8")]
    narrow_all = []
    for shape, label in narrow_names:
        for n in (1024, 2048, 4096):
            cells = [fmt(g(f"narrow/{k}/{shape}/{n}")) for k, _ in narrow_impls]
            if all(c == "–" for c in cells):
                continue
            multi = g(f"narrow/norvalin/{shape}/{n}")
            same = ident(f"narrow/norvalin/{shape}/{n}")
            cells += [fmt(ratio(multi, g(f"narrow/eigen/{shape}/{n}"))),
                      fmt(ratio(multi, g(f"narrow/openblas/{shape}/{n}"))),
                      "–" if same is None else ("yes" if same else "no")]
            narrow_all += [f"narrow/{k}/{shape}/{n}" for k in ("eigen", "openblas")]
            w(f"| {label} | {n} | " + " | ".join(cells) + " |")
    w("")
    word = rounding_word(narrow_all)
    if word:
        w(f"Eigen's and OpenBLAS's results within rounding of the literal loop's: {word}.")
        w("")

    small_impls = [("norvalin", "Multi"), ("eigen", "Eigen dynamic-size"),
                   ("eigen_fixed", "Eigen fixed-size")]
    w("## Small products, n × n times n × n into an existing receiver (ns per product, one"
      " thread)")
    w("")
    w("Eigen's fixed-size matrices (the size a template argument) are shown for information:"
      " a Norvalin matrix, as Eigen's dynamic-size one, learns its size at run time.")
    w("")
    w("| n | " + " | ".join(label for _, label in small_impls) +
      " | Multi ÷ Eigen dynamic (speed) | Multi ÷ Eigen fixed (speed) | bits as literal |")
    w("|---" * (len(small_impls) + 4) + "|")
    small_all = []
    for n in range(2, 9):
        times = [t(main_runs, f"small/{k}/{n}") for k, _ in small_impls]
        if all(v is None for v in times):
            continue
        ns = [None if v is None else v * 1e3 for v in times]
        same = ident(f"small/norvalin/{n}")
        small_all += [f"small/{k}/{n}" for k in ("eigen", "eigen_fixed")]
        w(f"| {n} | " + " | ".join(fmt(v) for v in ns) +
          f" | {fmt(ratio(ns[1], ns[0]))} | {fmt(ratio(ns[2], ns[0]))} |"
          f" {'–' if same is None else ('yes' if same else 'no')} |")
    w("")
    word = rounding_word(small_all)
    if word:
        w(f"Eigen's results within rounding of the literal loop's: {word}.")
        w("")

    # ---- Add, Sub
    w("## Add and Sub, n × n (median µs; ratio to a memcpy of one matrix)")
    w("")
    w("| n | memcpy | Add | Add ÷ memcpy | Sub | Sub ÷ memcpy | operator+ | ÷ memcpy"
      " | operator- | ÷ memcpy | Add cv |")
    w("|---" * 11 + "|")
    square = [128, 512, 2048, 4096]
    for n in square:
        m = t(main_runs, f"matrix/memcpy/{n}")
        cells = [fmt(m)]
        for name in ("add/norvalin", "sub/norvalin", "add/operator", "sub/operator"):
            v = t(main_runs, f"{name}/{n}")
            cells += [fmt(v), fmt(ratio(v, m))]
        cv = main_runs.get(f"add/norvalin/{n}", {}).get("cv")
        cells.append(fmt(cv, 2) if cv is not None else "–")
        w(f"| {n} | " + " | ".join(cells) + " |")
    w("")

    # ---- Scalar product
    w("## Scalar_Product, n × n (median µs)")
    w("")
    w("| n | Scalar_Product | accessor loop | generic kernel | AVX2 kernel | x * M | memcpy"
      " | accessor loop ÷ Scalar_Product |")
    w("|---" * 8 + "|")
    for n in square:
        sp = t(main_runs, f"scalar/norvalin/{n}")
        acc = t(main_runs, f"scalar/accessors/{n}")
        cells = [fmt(sp), fmt(acc), fmt(t(main_runs, f"scalar/generic/{n}")),
                 fmt(t(main_runs, f"scalar/avx2/{n}")), fmt(t(main_runs, f"scalar/operator/{n}")),
                 fmt(t(main_runs, f"matrix/memcpy/{n}")), fmt(ratio(acc, sp))]
        w(f"| {n} | " + " | ".join(cells) + " |")
    w("")

    # ---- Copy
    threads1 = variants["copy_threads1"]
    w("## Copy (median µs; Copy into a matrix of the same shape)")
    w("")
    w("| elements | Copy | memcpy | Copy ÷ memcpy | Copy, OMP_NUM_THREADS=1 | ÷ memcpy"
      " | copy constructor | new + memcpy + delete | constructor ÷ that |")
    w("|---" * 9 + "|")
    counts = [100, 200, 201, 1000, 10000, 100000, 1000000, 10000000]
    for c in counts:
        cp = t(main_runs, f"copy/norvalin/{c}")
        mc = t(main_runs, f"copy/memcpy/{c}")
        one = t(threads1, f"copy/norvalin/{c}")
        ctor = t(main_runs, f"copy/constructor/{c}")
        base = t(main_runs, f"copy/new_memcpy/{c}")
        w(f"| {c:,} | {fmt(cp)} | {fmt(mc)} | {fmt(ratio(cp, mc))} | {fmt(one)} |"
          f" {fmt(ratio(one, mc))} | {fmt(ctor)} | {fmt(base)} | {fmt(ratio(ctor, base))} |")
    w("")
    team = context.get("num_cpus", "?")
    w(f"## The parallel region at 201 elements (the default team has {team} threads)")
    w("")
    w("Copy runs one OpenMP parallel region above 200 elements; at 201 elements (1.6 KB)"
      " the copy itself takes as long as a memcpy of 200, so the difference to memcpy is the"
      " price of the region. Back to back (the team's threads still spinning) and after the"
      " team has been idle for 2 ms (a copy now and then, as in most programs):")
    w("")
    w("| setting | Copy 200 | Copy 201 | memcpy 201 | region cost (µs) | 201 ÷ memcpy"
      " | after 2 ms idle: 200 | 201 |")
    w("|---" * 8 + "|")
    settings = [("default", main_runs), ("OMP_NUM_THREADS=1", variants["copy_threads1"]),
                ("OMP_NUM_THREADS=2", variants["copy_threads2"]),
                ("OMP_NUM_THREADS=4", variants["copy_threads4"]),
                ("OMP_WAIT_POLICY=passive", variants["copy_passive"]),
                ("OMP_WAIT_POLICY=active", variants["copy_active"]),
                ("OMP_NUM_THREADS=4 OMP_WAIT_POLICY=passive", variants["copy_threads4_passive"])]
    region = {}
    for label, runs in settings:
        if not runs:
            continue
        c200 = t(runs, "copy/norvalin/200")
        c201 = t(runs, "copy/norvalin/201")
        m201 = t(runs, "copy/memcpy/201")
        cost = None if c201 is None or m201 is None else c201 - m201
        region[label] = cost
        w(f"| {label} | {fmt(c200)} | {fmt(c201)} | {fmt(m201)} | {fmt(cost)} |"
          f" {fmt(ratio(c201, m201))} | {fmt(t(runs, 'copy/norvalin_after_idle/200'))} |"
          f" {fmt(t(runs, 'copy/norvalin_after_idle/201'))} |")
    w("")

    # ---- Print
    pr = t(main_runs, "print/norvalin/100x100")
    po = t(main_runs, "print/ostream/100x100")
    w("## Print of a 100 × 100 matrix into a discarded stream")
    w("")
    w(f"Print: {fmt(pr)} µs; the same 10^4 values written with `operator<<` alone: {fmt(po)} µs"
      f" (ratio {fmt(ratio(pr, po))}).")
    w("")

    # ---- Targets
    w("## Targets")
    w("")

    def verdict(ok):
        return "**met**" if ok else "**missed**"

    def lowest(pairs):
        pairs = [(k, r) for k, r in pairs if r is not None]
        return (min(pairs, key=lambda x: x[1]), pairs) if pairs else (None, pairs)

    def listing(pairs):
        return ", ".join(f"{k}: {fmt(r)}" for k, r in pairs)

    big = [256, 512, 1024, 2048]
    square_sizes = [64, 128, 256, 512, 1024, 2048]
    for peer, label, bound in (("openblas", f"OpenBLAS ({core} core)", 1.0),
                               ("eigen", "Eigen -march=native", 1.25)):
        worst, pairs = lowest([(n, ratio(g(f"product/norvalin/{n}"), g(f"product/{peer}/{n}")))
                               for n in big])
        if worst:
            w(f"- Multi, one thread, n = 256 … 2048, ≥ {bound}× {label}: lowest {fmt(worst[1])}×"
              f" at n = {worst[0]} ({listing(pairs)}) {verdict(worst[1] >= bound)}")
    worst, pairs = lowest([(n, ratio(g(f"product/norvalin_avx2/{n}"), g(f"product/openblas/{n}")))
                           for n in square_sizes])
    if worst:
        w(f"- The AVX2 kernel (AVX-512 off), one thread, n = 64 … 2048, ≥ 1.0× OpenBLAS"
          f" ({core} core: on an AVX-512 processor its AVX-512 kernel, a stricter peer than"
          f" an AVX2 machine's): lowest {fmt(worst[1])}× at n = {worst[0]} ({listing(pairs)})"
          f" {verdict(worst[1] >= 1.0)}")
    for shape, label in (("matrix_vector", "matrix × vector"), ("vector_matrix", "vector × matrix")):
        worst, pairs = lowest([(n, ratio(g(f"narrow/norvalin/{shape}/{n}"),
                                         g(f"narrow/eigen/{shape}/{n}")))
                               for n in (1024, 2048, 4096)])
        if worst:
            w(f"- {label}, n = 1024 … 4096, ≥ 1.0× Eigen -march=native: lowest {fmt(worst[1])}×"
              f" at n = {worst[0]} ({listing(pairs)}) {verdict(worst[1] >= 1.0)}")
    worst, pairs = lowest([(n, ratio(t(main_runs, f"small/eigen/{n}"), t(main_runs, f"small/norvalin/{n}")))
                           for n in range(2, 9)])
    if worst:
        w(f"- 2 × 2 … 8 × 8 into an existing receiver, no slower than Eigen's dynamic-size"
          f" matrix (speed ratio ≥ 1): lowest {fmt(worst[1])} at n = {worst[0]}"
          f" ({listing(pairs)}) {verdict(worst[1] >= 1.0)}")
    worst, pairs = lowest([(f"{n} on {t_}", ratio(g(f"product_threads/norvalin/{n}/{t_}"),
                                                g(f"product_threads/openblas/{n}/{t_}")))
                           for n in thread_sizes if n >= 256 for t_ in thread_counts[1:]])
    if worst:
        w(f"- Multi(a, b, T), T = 2 … {every}, n ≥ 256, ≥ 1.0× OpenBLAS on as many threads:"
          f" lowest {fmt(worst[1])}× at n = {worst[0]} ({listing(pairs)})"
          f" {verdict(worst[1] >= 1.0)}")
    slower = []
    for n in thread_sizes:
        one_thread = g(f"product_threads/norvalin/{n}/1")
        for threads in thread_counts[1:]:
            r = ratio(g(f"product_threads/norvalin/{n}/{threads}"), one_thread)
            if r is not None and r < 1.0:
                slower.append(f"n = {n} on {threads}: {fmt(r)}×")
    w("- Multi(a, b, T) never slower than on one thread: " +
      (("slower at " + "; ".join(slower) + " **missed**") if slower else "**met**"))
    flags = [ident(f"product/{k}/{n}") for k in ("norvalin", "norvalin_generic", "norvalin_avx2",
                                                  "norvalin_avx512") for n in sizes]
    flags += [ident(f"product_threads/norvalin/{n}/{t_}") for n in thread_sizes for t_ in thread_counts]
    flags = [f for f in flags if f is not None]
    w(f"- Bit-identical to the literal loop, every variant and every team: {verdict(all(flags))}")
    for n in (512, 2048, 4096):
        m = t(main_runs, f"matrix/memcpy/{n}")
        for name, label in (("add/norvalin", "Add"), ("sub/norvalin", "Sub")):
            r = ratio(t(main_runs, f"{name}/{n}"), m)
            if r is not None:
                w(f"- {label} n = {n}, ≤ 1.6× memcpy of one matrix: {fmt(r)}× {verdict(r <= 1.6)}")
    for c in (100, 200):
        r = ratio(t(main_runs, f"copy/norvalin/{c}"), t(main_runs, f"copy/memcpy/{c}"))
        if r is not None:
            w(f"- Copy of {c} elements, ≤ 1.2× memcpy: {fmt(r)}× {verdict(r <= 1.2)}")
    big, mc = t(main_runs, "copy/norvalin/10000000"), t(main_runs, "copy/memcpy/10000000")
    if big is not None and mc is not None:
        w(f"- Copy of 10^7 elements with the default team faster than one memcpy:"
          f" {fmt(big)} µs against {fmt(mc)} µs ({fmt(mc / big)}× faster) {verdict(big < mc)}")
    if "default" in region and region["default"] is not None:
        w(f"- Parallel region at 201 elements: recorded above ({fmt(region['default'])} µs over"
          " memcpy back to back with the default team).")
    w("")
    # What the numbers mean, kept by hand beside this script.
    notes_path = os.path.join(os.path.dirname(os.path.abspath(__file__)), "RESULTS.notes.md")
    notes = open(notes_path).read().strip() if os.path.exists(notes_path) else ""
    if notes:
        w(notes)
        w("")

    with open(md_path, "w") as f:
        f.write("\n".join(lines))

    # Plot data: n, then GFLOP/s of each product that ran.
    plotted = [(k, label) for k, label in impls
               if k in ("norvalin", "norvalin_generic", "literal", "eigen", "eigen_default",
                        "openblas")
               and (k, label) in present]
    with open(dat_path, "w") as f:
        titles = {"norvalin": "Norvalin Multi (dispatched)",
                  "norvalin_generic": "Norvalin, no dispatch"}
        f.write("n\t" + "\t".join(f'"{titles.get(k, label)}"' for k, label in plotted) + "\n")
        for n in sizes:
            f.write(f"{n}\t" + "\t".join(fmt(g(f'product/{k}/{n}'), 6) if g(f'product/{k}/{n}')
                                          is not None else "NaN" for k, _ in plotted) + "\n")
    with open(dat_path + ".columns", "w") as f:
        f.write(str(len(plotted) + 1))
    # Scaling data: threads, then GFLOP/s of each implementation at n = 256, 1024, 2048.
    scaled = [(k, label, n) for k, label in team_present for n in (256, 1024, 2048)]
    scaling_path = os.path.join(os.path.dirname(dat_path), "scaling.dat")
    with open(scaling_path, "w") as f:
        f.write("T\t" + "\t".join(f'"{label}, n = {n}"' for _, label, n in scaled) + "\n")
        for threads in thread_counts:
            values = [g(f"product_threads/{k}/{n}/{threads}") for k, _, n in scaled]
            f.write(f"{threads}\t" + "\t".join(fmt(v, 6) if v is not None else "NaN"
                                               for v in values) + "\n")
    with open(scaling_path + ".columns", "w") as f:
        f.write(str(len(scaled) + 1))


def plot(dat_path, png_path):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    with open(dat_path) as f:
        header = [h.strip('"') for h in f.readline().rstrip("\n").split("\t")]
        rows = [[float(x) for x in line.split()] for line in f if line.strip()]
    fig, ax = plt.subplots(figsize=(8, 5))
    for c in range(1, len(header)):
        ax.plot([r[0] for r in rows], [r[c] for r in rows], marker="o", label=header[c])
    ax.set_xscale("log", base=2)
    ax.set_yscale("log")
    ax.set_xlabel("n (n × n times n × n)")
    ax.set_ylabel("GFLOP/s, one thread (log scale)")
    ax.set_title("Matrix product")
    ax.grid(True, alpha=0.3)
    ax.legend()
    fig.savefig(png_path, dpi=100, bbox_inches="tight")


if __name__ == "__main__":
    if len(sys.argv) == 4 and sys.argv[1] == "--plot":
        plot(sys.argv[2], sys.argv[3])
    elif len(sys.argv) == 5:
        main(*sys.argv[1:])
    else:
        sys.exit(__doc__)
