"""weftmap.graph: every entry of the feature table, against numpy, scipy and networkx."""

import networkx as nx
import numpy as np
import pytest
from scipy.sparse.csgraph import minimum_spanning_tree, shortest_path

import weftmap
from conftest import weighted_graph
from weftmap import graph


def edges_of(W):
    A = np.triu(np.where(np.isnan(W), 0, W), 1)
    A = np.where(A > 0, A, 0).astype(np.float64)
    return A + A.T


def to_networkx(W):
    return nx.from_numpy_array(edges_of(W))


def distances(W):
    A = edges_of(W)
    lengths = np.where(A > 0, 1.0 / np.where(A > 0, A, 1), 0)
    return shortest_path(lengths, directed=False)


def inverse_distances(W):
    d = distances(W)
    with np.errstate(divide="ignore"):
        inverse = np.where(np.isfinite(d) & (d > 0), 1.0 / d, 0.0)
    return inverse


def efficiency(W):
    n = W.shape[0]
    return inverse_distances(W).sum() / (n * (n - 1)) if n > 1 else 0.0


def local_efficiency(W):
    A = edges_of(W)
    out = []
    for i in range(A.shape[0]):
        neighbours = np.flatnonzero(A[i])
        out.append(efficiency(A[np.ix_(neighbours, neighbours)]) if len(neighbours) > 1 else 0.0)
    return np.array(out)


def communities(labels):
    return [set(np.flatnonzero(labels == m)) for m in np.unique(labels)]


def participation(W, labels):
    A = edges_of(W)
    s = A.sum(axis=1)
    into = np.stack([A[:, labels == m].sum(axis=1) for m in np.unique(labels)], axis=1)
    with np.errstate(invalid="ignore", divide="ignore"):
        return np.where(s > 0, 1 - ((into / s[:, None]) ** 2).sum(axis=1), 0.0)


def within_module_z(W, labels):
    A = edges_of(W)
    own = np.array([A[i, labels == labels[i]].sum() for i in range(len(labels))])
    z = np.zeros(len(labels))
    for m in np.unique(labels):
        members = labels == m
        sd = own[members].std()
        z[members] = (own[members] - own[members].mean()) / sd if sd > 0 else 0.0
    return z


def weighted_rich_club(W):
    A = edges_of(W)
    degree = (A > 0).sum(axis=1)
    weights = np.sort(A[np.triu_indices_from(A, 1)])[::-1]
    out = []
    for k in range(degree.max()):
        rich = degree > k
        if rich.sum() < 2:
            break
        inner = np.triu(A[np.ix_(rich, rich)], 1)
        count = (inner > 0).sum()
        out.append(inner.sum() / weights[:count].sum() if count else 0.0)
    return np.array(out)


def path_length(W):
    d = distances(W)
    connected = np.isfinite(d) & ~np.eye(len(d), dtype=bool)
    return d[connected].mean() if connected.any() else 0.0


def eigenvector(W):
    values, vectors = np.linalg.eigh(edges_of(W))
    v = np.abs(vectors[:, -1])
    return v / np.linalg.norm(v)


def transitivity(W):
    G = to_networkx(W)
    c = nx.clustering(G, weight="weight")
    k = dict(G.degree())
    pairs = sum(k[i] * (k[i] - 1) for i in G)
    return sum(c[i] * k[i] * (k[i] - 1) for i in G) / pairs if pairs else 0.0


def betweenness(W):
    G = to_networkx(W)
    for _, _, data in G.edges(data=True):
        data["length"] = 1.0 / data["weight"]
    return np.array(list(nx.betweenness_centrality(G, weight="length", normalized=True).values()))


def assortativity(W):
    A = edges_of(W)
    s = A.sum(axis=1)
    i, j = np.nonzero(np.triu(A, 1))
    return np.corrcoef(np.r_[s[i], s[j]], np.r_[s[j], s[i]])[0, 1]


def s_core(W):
    A = edges_of(W)
    left = list(range(len(A)))
    core, level = np.zeros(len(A)), 0.0
    while left:
        strengths = A[np.ix_(left, left)].sum(axis=1)
        m = int(np.argmin(strengths))
        level = max(level, strengths[m])
        core[left.pop(m)] = level
    return core


