"""What the side-by-side benchmarks share: the machine's description, the
library's Google Benchmark programs run by name, rounds that alternate the
library and its peer, and the rows a run hands to bench/speed_report.py.

Every figure is the median and the minimum over ROUNDS rounds; in each round
the library and the peer are timed back to back, the library first in odd
rounds and the peer first in even ones, so that both see the same load.
"""

import json
import os
import platform
import re
import subprocess
import sys
import time

ROUNDS = 5

# OpenBLAS must see the machine as it is for the numpy side: the two
# variables are unset for the benchmark's own process only.
BLAS_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")


def reexec_without_blas_overrides():
    if any(v in os.environ for v in BLAS_OVERRIDES):
        env = {k: v for k, v in os.environ.items() if k not in BLAS_OVERRIDES}
        os.execve(sys.executable, [sys.executable] + sys.argv, env)


def build_dir(given):
    """The build folder as an absolute path, with a clear message when its programs are missing."""
    build = os.path.abspath(given)
    if not os.path.isdir(os.path.join(build, "bin")):
        sys.exit(f"{given}: no bin/ folder with the benchmark programs; build first "
                 f"(cmake -S . -B {given} -G Ninja && cmake --build {given})")
    return build


def machine():
    """The processor, its cores and instruction sets, and the peers' BLAS."""
    model, flags = platform.processor() or "?", set()
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name") and model in ("?", ""):
                    model = line.split(":", 1)[1].strip()
                if line.startswith("flags"):
                    flags = set(line.split(":", 1)[1].split())
                    break
    except OSError:
        pass
    try:
        with open("/proc/cpuinfo") as f:
            names = [l.split(":", 1)[1].strip() for l in f if l.startswith("model name")]
            model = names[0] if names else model
    except OSError:
        pass
    wide = [f for f in ("avx2", "fma", "avx512f", "sha_ni") if f in flags]
    blas = "?"
    try:
        from threadpoolctl import threadpool_info
        import numpy as np
        info = [i for i in threadpool_info() if i["user_api"] == "blas"]
        if info:
            blas = (f"numpy {np.__version__} on {info[0]['internal_api']} {info[0].get('version')} "
                    f"({info[0].get('architecture')} kernel)")
    except Exception:
        pass
    return {"processor": model, "cores": len(os.sched_getaffinity(0)), "instructions": wide, "blas": blas,
            "load": round(os.getloadavg()[0], 1), "date": time.strftime("%Y-%m-%d")}


def describe(m):
    return (f"{m['processor']}, {m['cores']} cores ({', '.join(m['instructions'])}), {m['blas']}, "
            f"load average {m['load']} at the start")


def run_bench(build, program, pattern, threads=None, min_time=0.1, env=None, folder=None):
    """Times of the benchmarks of `program` whose names match `pattern`, in microseconds (one repetition)."""
    environment = dict(os.environ, **(env or {}))
    if threads:
        environment["TESSELA_BENCH_THREADS"] = str(threads)
    if folder:
        environment["TESSELA_BENCH_INPUTS"] = folder
    out = subprocess.run([os.path.join(build, "bin", program), "--benchmark_format=json",
                          f"--benchmark_min_time={min_time}", f"--benchmark_filter={pattern}"],
                         env=environment, check=True, capture_output=True, text=True,
                         cwd=folder or os.getcwd()).stdout
    times = {}
    if not out.strip():
        return times
    scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}
    for b in json.loads(out)["benchmarks"]:
        name = re.sub(r"/(real_time|iterations:\d+)", "", b["run_name"])
        times[name] = b["real_time"] * scale[b["time_unit"]]
        counters = {k: v for k, v in b.items() if k not in ("real_time", "cpu_time", "iterations")
                    and isinstance(v, (int, float))}
        times[name + "#counters"] = counters
    return times


def time_python(fn, min_time=0.1):
    """The time of one call of fn in microseconds: repeated for about min_time, the best of three batches."""
    start = time.perf_counter()
    fn()
    once = time.perf_counter() - start
    number = max(1, int(min_time / 3 / max(once, 1e-7)))
    best = float("inf")
    for _ in range(3 if once * number < 2.0 else 1):
        start = time.perf_counter()
        for _ in range(number):
            fn()
        best = min(best, (time.perf_counter() - start) / number)
    return best * 1e6


def alternate(library_round, peer_round, rounds=ROUNDS):
    """Runs library_round() and peer_round() back to back `rounds` times, in
    alternating order. Each returns {row: microseconds}; the result is
    {row: (library times, peer times)} over the rounds."""
    got = {}
    for r in range(rounds):
        order = (library_round, peer_round) if r % 2 == 0 else (peer_round, library_round)
        for side in order:
            for row, t in side().items():
                got.setdefault(row, ([], []))[0 if side is library_round else 1].append(t)
    return got


def median(values):
    v = sorted(values)
    return (v[len(v) // 2] + v[(len(v) - 1) // 2]) / 2 if v else float("nan")


def summary(library, peer):
    """Median and minimum of both sides and the ratio of the medians (peer / library: above 1 the library is faster)."""
    lm, pm = median(library), median(peer)
    return {"library_median_us": lm, "library_min_us": min(library), "peer_median_us": pm,
            "peer_min_us": min(peer), "ratio": pm / lm if lm > 0 else float("nan"),
            "ratio_of_minima": min(peer) / min(library) if min(library) > 0 else float("nan")}


def save_rows(path, section, rows, meta):
    """Adds `rows` (a list of dicts) under `section` to the JSON file at path."""
    data = {}
    if path and os.path.exists(path):
        with open(path) as f:
            data = json.load(f)
    data.setdefault("machine", meta)
    data[section] = rows
    if path:
        with open(path, "w") as f:
            json.dump(data, f, indent=1)


def print_rows(title, rows, columns):
    print(title)
    for r in rows:
        print("  " + "  ".join(f"{r.get(c, ''):>{w}}" if not isinstance(r.get(c), float) else f"{r[c]:>{w}.3g}"
                               for c, w in columns))
