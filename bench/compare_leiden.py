#!/usr/bin/python3
"""Leiden modules: tessela against python-igraph on the same graphs.

    bench/compare_leiden.py [BUILD_DIR] [--json FILE] [--rounds N]

Writes weighted graphs of 116 and 400 nodes (all pairs, and the strongest
20 %) as CSV files, times the library's modularity_leiden benchmark on them
(tessela::modules::detect with Method::Leiden: the partition and its Q from
the matrix) on one thread, and python-igraph's community_leiden with the
modularity objective, the weights, resolution 1 and iterations until the
partition is stable, on a graph built beforehand (the build is not timed:
the strongest form of the peer). Alternating rounds, median and minimum
(bench/speedlib.py); beside each the modularity both partitions reach
(igraph's mean over ten seeds, the library's of its default seed).

Needs Debian's python3-igraph.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import speedlib  # noqa: E402

speedlib.reexec_without_blas_overrides()

import argparse  # noqa: E402
import random  # noqa: E402
import tempfile  # noqa: E402

import igraph as ig  # noqa: E402
import numpy as np  # noqa: E402

SIZES = (116, 400)
DENSITIES = (100, 20)


def write_csv(path, M):
    with open(path, "w") as f:
        for row in M.astype(np.float64).tolist():
            f.write(",".join(repr(v) for v in row) + "\n")


def make_graph(rng, n, percent):
    W = np.zeros((n, n), dtype=np.float32)
    iu = np.triu_indices(n, 1)
    weights = (rng.random(len(iu[0])) * 0.98 + 0.01).astype(np.float32)
    if percent < 100:
        keep = weights >= np.quantile(weights, 1 - percent / 100)
        weights = np.where(keep, weights, 0).astype(np.float32)
    W[iu] = weights
    return W + W.T


def to_igraph(W):
    rows, cols = np.nonzero(np.triu(W, 1) > 0)
    g = ig.Graph(n=len(W), edges=list(zip(rows.tolist(), cols.tolist())))
    g.es["weight"] = W[rows, cols].astype(float).tolist()
    return g


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--json")
    parser.add_argument("--rounds", type=int, default=speedlib.ROUNDS)
    parser.add_argument("--min-time", type=float, default=0.1)
    args = parser.parse_args()
    build = speedlib.build_dir(args.build)
    meta = speedlib.machine()
    print(speedlib.describe(meta) + f", python-igraph {ig.__version__}\n")
    rng = np.random.default_rng(7)
    rows = []
    with tempfile.TemporaryDirectory(prefix="leiden-bench-") as folder:
        graphs, peers = {}, {}
        for percent in DENSITIES:
            for n in SIZES:
                path = os.path.join(folder, f"graph_{percent}_{n}_s1.csv")
                write_csv(path, make_graph(rng, n, percent))
                W = np.loadtxt(path, delimiter=",", dtype=np.float32)
                g = to_igraph(W)
                key = f"modularity_leiden/{percent}/{n}"
                graphs[key] = g
                peers[key] = (lambda g: lambda: g.community_leiden(objective_function="modularity", weights="weight",
                                                                     resolution_parameter=1, n_iterations=-1))(g)
        pattern = "^modularity_leiden/(" + "|".join(map(str, DENSITIES)) + ")/(" + "|".join(map(str, SIZES)) + ")(/|$)"

        def library_round():
            got = speedlib.run_bench(build, "bench_tessela", pattern, threads=1, min_time=args.min_time,
                                     folder=folder)
            return {k: v for k, v in got.items() if k in peers}

        def peer_round():
            return {k: speedlib.time_python(fn, args.min_time) for k, fn in peers.items()}

        timed = speedlib.alternate(library_round, peer_round, args.rounds)
        counters = speedlib.run_bench(build, "bench_tessela", pattern.replace("modularity_leiden", "leiden_partition"),
                                      threads=1, min_time=0.01, folder=folder)
        for key, g in graphs.items():
            q_igraph = []
            for seed in range(10):
                random.seed(seed)  # igraph draws from Python's generator
                partition = g.community_leiden(objective_function="modularity", weights="weight", resolution_parameter=1,
                                               n_iterations=-1)
                q_igraph.append(g.modularity(partition.membership, weights="weight"))
            q_igraph = float(np.mean(q_igraph))
            q_key = key.replace("modularity_leiden", "leiden_partition") + "#counters"
            row = {"what": key, "threads": "1", "q_library": counters.get(q_key, {}).get("Q"),
                   "q_peer": q_igraph}
            row.update(speedlib.summary(*timed[key]))
            rows.append(row)
            print(f"  {key:28s} library {row['library_median_us']:9.1f} us (min {row['library_min_us']:9.1f}) "
                  f"igraph {row['peer_median_us']:9.1f} us (min {row['peer_min_us']:9.1f})  {row['ratio']:5.2f}x   "
                  f"Q {row['q_library'] if row['q_library'] is not None else float('nan'):.4f} / {q_igraph:.4f}")
    speedlib.save_rows(args.json, "leiden", rows, meta)


if __name__ == "__main__":
    main()
