#!/usr/bin/python3
"""Side-by-side timing of the measures and of tessela against numpy/scipy.

    bench/compare_numpy.py [BUILD_DIR] [--min-time SECONDS] [--full]

Writes one set of inputs (time courses and graphs) as CSV files, times the
library on them through the Google Benchmark programs (bench_measures,
bench_tessela, reading the files through TESSELA_BENCH_INPUTS), times
numpy's corrcoef and a numpy/scipy implementation of the graph definitions
on the same arrays, and prints each pair's time ratio (reference time /
library time, so above 1 means the library is faster).

Before timing, the library's results at n = 50 (via the tessela tool) are
checked against the numpy/scipy reference and against networkx.

The local efficiency reference runs one shortest-path search per node and
takes minutes at n = 400; it is timed up to n = 116 unless --full is given.
"""

import os
import sys

# OpenBLAS must see the machine as it is for the numpy side; these are unset
# for this process only.
# Both sides are compared on one thread: OpenBLAS (numpy's and the library's
# LAPACK) is held to one.
_BLAS_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
if any(v in os.environ for v in _BLAS_OVERRIDES) or os.environ.get("OPENBLAS_NUM_THREADS") != "1":
    env = {k: v for k, v in os.environ.items() if k not in _BLAS_OVERRIDES}
    env["OPENBLAS_NUM_THREADS"] = "1"
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

import argparse
import json
import subprocess
import tempfile
import time

import networkx as nx

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from compare_estimators import peer_correlation, peer_partial  # noqa: E402
import numpy as np
import scipy
import scipy.sparse.csgraph as csgraph

GRAPH_SIZES = (10, 50, 116, 400)
DENSITIES = (100, 20)
SEEDS = (10, 116, 400)
VOLUMES = (240, 1200)


# ---------------------------------------------------------------- inputs

def write_csv(path, M):
    # Python's repr of a float32 widened to double reads back as the same float32.
    with open(path, "w") as f:
        for row in M.astype(np.float64).tolist():
            f.write(",".join(repr(v) for v in row) + "\n")


def make_graph(rng, n, percent):
    W = np.zeros((n, n), dtype=np.float32)
    iu = np.triu_indices(n, 1)
    keep = rng.random(len(iu[0])) < percent / 100.0
    weights = (rng.random(len(iu[0])) * 0.98 + 0.01).astype(np.float32)
    W[iu] = np.where(keep, weights, 0).astype(np.float32)
    return W + W.T


def make_time_series(rng, n, T):
    common = rng.standard_normal(T)
    X = 500.0 + 0.5 * common[None, :] + rng.standard_normal((n, T))
    return X.astype(np.float32)


# ---------------------------------------------------------------- reference

def edges(W):
    U = np.triu(W, 1)
    U = np.where(U > 0, U, 0).astype(np.float32)  # NaN > 0 is False
    return U + U.T


def lengths(A):
    L = np.zeros_like(A, dtype=np.float64)
    L[A > 0] = 1.0 / A[A > 0]
    return L  # zeros are no edge for scipy's dense graphs


def inverse_distances(A):
    D = csgraph.shortest_path(lengths(A), directed=False)
    with np.errstate(divide="ignore"):
        inv = 1.0 / D
    np.fill_diagonal(inv, 0.0)
    return inv


def ref_degree(W):
    return (edges(W) > 0).sum(axis=0).astype(np.float32)


def ref_strength(W):
    return edges(W).sum(axis=0)


def ref_clustering(W):
    A = edges(W)
    n = len(A)
    top = A.max() if n else 0
    if not top > 0:
        return np.zeros(n, dtype=np.float32)
    C = np.cbrt(A / top)
    cycles = np.einsum("ij,ji->i", C @ C, C)
    k = (A > 0).sum(axis=0)
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(k >= 2, cycles / (k * (k - 1)), 0.0)


def ref_nodal_efficiency(W):
    n = len(W)
    if n < 2:
        return np.zeros(n)
    return inverse_distances(edges(W)).sum(axis=1) / (n - 1)


