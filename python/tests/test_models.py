"""weftmap.stats' linear models against numpy's lstsq, scipy's ttest_rel and small exact enumerations."""

import itertools

import numpy as np
import pytest
import scipy.stats

from weftmap import stats


def ols(X, Y, C):
    """t (one row of C) or F of the contrast at every column of Y, by numpy's least squares."""
    beta, *_ = np.linalg.lstsq(X, Y, rcond=None)
    n, p = X.shape
    sigma2 = ((Y - X @ beta) ** 2).sum(axis=0) / (n - p)
    inverse = np.linalg.inv(X.T @ X)
    C = np.atleast_2d(C)
    effect = C @ beta
    if C.shape[0] == 1:
        return effect[0] / np.sqrt(sigma2 * (C @ inverse @ C.T)[0, 0]), effect[0]
    middle = np.linalg.inv(C @ inverse @ C.T)
    return np.einsum("iv,ij,jv->v", effect, middle, effect) / (C.shape[0] * sigma2), None


def freedman_lane(X, y, c, orders):
    """Freedman-Lane statistics of a t contrast for each row order of the residuals after the nuisance."""
    c = np.asarray(c, float)
    # The nuisance: the part of the design's span with c'beta = 0.
    tested = X @ np.linalg.inv(X.T @ X) @ c
    projection = X @ np.linalg.pinv(X)
    u = tested / np.linalg.norm(tested)
    nuisance = projection - np.outer(u, u)
    residual = y - nuisance @ y
    fitted = nuisance @ y
    return np.array([ols(X, (fitted + residual[list(order)])[:, None], c)[0][0] for order in orders])


@pytest.fixture
def covariate_data(rng):
    n = 7
    age = rng.normal(40, 10, n)
    x = rng.standard_normal(n)
    X = np.column_stack([np.ones(n), x, age])
    y = 0.8 * x + 0.05 * age + rng.standard_normal(n)
    return X, y


def test_glm_t_and_f_are_numpys_least_squares(rng):
    n = 30
    X = np.column_stack([np.ones(n), rng.standard_normal(n), rng.integers(0, 2, n), rng.normal(50, 8, n)])
    Y = rng.standard_normal((n, 12)) + X[:, [1]] * np.linspace(0, 1, 12)
    t_expected, estimate = ols(X, Y, [0, 1, 0, 0])
    r = stats.glm(Y, X, [0, 1, 0, 0], permutations=200)
    np.testing.assert_allclose(r.statistic, t_expected, rtol=1e-10)
    np.testing.assert_allclose(r.estimate, estimate, rtol=1e-10)
    assert r.f is False and r.degrees_of_freedom == (1, n - 4) and r.exchange == "permutations"
    C = np.array([[0, 1, 0, 0], [0, 0, 1, 0]])
    f_expected, _ = ols(X, Y, C)
    r = stats.glm(Y, X, C, permutations=200)
    np.testing.assert_allclose(r.statistic, f_expected, rtol=1e-10)
    assert r.f and r.degrees_of_freedom == (2, n - 4) and np.isnan(r.estimate).all()
    # One value per subject gives floats; a NaN column gives NaN and no p.
    one = stats.glm(Y[:, 0], X, [0, 1, 0, 0], permutations=200)
    assert isinstance(one.statistic, float) and one.statistic == pytest.approx(t_expected[0], rel=1e-10)
    Y[3, 5] = np.nan
    r = stats.glm(Y, X, [0, 1, 0, 0], permutations=200)
    assert np.isnan(r.statistic[5]) and np.isnan(r.p[5]) and np.isfinite(r.p[:5]).all()


def test_freedman_lane_p_against_an_exact_enumeration(covariate_data):
    X, y = covariate_data
    orders = list(itertools.permutations(range(len(y))))
    null = freedman_lane(X, y, [0, 1, 0], orders)
    observed = null[0]
    exact = np.mean(np.abs(null) >= np.abs(observed) - 1e-9)
    r = stats.glm(y, X, [0, 1, 0], permutations=20000, seed=5)
    assert r.statistic == pytest.approx(observed, rel=1e-9)
    assert abs(r.p - exact) < 4 * np.sqrt(exact * (1 - exact) / 20000) + 1e-3
    # One-sided: t itself.
    exact_positive = np.mean(null >= observed - 1e-9)
    positive = stats.glm(y, X, [0, 1, 0], permutations=20000, seed=5, tail="positive")
    assert abs(positive.p - exact_positive) < 4 * np.sqrt(exact_positive * (1 - exact_positive) / 20000) + 1e-3
    # The same seed, the same p; another, another draw.
    assert stats.glm(y, X, [0, 1, 0], permutations=20000, seed=5).p == r.p


