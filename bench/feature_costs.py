#!/usr/bin/python3
"""The cost of every graph feature by node count, measured and written to docs/feature-costs.md.

    bench/feature_costs.py [BUILD_DIR] [--limit SECONDS] [--threads N] [--output FILE]

Runs bench_tessela's cost/KEY/N benchmarks (dense random graphs of 10, 50,
116, 400, 1000 and 2000 nodes, every pair an edge: the worst case of a
connectivity matrix) one at a time, each under a time limit (60 s by
default); a feature that passes the limit at one size is not tried at the
larger ones, and its time there is extrapolated from its two largest
measured sizes (n^p) and marked as such. Randomising features are timed with
10 randomisations and scaled to their default of 100. The table goes to
docs/feature-costs.md; tessela's estimates (tessela/features.h,
estimated_seconds) were fitted to such a run.
"""

import argparse
import math
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import speedlib  # noqa: E402

SIZES = (10, 50, 116, 400, 1000, 2000)


def keys(build):
    out = subprocess.run([os.path.join(build, "bin", "bench_tessela"), "--benchmark_list_tests"],
                         capture_output=True, text=True, check=True).stdout.split()
    found = []
    for name in out:
        if name.startswith("cost/") and name.split("/")[2] == "10":
            found.append((name.split("/")[1], name.split("/")[3] == "r10"))
    return found


def time_one(build, key, n, randomising, limit, threads):
    pattern = f"^cost/{key}/{n}/" + ("r10/" if randomising else "")
    env = dict(os.environ, TESSELA_BENCH_THREADS=str(threads)) if threads else dict(os.environ)
    try:
        out = subprocess.run([os.path.join(build, "bin", "bench_tessela"), "--benchmark_format=json",
                              f"--benchmark_filter={pattern}"], capture_output=True, text=True, env=env,
                             timeout=limit + 30, check=True).stdout
        import json
        bench = json.loads(out)["benchmarks"][0]
        seconds = bench["real_time"] * {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[bench["time_unit"]]
        return seconds * (10 if randomising else 1)
    except subprocess.TimeoutExpired:
        return None


def fmt(seconds, extrapolated=False):
    if seconds is None:
        return "–"
    mark = " (est.)" if extrapolated else ""
    if seconds >= 3600:
        return f"{seconds / 3600:.1f} h{mark}"
    if seconds >= 60:
        return f"{seconds / 60:.1f} min{mark}"
    if seconds >= 1:
        return f"{seconds:.2f} s{mark}"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.1f} ms{mark}"
    return f"{seconds * 1e6:.0f} µs{mark}"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--limit", type=float, default=60.0)
    parser.add_argument("--threads", type=int, default=0, help="0: every core")
    parser.add_argument("--output", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "docs",
                                                         "feature-costs.md"))
    args = parser.parse_args()
    build = speedlib.build_dir(args.build)
    meta = speedlib.machine()
    rows = []
    for key, randomising in keys(build):
        times, extrapolated = {}, set()
        for n in SIZES:
            if times and times[max(times)] is None:
                break
            t = time_one(build, key, n, randomising, args.limit, args.threads)
            times[n] = t
            print(f"{key:32s} {n:5d} {fmt(t)}", flush=True)
            if t is not None and t / (10 if randomising else 1) > args.limit:
                break
        measured = sorted(n for n, t in times.items() if t is not None)
        exponent = None
        if len(measured) >= 2:
            a, b = measured[-2], measured[-1]
            if times[a] > 1e-4:
                exponent = math.log(times[b] / times[a]) / math.log(b / a)
        for n in SIZES:
            if times.get(n) is None and exponent is not None and measured:
                last = measured[-1]
                times[n] = times[last] * (n / last) ** exponent
                extrapolated.add(n)
        rows.append((key, randomising, times, extrapolated, exponent))
    lines = ["# What each graph feature costs by node count", "",
             "Measured by `bench/feature_costs.py` on " + meta["date"] + ": " + speedlib.describe(meta) + ", "
             + ("every core" if not args.threads else f"{args.threads} thread(s)") + ". One matrix, dense (every pair "
             "an edge: the worst case of a connectivity matrix; a thresholded one is cheaper for the path-based "
             "features). Randomising features on half of the pairs (a complete graph allows no swap) with their "
             "default of 100 randomisations (timed with 10, times 10). "
             f"A feature that took longer than {args.limit:.0f} s was not run at larger sizes: its time there is "
             "extrapolated from its two largest measured sizes and marked (est.). `weftmap-batch` and `tessela` "
             "warn before a feature whose estimate passes a minute (`tessela::estimated_seconds`).", "",
             "| feature | " + " | ".join(f"{n} nodes" for n in SIZES) + " | grows as |", "|---|" + "---|" * (len(SIZES) + 1)]
    for key, randomising, times, extrapolated, exponent in rows:
        lines.append(f"| `{key}` | " + " | ".join(fmt(times.get(n), n in extrapolated) for n in SIZES)
                     + f" | {'n^%.1f' % exponent if exponent else ''} |")
    with open(args.output, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"written: {args.output}")


if __name__ == "__main__":
    main()