def ref_global_efficiency(W):
    n = len(W)
    if n < 2:
        return 0.0
    return inverse_distances(edges(W)).sum() / (n * (n - 1))


def ref_local_efficiency(W):
    A = edges(W)
    e = np.zeros(len(A))
    for i in range(len(A)):
        nb = np.flatnonzero(A[i])
        k = len(nb)
        if k >= 2:
            e[i] = inverse_distances(A[np.ix_(nb, nb)]).sum() / (k * (k - 1))
    return e


def ref_eigenvector(W):
    A = edges(W).astype(np.float64)
    if not A.any():
        return np.zeros(len(A))
    _, vectors = np.linalg.eigh(A)
    v = vectors[:, -1]
    v = np.abs(v * np.sign(v.sum()))
    return v / np.linalg.norm(v)


def ref_treatment(W):
    # In place, as the library does it (the timed matrix is a copy).
    np.fill_diagonal(W, 0)
    return W


def ref_mst(W):
    A = edges(W)
    tree = csgraph.minimum_spanning_tree(lengths(np.triu(A))).toarray() > 0
    member = (tree | tree.T).astype(np.int32)
    return np.where(member > 0, np.triu(W, 1) + np.triu(W, 1).T, 0).astype(np.float32), member


def ref_spectral(A, B, m):
    s = max(m, A.shape[0], B.shape[0])

    def spectrum(X):
        P = np.zeros((s, s))
        P[: X.shape[0], : X.shape[1]] = X
        return np.sort(np.linalg.eigvalsh((P + P.T) / 2))[::-1]

    return float(np.linalg.norm(spectrum(A) - spectrum(B)))


def one_hot(module):
    return np.eye(int(module.max()) + 1)[module]


def ref_modularity(W, module, resolution=1.0):
    A = edges(W).astype(np.float64)
    s = A.sum(axis=0)
    two_m = s.sum()
    if not two_m > 0:
        return 0.0
    same = module[:, None] == module[None, :]
    return float(((A - resolution * np.outer(s, s) / two_m) * same).sum() / two_m)


def ref_participation(W, module):
    A = edges(W).astype(np.float64)
    K = A @ one_hot(module)
    s = K.sum(axis=1)
    with np.errstate(divide="ignore", invalid="ignore"):
        P = 1.0 - ((K / s[:, None]) ** 2).sum(axis=1)
    return np.where(s > 0, P, 0.0)


def ref_within_z(W, module):
    A = edges(W).astype(np.float64)
    own = (A @ one_hot(module))[np.arange(len(A)), module]
    z = np.zeros(len(A))
    for m in np.unique(module):
        members = module == m
        sd = own[members].std()
        if sd > 1e-12 * max(1.0, abs(own[members].mean())):
            z[members] = (own[members] - own[members].mean()) / sd
    return z


def ref_rich_club(W, weighted):
    A = edges(W).astype(np.float64)
    k = (A > 0).sum(axis=0)
    upper = A[np.triu_indices(len(A), 1)]
    strongest = np.concatenate([[0.0], np.cumsum(np.sort(upper[upper > 0])[::-1])])
    phi = []
    for level in range(int(k.max()) if len(k) else 0):
        rich = k > level
        N = int(rich.sum())
        if N < 2:
            break
        sub = A[np.ix_(rich, rich)]
        E = int((sub > 0).sum()) // 2
        if weighted:
            phi.append(sub.sum() / 2 / strongest[E] if E > 0 else 0.0)
        else:
            phi.append(2.0 * E / (N * (N - 1)))
    return np.array(phi)


def ref_path_length(W):
    D = csgraph.shortest_path(lengths(edges(W)), directed=False)
    np.fill_diagonal(D, np.inf)
    finite = np.isfinite(D)
    return float(D[finite].mean()) if finite.any() else 0.0


