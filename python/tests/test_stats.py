"""weftmap.stats against scipy and numpy: edge-wise t, permutation p, Benjamini-Hochberg q, the NBS."""

import numpy as np
import pytest
import scipy.stats
from scipy.sparse.csgraph import connected_components

import weftmap
from weftmap import stats


def groups(rng, n=10, subjects=(8, 8), effect=1.5):
    """Two groups of symmetric matrices; the first has a larger value on the edges of nodes 0-3."""
    out = []
    for g, count in enumerate(subjects):
        mats = []
        for _ in range(count):
            M = rng.standard_normal((n, n))
            M = (M + M.T) / 2
            if g == 0:
                M[:4, :4] += effect
            np.fill_diagonal(M, 0)
            mats.append(M.astype(np.float32))
        out.append(np.stack(mats))
    return out


def benjamini_hochberg(p):
    p = np.asarray(p, float)
    order = np.argsort(p)
    ranked = p[order] * len(p) / np.arange(1, len(p) + 1)
    q = np.minimum.accumulate(ranked[::-1])[::-1]
    out = np.empty_like(q)
    out[order] = np.minimum(q, 1)
    return out


def test_ttest_is_scipys_pooled_t(rng):
    a, b = groups(rng)
    t = stats.ttest(a, b)
    expected = scipy.stats.ttest_ind(a.astype(np.float64), b.astype(np.float64), axis=0).statistic
    iu = np.triu_indices(10, 1)
    np.testing.assert_allclose(t[iu], expected[iu], rtol=1e-4)
    np.testing.assert_array_equal(t, t.T)
    assert not np.diag(t).any()


def test_nbs_finds_the_planted_component(rng):
    a, b = groups(rng)
    result = stats.nbs(a, b, threshold=3.0, permutations=500, seed=4)
    np.testing.assert_allclose(result.t, stats.ttest(a, b))
    largest = result.components[0]
    assert largest.direction == 1 and largest.significant and largest.p < 0.01
    assert set(largest.nodes) <= {0, 1, 2, 3} and len(largest.edges) >= 4
    # The component is a connected component of the edges with t above the threshold.
    supra = (np.triu(result.t, 1) > 3.0)
    count, labels = connected_components(supra + supra.T, directed=False)
    same = labels[largest.nodes]
    assert (same == same[0]).all() and (labels == same[0]).sum() == len(largest.nodes)
    assert supra[tuple(largest.edges.T)].all() and len(largest.edges) == supra[np.ix_(largest.nodes, largest.nodes)].sum()
    # p = (1 + permutations whose largest component is at least as large) / (1 + permutations).
    assert round(largest.p * 501) == pytest.approx(largest.p * 501) and largest.p >= 1 / 501
    # The same seed, the same result; the edge-wise q are Benjamini-Hochberg of the edge-wise p.
    again = stats.nbs(a, b, threshold=3.0, permutations=500, seed=4)
    assert len(again.components) == len(result.components)
    assert all(c.p == d.p and (c.edges == d.edges).all() for c, d in zip(again.components, result.components))
    iu = np.triu_indices(10, 1)
    np.testing.assert_allclose(result.q[iu], benjamini_hochberg(result.p[iu]), rtol=1e-6)
    edges = stats.edge_tests(a, b, permutations=500, seed=4)
    np.testing.assert_array_equal(edges.p, result.p)


def test_nbs_one_sided_and_without_difference(rng):
    a, b = groups(rng)
    assert not stats.nbs(a, b, permutations=200, tail="second_greater").components
    assert stats.nbs(b, a, permutations=200, tail="second_greater").components[0].direction == -1
    same_a, same_b = groups(rng, effect=0.0)
    result = stats.nbs(same_a, same_b, permutations=200, seed=1)
    assert not any(c.significant for c in result.components)


