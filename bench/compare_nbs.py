#!/usr/bin/python3
"""The network-based statistic: tessela against numpy and scipy on the same subjects.

Writes 20 + 20 subjects of 116 nodes (uniform weights, the first group's edges
among nodes 0-9 raised by 0.25) into a folder, times the library's benchmark
nbs_5000 on them (every core and one thread) and a numpy/scipy implementation
of the same definition: Student's t with pooled variance from batched matrix
products (OpenBLAS), components of the edges with t > 3 and apart those with
t < -3 by scipy.sparse.csgraph, 5000 relabellings, one null over both
directions. Checks that both find the same components, the largest with
nearly the same p (the relabellings differ).

    bench/compare_nbs.py build/release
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

N = 116
PER_GROUP = 20
PERMUTATIONS = 5000
THRESHOLD = 3.0
BATCH = 64


def write_csv(path, M):
    with open(path, "w") as f:
        for row in M:
            f.write(",".join(repr(float(np.float32(v))) for v in row) + "\n")


def subjects(rng):
    out = []
    for s in range(2 * PER_GROUP):
        W = np.zeros((N, N), dtype=np.float32)
        iu = np.triu_indices(N, 1)
        W[iu] = rng.uniform(0.01, 0.99, len(iu[0]))
        if s < PER_GROUP:
            block = np.zeros((N, N), dtype=bool)
            block[:10, :10] = True
            W[np.triu(block, 1)] += 0.25
        W = W + W.T
        out.append(W)
    return out


def edge_t(X, L):
    """Rows of t for each row of 0/1 indicators L (first group), X subjects x edges (centred)."""
    n = X.shape[0]
    n1 = L[0].sum()
    n0 = n - n1
    s1 = L @ X
    q1 = L @ (X * X)
    s0 = X.sum(0) - s1
    q0 = (X * X).sum(0) - q1
    pooled = np.maximum(((q1 - s1 ** 2 / n1) + (q0 - s0 ** 2 / n0)) / (n - 2), 0)
    with np.errstate(divide="ignore", invalid="ignore"):
        return (s1 / n1 - s0 / n0) / np.sqrt(pooled * (1 / n1 + 1 / n0))


def components(t, rows, cols, sign):
    """Edge counts of the components of the edges with sign * t > THRESHOLD."""
    keep = sign * t > THRESHOLD
    if not keep.any():
        return []
    A = coo_matrix((np.ones(keep.sum()), (rows[keep], cols[keep])), shape=(N, N))
    _, label = connected_components(A, directed=False)
    sizes = np.bincount(label[rows[keep]])
    return [int(s) for s in sizes if s > 0]


def reference_nbs(matrices, first, seed=0):
    rows, cols = np.triu_indices(N, 1)
    X = np.stack([M[rows, cols] for M in matrices]).astype(np.float64)
    X -= X.mean(0)
    observed = edge_t(X, first[None, :].astype(np.float64))[0]
    rng = np.random.default_rng(seed)
    largest = np.zeros(PERMUTATIONS, dtype=int)
    for begin in range(0, PERMUTATIONS, BATCH):
        end = min(PERMUTATIONS, begin + BATCH)
        L = np.stack([rng.permutation(first) for _ in range(begin, end)]).astype(np.float64)
        T = edge_t(X, L)
        for k, t in enumerate(T):
            sizes = components(t, rows, cols, 1) + components(t, rows, cols, -1)
            largest[begin + k] = max(sizes, default=0)
    found = []
    for sign in (1, -1):
        for size in components(observed, rows, cols, sign):
            found.append((sign, int(size), (1 + (largest >= size).sum()) / (1 + PERMUTATIONS)))
    return sorted(found, key=lambda c: -c[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    args = parser.parse_args()
    rng = np.random.default_rng(1)
    matrices = subjects(rng)
    first = np.array([s < PER_GROUP for s in range(2 * PER_GROUP)])
    with tempfile.TemporaryDirectory() as folder:
        for s, M in enumerate(matrices):
            write_csv(os.path.join(folder, f"graph_100_{N}_s{100 + s}.csv"), M)
        # The written floats, as the library reads them.
        matrices = [np.loadtxt(os.path.join(folder, f"graph_100_{N}_s{100 + s}.csv"), delimiter=",", dtype=np.float32)
                    for s in range(2 * PER_GROUP)]
        out = subprocess.run([os.path.join(args.build, "bin", "bench_tessela"), "--benchmark_format=json",
                              "--benchmark_filter=nbs_5000", "--benchmark_repetitions=3",
                              "--benchmark_report_aggregates_only=true"],
                             env=dict(os.environ, TESSELA_BENCH_INPUTS=folder), check=True, capture_output=True,
                             text=True, cwd=folder).stdout
        lib = {}
        found_lib = {}
        for b in json.loads(out)["benchmarks"]:
            if b.get("aggregate_name") == "median":
                lib[b["run_name"].replace("/iterations:1", "")] = b["real_time"] / 1000.0
                found_lib = (int(b["components"]), int(b["largest_edges"]), b["largest_p"])
        times = []
        for _ in range(3):
            start = time.perf_counter()
            found = reference_nbs(matrices, first)
            times.append(time.perf_counter() - start)
        reference = float(np.median(times))
    print(f"network-based statistic, {PER_GROUP} + {PER_GROUP} subjects, {N} nodes, {PERMUTATIONS} permutations, "
          f"|t| > {THRESHOLD} ({os.cpu_count()} CPUs)")
    print(f"  {'':24s} {'seconds':>8s} {'numpy / this':>13s}")
    for key in sorted(lib):
        print(f"  tessela {key.split('/')[-1]:16s} {lib[key]:8.2f} {reference / lib[key]:13.1f}")
    print(f"  numpy + scipy            {reference:8.2f}")
    print(f"  components: tessela {found_lib[0]}, largest {found_lib[1]} edges, p = {found_lib[2]:.4f}; "
          f"numpy {len(found)}, largest {found[0][1]} edges, p = {found[0][2]:.4f}")
    same = found_lib[0] == len(found) and found_lib[1] == found[0][1] and abs(found_lib[2] - found[0][2]) < 0.01
    print("  same components" if same else "  THE COMPONENTS DIFFER")
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
