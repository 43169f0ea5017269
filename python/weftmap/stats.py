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

General linear models (those of weftmap-batch's "model"):

- glm: ordinary least squares in double precision of a design X (subjects x
  p) on every column y of the values, beta = (X'X)^-1 X'y, sigma^2 =
  |y - X beta|^2 / (n - p); a t contrast c gives t = c'beta /
  sqrt(sigma^2 c'(X'X)^-1 c), an F contrast C of r rows
  F = (C beta)' [C (X'X)^-1 C']^-1 (C beta) / (r sigma^2);
- permutation inference by Freedman and Lane (1983, J Bus Econ Stat
  1:292), as Winkler, Ridgway, Webster, Smith and Nichols (2014, NeuroImage
  92:381) give it: the design is split by the contrast into the tested part
  and the nuisance; the residuals after the nuisance are permuted (within
  exchange blocks when given) or their signs flipped, the nuisance fit added
  back and the whole design fitted again; p = (1 + #permutations whose
  statistic is at least the observed) / (1 + permutations), for t by the
  tail (|t|, t or -t); sign flips where the contrast tests the mean (the
  nuisance does not span the constant: a one-sample test), else permutations;
- model: that model at every edge of connectivity matrices (the design a
  matrix, or built from a participants table and a formula), with each
  edge's p and q, the network-based statistic on the contrast (components
  of the edges whose t passes the threshold, or -t, or F; sized by their
  number of edges, "extent", or their "intensity", the sum of the
  statistic's excess over the threshold) and the graph features' tests;
- within, paired: designs within subjects (Winkler et al. 2014 for the
  exchange): a t contrast over conditions is the one-sample test of each
  participant's weighted sum with sign flips (two conditions and [1, -1]:
  the paired t, scipy's ttest_rel), an F contrast (rows summing to 0) the
  repeated-measures F with a column per participant, the conditions permuted
  within each participant; a participant's matrices of one condition are
  averaged first;
- group_map: the model at every voxel of seed maps, with the cluster mass
  by permutation (weftmap.maps).
"""

from collections import namedtuple

import numpy as np

from weftmap import _weftmap

Component = namedtuple("Component", "direction edges nodes p significant intensity", defaults=(None,))
Component.__doc__ = """A connected component of supra-threshold edges.

direction: +1 (t > threshold: first group greater; or F) or -1 (t < -threshold);
edges: (k x 2) int array of (i, j), i < j; nodes: its nodes, ascending;
p: family-wise error corrected; significant: p < alpha; intensity: the sum
over its edges of the statistic's excess over the threshold."""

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
    components = [Component(*c) for c in r["components"]]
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


GLMResult = namedtuple("GLMResult", "statistic estimate p q f degrees_of_freedom exchange")
GLMResult.__doc__ = """The model's test of one contrast on every column of the values.

statistic: t or F per column (NaN where the column holds a NaN or nothing
varies once the nuisance is fitted); estimate: C beta for a t contrast (NaN
for F); p: the permutation p (uncorrected); q: Benjamini-Hochberg over the
columns; f: whether the statistic is F; degrees_of_freedom: (rows of the
contrast, subjects - columns); exchange: "permutations",
"permutations_within_blocks" or "sign_flips". Each field is a float64 array
with one value per column, or a float when the values were one per subject."""

Design = namedtuple("Design", "matrix columns")
Design.__doc__ = """A design matrix (subjects x columns, float64) and its columns' names
("intercept", "age", "sex[M]", "group[patients]:age", ...)."""

ModelFeatureTest = namedtuple("ModelFeatureTest", "feature node estimate statistic p q significant")
ModelFeatureTest.__doc__ = """A graph feature's test by the model: the feature's key, the node (None for
a feature of the graph), C beta (NaN for F), t or F, p, q (Benjamini-Hochberg over its family) and
whether q is below fdr_q."""

