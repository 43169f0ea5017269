#!/usr/bin/python3
"""The tool's betweenness, transitivity, assortativity, k-cores and normalised
rich club against networkx on random graphs.

    tst_tessela_networkx.py PATH/TO/tessela

Exit status 77 (skipped) without numpy or networkx, 1 when a value disagrees.
"""

import os
import subprocess
import sys
import tempfile

try:
    import networkx as nx
    import numpy as np
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

TOOL = sys.argv[1]
failures = []


def random_graph(rng, n, density, binary=False):
    W = np.zeros((n, n), dtype=np.float32)
    iu = np.triu_indices(n, 1)
    keep = rng.random(len(iu[0])) < density
    weights = np.ones(len(iu[0])) if binary else rng.random(len(iu[0])) * 0.98 + 0.01
    W[iu] = np.where(keep, weights, 0).astype(np.float32)
    return W + W.T


def write_csv(path, W):
    # repr of a float32 widened to double reads back as the same float32.
    with open(path, "w") as f:
        for row in W.astype(np.float64).tolist():
            f.write(",".join(repr(v) for v in row) + "\n")


def tool(args):
    out = subprocess.run([TOOL] + args, check=True, capture_output=True, text=True).stdout
    return np.array([float(v) for line in out.splitlines() for v in line.split(",")])


def nx_graph(W):
    G = nx.Graph()
    G.add_nodes_from(range(len(W)))
    for i, j in zip(*np.nonzero(np.triu(W, 1))):
        # Lengths 1/w in double from the float weights, as the library takes them.
        G.add_edge(int(i), int(j), weight=float(W[i, j]), length=1.0 / float(W[i, j]))
    return G


def check(what, library, reference, tolerance):
    library, reference = np.atleast_1d(library), np.atleast_1d(np.asarray(reference, dtype=float))
    same_shape = library.shape == reference.shape
    both_nan = same_shape and bool(np.all(np.isnan(library) == np.isnan(reference)))
    difference = (float(np.nanmax(np.abs(library - reference) / np.maximum(1.0, np.abs(reference))))
                  if same_shape and both_nan and not np.all(np.isnan(reference)) else 0.0)
    ok = same_shape and both_nan and difference <= tolerance
    print(f"  {what:55s} {difference:9.2e} {'ok' if ok else 'FAILED'}")
    if not ok:
        failures.append(what)


def weighted_transitivity(G):
    # The weighted triangles of networkx's (Onnela) clustering over the connected triples.
    clustering = nx.clustering(G, weight="weight")
    triples = {i: G.degree(i) * (G.degree(i) - 1) for i in G}
    total = sum(triples.values())
    return sum(clustering[i] * triples[i] for i in G) / total if total else 0.0


def mean_random_rich_club(G, count, seed):
    """phi(k) averaged over graphs randomised by networkx's own double edge swaps."""
    edges = G.number_of_edges()
    levels = None
    rng = np.random.default_rng(seed)
    for _ in range(count):
        R = G.copy()
        nx.double_edge_swap(R, nswap=10 * edges, max_tries=1000 * edges, seed=int(rng.integers(1 << 31)))
        phi = nx.rich_club_coefficient(R, normalized=False)
        row = np.array([phi[k] for k in sorted(phi)])
        levels = row if levels is None else levels + row
    return levels / count


def main():
    rng = np.random.default_rng(29)
    with tempfile.TemporaryDirectory(prefix="tessela-networkx-") as folder:
        path = os.path.join(folder, "graph.csv")
        for n, density, binary in ((30, 1.0, False), (60, 0.3, False), (80, 0.05, False), (50, 0.2, True)):
            W = random_graph(rng, n, density, binary)
            write_csv(path, W)
            G = nx_graph(W)
            name = f"n = {n}, density {density}{', equal weights' if binary else ''}"
            print(name)
            check("betweenness_centrality (normalized, weight=1/w)", tool(["betweenness_centrality", path]),
                  [v for _, v in sorted(nx.betweenness_centrality(G, weight="length", normalized=True).items())],
                  2e-6)
            check("transitivity (from networkx's weighted clustering)", tool(["transitivity", path]),
                  weighted_transitivity(G), 2e-6)
            if binary:
                check("transitivity (networkx transitivity)", tool(["transitivity", path]), nx.transitivity(G), 2e-6)
                check("assortativity (networkx, degrees)", tool(["assortativity", path]),
                      nx.degree_assortativity_coefficient(G), 2e-6)
            check("assortativity (networkx, weight=weight: strengths)", tool(["assortativity", path]),
                  nx.degree_assortativity_coefficient(G, weight="weight"), 2e-6)
            check("k_core (networkx core_number)", tool(["k_core", path]),
                  [v for _, v in sorted(nx.core_number(G).items())], 0.0)

        # Both null models sample the graphs of the same degrees evenly, so
        # the normalisations agree within Monte Carlo error.
        W = random_graph(rng, 40, 0.25, binary=True)
        write_csv(path, W)
        G = nx_graph(W)
        phi = np.array([v for _, v in sorted(nx.rich_club_coefficient(G, normalized=False).items())])
        expected = phi / mean_random_rich_club(G, 200, 7)
        library = tool(["--randomisations=2000", "rich_club_normalised", path])
        # Levels with at least five rich nodes: above them a club is too small for the mean to settle.
        degrees = W.astype(bool).sum(axis=0)
        levels = [k for k in range(len(expected)) if (degrees > k).sum() >= 5]
        print("n = 40, density 0.25, equal weights")
        check(f"rich_club_normalised at levels 0-{levels[-1]} (networkx swaps, 200 graphs)",
              library[levels], expected[levels], 0.03)
    if failures:
        print("disagreements: " + ", ".join(failures))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