def test_sign_flips_and_blocks_against_exact_enumerations(rng):
    # One-sample: the mean against 0, every sign pattern of 8 subjects.
    y = rng.standard_normal(8) + 0.7
    ones = np.ones((8, 1))
    r = stats.glm(y, ones, [1], permutations=20000, seed=1)
    assert r.exchange == "sign_flips"
    flips = np.array(list(itertools.product([1, -1], repeat=8)))
    t_all = (flips * y).mean(axis=1) / ((flips * y).std(axis=1, ddof=1) / np.sqrt(8))
    exact = np.mean(np.abs(t_all) >= abs(scipy.stats.ttest_1samp(y, 0).statistic) - 1e-9)
    assert r.statistic == pytest.approx(scipy.stats.ttest_1samp(y, 0).statistic, rel=1e-10)
    assert abs(r.p - exact) < 4 * np.sqrt(exact * (1 - exact) / 20000) + 1e-3
    # Two blocks of four: shuffles within each block only (4! x 4! orders).
    n = 8
    blocks = np.array([0, 0, 0, 0, 1, 1, 1, 1])
    X = np.column_stack([np.ones(n), blocks, rng.standard_normal(n)])
    y = X[:, 2] * 0.9 + rng.standard_normal(n)
    orders = [list(a) + [4 + k for k in b] for a in itertools.permutations(range(4)) for b in itertools.permutations(range(4))]
    null = freedman_lane(X, y, [0, 0, 1], orders)
    exact = np.mean(np.abs(null) >= np.abs(null[0]) - 1e-9)
    r = stats.glm(y, X, [0, 0, 1], permutations=20000, seed=2, blocks=blocks)
    assert r.exchange == "permutations_within_blocks"
    assert abs(r.p - exact) < 4 * np.sqrt(exact * (1 - exact) / 20000) + 1e-3


def symmetric(rng, subjects, n):
    M = rng.standard_normal((subjects, n, n))
    M = (M + M.transpose(0, 2, 1)) / 2
    M[:, np.arange(n), np.arange(n)] = 0
    return M.astype(np.float32)


def test_model_edges_are_the_glm_of_each_edge_and_two_groups_are_nbs(rng):
    n, subjects = 8, 16
    group = np.array([1] * 8 + [0] * 8, float)
    age = rng.normal(30, 5, subjects)
    M = symmetric(rng, subjects, n)
    M[:8, :3, :3] += 1.5
    M[:, np.arange(n), np.arange(n)] = 0
    X = np.column_stack([np.ones(subjects), group, age])
    result = stats.model(M, {"group": [0, 1, 0], "age": [0, 0, 1], "both": [[0, 1, 0], [0, 0, 1]]}, design=X,
                         columns=["intercept", "group", "age"], permutations=500, seed=3)
    assert [c.name for c in result] == ["group", "age", "both"] and result.columns == ["intercept", "group", "age"]
    iu = np.triu_indices(n, 1)
    values = M[:, iu[0], iu[1]].astype(np.float64)
    for contrast in result:
        direct = stats.glm(values, X, contrast.weights if contrast.f else contrast.weights[0], permutations=500, seed=3)
        np.testing.assert_allclose(contrast.statistic[iu], direct.statistic, rtol=1e-5)
        np.testing.assert_allclose(contrast.p[iu], direct.p, rtol=1e-6)
        np.testing.assert_allclose(contrast.q[iu], stats.fdr(direct.p), rtol=1e-5)
    assert result["both"].f and result["both"].degrees_of_freedom == (2, subjects - 3)
    # Two groups as a model of an intercept and the first group's indicator: nbs's numbers.
    two = stats.model(M, {"a-b": [0, 1]}, design=X[:, :2], permutations=500, seed=3)["a-b"]
    reference = stats.nbs(M[:8], M[8:], permutations=500, seed=3)
    np.testing.assert_allclose(two.statistic, reference.t, rtol=1e-5)
    np.testing.assert_array_equal(two.p, reference.p)
    assert [(c.p, c.edges.tolist()) for c in two.components] == [(c.p, c.edges.tolist()) for c in reference.components]