REFERENCES = {  # feature: (reference of W, tolerance)
    "transitivity": (transitivity, 1e-5),
    "betweenness_centrality": (betweenness, 1e-5),
    "assortativity": (assortativity, 1e-4),
    "k_core": (lambda W: np.array(list(nx.core_number(to_networkx(W)).values())), 0),
    "s_core": (s_core, 1e-5),
    "degree": (lambda W: (edges_of(W) > 0).sum(axis=1), 0),
    "strength": (lambda W: edges_of(W).sum(axis=1), 1e-5),
    "clustering_coeff": (lambda W: np.array(list(nx.clustering(to_networkx(W), weight="weight").values())), 1e-5),
    "local_efficiency": (local_efficiency, 1e-5),
    "nodal_global_efficiency": (lambda W: inverse_distances(W).sum(axis=1) / (len(W) - 1), 1e-5),
    "eigenvector_centrality": (eigenvector, 1e-4),
    "global_efficiency": (efficiency, 1e-5),
    "rich_club": (lambda W: np.array(list(nx.rich_club_coefficient(to_networkx(W), normalized=False).values())),
                  1e-6),
    "rich_club_weighted": (weighted_rich_club, 1e-5),
    "characteristic_path_length": (path_length, 1e-5),
}


@pytest.mark.parametrize("name", sorted(REFERENCES))
@pytest.mark.parametrize("density", [0.3, 1.0])
def test_features_agree_with_the_references(rng, name, density):
    W = weighted_graph(rng, 16, density)
    reference, tolerance = REFERENCES[name]
    got = getattr(graph, name)(W)
    expected = reference(W)
    np.testing.assert_allclose(got, expected, rtol=tolerance, atol=tolerance)


@pytest.mark.parametrize("name", ["module", "module_leiden"])
def test_module_partitions_have_the_modularity_networkx_gives_them(rng, name):
    # Three dense blocks with weak links between them.
    W = weighted_graph(rng, 18, 0.15) * 0.2
    for b in range(3):
        block = slice(6 * b, 6 * b + 6)
        W[block, block] = weighted_graph(rng, 6, 1.0)
    labels = getattr(graph, name)(W, resolution=1.0, seed=3)
    assert labels.dtype == np.float32 and labels.min() == 1
    firsts = [np.flatnonzero(labels == m)[0] for m in np.unique(labels)]
    assert firsts == sorted(firsts), "modules are numbered in the order of their first node"
    expected_q = nx.community.modularity(to_networkx(W), communities(labels), weight="weight")
    if name == "module":
        assert graph.modularity(W, seed=3) == pytest.approx(expected_q, abs=1e-5)
        louvain = nx.community.louvain_communities(to_networkx(W), weight="weight", seed=1)
        assert expected_q >= nx.community.modularity(to_networkx(W), louvain, weight="weight") - 1e-3
    assert len(np.unique(labels)) == 3
    for q in (0.5, 2.0):
        lab = graph.module(W, resolution=q, seed=3)
        assert graph.modularity(W, resolution=q, seed=3) == pytest.approx(
            nx.community.modularity(to_networkx(W), communities(lab), weight="weight", resolution=q), abs=1e-5)


def test_module_roles_agree_with_numpy(graph):
    labels = graph_module = weftmap.graph.module(graph, seed=5)
    np.testing.assert_allclose(weftmap.graph.participation_coefficient(graph, seed=5),
                               participation(graph, graph_module), atol=1e-5)
    np.testing.assert_allclose(weftmap.graph.within_module_degree_z(graph, seed=5),
                               within_module_z(graph, labels), atol=1e-4)


def test_normalised_rich_clubs_divide_by_their_randomisations(graph):
    for name, plain in (("rich_club_normalised", "rich_club"), ("rich_club_weighted_normalised", "rich_club_weighted")):
        values = getattr(weftmap.graph, name)(graph, seed=4, randomisations=30)
        assert values.shape == getattr(weftmap.graph, plain)(graph).shape and np.isfinite(values).all()
        np.testing.assert_array_equal(getattr(weftmap.graph, name)(graph, seed=4, randomisations=30), values)


def test_small_world_values_are_a_dict_that_holds_together(graph):
    values = weftmap.graph.small_world(graph, seed=2, randomisations=20)
    assert list(values) == ["C", "L", "C_rand", "L_rand", "C_latt", "gamma", "lambda", "sigma", "omega"]
    assert values["C"] == pytest.approx(weftmap.graph.clustering_coeff(graph).mean(), rel=1e-5)
    assert values["L"] == pytest.approx(path_length(graph), rel=1e-5)
    assert values["gamma"] == pytest.approx(values["C"] / values["C_rand"], rel=1e-5)
    assert values["lambda"] == pytest.approx(values["L"] / values["L_rand"], rel=1e-5)
    assert values["sigma"] == pytest.approx(values["gamma"] / values["lambda"], rel=1e-5)
    assert values["omega"] == pytest.approx(values["L_rand"] / values["L"] - values["C"] / values["C_latt"], abs=1e-5)
    assert weftmap.graph.small_world(graph, seed=2, randomisations=20) == values