def ref_threshold(W, density):
    n = len(W)
    iu = np.triu_indices(n, 1)
    upper = W[iu]
    keep = int(round(density * n * (n - 1) / 2))
    order = np.lexsort((iu[1], iu[0], -upper))  # strongest first, ties in (i, j) order
    order = order[upper[order] > 0][:keep]
    T = np.zeros_like(W)
    T[iu[0][order], iu[1][order]] = upper[order]
    return T + T.T


def ref_randomised(W, swaps_per_edge=10, seed=1):
    """The same Maslov-Sneppen swaps, weights carried, as a plain loop."""
    A = edges(W)
    i, j = np.nonzero(np.triu(A, 1))
    first, second, weight = list(i), list(j), list(A[i, j])
    connected = A > 0
    rng = np.random.default_rng(seed)
    count = len(first)
    if count >= 2:
        picks = rng.integers(0, count, size=(swaps_per_edge * count, 2))
        flips = rng.random(swaps_per_edge * count) < 0.5
        for (e1, e2), flip in zip(picks.tolist(), flips.tolist()):
            if e1 == e2:
                continue
            a, b, c, d = first[e1], second[e1], first[e2], second[e2]
            if flip:
                c, d = d, c
            if a == c or a == d or b == c or b == d or connected[a, d] or connected[c, b]:
                continue
            connected[a, b] = connected[b, a] = connected[c, d] = connected[d, c] = False
            connected[a, d] = connected[d, a] = connected[c, b] = connected[b, c] = True
            first[e1], second[e1], first[e2], second[e2] = a, d, c, b
    R = np.zeros_like(A)
    R[first, second] = weight
    return R + R.T


def ref_fdr(p):
    p = np.asarray(p, dtype=float)
    order = np.argsort(p)
    m = len(p)
    q = np.minimum.accumulate((p[order] * m / np.arange(1, m + 1))[::-1])[::-1]
    out = np.empty(m)
    out[order] = np.minimum(q, 1.0)
    return out


def ref_betweenness(W):
    """Pairs (s, t) whose shortest path runs through v, by distances alone
    (random weights leave no ties), over (n - 1)(n - 2)."""
    D = csgraph.shortest_path(lengths(edges(W)), directed=False)
    n = len(D)
    if n < 3:
        return np.zeros(n)
    b = np.zeros(n)
    for v in range(n):
        with np.errstate(invalid="ignore"):  # unreachable pairs: inf - inf
            through = np.abs(D[:, v, None] + D[None, v, :] - D) <= 1e-9 * D
        through[v, :] = through[:, v] = False
        np.fill_diagonal(through, False)
        b[v] = (through & np.isfinite(D)).sum()
    return b / ((n - 1) * (n - 2))


def ref_transitivity(W):
    A = edges(W)
    top = A.max() if len(A) else 0
    k = (A > 0).sum(axis=0).astype(float)
    triples = (k * (k - 1)).sum()
    if not top > 0 or not triples > 0:
        return 0.0
    C = np.cbrt(A / top)
    return float(np.einsum("ij,ji->", C @ C, C) / triples)


def ref_assortativity(W):
    A = edges(W).astype(np.float64)
    s = A.sum(axis=0)
    i, j = np.nonzero(np.triu(A, 1))
    ends = np.concatenate([s[i], s[j]]), np.concatenate([s[j], s[i]])
    return float(np.corrcoef(*ends)[0, 1]) if len(i) else float("nan")


def ref_s_core(W):
    """Peeling by strength, each node's core the largest minimum met so far."""
    A = edges(W).astype(np.float64)
    left = A.sum(axis=0)
    core = np.zeros(len(A))
    alive = np.ones(len(A), dtype=bool)
    level = 0.0
    for _ in range(len(A)):
        v = int(np.argmin(np.where(alive, left, np.inf)))
        level = max(level, left[v])
        core[v] = level
        alive[v] = False
        left -= A[:, v]
    return core


def ref_all_features(W):
    return (ref_global_efficiency(W), ref_degree(W), ref_strength(W), ref_clustering(W),
            ref_local_efficiency(W), ref_nodal_efficiency(W), ref_eigenvector(W))