def test_nbs_on_a_contrast_by_extent_and_by_intensity(rng):
    n, subjects = 10, 20
    score = rng.standard_normal(subjects)
    M = symmetric(rng, subjects, n)
    M[:, :4, :4] += 2.0 * score[:, None, None]
    M[:, np.arange(n), np.arange(n)] = 0
    X = np.column_stack([np.ones(subjects), score])
    extent = stats.model(M, [0, 1], design=X, permutations=400, seed=1, size="extent")["contrast"]
    intensity = stats.model(M, [0, 1], design=X, permutations=400, seed=1, size="intensity")["contrast"]
    largest = extent.components[0]
    assert largest.significant and set(largest.nodes) == {0, 1, 2, 3} and len(largest.edges) == 6
    # Intensity: the sum over the component's edges of t minus the threshold.
    t = intensity.statistic
    for c in intensity.components:
        excess = c.direction * t[c.edges[:, 0], c.edges[:, 1]] - 3.0
        assert c.intensity == pytest.approx(excess.sum(), rel=1e-5)
    assert intensity.components[0].significant
    np.testing.assert_array_equal(extent.statistic, intensity.statistic)


def test_design_from_a_participants_table_and_a_formula(tmp_path, rng):
    table = {"participant_id": [f"sub-{k:02d}" for k in range(1, 11)],
             "group": ["patient", "control"] * 5,
             "age": [31, 45, 28, 52, 39, 41, 36, 30, 48, 33],
             "site": [1, 2, 3, 1, 2, 3, 1, 2, 3, 1]}
    path = tmp_path / "participants.tsv"
    with open(path, "w") as f:
        f.write("\t".join(table) + "\n")
        for row in zip(*table.values()):
            f.write("\t".join(map(str, row)) + "\n")
    subjects = [f"sub-{k:02d}_task-rest" for k in (3, 1, 2, 4, 5, 6, 7, 8, 9, 10)]
    for participants in (str(path), table):
        d = stats.design_matrix(participants, subjects, formula="group + age + C(site)")
        assert d.columns == ["intercept", "group[patient]", "age", "site[2]", "site[3]"]
        rows = [int(s[4:6]) - 1 for s in subjects]
        expected = np.column_stack([np.ones(10), [table["group"][r] == "patient" for r in rows],
                                    [table["age"][r] for r in rows], [table["site"][r] == 2 for r in rows],
                                    [table["site"][r] == 3 for r in rows]])
        np.testing.assert_array_equal(d.matrix, expected)
    d = stats.design_matrix(table, subjects, columns=["age"], intercept=False)
    assert d.columns == ["age"] and d.matrix.shape == (10, 1)
    # The model from the table: the same numbers as with its design.
    M = symmetric(rng, 10, 5)
    by_table = stats.model(M, {"age": [0, 0, 1]}, participants=table, subjects=subjects, formula="group + age",
                           permutations=200)
    by_design = stats.model(M, {"age": [0, 0, 1]}, design=stats.design_matrix(table, subjects, "group + age").matrix,
                            permutations=200)
    np.testing.assert_array_equal(by_table["age"].statistic, by_design["age"].statistic)
    assert by_table.columns == ["intercept", "group[patient]", "age"]


def test_paired_and_repeated_measures_against_scipy_and_numpy(rng):
    n, subjects = 6, 9
    a = symmetric(rng, subjects, n)
    b = (a + 0.4 * symmetric(rng, subjects, n) + 0.3).astype(np.float32)
    b[:, np.arange(n), np.arange(n)] = 0
    result = stats.paired(a, b, permutations=500, seed=2)
    iu = np.triu_indices(n, 1)
    expected = scipy.stats.ttest_rel(a[:, iu[0], iu[1]].astype(np.float64), b[:, iu[0], iu[1]].astype(np.float64))
    np.testing.assert_allclose(result.statistic[iu], expected.statistic, rtol=1e-4)
    assert result.exchange == "sign_flips" and result.degrees_of_freedom == (1, subjects - 1)
    # Three conditions, given in any order, a participant's repeats averaged: the repeated-measures F.
    c = (a - 0.2 * symmetric(rng, subjects, n)).astype(np.float32)
    matrices = list(a) + list(b) + list(c) + [a[0] + 1.0, a[0] - 1.0]
    participants = [f"p{k}" for k in range(subjects)] * 3 + ["p0", "p0"]
    conditions = ["A"] * subjects + ["B"] * subjects + ["C"] * subjects + ["A", "A"]
    rm = stats.within(matrices, participants, conditions, permutations=300, seed=1)
    assert rm.columns == ["A", "B", "C"] and [k.name for k in rm] == ["conditions"]
    # p0's three A matrices average to a[0].
    Y = np.stack([a, b, c], axis=1)[:, :, iu[0], iu[1]].astype(np.float64)  # subjects x conditions x edges
    grand = Y.mean(axis=(0, 1))
    ss_conditions = subjects * ((Y.mean(axis=0) - grand) ** 2).sum(axis=0)
    ss_subjects = 3 * ((Y.mean(axis=1) - grand) ** 2).sum(axis=0)
    ss_error = ((Y - grand) ** 2).sum(axis=(0, 1)) - ss_conditions - ss_subjects
    F = (ss_conditions / 2) / (ss_error / ((subjects - 1) * 2))
    np.testing.assert_allclose(rm["conditions"].statistic[iu], F, rtol=1e-4)
    assert rm["conditions"].exchange == "permutations_within_blocks"
    assert rm["conditions"].degrees_of_freedom == (2, (subjects - 1) * 2)