def test_every_entry_of_the_table_is_a_function_and_in_features(graph):
    table = weftmap.graph.table()
    assert [e["name"] for e in table][:3] == ["degree", "strength", "clustering_coeff"]
    together = weftmap.graph.features(graph, [e["name"] for e in table], randomisations=10)
    for entry in table:
        function = getattr(weftmap.graph, entry["name"])
        assert getattr(weftmap.graph, entry["key"]) is function
        assert entry["title"] in function.__doc__
        value = function(graph, **({"randomisations": 10} if "randomisations" in entry["parameters"] else {}))
        if entry["kind"] == "node":
            assert value.shape == (14,)
        if entry["value_names"]:
            assert list(value) == entry["value_names"]
        elif entry["kind"] == "graph":
            assert isinstance(value, float)
        np.testing.assert_equal(together[entry["name"]], value)


def test_the_upper_triangle_and_nan_are_read_as_documented(graph):
    upper = np.triu(graph, 1)
    with_nan = graph.copy()
    with_nan[graph == 0] = np.nan
    for W in (upper, np.asfortranarray(upper), upper.astype(np.float64), with_nan, graph[::1, ::1].T.copy()):
        np.testing.assert_array_equal(weftmap.graph.strength(W), weftmap.graph.strength(graph))
        np.testing.assert_array_equal(weftmap.graph.clustering_coeff(W), weftmap.graph.clustering_coeff(graph))
    # A lower triangle alone is no graph: edges are read from i < j.
    assert not weftmap.graph.degree(np.tril(graph, -1)).any()
    # A strided view is read as it indexes.
    wide = np.zeros((14, 28), np.float32)
    wide[:, ::2] = graph
    np.testing.assert_array_equal(weftmap.graph.strength(wide[:, ::2]), weftmap.graph.strength(graph))
    assert weftmap.graph.degree((graph > 0)).sum() == (graph > 0).sum()


def test_spanning_tree_threshold_and_spectral_distance(graph, rng):
    weights, edges = weftmap.graph.spanning_tree(graph)
    lengths = np.where(graph > 0, 1.0 / np.where(graph > 0, graph, 1), 0)
    reference = minimum_spanning_tree(np.triu(lengths)).toarray()
    reference = ((reference + reference.T) > 0)
    assert edges.dtype == bool
    np.testing.assert_array_equal(edges, reference)
    np.testing.assert_array_equal(weights, np.where(edges, graph, 0))

    kept = weftmap.graph.proportional_threshold(graph, 0.2)
    count = round(0.2 * 14 * 13 / 2)
    assert (np.triu(kept, 1) > 0).sum() == count
    assert np.triu(kept, 1).sum() == pytest.approx(np.sort(graph[np.triu_indices(14, 1)])[::-1][:count].sum(),
                                                     rel=1e-6)

    other = weighted_graph(rng, 10, 0.5)
    padded = np.zeros((14, 14))
    padded[:10, :10] = other
    expected = np.linalg.norm(np.linalg.eigvalsh(graph.astype(np.float64))[::-1]
                              - np.linalg.eigvalsh(padded)[::-1])
    assert weftmap.graph.spectral_distance(graph, other) == pytest.approx(expected, rel=1e-5)


BAD = {  # name: (call, exception, part of the message)
    "not square": (lambda W: graph.strength(W[:, :5]), ValueError, "expected a square matrix"),
    "3-D": (lambda W: graph.strength(W[None]), ValueError, "a 3-D array of shape (1, 14, 14)"),
    "1-D": (lambda W: graph.strength(W[0]), ValueError, "a 1-D array"),
    "empty": (lambda W: graph.strength(np.zeros((0, 0))), ValueError, "empty"),
    "infinite": (lambda W: graph.strength(np.where(W > 0.9, np.inf, W)), ValueError, "infinite"),
    "text": (lambda W: graph.strength(W.astype(str)), TypeError, "real numbers"),
    "complex": (lambda W: graph.strength(W.astype(complex)), TypeError, "complex"),
    "an unknown feature": (lambda W: graph.features(W, ["betweenness_of_everything"]), ValueError,
                           'no graph feature "betweenness_of_everything"'),
    "a parameter it does not read": (lambda W: graph.degree(W, seed=3), TypeError, "takes no parameters"),
    "resolution 0": (lambda W: graph.module(W, resolution=0), ValueError, "resolution: expected a modularity resolution above 0"),
    "a negative seed": (lambda W: graph.module(W, seed=-1), ValueError, "seed: expected a whole number"),
    "no randomisation": (lambda W: graph.small_world(W, randomisations=0), ValueError, "randomisations"),
    "a density over 1": (lambda W: graph.proportional_threshold(W, 1.5), ValueError, "density"),
    "NaN in a spectrum": (lambda W: graph.spectral_distance(np.where(W > 0.9, np.nan, W), W), ValueError, "NaN"),
}


@pytest.mark.parametrize("case", sorted(BAD))
def test_bad_input_raises_the_documented_exception(graph, case):
    call, exception, message = BAD[case]
    with pytest.raises(exception) as raised:
        call(graph)
    assert message in str(raised.value)