ContrastResult = namedtuple("ContrastResult", "name f weights statistic p q components features exchange "
                                              "degrees_of_freedom supra_threshold")
ContrastResult.__doc__ = """One contrast's tests on every edge (n x n, symmetric, zero diagonal).

statistic: t or F (float32); p: each edge's permutation p; q: Benjamini-Hochberg
over the edges; components: the network-based statistic's components (Component),
largest first by the size chosen; features: ModelFeatureTest per feature column;
weights: the contrast (rows x design columns); exchange: "permutations",
"permutations_within_blocks" or "sign_flips"; degrees_of_freedom: (effect, error);
supra_threshold: the number of edges whose statistic passes the threshold."""


class ModelResult:
    """The tests of every contrast of a model, in the order given.

    ``result["age"]`` is the contrast named age (a ContrastResult);
    iterating gives them in order. ``columns`` are the design's columns (the
    conditions for a design within subjects), ``design`` the matrix (None
    within subjects) and ``subjects`` the participants taking part."""

    def __init__(self, contrasts, columns, design, subjects):
        self.contrasts = list(contrasts)
        self.columns = list(columns)
        self.design = design
        self.subjects = list(subjects)

    def __getitem__(self, name):
        for contrast in self.contrasts:
            if contrast.name == name:
                return contrast
        raise KeyError(f"no contrast {name!r}; the contrasts are {', '.join(c.name for c in self.contrasts)}")

    def __iter__(self):
        return iter(self.contrasts)

    def __len__(self):
        return len(self.contrasts)

    def __repr__(self):
        return f"ModelResult(contrasts={[c.name for c in self.contrasts]}, columns={self.columns})"


def glm(values, design, contrast, permutations=5000, seed=0, exchange="automatic", blocks=None, tail="both"):
    """The general linear model on every column of ``values`` (subjects x tests, or one value per subject).

    ``design`` is the design matrix X (subjects x p, full column rank, more
    subjects than columns; add the intercept column yourself), ``contrast``
    a 1-D array of p weights (a t test) or a 2-D array of rows of them (an F
    test of the rows together). OLS: beta = (X'X)^-1 X'y; t = c'beta /
    sqrt(sigma^2 c'(X'X)^-1 c), F = (C beta)'[C(X'X)^-1 C']^-1(C beta) /
    (r sigma^2), sigma^2 = |y - X beta|^2 / (n - p). p by Freedman-Lane
    permutations (Winkler et al. 2014, NeuroImage 92:381): ``exchange``
    "automatic" flips signs where the contrast tests the mean (the nuisance
    does not span the constant), else permutes; "permutations" or
    "sign_flips" choose; ``blocks`` (one whole number per subject) keeps the
    permutations within each block. ``tail`` "both" counts |t|, "positive"
    t, "negative" -t (an F test has one tail). Columns holding NaN give NaN.
    Returns a GLMResult.
    """
    r = _weftmap.glm(design, values, contrast, int(permutations), int(seed), exchange, blocks, tail)
    fields = [r["statistic"], r["estimate"], r["p"], r["q"]]
    if r["one_test"]:
        fields = [float(f[0]) for f in fields]
    return GLMResult(*fields, r["f"], r["degrees_of_freedom"], r["exchange"])


def design_matrix(participants, subjects, formula=None, columns=None, intercept=True, categorical=()):
    """The design of a model from subject information, as weftmap-batch's "model" builds it.

    ``participants`` is the path of a BIDS participants.tsv (participant_id
    first, "n/a" or an empty cell missing) or a mapping of columns
    ({"participant_id": [...], "age": [...]}, None or NaN missing; its rows
    are counted as the file would count them, the header on line 1).
    ``subjects`` names each subject, in the order of its matrix: a
    participant_id, or a BIDS name whose sub- entity is one
    ("sub-01_task-rest"). The terms: a ``formula`` ("group + age + sex",
    "a:b" an interaction, "a*b" for a + b + a:b, "C(site)" a column read as
    categories, "0 +" or "- 1" no intercept) or a list of ``columns`` (with
    ``intercept``). Numeric columns are taken as they are; categorical ones
    become an indicator column per level but the first (levels sorted,
    "sex[M]"); ``categorical`` lists columns read as categories though
    numeric. A missing value, a subject without a row, a column that is not
    there, a single level and columns that are not independent raise
    ValueError naming the row (or FileError for a file). Returns a Design.
    """
    matrix, names = _weftmap.design(participants, list(subjects), formula,
                                    None if columns is None else list(columns), bool(intercept), list(categorical))
    return Design(matrix, names)


