"""Two-sample tests between groups of connectivity matrices.

Each group is a list of square matrices (n x n), one per subject, or a 3-D
array (subjects x n x n); each group needs at least two subjects, and every
matrix the same size. Differences are the first group (``matrices_a``) minus
the second. Edges are the pairs {i, j}, i < j, of the upper triangles.

- edge-wise t: Student's two-sample t with pooled variance;
- edge-wise permutation p: for each edge the share of relabellings whose |t|
  (for one tail, whose t in that direction) is at least the observed,
  p = (1 + #) / (1 + #permutations), uncorrected; q after Benjamini and
  Hochberg (1995) over the edges;
- network-based statistic (Zalesky et al. 2010): the connected components of
  the edges with t above the primary threshold, and apart from them those of
  the edges with t below minus it, each sized by its number of edges;
  p = (1 + #permutations whose largest component is at least as large) /
  (1 + #permutations) under random relabelling of the subjects. Two-sided by
  default: a permutation's largest component is the larger of its two
  directions, so the family-wise error holds over both; one-sided
  (``tail="first_greater"`` or ``"second_greater"``), only that direction counts;
- permutation test of values (permutation_test, one column per test): the
  difference of the group means, two-sided p = (1 + #|d_perm| >= |d|) /
  (1 + #permutations), q after Benjamini and Hochberg over the columns;
- feature_tests: the difference of the group means of each graph feature,
  tested by its two-sample t with the same relabellings as the edges (the
  core's linear model of the group indicator), q over each family.

The same seed gives the same relabellings, and so the same results, on any
number of threads. nbs, edge_tests and feature_tests are the analysis core's
group statistics (those of weftmap-batch's "group_statistics"), with its
checks of the parameters.
"""

from collections import namedtuple

import numpy as np

from weftmap import _weftmap

Component = namedtuple("Component", "direction edges nodes p significant")
Component.__doc__ = """A connected component of supra-threshold edges.

direction: +1 (t > threshold: first group greater) or -1 (t < -threshold);
edges: (k x 2) int array of (i, j), i < j; nodes: its nodes, ascending;
p: family-wise error corrected; significant: p < alpha."""

NBSResult = namedtuple("NBSResult", "t p q components")
NBSResult.__doc__ = """The network-based statistic of two groups.

t: the edge-wise t (n x n, symmetric, zero diagonal); p: each edge's own
permutation p (uncorrected, in the direction of the tail; NaN where t is NaN);
q: Benjamini-Hochberg over the edges; components: every supra-threshold
component, largest first."""

EdgeTests = namedtuple("EdgeTests", "t p q")
EdgeTests.__doc__ = """Edge-wise tests: t, uncorrected permutation p and Benjamini-Hochberg q, each n x n."""

FeatureTest = namedtuple("FeatureTest", "feature node mean_a mean_b difference p q significant")
FeatureTest.__doc__ = """A permutation test of a graph feature: the feature's key ("small_world:sigma"
for a named value), the node (None for a feature of the graph), the group means, their difference,
two-sided p, q (Benjamini-Hochberg over the tests of one family: the graph's features; each node
feature over the nodes) and whether q is below fdr_q."""

PermutationTest = namedtuple("PermutationTest", "difference p q")
PermutationTest.__doc__ = """Per column: mean of the first group minus the second, two-sided p, and q."""


def nbs(matrices_a, matrices_b, threshold=3.0, permutations=5000, seed=0, alpha=0.05, tail="both"):
    """The network-based statistic (Zalesky et al. 2010) of two groups of matrices.

    ``threshold`` is the primary threshold on |t| (above 0), ``permutations``
    the number of relabellings (1 to 10,000,000), ``seed`` their seed (0 to
    2^53), ``alpha`` the family-wise error level below which a component is
    significant, ``tail`` "both", "first_greater" or "second_greater".
    Returns an NBSResult; the edge-wise p and q come from the same relabellings.
    """
    r = _weftmap.nbs(matrices_a, matrices_b, float(threshold), int(permutations), int(seed), float(alpha), tail)
    components = [Component(d, e, n, p, s) for d, e, n, p, s in r["components"]]
    return NBSResult(r["t"], r["p"], r["q"], components)


def edge_tests(matrices_a, matrices_b, permutations=5000, seed=0, tail="both"):
    """Edge-wise t, permutation p and Benjamini-Hochberg q of two groups of matrices (EdgeTests)."""
    r = _weftmap.nbs(matrices_a, matrices_b, 3.0, int(permutations), int(seed), 0.05, tail)
    return EdgeTests(r["t"], r["p"], r["q"])


def feature_tests(matrices_a, matrices_b, features, permutations=5000, seed=0, fdr_q=0.05, resolution=1.0,
                  feature_seed=0, randomisations=100):
    """Permutation tests of graph features between the groups, as weftmap-batch's group statistics make them.

    ``features`` are names or keys of the feature table (weftmap.graph.table();
    features per degree level are not tested: their levels differ from subject
    to subject); each is computed on every subject's matrix with
    ``resolution``, ``feature_seed`` and ``randomisations`` where it reads
    them, and its difference of group means tested by its t with the same relabellings
    for all. Returns a list of FeatureTest, the graph's features first.
    """
    rows = _weftmap.feature_tests(matrices_a, matrices_b, list(features), int(permutations), int(seed),
                                  float(fdr_q), float(resolution), int(feature_seed), int(randomisations))
    return [FeatureTest(*row) for row in rows]


def ttest(matrices_a, matrices_b):
    """Student's two-sample t with pooled variance of every edge (n x n, symmetric, zero diagonal)."""
    return _weftmap.edge_t(matrices_a, matrices_b)


def permutation_test(values_a, values_b, permutations=5000, seed=0):
    """Permutation tests of the difference of group means, one per column (subjects x tests,
    or one value per subject); columns holding NaN get NaN and stay out of the correction."""
    difference, p, q = _weftmap.permutation_test(values_a, values_b, int(permutations), int(seed))
    return PermutationTest(difference, p, q)


def fdr(p):
    """Benjamini-Hochberg (1995) adjusted p values: q_(k) = min over j >= k of p_(j) m / j, at most 1;
    NaN entries stay NaN and do not count in m."""
    return _weftmap.fdr(np.asarray(p, dtype=np.float64).ravel())


# The general linear model of the group-model work binds here when the core
# offers it, beside nbs and edge_tests: a design matrix and contrasts over the
# same matrices, through the core's group statistics as these are.

__all__ = ["Component", "EdgeTests", "FeatureTest", "NBSResult", "PermutationTest", "edge_tests", "fdr",
           "feature_tests", "nbs", "permutation_test", "ttest"]
