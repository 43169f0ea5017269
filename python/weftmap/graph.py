"""Graph features of connectivity matrices: the graph library's feature table.

A connectivity matrix W (n x n) is an undirected weighted graph: the edge
{i, j}, i < j, has the weight W[i, j] of the upper triangle; only entries
greater than 0 are edges (zero, negative and NaN are not); the diagonal is
ignored. Infinite entries are a ValueError.

Every entry of the library's feature table (tessela/features.h) is a function
here, by its name and, where it differs, its short key:
``weftmap.graph.clustering_coeff(W)``, ``weftmap.graph.module(W,
resolution=1.0, seed=0)``, ...; ``small_world`` gives its nine values as a
dict. ``features(W, names)`` computes several at once, ``table()`` lists them.
A feature per node gives n values (float32), per degree level one per level,
of the graph one value (a float).
"""

import numpy as np

from weftmap import _weftmap

# The formulas and references of the table's features, for their docstrings,
# as the README's graph definitions give them; an entry the table describes
# itself (its "definition") needs none here.
_DEFINITIONS = {
    "degree": "k_i: the number of edges at i.",
    "strength": "s_i: the sum of the weights of the edges at i.",
    "clustering_coeff": "Onnela et al. 2005: with w^ = w / max w, C_i = sum over ordered pairs (j, h) of "
                        "neighbours of (w^_ij w^_jh w^_hi)^(1/3) / (k_i (k_i - 1)); 0 when k_i < 2.",
    "local_efficiency": "the global efficiency of the subgraph of i's neighbours (distances inside that "
                        "subgraph, edge length 1 / w); 0 when k_i < 2 (Latora and Marchiori 2001).",
    "nodal_global_efficiency": "E_i = sum_{j != i} 1/d_ij / (n - 1), d_ij the shortest distance with edge "
                               "length 1 / w; an unreachable pair contributes 0.",
    "eigenvector_centrality": "the eigenvector of the largest eigenvalue of the weighted adjacency matrix, "
                              "non-negative, unit length (Bonacich 1972).",
    "global_efficiency": "E = sum_{i != j} 1/d_ij / (n (n - 1)), edge length 1 / w (Latora and Marchiori 2001).",
    "module": "the partition that maximises Q = (1/2m) sum_ij [w_ij - gamma s_i s_j / 2m] delta(c_i, c_j) "
              "(Newman 2004) at resolution gamma, by the Louvain method (Blondel et al. 2008; nodes visited in "
              "an order drawn from the seed); modules numbered from 1 in the order of their first node.",
    "module_leiden": "the same modularity maximised by Leiden (Traag et al. 2019, through igraph).",
    "modularity": "Q of the Louvain partition (Newman 2004); 0 for a graph without edges.",
    "participation_coefficient": "P_i = 1 - sum_m (s_im / s_i)^2, s_im the weight of i's edges into module m "
                                 "of the Louvain partition (Guimera and Amaral 2005); 0 for an isolated node.",
    "within_module_degree_z": "z_i = (s_i,own - mean) / sd over the nodes of i's module of their weight inside "
                              "it (population sd; Guimera and Amaral 2005); 0 where that sd is 0.",
    "rich_club": "phi(k) = 2 E_>k / (N_>k (N_>k - 1)) for the N_>k nodes of degree > k and the E_>k edges "
                 "among them, k = 0, 1, ... while two nodes have degree > k (Colizza et al. 2006).",
    "rich_club_weighted": "phi_w(k) = W_>k / sum_{l <= E_>k} w_(l), the weight among the nodes of degree > k "
                          "over the E_>k largest weights of the graph (Opsahl et al. 2008).",
    "characteristic_path_length": "L: the mean of d_ij over the ordered pairs that are connected (edge "
                                  "length 1 / w).",
    "small_world": "C (mean clustering), L (characteristic path length), C_rand and L_rand (their means over "
                   "degree-preserving randomisations, Maslov and Sneppen 2002), C_latt (mean clustering of as "
                   "many latticisations, Sporns and Zwi 2004), gamma = C / C_rand, lambda = L / L_rand, "
                   "sigma = gamma / lambda (Humphries et al. 2008), omega = L_rand / L - C / C_latt (Telesford "
                   "et al. 2011); a ratio whose denominator is 0 is NaN.",
}