def _contrast_pairs(contrasts):
    if isinstance(contrasts, dict):
        return [(str(name), np.asarray(weights, dtype=np.float64)) for name, weights in contrasts.items()]
    return [("contrast", np.asarray(contrasts, dtype=np.float64))]


def _contrast_result(r):
    components = [Component(*c) for c in r["components"]]
    features = [ModelFeatureTest(*f) for f in r["features"]]
    return ContrastResult(r["name"], r["f"], r["weights"], r["statistic"], r["p"], r["q"], components, features,
                          r["exchange"], r["degrees_of_freedom"], r["supra_threshold"])


def model(matrices, contrasts, design=None, columns=None, participants=None, subjects=None, formula=None,
          intercept=True, categorical=(), exchange="automatic", blocks=None, threshold=3.0, permutations=5000,
          seed=0, alpha=0.05, fdr_q=0.05, tail="both", size="extent", features=(), resolution=1.0,
          feature_seed=0, randomisations=100):
    """A general linear model at every edge of the subjects' matrices, with the NBS on each contrast.

    ``matrices``: one square matrix per subject (a list or a k x n x n
    array). The design is either ``design`` (subjects x p; ``columns`` names
    its columns) or built by design_matrix from ``participants`` with
    ``subjects``, ``formula`` or ``columns`` (the terms), ``intercept`` and
    ``categorical``. ``contrasts``: {name: weights}, 1-D weights a t test
    and 2-D rows an F test, or one array (named "contrast"). Per edge the
    model's t or F and its Freedman-Lane p (see glm; ``exchange`` and
    ``blocks`` as there), q after Benjamini and Hochberg over the edges; the
    network-based statistic (Zalesky et al. 2010, NeuroImage 53:1197) on the
    contrast: components of the edges above ``threshold`` (t, and apart
    below minus it as ``tail`` asks; or F), sized by ``size`` "extent" (their
    edges) or "intensity" (the sum of the statistic minus the threshold),
    p = (1 + #permutations whose largest component is as large) /
    (1 + permutations); the graph ``features`` (names of
    weftmap.graph.table()) tested by the same model and permutations. The
    same seed gives the same result on any number of threads. Returns a
    ModelResult.
    """
    if design is None:
        if participants is None:
            raise ValueError("design: give a design matrix, or a participants table with the subjects and a "
                             "formula (or columns)")
        built = design_matrix(participants, subjects, formula=formula, columns=columns, intercept=intercept,
                              categorical=categorical)
        design, names = built.matrix, built.columns
    else:
        if participants is not None or formula is not None:
            raise ValueError("design: given with participants or a formula; give one or the other")
        names = None if columns is None else list(columns)
    results = _weftmap.model(matrices, design, names, _contrast_pairs(contrasts), exchange, blocks,
                             None if subjects is None else list(subjects), list(features), float(threshold),
                             int(permutations), int(seed), float(alpha), float(fdr_q), tail, size,
                             float(resolution), int(feature_seed), int(randomisations))
    design = np.asarray(design, dtype=np.float64)
    if names is None:
        names = [f"column {k}" for k in range(design.shape[1])]
    return ModelResult([_contrast_result(r) for r in results], names, design,
                       [] if subjects is None else list(subjects))


