#!/usr/bin/python3
"""The linear model with covariates: tessela against numpy on the same subjects.

Writes 100 subjects of 116 regions (a design of intercept, group and five
covariates: age, sex, two site indicators and mean FD; uniform weights, the
first group's edges among regions 0-9 raised by 0.06, every edge rising with
mean FD) into a folder, then in alternating rounds times the library's
benchmarks (bench_glm, every core and one thread) and a vectorised numpy
implementation of the same scheme: Freedman-Lane, the residuals after the
nuisance permuted, each batch of 64 permutations one matrix product through
OpenBLAS (the permuted bases times the residuals; the intercept's direction,
which no permutation moves, left out as the library leaves it), t of the
group from the products, uncorrected p per edge, and, for the network-based
statistic, components of |t| > 3 by scipy.sparse.csgraph. Same precision
(double) and the same threads: numpy on every core, then on one
(threadpoolctl). Prints min and median of the rounds and checks that both
find the same components; then times once, on every core, the textbook form
in numpy (each permutation's data built and the whole design fitted again,
as PALM does), which the reduced bases above spare.

    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE bench/compare_glm.py build [--rounds 3]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

import numpy as np
from scipy.sparse import coo_matrix
from scipy.sparse.csgraph import connected_components
from threadpoolctl import threadpool_limits

N = 116
SUBJECTS = 100
PERMUTATIONS = 5000
THRESHOLD = 3.0
BATCH = 64


def inputs(rng):
    group = np.tile([0.0, 1.0], SUBJECTS // 2)
    site = rng.integers(0, 3, SUBJECTS)
    fd = rng.gamma(4, 0.05, SUBJECTS)
    X = np.column_stack([np.ones(SUBJECTS), group, rng.normal(40, 12, SUBJECTS), rng.integers(0, 2, SUBJECTS),
                         site == 1, site == 2, fd]).astype(float)
    rows, cols = np.triu_indices(N, 1)
    order = np.lexsort((rows, cols))  # column by column, as the library numbers edges
    rows, cols = rows[order], cols[order]
    Y = rng.uniform(0.01, 0.99, (SUBJECTS, len(rows))) + 0.3 * fd[:, None]
    Y[:, (rows < 10) & (cols < 10)] += 0.06 * (1 - group)[:, None]
    return X, Y.astype(np.float32).astype(np.float64), rows, cols


def write_csv(path, M):
    with open(path, "w") as f:
        for row in M:
            f.write(",".join(repr(float(v)) for v in row) + "\n")


def components(t, rows, cols, sign):
    keep = sign * t > THRESHOLD
    if not keep.any():
        return []
    A = coo_matrix((np.ones(keep.sum()), (rows[keep], cols[keep])), shape=(N, N))
    _, label = connected_components(A, directed=False)
    sizes = np.bincount(label[rows[keep]])
    return [int(s) for s in sizes if s > 0]


def numpy_glm(X, Y, rows, cols, nbs, seed=0):
    """Freedman-Lane for the t of column 1; p per edge, and the components with their p when nbs."""
    n, p = X.shape
    Q, R = np.linalg.qr(X)
    c = np.zeros(p)
    c[1] = 1
    K = np.linalg.solve(R.T, c)
    tested = Q @ (K / np.linalg.norm(K))
    # The nuisance: the rest of the design's span; without the constant, which permutations leave in place.
    U, _, _ = np.linalg.svd(np.column_stack([K, np.eye(p)]), full_matrices=True)
    Z = Q @ U[:, 1:p]
    E = Y - Z @ (Z.T @ Y)
    ones = np.ones((n, 1)) / np.sqrt(n)
    W = Z - ones @ (ones.T @ Z)
    moved = np.linalg.svd(W, full_matrices=False)[0][:, : p - 2]
    G = np.column_stack([moved, tested])
    m = G.shape[1]
    ee = np.einsum("iv,iv->v", E, E)
    df = n - p

    def statistic(A):  # A: (batch, m, edges)
        rss = ee - np.einsum("bkv,bkv->bv", A, A)
        return A[:, -1] / np.sqrt(np.maximum(rss, 0) / df)

    observed = statistic((G.T @ E)[None])[0]
    bar = np.abs(observed) * (1 - 1e-9)
    count = np.zeros(Y.shape[1], dtype=np.int64)
    largest = np.zeros(PERMUTATIONS, dtype=int)
    rng = np.random.default_rng(seed)
    for begin in range(0, PERMUTATIONS, BATCH):
        size = min(BATCH, PERMUTATIONS - begin)
        order = np.argsort(rng.random((size, n)), axis=1)
        stacked = G[order].transpose(0, 2, 1).reshape(size * m, n)
        t = statistic((stacked @ E).reshape(size, m, -1))
        count += (np.abs(t) >= bar).sum(0)
        if nbs:
            for k in range(size):
                largest[begin + k] = max(components(t[k], rows, cols, 1) + components(t[k], rows, cols, -1), default=0)
    p_values = (1 + count) / (1 + PERMUTATIONS)
    found = []
    if nbs:
        for sign in (1, -1):
            for size in components(observed, rows, cols, sign):
                found.append((size, (1 + (largest >= size).sum()) / (1 + PERMUTATIONS)))
        found.sort(key=lambda c: -c[0])
    return observed, p_values, found


def textbook_glm(X, Y, seed=0, batch=8):
    """Freedman-Lane as it is usually written (and as PALM computes it): each
    permutation's data built, the whole design fitted again, its residuals
    summed; vectorised over the edges and over a few permutations at a time."""
    n, p = X.shape
    c = np.zeros(p)
    c[1] = 1
    Z = X[:, [0, 2, 3, 4, 5, 6]]
    Hz = Z @ np.linalg.pinv(Z)
    fitted, residual = Hz @ Y, Y - Hz @ Y
    pinv = np.linalg.pinv(X)
    scale = c @ np.linalg.inv(X.T @ X) @ c
    df = n - p

    def t_of(data):  # data: (batch, n, edges)
        beta = pinv @ data
        rss = ((data - X @ beta) ** 2).sum(1)
        return beta[:, 1] / np.sqrt(rss / df * scale)

    observed = t_of(Y[None])[0]
    bar = np.abs(observed) * (1 - 1e-9)
    count = np.zeros(Y.shape[1], dtype=np.int64)
    rng = np.random.default_rng(seed)
    for begin in range(0, PERMUTATIONS, batch):
        size = min(batch, PERMUTATIONS - begin)
        order = np.argsort(rng.random((size, n)), axis=1)
        count += (np.abs(t_of(residual[order] + fitted)) >= bar).sum(0)
    return observed, (1 + count) / (1 + PERMUTATIONS)


def library(build, folder, threads_filter):
    out = subprocess.run([os.path.join(build, "bin", "bench_glm"), "--benchmark_format=json",
                          f"--benchmark_filter={threads_filter}"],
                         env=dict(os.environ, GLM_BENCH_INPUTS=folder), check=True, capture_output=True,
                         text=True).stdout
    return {b["name"].replace("/iterations:1/real_time", ""): b for b in json.loads(out)["benchmarks"]}


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--rounds", type=int, default=3)
    args = parser.parse_args()
    X, Y, rows, cols = inputs(np.random.default_rng(1))
    times = {}
    with tempfile.TemporaryDirectory() as folder:
        write_csv(os.path.join(folder, "design.csv"), X)
        write_csv(os.path.join(folder, "values.csv"), Y)
        for _ in range(args.rounds):
            for threads, limit in (("all_cores", None), ("1_thread", 1)):
                for what, nbs in (("edges", False), ("nbs", True)):
                    lib = library(args.build, folder, f"glm_{what}_5000/{threads}")
                    run = lib[f"glm_{what}_5000/{threads}"]
                    times.setdefault(("tessela", what, threads), []).append(run["real_time"] / 1000.0)
                    with threadpool_limits(limits=limit):
                        start = time.perf_counter()
                        observed, p, found = numpy_glm(X, Y, rows, cols, nbs)
                        times.setdefault(("numpy", what, threads), []).append(time.perf_counter() - start)
                    if nbs:
                        lib_found = (int(run["components"]), int(run["largest_edges"]), run["largest_p"])
                    else:
                        smallest = run["smallest_p"]
    print(f"GLM, intercept + group + 5 covariates, {SUBJECTS} subjects, {N} regions ({len(rows)} edges), "
          f"{PERMUTATIONS} Freedman-Lane permutations, double precision ({os.cpu_count()} CPUs, load "
          f"{os.getloadavg()[0]:.0f})")
    print(f"  {'':34s} {'min s':>7s} {'median s':>9s} {'numpy / tessela (median)':>25s}")
    for what in ("edges", "nbs"):
        for threads in ("all_cores", "1_thread"):
            lib = times[("tessela", what, threads)]
            ref = times[("numpy", what, threads)]
            label = "edge-wise p" if what == "edges" else "edge-wise p and NBS"
            print(f"  tessela {label:19s} {threads:9s} {min(lib):7.2f} {np.median(lib):9.2f} "
                  f"{np.median(ref) / np.median(lib):25.1f}")
            print(f"  numpy   {label:19s} {threads:9s} {min(ref):7.2f} {np.median(ref):9.2f}")
    # Once, on every core: the textbook form, to show what the reduced bases save.
    start = time.perf_counter()
    textbook_t, textbook_p = textbook_glm(X, Y)
    textbook = time.perf_counter() - start
    lib_edges = np.median(times[("tessela", "edges", "all_cores")])
    print(f"  numpy, each permutation fitted whole  all_cores {textbook:7.2f} {textbook:9.2f} "
          f"{textbook / lib_edges:25.1f}")
    print(f"  smallest edge p: tessela {smallest:.5f}, numpy {p.min():.5f}, textbook {textbook_p.min():.5f}; "
          f"the two numpy forms' t agree to {np.max(np.abs(textbook_t - observed)):.1e}")
    print(f"  components: tessela {lib_found[0]}, largest {lib_found[1]} edges, p = {lib_found[2]:.4f}; "
          f"numpy {len(found)}, largest {found[0][0] if found else 0} edges, p = {found[0][1] if found else 1:.4f}")
    same = (found and lib_found[0] == len(found) and lib_found[1] == found[0][0]
            and abs(lib_found[2] - found[0][1]) < 4.5 * np.sqrt(2 * 0.25 / PERMUTATIONS) + 0.002)
    print("  same components" if same else "  THE COMPONENTS DIFFER")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