def ref_partial(X):
    C = np.corrcoef(X)
    P = np.linalg.inv(C)
    d = np.sqrt(np.diag(P))
    return -P / np.outer(d, d)


# ---------------------------------------------------------------- networkx

def nx_graph(W):
    A = edges(W)
    G = nx.Graph()
    G.add_nodes_from(range(len(A)))
    for i, j in zip(*np.nonzero(np.triu(A, 1))):
        G.add_edge(int(i), int(j), weight=float(A[i, j]), length=1.0 / float(A[i, j]))
    return G


def nx_efficiency(G, nodes):
    H = G.subgraph(nodes)
    k = H.number_of_nodes()
    if k < 2:
        return 0.0
    total = 0.0
    for source, dist in nx.all_pairs_dijkstra_path_length(H, weight="length"):
        total += sum(1.0 / d for target, d in dist.items() if target != source)
    return total / (k * (k - 1))


def nx_reference(W):
    G = nx_graph(W)
    n = len(W)
    paths = dict(nx.all_pairs_dijkstra_path_length(G, weight="length"))
    nodal = np.array([sum(1.0 / d for t, d in paths[i].items() if t != i) / (n - 1) for i in range(n)])
    return {
        "degree": np.array([G.degree(i) for i in range(n)], dtype=float),
        "strength": np.array([G.degree(i, weight="weight") for i in range(n)]),
        "clustering_coeff": np.array([nx.clustering(G, i, weight="weight") for i in range(n)]),
        "nodal_global_efficiency": nodal,
        "global_efficiency": np.array([nodal.mean()]),
        "local_efficiency": np.array([nx_efficiency(G, list(G.neighbors(i))) for i in range(n)]),
        "eigenvector_centrality": np.array(list(nx.eigenvector_centrality_numpy(G, weight="weight").values())),
        "mst_membership": nx.to_numpy_array(nx.maximum_spanning_tree(G, weight="weight"), nodelist=range(n),
                                            weight=None),
        "betweenness_centrality": np.array([v for _, v in sorted(
            nx.betweenness_centrality(G, weight="length", normalized=True).items())]),
        # networkx's weighted clustering (Onnela) summed over the connected triples.
        "transitivity": np.array([sum(c * G.degree(i) * (G.degree(i) - 1)
                                      for i, c in nx.clustering(G, weight="weight").items())
                                  / sum(G.degree(i) * (G.degree(i) - 1) for i in G)]),
        "assortativity": np.array([nx.degree_assortativity_coefficient(G, weight="weight")]),
        "k_core": np.array([v for _, v in sorted(nx.core_number(G).items())], dtype=float),
    }


# ---------------------------------------------------------------- running

def run_tool(build, args):
    out = subprocess.run([os.path.join(build, "bin", "tessela")] + args, check=True,
                         capture_output=True, text=True).stdout
    return np.array([[float(v) for v in line.split(",")] for line in out.splitlines()])


