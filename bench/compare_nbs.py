#!/usr/bin/python3
"""The network-based statistic: tessela against vectorised numpy and scipy on the same subjects.

Writes 20 + 20 subjects of 116 nodes (uniform weights, the first group's edges
among nodes 0-9 raised by 0.25) into a folder, times the library's benchmark
nbs_5000 on them and the same definition as an expert in numpy writes it:
Student's t with pooled variance for 500 relabellings at once from batched
matrix products (OpenBLAS), and the components of all 500 as one
block-diagonal sparse graph, one scipy.sparse.csgraph.connected_components
per batch and direction, 5000 relabellings, one null over both directions.
One thread against one (TESSELA_BENCH_THREADS=1, one BLAS thread) and all
against all, in alternating rounds (bench/speedlib.py). Checks that both find
the same components, the largest with nearly the same p (the relabellings
differ).

    bench/compare_nbs.py build [--json FILE] [--rounds N]
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import speedlib  # noqa: E402

speedlib.reexec_without_blas_overrides()

import numpy as np  # noqa: E402
from scipy.sparse import coo_matrix  # noqa: E402
from threadpoolctl import threadpool_limits  # noqa: E402
from scipy.sparse.csgraph import connected_components

N = 116
PER_GROUP = 20
PERMUTATIONS = 5000
THRESHOLD = 3.0
BATCH = 500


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


def largest_per_permutation(T, rows, cols, sign):
    """The largest component (in edges) of each row of T: all rows as one block-diagonal graph."""
    B = T.shape[0]
    keep = sign * T > THRESHOLD
    k, e = np.nonzero(keep)
    largest = np.zeros(B, dtype=int)
    if len(e) == 0:
        return largest
    r, c = rows[e] + k * N, cols[e] + k * N
    A = coo_matrix((np.ones(len(e)), (r, c)), shape=(B * N, B * N))
    _, label = connected_components(A, directed=False)
    edges = np.bincount(label[r])
    owner = np.zeros(len(edges), dtype=int)
    owner[label[r]] = k
    np.maximum.at(largest, owner, edges)
    return largest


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
        largest[begin:end] = np.maximum(largest_per_permutation(T, rows, cols, 1),
                                        largest_per_permutation(T, rows, cols, -1))
    found = []
    for sign in (1, -1):
        for size in components(observed, rows, cols, sign):
            found.append((sign, int(size), (1 + (largest >= size).sum()) / (1 + PERMUTATIONS)))
    return sorted(found, key=lambda c: -c[1])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--json", help="add the rows to this JSON file (bench/speed_report.py reads it)")
    parser.add_argument("--rounds", type=int, default=speedlib.ROUNDS)
    args = parser.parse_args()
    build = speedlib.build_dir(args.build)
    meta = speedlib.machine()
    print(speedlib.describe(meta))
    rng = np.random.default_rng(1)
    matrices = subjects(rng)
    first = np.array([s < PER_GROUP for s in range(2 * PER_GROUP)])
    rows = []
    with tempfile.TemporaryDirectory() as folder:
        for s, M in enumerate(matrices):
            write_csv(os.path.join(folder, f"graph_100_{N}_s{100 + s}.csv"), M)
        # The written floats, as the library reads them.
        matrices = [np.loadtxt(os.path.join(folder, f"graph_100_{N}_s{100 + s}.csv"), delimiter=",", dtype=np.float32)
                    for s in range(2 * PER_GROUP)]
        found, found_lib = [], None
        for threads, name in ((1, "1_thread"), (0, "all_cores")):
            def library_round():
                nonlocal found_lib
                got = speedlib.run_bench(build, "bench_tessela", f"^nbs_5000/100/116/{name}",
                                         threads=threads or None, folder=folder)
                key = f"nbs_5000/100/116/{name}"
                counters = got[key + "#counters"]
                found_lib = (int(counters["components"]), int(counters["largest_edges"]), counters["largest_p"])
                return {"nbs": got[key]}

            def peer_round():
                nonlocal found
                start = time.perf_counter()
                if threads == 1:
                    with threadpool_limits(limits=1, user_api="blas"):
                        found = reference_nbs(matrices, first)
                else:
                    found = reference_nbs(matrices, first)
                return {"nbs": (time.perf_counter() - start) * 1e6}

            timed = speedlib.alternate(library_round, peer_round, args.rounds)
            row = {"what": f"nbs/{PER_GROUP}+{PER_GROUP}/{N}/{PERMUTATIONS}", "threads": "1" if threads == 1 else "all"}
            row.update(speedlib.summary(*timed["nbs"]))
            rows.append(row)
    print(f"network-based statistic, {PER_GROUP} + {PER_GROUP} subjects, {N} nodes, {PERMUTATIONS} permutations, "
          f"|t| > {THRESHOLD}")
    for r in rows:
        print(f"  {r['threads']:>3s} threads: tessela {r['library_median_us'] / 1e6:.3f} s (min "
              f"{r['library_min_us'] / 1e6:.3f}), numpy + scipy {r['peer_median_us'] / 1e6:.3f} s (min "
              f"{r['peer_min_us'] / 1e6:.3f}): {r['ratio']:.2f}x")
    print(f"  components: tessela {found_lib[0]}, largest {found_lib[1]} edges, p = {found_lib[2]:.4f}; "
          f"numpy {len(found)}, largest {found[0][1]} edges, p = {found[0][2]:.4f}")
    same = found_lib[0] == len(found) and found_lib[1] == found[0][1] and abs(found_lib[2] - found[0][2]) < 0.01
    print("  same components" if same else "  THE COMPONENTS DIFFER")
    speedlib.save_rows(args.json, "nbs", rows, meta)
    return 0 if same else 1


if __name__ == "__main__":
    sys.exit(main())