def within(matrices, participants, conditions, contrasts=None, order=None, threshold=3.0, permutations=5000, seed=0,
           alpha=0.05, fdr_q=0.05, tail="both", size="extent", features=(), resolution=1.0, feature_seed=0,
           randomisations=100):
    """A design within subjects: each matrix a participant's result of a condition (a visit, a task state).

    ``participants`` and ``conditions`` give one name each per matrix;
    ``order`` the conditions the contrasts weigh, in their order (default:
    as they first appear). A participant's matrices of one condition are
    averaged first, edge by edge. ``contrasts``: {name: weights over the
    conditions}; 1-D a t contrast, the one-sample test of each participant's
    weighted sum with sign flips (two conditions and [1, -1]: the paired t);
    2-D rows (each summing to 0) an F contrast, the repeated-measures F with
    a column per participant, the conditions permuted within participants
    (Winkler et al. 2014). Default: two conditions' difference ("A-B"), or an
    F of all of them ("conditions"). A participant lacking a condition is a
    ValueError naming it. Returns a ModelResult (columns: the conditions;
    subjects: the participants).
    """
    participants = [str(p) for p in participants]
    conditions = [str(c) for c in conditions]
    if order is None:
        order = list(dict.fromkeys(conditions))
    order = [str(c) for c in order]
    if contrasts is None:
        k = len(order)
        if k == 2:
            contrasts = {f"{order[0]}-{order[1]}": [1.0, -1.0]}
        else:
            weights = np.zeros((max(k - 1, 1), k))
            for c in range(k - 1):
                weights[c, c], weights[c, k - 1] = 1.0, -1.0
            contrasts = {"conditions": weights}
    results, subjects = _weftmap.within(matrices, participants, conditions, order, _contrast_pairs(contrasts),
                                        list(features), float(threshold), int(permutations), int(seed), float(alpha),
                                        float(fdr_q), tail, size, float(resolution), int(feature_seed),
                                        int(randomisations))
    return ModelResult([_contrast_result(r) for r in results], order, None, subjects)


def paired(matrices_a, matrices_b, threshold=3.0, permutations=5000, seed=0, alpha=0.05, fdr_q=0.05, tail="both",
           size="extent", features=(), resolution=1.0, feature_seed=0, randomisations=100):
    """The paired test of two conditions of the same subjects (matrices_a[k] and matrices_b[k] are subject k's).

    Per edge the one-sample t of the differences a - b (scipy's ttest_rel)
    with sign-flipping permutations, q over the edges, and the NBS of that t;
    the arguments as model's. Returns the ContrastResult "a-b".
    """
    a, b = list(matrices_a), list(matrices_b)
    if len(a) != len(b):
        raise ValueError(f"matrices_a has {len(a)} subjects and matrices_b {len(b)}; a paired test takes one of each "
                         "per subject")
    participants = [str(k) for k in range(len(a))] * 2
    conditions = ["a"] * len(a) + ["b"] * len(b)
    return within(a + b, participants, conditions, {"a-b": [1.0, -1.0]}, ["a", "b"], threshold, permutations, seed,
                  alpha, fdr_q, tail, size, features, resolution, feature_seed, randomisations)["a-b"]


def group_map(maps, design=None, contrast=None, exchange="automatic", cluster_threshold=3.0, permutations=1000,
              seed=0):
    """Group maps: the model at every voxel of the subjects' maps, with cluster-level inference.

    See weftmap.maps.group_map."""
    from weftmap import maps as _maps

    return _maps.group_map(maps, design, contrast, exchange, cluster_threshold, permutations, seed)


__all__ = ["Component", "ContrastResult", "Design", "EdgeTests", "FeatureTest", "GLMResult", "ModelFeatureTest",
           "ModelResult", "NBSResult", "PermutationTest", "design_matrix", "edge_tests", "fdr", "feature_tests",
           "glm", "group_map", "model", "nbs", "paired", "permutation_test", "ttest", "within"]