def check_values(build, folder):
    print("Agreement at n = 50 (largest absolute difference)")
    print(f"  {'function':26s} {'graph':>5s} {'vs numpy/scipy':>15s} {'vs networkx':>12s}")
    refs = {
        "degree": ref_degree, "strength": ref_strength, "clustering_coeff": ref_clustering,
        "local_efficiency": ref_local_efficiency, "nodal_global_efficiency": ref_nodal_efficiency,
        "eigenvector_centrality": ref_eigenvector,
        "global_efficiency": lambda W: np.array([ref_global_efficiency(W)]),
        "treatment": ref_treatment, "mst": lambda W: ref_mst(W)[0], "mst_membership": lambda W: ref_mst(W)[1],
        "betweenness_centrality": ref_betweenness, "transitivity": lambda W: np.array([ref_transitivity(W)]),
        "assortativity": lambda W: np.array([ref_assortativity(W)]), "k_core": None, "s_core": ref_s_core,
    }
    worst = 0.0
    for percent in DENSITIES:
        path = os.path.join(folder, f"graph_{percent}_50_s1.csv")
        W = np.loadtxt(path, delimiter=",", dtype=np.float32)
        networkx_values = nx_reference(W)
        for name, ref in refs.items():
            expected = ref(W.copy()) if ref else networkx_values[name]
            lib = run_tool(build, [name, path]).reshape(np.shape(expected))
            d_ref = float(np.max(np.abs(lib - expected))) if ref else None
            d_nx = (float(np.max(np.abs(lib.reshape(-1) - networkx_values[name].reshape(-1))))
                    if name in networkx_values else None)
            worst = max(worst, d_ref or 0.0, d_nx or 0.0)
            nx_text = f"{d_nx:12.2e}" if d_nx is not None else f"{'-':>12s}"
            ref_text = f"{d_ref:15.2e}" if d_ref is not None else f"{'-':>15s}"
            print(f"  {name:26s} {percent:4d}% {ref_text} {nx_text}")
        other = os.path.join(folder, f"graph_{percent}_50_s3.csv")
        B = np.loadtxt(other, delimiter=",", dtype=np.float32)
        lib = run_tool(build, ["spectral_euclidean", path, other, "60"])[0, 0]
        d = abs(lib - ref_spectral(W, B, 60)) / max(1.0, abs(ref_spectral(W, B, 60)))
        print(f"  {'spectral_euclidean (rel.)':26s} {percent:4d}% {d:15.2e} {'-':>12s}")
        worst = max(worst, d)
    print(f"  worst: {worst:.2e}\n")
    check_organisation(build, folder)


def check_organisation(build, folder):
    print("Modules, rich club, null models at n = 50 (largest absolute difference)")
    print(f"  {'measure':30s} {'graph':>5s} {'vs numpy/scipy':>15s} {'vs networkx':>12s}")
    for percent in DENSITIES:
        path = os.path.join(folder, f"graph_{percent}_50_s1.csv")
        W = np.loadtxt(path, delimiter=",", dtype=np.float32)
        G = nx_graph(W)
        module = run_tool(build, ["module", path]).reshape(-1).astype(int) - 1
        q_lib = run_tool(build, ["modularity", path])[0, 0]
        parts = [set(np.flatnonzero(module == m).tolist()) for m in np.unique(module)]
        q_nx = nx.community.modularity(G, parts, weight="weight")
        nx_louvain = nx.community.louvain_communities(G, weight="weight", resolution=1, seed=0)
        q_nx_louvain = nx.community.modularity(G, nx_louvain, weight="weight")
        rows = [
            ("modularity of its partition", abs(q_lib - ref_modularity(W, module)), abs(q_lib - q_nx)),
            ("participation_coefficient",
             np.max(np.abs(run_tool(build, ["participation_coefficient", path]).reshape(-1)
                           - ref_participation(W, module))), None),
            ("within_module_degree_z",
             np.max(np.abs(run_tool(build, ["within_module_degree_z", path]).reshape(-1)
                           - ref_within_z(W, module))), None),
            ("rich_club",
             np.max(np.abs(run_tool(build, ["rich_club", path]).reshape(-1) - ref_rich_club(W, False))),
             np.max(np.abs(run_tool(build, ["rich_club", path]).reshape(-1)
                           - np.array(list(nx.rich_club_coefficient(G, normalized=False).values()))))),
            ("rich_club_weighted",
             np.max(np.abs(run_tool(build, ["rich_club_weighted", path]).reshape(-1) - ref_rich_club(W, True))),
             None),
            ("characteristic_path_length",
             abs(run_tool(build, ["characteristic_path_length", path])[0, 0] - ref_path_length(W)),
             abs(run_tool(build, ["characteristic_path_length", path])[0, 0]
                 - nx.average_shortest_path_length(G, weight="length")) if nx.is_connected(G) else None),
        ]
        for name, d_ref, d_nx in rows:
            nx_text = f"{d_nx:12.2e}" if d_nx is not None else f"{'-':>12s}"
            print(f"  {name:30s} {percent:4d}% {d_ref:15.2e} {nx_text}")
        print(f"  {'Q: library Louvain / networkx Louvain':38s} {q_lib:.4f} / {q_nx_louvain:.4f}")
        R = run_tool(build, ["randomised", path])
        same_degrees = np.array_equal((R > 0).sum(axis=0), (edges(W) > 0).sum(axis=0))
        same_weights = np.allclose(np.sort(R[np.triu_indices(50, 1)]), np.sort(edges(W)[np.triu_indices(50, 1)]))
        print(f"  {'randomised: degrees, weights kept':38s} {same_degrees} {same_weights}")
    # Small-world indices of an unweighted connected graph against networkx's
    # own null models (both random, so only close).
    G = nx.connected_watts_strogatz_graph(40, 6, 0.1, seed=7)
    W = nx.to_numpy_array(G, dtype=np.float32)
    path = os.path.join(folder, "small_world_40.csv")
    write_csv(path, W)
    lib = run_tool(build, ["small_world", path]).reshape(-1)
    sigma = nx.sigma(G, niter=10, nrand=10, seed=1)
    omega = nx.omega(G, niter=5, nrand=5, seed=1)
    print(f"  {'small world (Watts-Strogatz 40, 6, 0.1)':38s} sigma {lib[7]:.3f} (networkx {sigma:.3f}), "
          f"omega {lib[8]:.3f} (networkx {omega:.3f})")
    print()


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