BAD = {  # name: (call, exception, part of the message)
    "a design of dependent columns": (
        lambda M, X: stats.model(M, [0, 1, 0], design=np.column_stack([X, 2 * X[:, 1]]), columns=["i", "g", "g2"]),
        ValueError, "not independent: g2 is a multiple of g"),
    "a contrast of the wrong length": (lambda M, X: stats.model(M, {"g": [0, 1, 0]}, design=X), ValueError,
                                       "contrast g has 3 weights for the 2 columns"),
    "a NaN in the design": (lambda M, X: stats.glm(M[:, 0, 1], np.where(X == 0, np.nan, X), [0, 1]), ValueError,
                            "NaN"),
    "a 1-D design": (lambda M, X: stats.glm(M[:, 0, 1], X[:, 1], [1]), ValueError, "design[:, None]"),
    "blocks of the wrong length": (lambda M, X: stats.glm(M[:, 0, 1], X, [0, 1], blocks=[0, 1]), ValueError,
                                   "one block number per subject"),
    "an unknown exchange": (lambda M, X: stats.glm(M[:, 0, 1], X, [0, 1], exchange="shuffle"), ValueError,
                            "exchange"),
    "an unknown size": (lambda M, X: stats.model(M, [0, 1], design=X, size="mass"), ValueError, "size"),
    "no design": (lambda M, X: stats.model(M, [0, 1]), ValueError, "design"),
    "a subject without a row": (
        lambda M, X: stats.design_matrix({"participant_id": ["sub-01"], "age": [3]}, ["sub-01", "sub-02"], "age"),
        ValueError, "sub-02"),
    "a missing column": (
        lambda M, X: stats.design_matrix({"participant_id": ["sub-01", "sub-02"], "age": [3, 4]}, ["sub-01", "sub-02"],
                                         "age + sex"), ValueError, "sex"),
    "a missing value": (
        lambda M, X: stats.design_matrix({"participant_id": ["a", "b", "c"], "age": [3, None, 5]}, ["a", "b", "c"],
                                         "age"), ValueError, "line 3"),
    "a missing participants file": (lambda M, X: stats.design_matrix("/nonexistent/participants.tsv", ["a"], "age"),
                                    FileNotFoundError, "participants"),
    "pairs of other sizes": (lambda M, X: stats.paired(M[:3], M[3:5]), ValueError, "one of each per subject"),
    "a participant without a condition": (
        lambda M, X: stats.within(M[:5], ["p1", "p1", "p2", "p3", "p3"], ["A", "B", "A", "A", "B"]), ValueError, "p2"),
    "an F contrast within whose rows do not sum to 0": (
        lambda M, X: stats.within(M[:4], ["p1", "p1", "p2", "p2"], ["A", "B"] * 2, {"x": [[1, 0]]}), ValueError,
        "sums to 1"),
    "no permutation": (lambda M, X: stats.glm(M[:, 0, 1], X, [0, 1], permutations=0), ValueError, "permutations"),
}


@pytest.mark.parametrize("case", sorted(BAD))
def test_bad_input_raises_the_documented_exception(rng, case):
    M = symmetric(rng, 6, 4)
    X = np.column_stack([np.ones(6), [1, 1, 1, 0, 0, 0]])
    call, exception, message = BAD[case]
    with pytest.raises(exception) as raised:
        call(M, X)
    assert message in str(raised.value)
