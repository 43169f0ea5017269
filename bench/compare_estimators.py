#!/usr/bin/python3
"""Side-by-side timing of the connectivity estimators against numpy and scikit-learn.

    bench/compare_estimators.py [BUILD_DIR] [--min-time SECONDS]

Writes one set of time courses as CSV files, times the library on them
through bench_estimators (reading the files through TESSELA_BENCH_INPUTS),
times numpy (OpenBLAS) and scikit-learn on the same arrays, and prints each
pair's ratio (reference time / library time: above 1 means the library is
faster; each row's library and reference are timed back to back). numpy
is timed with all of OpenBLAS's threads and with one; the ratio is taken against the faster of the two. The library is timed with the
shared pool's threads and with the calling thread alone, and the second ratio
compares one thread with one BLAS thread, which a machine loaded by others
disturbs less. Partial correlation without shrinkage of no more volumes than
seeds is refused by the library (a NaN matrix), so those rows show no ratio.

Before timing, the library's results at 116 seeds and 1200 volumes are
checked against numpy and scikit-learn in double precision.

Needs Debian's python3-numpy, python3-sklearn, python3-threadpoolctl and
libopenblas0-pthread.
"""

import os
import sys

# OpenBLAS must see the machine as it is; these are unset for this process only.
_BLAS_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
if any(v in os.environ for v in _BLAS_OVERRIDES):
    env = {k: v for k, v in os.environ.items() if k not in _BLAS_OVERRIDES}
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

import argparse
import json
import re
import subprocess
import tempfile
import time

import numpy as np
import sklearn
from sklearn.covariance import ledoit_wolf
from threadpoolctl import threadpool_info, threadpool_limits

SEEDS = (10, 116, 400)
VOLUMES = (240, 1200)
WINDOW, STEP, WINDOWED_VOLUMES = 100, 2, 898  # 400 windows


def write_csv(path, M):
    # Python's repr of a float32 widened to double reads back as the same float32.
    with open(path, "w") as f:
        for row in M.astype(np.float64).tolist():
            f.write(",".join(repr(v) for v in row) + "\n")


def make_time_series(rng, n, T):
    common = rng.standard_normal(T)
    X = 500.0 + 0.5 * common[None, :] + rng.standard_normal((n, T))
    return X.astype(np.float32)


def normalise(P):
    d = np.sqrt(np.diag(P))
    return P / np.outer(d, d)


def partial(X):
    return -normalise(np.linalg.inv(np.corrcoef(X)))


def lw_partial(X):
    return -normalise(np.linalg.inv(ledoit_wolf(X.T)[0]))


def weighted_corrcoef(X, w):
    return normalise(np.cov(X, aweights=w))


def dynamic(X, taper):
    starts = range(0, X.shape[1] - WINDOW + 1, STEP)
    if taper == "none":
        return [np.corrcoef(X[:, s:s + WINDOW]) for s in starts]
    w = np.hamming(WINDOW)
    return [weighted_corrcoef(X[:, s:s + WINDOW], w) for s in starts]


REFERENCES = {
    "correlation": np.corrcoef,
    "partial_correlation": partial,
    "covariance": np.cov,
    "ledoit_wolf": lambda X: ledoit_wolf(X.T)[0],
    "ledoit_wolf_partial_correlation": lw_partial,
}


def time_call(fn, min_time):
    """Median over five batches of the time of one call, in microseconds."""
    start = time.perf_counter()
    fn()
    once = time.perf_counter() - start
    number = max(1, int(min_time / 5 / max(once, 1e-7)))
    batches = []
    for _ in range(5 if once * number < 2.0 else 3):
        start = time.perf_counter()
        for _ in range(number):
            fn()
        batches.append((time.perf_counter() - start) / number)
    return float(np.median(batches)) * 1e6


def best_numpy_time(fn, min_time):
    threaded = time_call(fn, min_time)
    with threadpool_limits(limits=1, user_api="blas"):
        single = time_call(fn, min_time)
    return threaded, single