# The benchmarks of bench_tessela this comparison has no peer for here: the
# features' cost curves (bench/feature_costs.py), the NBS (bench/compare_nbs.py)
# and the small-world and normalised rich-club nulls.
NO_PEER_HERE = "-^(cost|nbs_|small_world|rich_club_normalised)"


def run_benchmark(build, program, folder, min_time, benchmark_filter=None):
    # One thread on both sides: OpenBLAS is held to one above, the library here.
    env = dict(os.environ, TESSELA_BENCH_INPUTS=folder, TESSELA_BENCH_THREADS="1")
    chosen = [f"--benchmark_filter={benchmark_filter}"] if benchmark_filter else []
    out = subprocess.run([os.path.join(build, "bin", program), "--benchmark_format=json",
                          f"--benchmark_min_time={min_time}", "--benchmark_repetitions=3",
                          "--benchmark_report_aggregates_only=true"] + chosen,
                         env=env, check=True, capture_output=True, text=True, cwd=folder).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            scale = {"ns": 1e-3, "us": 1.0, "ms": 1e3, "s": 1e6}[b["time_unit"]]
            times[b["run_name"].replace("/iterations:1", "")] = b["real_time"] * scale
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--min-time", type=float, default=0.2)
    parser.add_argument("--full", action="store_true", help="time the local efficiency reference at n = 400 too")
    args = parser.parse_args()
    build = os.path.abspath(args.build)

    print(f"numpy {np.__version__}, scipy {scipy.__version__}, networkx {nx.__version__}, "
          f"{os.cpu_count()} logical cores, load average {os.getloadavg()[0]:.1f}\n")

    rng = np.random.default_rng(2024)
    with tempfile.TemporaryDirectory(prefix="tessela-bench-") as folder:
        series = {}
        for n in SEEDS:
            for T in VOLUMES:
                series[n, T] = make_time_series(rng, n, T)
                write_csv(os.path.join(folder, f"ts_{n}_{T}.csv"), series[n, T])
        graphs = {}
        for percent in DENSITIES:
            for n in GRAPH_SIZES:
                for seed in (1, 3):
                    graphs[percent, n, seed] = make_graph(rng, n, percent)
                    write_csv(os.path.join(folder, f"graph_{percent}_{n}_s{seed}.csv"), graphs[percent, n, seed])
        # The library reads the files back; time the exact same numbers here.
        series = {key: np.loadtxt(os.path.join(folder, f"ts_{key[0]}_{key[1]}.csv"), delimiter=",",
                                  dtype=np.float32) for key in series}

        check_values(build, folder)

        lib = run_benchmark(build, "bench_measures", folder, args.min_time)
        print("Measures: library against float32 numpy (the peers of bench/compare_estimators.py; "
              "ratio = numpy / library)")
        print(f"  {'measure':22s} {'n':>4s} {'T':>5s} {'library us':>11s} {'numpy us':>11s} {'ratio':>7s}")
        for n in SEEDS:
            for T in VOLUMES:
                X = series[n, T]
                for name, ref in (("correlation", peer_correlation), ("partial_correlation", peer_partial)):
                    if name == "partial_correlation" and T <= n:
                        # Both refuse a singular matrix: nothing to compare.
                        print(f"  {name:22s} {n:4d} {T:5d} {'refused by both (no more volumes than seeds)':>31s}")
                        continue
                    t_ref = time_call(lambda: ref(X), args.min_time)
                    t_lib = lib[f"{name}/{n}/{T}"]
                    print(f"  {name:22s} {n:4d} {T:5d} {t_lib:11.1f} {t_ref:11.1f} {t_ref / t_lib:7.1f}")
        print()

        lib = run_benchmark(build, "bench_tessela", folder, args.min_time, NO_PEER_HERE)
        refs = [
            ("degree", ref_degree), ("strength", ref_strength), ("clustering_coeff", ref_clustering),
            ("local_efficiency", ref_local_efficiency), ("nodal_global_efficiency", ref_nodal_efficiency),
            ("eigenvector_centrality", ref_eigenvector), ("global_efficiency", ref_global_efficiency),
            ("treatment", ref_treatment), ("mst", ref_mst), ("spectral_euclidean", None),
            ("all_features", ref_all_features),
        ]
        print("Graph functions: library against the numpy/scipy reference (ratio = reference / library)")
        print(f"  {'function':24s} {'graph':>5s} {'n':>4s} {'library us':>11s} {'reference us':>13s} {'ratio':>7s}")
        for name, ref in refs:
            for percent in DENSITIES:
                for n in GRAPH_SIZES:
                    W = graphs[percent, n, 1]
                    t_lib = lib[f"{name}/{percent}/{n}"]
                    if name in ("local_efficiency", "all_features") and n > 116 and not args.full:
                        print(f"  {name:24s} {percent:4d}% {n:4d} {t_lib:11.1f} {'(skipped)':>13s} {'':>7s}")
                        continue
                    if name == "spectral_euclidean":
                        B = graphs[percent, n, 3]
                        t_ref = time_call(lambda: ref_spectral(W, B, n), args.min_time)
                    elif name == "treatment":
                        copy = W.copy()
                        t_ref = time_call(lambda: ref(copy), args.min_time)
                    else:
                        t_ref = time_call(lambda: ref(W), args.min_time)
                    print(f"  {name:24s} {percent:4d}% {n:4d} {t_lib:11.1f} {t_ref:13.1f} {t_ref / t_lib:7.1f}")
        print()
        print("Modules, rich club, null models, thresholds: library against networkx 2.8 or the numpy reference")
        print(f"  {'function':26s} {'ref':>8s} {'graph':>5s} {'n':>4s} {'library us':>11s} {'reference us':>13s} "
              f"{'ratio':>7s}")
        for name, kind in (("modularity", "networkx"), ("modularity_leiden", "networkx"), ("rich_club", "networkx"), ("rich_club_weighted", "numpy"),
                           ("participation_coefficient", "numpy"), ("within_module_degree_z", "numpy"),
                           ("characteristic_path_length", "scipy"), ("randomised", "python"),
                           ("proportional_threshold", "numpy"), ("transitivity", "numpy"),
                           ("assortativity", "networkx"), ("k_core", "networkx"), ("s_core", "numpy")):
            for percent in DENSITIES:
                for n in GRAPH_SIZES:
                    W = graphs[percent, n, 1]
                    path = os.path.join(folder, f"graph_{percent}_{n}_s1.csv")
                    G = nx_graph(W)
                    module = run_tool(build, ["module", path]).reshape(-1).astype(int) - 1
                    ref = {
                        "modularity": lambda: nx.community.modularity(
                            G, nx.community.louvain_communities(G, weight="weight", seed=0), weight="weight"),
                        "modularity_leiden": lambda: nx.community.modularity(
                            G, nx.community.louvain_communities(G, weight="weight", seed=0), weight="weight"),
                        "rich_club": lambda: nx.rich_club_coefficient(G, normalized=False),
                        "rich_club_weighted": lambda: ref_rich_club(W, True),
                        "participation_coefficient": lambda: ref_participation(W, module),
                        "within_module_degree_z": lambda: ref_within_z(W, module),
                        "characteristic_path_length": lambda: ref_path_length(W),
                        "randomised": lambda: ref_randomised(W),
                        "proportional_threshold": lambda: ref_threshold(W, 0.2),
                        "transitivity": lambda: ref_transitivity(W),
                        "assortativity": lambda: nx.degree_assortativity_coefficient(G, weight="weight"),
                        "k_core": lambda: nx.core_number(G),
                        "s_core": lambda: ref_s_core(W),
                    }[name]
                    # Participation and z given the modules, as their numpy references are.
                    bench_name = {"participation_coefficient": "participation_given_modules",
                                  "within_module_degree_z": "within_module_z_given_modules"}.get(name, name)
                    t_lib = lib[f"{bench_name}/{percent}/{n}"]
                    t_ref = time_call(ref, args.min_time)
                    print(f"  {name:26s} {kind:>8s} {percent:4d}% {n:4d} {t_lib:11.1f} {t_ref:13.1f} "
                          f"{t_ref / t_lib:7.1f}")
        print()
        print("Betweenness centrality against networkx betweenness_centrality(weight=1/w), the same lengths,")
        print("and igraph's (bench_tessela, one thread, its graph built from the matrix)")
        print(f"  {'graph':>5s} {'n':>4s} {'library us':>11s} {'1 thread us':>12s} {'networkx us':>13s} "
              f"{'ratio':>7s} {'1 thread':>9s} {'igraph us':>11s} {'igraph / 1 thread':>18s}")
        for percent in DENSITIES:
            for n in GRAPH_SIZES:
                G = nx_graph(graphs[percent, n, 1])
                t_ref = time_call(lambda: nx.betweenness_centrality(G, weight="length"), args.min_time)
                t_lib = lib[f"betweenness_centrality/{percent}/{n}"]
                t_one = lib[f"betweenness_centrality_1_thread/{percent}/{n}"]
                t_igraph = lib[f"igraph_betweenness/{percent}/{n}"]
                print(f"  {percent:4d}% {n:4d} {t_lib:11.1f} {t_one:12.1f} {t_ref:13.1f} {t_ref / t_lib:7.1f} "
                      f"{t_ref / t_one:9.1f} {t_igraph:11.1f} {t_igraph / t_one:18.1f}")
        print()
        print("k-cores and assortativity against igraph (bench_tessela, its graph built from the matrix)")
        print(f"  {'function':14s} {'graph':>5s} {'n':>4s} {'library us':>11s} {'igraph us':>11s} {'ratio':>7s}")
        for name, peer in (("k_core", "igraph_coreness"), ("assortativity", "igraph_assortativity")):
            for percent in DENSITIES:
                for n in GRAPH_SIZES:
                    t_lib, t_igraph = lib[f"{name}/{percent}/{n}"], lib[f"{peer}/{percent}/{n}"]
                    print(f"  {name:14s} {percent:4d}% {n:4d} {t_lib:11.1f} {t_igraph:11.1f} {t_igraph / t_lib:7.1f}")
        print()
        print("Null models and group statistics on every core (library only)")
        for key in sorted(k for k in lib if k.startswith(("small_world_100", "rich_club_normalised_100", "nbs_1000"))):
            print(f"  {key:40s} {lib[key] / 1000:9.1f} ms")
        print()
        print("to_csv (library only)")
        for n in GRAPH_SIZES:
            print(f"  {n:4d} nodes: {lib[f'to_csv/100/{n}']:.1f} us")


if __name__ == "__main__":
    main()