def test_feature_tests_compare_the_groups_features(rng):
    a, b = groups(rng)
    W = [np.abs(m) for m in (a, b)]
    tests = stats.feature_tests(W[0], W[1], ["strength", "global_efficiency", "small_world"], permutations=300,
                                seed=2, randomisations=5)
    graph_tests = [t for t in tests if t.node is None]
    assert [t.feature for t in graph_tests][:2] == ["global_efficiency", "small_world:C"]
    node_tests = [t for t in tests if t.feature == "strength"]
    assert [t.node for t in node_tests] == list(range(10))
    strengths = [np.array([weftmap.graph.strength(m) for m in group]) for group in W]
    for t in node_tests:
        assert t.mean_a == pytest.approx(strengths[0][:, t.node].mean(), rel=1e-5)
        assert t.difference == pytest.approx(t.mean_a - t.mean_b, rel=1e-5)
    # The planted nodes 0-3 are stronger in the first group.
    assert all(t.significant for t in node_tests[:4]) and not any(t.significant for t in node_tests[4:])
    np.testing.assert_allclose([t.q for t in node_tests], benjamini_hochberg([t.p for t in node_tests]))
    with pytest.raises(ValueError, match="per degree level"):
        stats.feature_tests(W[0], W[1], ["rich_club"])
    with pytest.raises(ValueError, match="fdr_q"):
        stats.feature_tests(W[0], W[1], ["strength"], fdr_q=2)


def test_permutation_test_and_fdr(rng):
    a = rng.standard_normal((12, 4))
    b = rng.standard_normal((10, 4))
    a[:, 0] += 2.0
    result = stats.permutation_test(a, b, permutations=2000, seed=3)
    np.testing.assert_allclose(result.difference, a.mean(axis=0) - b.mean(axis=0))
    assert result.p[0] < 0.001 and (result.p[1:] > 0.01).all()
    np.testing.assert_allclose(result.q, benjamini_hochberg(result.p))
    # Against an exact permutation distribution's rough value: a t-test of the same data.
    assert result.p[1] == pytest.approx(scipy.stats.ttest_ind(a[:, 1], b[:, 1]).pvalue, abs=0.1)
    p = rng.uniform(size=30)
    np.testing.assert_allclose(stats.fdr(p), benjamini_hochberg(p))
    with_nan = p.copy()
    with_nan[3] = np.nan
    q = stats.fdr(with_nan)
    assert np.isnan(q[3])
    np.testing.assert_allclose(np.delete(q, 3), benjamini_hochberg(np.delete(p, 3)))


BAD = {  # name: (call, exception, part of the message)
    "one subject in a group": (lambda a, b: stats.nbs(a[:1], b), ValueError, "at least two subjects"),
    "groups of other sizes": (lambda a, b: stats.nbs(a, b[:, :5, :5]), ValueError, "differ in size"),
    "a 2-D group": (lambda a, b: stats.nbs(a[0], b), ValueError, "expected a 3-D array"),
    "non-square matrices": (lambda a, b: stats.ttest(a[:, :, :4], b[:, :, :4]), ValueError, "square matrix"),
    "a threshold of 0": (lambda a, b: stats.nbs(a, b, threshold=0), ValueError, "threshold"),
    "no permutation": (lambda a, b: stats.nbs(a, b, permutations=0), ValueError, "permutations"),
    "a negative seed": (lambda a, b: stats.nbs(a, b, seed=-1), ValueError, "seed"),
    "alpha of 1": (lambda a, b: stats.nbs(a, b, alpha=1), ValueError, "alpha"),
    "an unknown tail": (lambda a, b: stats.nbs(a, b, tail="left"), ValueError, "tail"),
    "infinite values": (lambda a, b: stats.nbs(np.full_like(a, np.inf), b), ValueError, "infinite"),
    "text": (lambda a, b: stats.ttest(a.astype(str), b), TypeError, "real numbers"),
    "p above 1": (lambda a, b: stats.fdr([0.5, 1.5]), ValueError, "from 0 to 1"),
    "tests that differ": (lambda a, b: stats.permutation_test(np.ones((3, 2)), np.ones((3, 3))), ValueError,
                          "tests per subject"),
}


@pytest.mark.parametrize("case", sorted(BAD))
def test_bad_input_raises_the_documented_exception(rng, case):
    a, b = groups(rng, subjects=(3, 3))
    call, exception, message = BAD[case]
    with pytest.raises(exception) as raised:
        call(a, b)
    assert message in str(raised.value)