_DEFAULTS = {"resolution": 1.0, "seed": 0, "randomisations": 100}
_PARAMETER_TEXT = {
    "resolution": "resolution : float, above 0 (default 1, Newman's Q)",
    "seed": "seed : int, the seed of the random choices (default 0; the same seed gives the same result)",
    "randomisations": "randomisations : int, null-model graphs of each kind (default 100)",
}

_TABLE = _weftmap.feature_table()


def table():
    """The graph library's feature table: one dict per feature (name, key, title, summary,
    description, group, kind "node" / "graph" / "level", costly, parameters, value_names)."""
    return [dict(entry) for entry in _TABLE]


def _shaped(entry, values):
    if entry["value_names"]:
        return {name: float(v) for name, v in zip(entry["value_names"], values)}
    if entry["kind"] == "graph":
        return float(values[0])
    return values


def _make(entry):
    name = entry["name"]
    uses = entry["parameters"]

    def feature(W, **parameters):
        unknown = sorted(set(parameters) - set(uses))
        if unknown:
            raise TypeError(f"{name}() takes {', '.join(uses) or 'no parameters'}; got {', '.join(unknown)}")
        given = dict(_DEFAULTS, **parameters)
        return _shaped(entry, _weftmap.feature(name, W, given["resolution"], given["seed"],
                                               given["randomisations"]))

    shape = {"node": "one value per node (n, float32)", "level": "one value per degree level (float32)",
             "graph": "a dict of " + ", ".join(entry["value_names"]) if entry["value_names"] else "a float"}
    definition = entry.get("definition") or _DEFINITIONS.get(name, "")
    signature = ", ".join(["W"] + [f"{p}={_DEFAULTS[p]!r}" for p in uses])
    lines = [f"{name}({signature})", "", f"{entry['title']}: {entry['summary']}.", ""]
    if definition:
        lines += [definition, ""]
    lines += [entry["description"], "", "Parameters", "----------", "W : square matrix (n x n)"]
    lines += [_PARAMETER_TEXT[p] for p in uses]
    lines += ["", f"Returns {shape[entry['kind']]}."]
    feature.__name__ = feature.__qualname__ = name
    feature.__doc__ = "\n".join(lines)
    return feature


_FUNCTIONS = {}
for _entry in _TABLE:
    _FUNCTIONS[_entry["name"]] = _make(_entry)
    globals()[_entry["name"]] = _FUNCTIONS[_entry["name"]]
    if _entry["key"] != _entry["name"]:
        globals()[_entry["key"]] = _FUNCTIONS[_entry["name"]]
del _entry

_BY_KEY = {e["key"]: e for e in _TABLE}
_BY_KEY.update({e["name"]: e for e in _TABLE})


def features(W, names=None, resolution=1.0, seed=0, randomisations=100):
    """Several features of W at once: {name: values}, each shaped as its own function gives it.

    ``names`` are the table's names or keys (None: every feature); each
    feature reads only the parameters the table lists for it.
    """
    if names is None:
        names = [e["name"] for e in _TABLE]
    elif isinstance(names, str):
        names = [names]
    names = list(names)
    values = _weftmap.features(W, names, resolution, seed, randomisations)
    return {n: _shaped(_BY_KEY[n], values[n]) for n in names}


def spanning_tree(W):
    """The maximum-weight spanning tree (a forest when W is disconnected).

    The minimum spanning tree of the lengths 1 / w (Kruskal 1956); ties go to
    the smaller (i, j). Returns (weights, edges): the tree's weights at its
    edges, 0 elsewhere (float32), and a symmetric bool mask of its edges.
    """
    return _weftmap.spanning_tree(W)


def proportional_threshold(W, density):
    """The round(density n (n - 1) / 2) strongest edges of W (equal weights in (i, j) order),
    as a symmetric matrix with 0 elsewhere and on the diagonal; density from 0 to 1."""
    return _weftmap.proportional_threshold(W, float(density))


def spectral_distance(A, B, size=0):
    """The spectral Euclidean distance: both matrices zero-padded to max(size, their sizes),
    the eigenvalues of their symmetric parts in descending order, the Euclidean norm of the
    difference. NaN entries are a ValueError here."""
    return float(_weftmap.spectral_distance(A, B, int(size)))


__all__ = ["features", "proportional_threshold", "spanning_tree", "spectral_distance", "table"] + sorted(
    set(_FUNCTIONS) | {e["key"] for e in _TABLE})