def run_benchmark(build, folder, min_time, threads=None, name=None, results=False):
    """Median times of the library's benchmarks (all, or the one named), in us; with
    results, its values at 116 seeds and 1200 volumes are written into the folder first."""
    env = dict(os.environ, TESSELA_BENCH_INPUTS=folder)
    if threads:
        env["ESTIMATORS_BENCH_THREADS"] = str(threads)
    if results:
        env["ESTIMATORS_BENCH_RESULTS"] = folder
    selection = [f"--benchmark_filter=^{re.escape(name)}/"] if name else []
    out = subprocess.run([os.path.join(build, "bin", "bench_estimators"), "--benchmark_format=json",
                          f"--benchmark_min_time={min_time}", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"] + selection,
                         env=env, check=True, capture_output=True, text=True, cwd=folder).stdout
    times = {}
    if not out.strip():
        return times  # nothing selected
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            assert b["time_unit"] == "us"
            times[b["run_name"].replace("/real_time", "")] = b["real_time"]
    return times


def check_values(folder, X, W):
    print("Agreement at 116 seeds, 1200 volumes (largest absolute difference, float64 reference)")
    X64 = X.astype(np.float64)
    worst = 0.0
    for name, ref in REFERENCES.items():
        lib = np.loadtxt(os.path.join(folder, name + ".csv"), delimiter=",")
        expected = ref(X64)
        scale = max(1.0, float(np.max(np.abs(expected))))
        d = float(np.max(np.abs(lib - expected))) / scale
        worst = max(worst, d)
        print(f"  {name:34s} {d:10.2e}{'  (relative)' if scale > 1 else ''}")
    W64 = W.astype(np.float64)
    for taper in ("none", "hamming"):
        windows = dynamic(W64, taper)
        for which, expected in (("first", windows[0]), ("last", windows[-1])):
            lib = np.loadtxt(os.path.join(folder, f"dynamic_{taper}_{which}.csv"), delimiter=",")
            d = float(np.max(np.abs(lib - expected)))
            worst = max(worst, d)
            print(f"  {'dynamic, ' + taper + ', ' + which + ' window':34s} {d:10.2e}")
    print(f"  worst: {worst:.2e}\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--min-time", type=float, default=0.2)
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    blas = [i for i in threadpool_info() if i["user_api"] == "blas"]
    print(f"numpy {np.__version__}, scikit-learn {sklearn.__version__}, "
          f"{blas[0]['internal_api'] if blas else '?'} {blas[0].get('version') if blas else ''} "
          f"({blas[0].get('architecture') if blas else '?'}, {blas[0].get('num_threads') if blas else '?'} threads), "
          f"{os.cpu_count()} logical cores, load average {os.getloadavg()[0]:.1f}\n")

    rng = np.random.default_rng(2024)
    with tempfile.TemporaryDirectory(prefix="estimators-bench-") as folder:
        series = {}
        for n in SEEDS:
            for T in VOLUMES:
                write_csv(os.path.join(folder, f"ts_{n}_{T}.csv"), make_time_series(rng, n, T))
        write_csv(os.path.join(folder, f"ts_116_{WINDOWED_VOLUMES}.csv"), make_time_series(rng, 116, WINDOWED_VOLUMES))
        # The library reads the files back; time the exact same numbers here.
        for n, T in [(n, T) for n in SEEDS for T in VOLUMES] + [(116, WINDOWED_VOLUMES)]:
            series[n, T] = np.loadtxt(os.path.join(folder, f"ts_{n}_{T}.csv"), delimiter=",", dtype=np.float32)

        # Writes the results for the check; the timings are taken row by row below.
        run_benchmark(build, folder, 0.01, name="(none)", results=True)
        check_values(folder, series[116, 1200], series[116, WINDOWED_VOLUMES])

        print("Estimators on float32 input, times in us (ratio = fastest reference / library on its threads;"
              " 1:1 = one thread each)")
        print(f"  {'estimator':34s} {'n':>4s} {'T':>5s} {'lib. threads':>12s} {'lib. 1 thread':>13s} "
              f"{'ref. threads':>13s} {'ref. 1 thread':>14s} {'ratio':>7s} {'1:1':>7s}")

        # Library and reference back to back for each row, so that both see the same load.
        def row(label, n, T, key, fn, refused=False):
            t_lib = run_benchmark(build, folder, args.min_time, name=key)[key]
            t_lib1 = run_benchmark(build, folder, args.min_time, threads=1, name=key)[key]
            threaded, single = best_numpy_time(fn, args.min_time)
            ratios = ("refused", "") if refused else (f"{min(threaded, single) / t_lib:.1f}",
                                                      f"{single / t_lib1:.1f}")
            print(f"  {label:34s} {n:4d} {T:5d} {t_lib:12.1f} {t_lib1:13.1f} {threaded:13.1f} {single:14.1f} "
                  f"{ratios[0]:>7s} {ratios[1]:>7s}")

        for name, ref in REFERENCES.items():
            for n in SEEDS:
                for T in VOLUMES:
                    X = series[n, T]
                    row(name, n, T, f"{name}/{n}/{T}", lambda: ref(X), name == "partial_correlation" and T <= n)
        W = series[116, WINDOWED_VOLUMES]
        for taper in ("none", "hamming"):
            row("dynamic, 400 windows, " + taper, 116, WINDOW, f"dynamic/116/{taper}", lambda: dynamic(W, taper))
        print(f"\nload average after the run: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
