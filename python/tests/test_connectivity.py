"""The estimators through ConnectivityMeasure and sliding_windows, against numpy, scipy and scikit-learn."""

import pickle
import warnings
from functools import partial

import numpy as np
import pytest
import scipy.linalg
from sklearn.base import clone
from sklearn.covariance import ledoit_wolf
from sklearn.linear_model import LogisticRegression
from sklearn.model_selection import GridSearchCV
from sklearn.pipeline import Pipeline
from sklearn.utils.estimator_checks import check_estimator

import weftmap
from conftest import correlated_series
from weftmap.connectivity import EstimateWarning


def partial_from(covariance):
    precision = np.linalg.inv(covariance)
    d = np.sqrt(np.diag(precision))
    Q = -precision / np.outer(d, d)
    np.fill_diagonal(Q, -1.0)
    return Q


def correlation_from(covariance):
    d = np.sqrt(np.diag(covariance))
    return covariance / np.outer(d, d)


def reference(X, kind, shrinkage):
    X = X.astype(np.float64)
    C = ledoit_wolf(X)[0] if shrinkage else np.cov(X.T)
    if kind == "covariance":
        return C
    if kind == "correlation":
        return correlation_from(C)
    return partial_from(correlation_from(C))


CASES = [  # kind, shrinkage, tolerance (relative to the largest entry)
    ("correlation", None, 2e-6),
    ("covariance", None, 2e-6),
    ("partial correlation", None, 2e-5),
    ("correlation", "ledoit_wolf", 2e-6),
    ("covariance", "ledoit_wolf", 2e-6),
    ("partial correlation", "ledoit_wolf", 2e-5),
]


@pytest.mark.parametrize("kind,shrinkage,tolerance", CASES)
def test_estimators_agree_with_numpy_and_scikit_learn(subjects, kind, shrinkage, tolerance):
    matrices = weftmap.ConnectivityMeasure(kind=kind, shrinkage=shrinkage).fit_transform(subjects)
    assert matrices.shape == (len(subjects), 7, 7) and matrices.dtype == np.float32
    for X, M in zip(subjects, matrices):
        expected = reference(X, kind, shrinkage)
        np.testing.assert_allclose(M, expected, rtol=0, atol=tolerance * np.abs(expected).max())
        np.testing.assert_array_equal(M, M.T)


def test_fisher_z_is_atanh_off_the_diagonal(subjects):
    plain = weftmap.ConnectivityMeasure().fit_transform(subjects)
    z = weftmap.ConnectivityMeasure(fisher_z=True).fit_transform(subjects)
    off = ~np.eye(7, dtype=bool)
    np.testing.assert_allclose(z[:, off], np.arctanh(plain[:, off]), atol=1e-6)
    np.testing.assert_array_equal(z[:, ~off], 1.0)


def test_float64_and_strided_input_give_the_same_matrices(subjects):
    measure = weftmap.ConnectivityMeasure(kind="partial correlation")
    single = measure.fit_transform(subjects)
    np.testing.assert_array_equal(measure.fit_transform([X.astype(np.float64) for X in subjects]), single)
    np.testing.assert_array_equal(measure.fit_transform(np.stack(subjects)), single)
    # A Fortran-ordered copy and a non-contiguous slice are converted, not refused.
    np.testing.assert_array_equal(measure.fit_transform([np.asfortranarray(X) for X in subjects]), single)
    wide = [np.repeat(X, 2, axis=1) for X in subjects]
    np.testing.assert_array_equal(measure.fit_transform([W[:, ::2] for W in wide]), single)
    assert measure.fit_transform([X.astype(np.int64) for X in subjects]).dtype == np.float32


def test_vectorize_keeps_the_lower_triangle(subjects):
    M = weftmap.ConnectivityMeasure().fit_transform(subjects)
    rows, cols = np.tril_indices(7)
    with_diagonal = weftmap.ConnectivityMeasure(vectorize=True).fit_transform(subjects)
    expected = M[:, rows, cols].copy()
    expected[:, rows == cols] /= np.sqrt(2)
    np.testing.assert_allclose(with_diagonal, expected)
    without = weftmap.ConnectivityMeasure(vectorize=True, discard_diagonal=True).fit_transform(subjects)
    rows, cols = np.tril_indices(7, -1)
    np.testing.assert_array_equal(without, M[:, rows, cols])


def test_tangent_maps_at_the_geometric_mean(subjects):
    measure = weftmap.ConnectivityMeasure(kind="tangent")
    vectors = measure.fit_transform(subjects)
    covariances = [np.cov(X.T.astype(np.float64)) for X in subjects]
    M = measure.mean_
    np.testing.assert_allclose(measure.whitening_, scipy.linalg.inv(scipy.linalg.sqrtm(M)).real, rtol=1e-6)
    for C, T in zip(covariances, vectors):
        expected = scipy.linalg.logm(measure.whitening_ @ C @ measure.whitening_).real
        np.testing.assert_allclose(T, expected, atol=2e-5)
    # The Karcher mean: the whitened logarithms average to zero there.
    assert np.abs(vectors.mean(axis=0)).max() < 1e-4

    # For two matrices the mean has a closed form: A^1/2 (A^-1/2 B A^-1/2)^1/2 A^1/2.
    two = weftmap.ConnectivityMeasure(kind="tangent").fit(subjects[:2])
    A, B = covariances[:2]
    root = scipy.linalg.sqrtm(A).real
    inverse = np.linalg.inv(root)
    np.testing.assert_allclose(two.mean_, root @ scipy.linalg.sqrtm(inverse @ B @ inverse).real @ root, rtol=2e-5)

    # New subjects are mapped at the fitted mean, not at their own.
    later = two.transform(subjects[2:])
    expected = scipy.linalg.logm(two.whitening_ @ covariances[2] @ two.whitening_).real
    np.testing.assert_allclose(later[0], expected, atol=2e-5)


def test_sliding_windows_agree_with_numpy(rng):
    X = correlated_series(rng, 60, 5)
    matrices, starts = weftmap.sliding_windows(X, 20, 7)
    np.testing.assert_array_equal(starts, np.arange(0, 41, 7))
    for M, s in zip(matrices, starts):
        np.testing.assert_allclose(M, np.corrcoef(X[s:s + 20].T.astype(np.float64)), atol=2e-6)

    tapered, _ = weftmap.sliding_windows(X, 20, 7, kind="covariance", taper="hamming")
    w = 0.54 - 0.46 * np.cos(2 * np.pi * np.arange(20) / 19)
    for M, s in zip(tapered, starts):
        np.testing.assert_allclose(M, np.cov(X[s:s + 20].T.astype(np.float64), aweights=w), rtol=2e-5)


def test_an_estimate_the_data_refuse_is_nan_with_a_warning(rng):
    X = correlated_series(rng, 40, 4)
    X[:, 3] = X[:, 0] + X[:, 1]  # collinear: the correlation matrix is singular
    with pytest.warns(EstimateWarning, match="not positive definite"):
        M = weftmap.ConnectivityMeasure(kind="partial correlation").fit_transform([X])
    assert np.isnan(M).all()
    constant = correlated_series(rng, 40, 4)
    constant[:, 2] = 5.0
    with pytest.warns(EstimateWarning, match="constant"):
        R = weftmap.ConnectivityMeasure().fit_transform([constant])
    assert np.isnan(R[0, 2]).all() and not np.isnan(R[0, :2, :2]).any()


def nan_series(rng):
    X = correlated_series(rng, 30, 4)
    X[3, 1] = np.nan
    return [X]


def inf_series(rng):
    X = correlated_series(rng, 30, 4).astype(np.float64)
    X[0, 0] = np.inf
    return [X]


BAD_INPUT = {  # name: (series, parameters, exception, part of the message)
    "one 2-D array instead of a list": (lambda r: correlated_series(r, 30, 4), {}, ValueError, "got a 2-D array"),
    "a 1-D subject": (lambda r: [np.ones(30)], {}, ValueError, "expected a 2-D array"),
    "a 3-D subject": (lambda r: [np.ones((2, 30, 4))], {}, ValueError, "got a 3-D array of shape (2, 30, 4)"),
    "a 4-D stack": (lambda r: np.ones((2, 2, 30, 4)), {}, ValueError, "got a 4-D array"),
    "subjects of different regions": (lambda r: [correlated_series(r, 30, 4), correlated_series(r, 30, 5)], {},
                                      ValueError, "series 1: 5 regions, but series 0 has 4"),
    "no subject": (lambda r: [], {}, ValueError, "no time courses"),
    "no region": (lambda r: [np.ones((30, 0))], {}, ValueError, "has no regions"),
    "NaN": (nan_series, {}, ValueError, "NaN or infinite"),
    "infinity": (inf_series, {}, ValueError, "NaN or infinite"),
    "two volumes": (lambda r: [correlated_series(r, 2, 4)], {}, ValueError, "fewer than 3 volumes"),
    "partial correlation of too few volumes": (lambda r: [correlated_series(r, 4, 4)],
                                               {"kind": "partial correlation"}, ValueError,
                                               "not more volumes than seeds"),
    "text": (lambda r: [np.array([["1", "2"], ["3", "4"], ["5", "6"]])], {}, TypeError, "real numbers"),
    "complex numbers": (lambda r: [np.ones((30, 4), complex)], {}, TypeError, "complex"),
    "objects": (lambda r: [object()], {}, TypeError, "got an array of object"),
    "an unknown kind": (lambda r: [correlated_series(r, 30, 4)], {"kind": "coherence"}, ValueError,
                        'expected one of "correlation", "partial correlation", "covariance", "tangent"'),
    "an unknown shrinkage": (lambda r: [correlated_series(r, 30, 4)], {"shrinkage": "oas"}, ValueError,
                             'expected None or "ledoit_wolf"'),
    "Fisher's z of a covariance": (lambda r: [correlated_series(r, 30, 4)], {"kind": "covariance", "fisher_z": True},
                                   ValueError, "fisher_z: applies to correlation and partial_correlation only"),
}


@pytest.mark.parametrize("case", sorted(BAD_INPUT))
def test_bad_input_raises_the_documented_exception(rng, case):
    make, parameters, exception, message = BAD_INPUT[case]
    with pytest.raises(exception) as raised:
        weftmap.ConnectivityMeasure(**parameters).fit_transform(make(rng))
    assert message in str(raised.value)


def test_transform_checks_what_fit_saw(subjects, rng):
    measure = weftmap.ConnectivityMeasure(kind="tangent")
    with pytest.raises(Exception, match="not fitted"):
        measure.transform(subjects)
    measure.fit(subjects)
    with pytest.raises(ValueError, match="fitted on 7"):
        measure.transform([correlated_series(rng, 80, 5)])


def test_sliding_windows_refuse_bad_windows(rng):
    X = correlated_series(rng, 30, 4)
    for arguments, message in [((2, 1), "from 3"), ((10, 0), "step"), ((40, 5), "longer than the run"),
                               ((10, 5, "tangent"), "group measure")]:
        with pytest.raises(ValueError, match=message):
            weftmap.sliding_windows(X, *arguments)
    with pytest.raises(ValueError, match="hamming"):
        weftmap.sliding_windows(X, 10, 5, taper="hann")


# Checks of scikit-learn's suite that feed a 2-D (samples x features) array as
# the data: here a sample is a subject's whole (volumes x regions) array, so a
# 2-D array is not a valid input at all (the estimator says so with a
# ValueError) and what these checks assert does not apply. The conventions
# they stand for on valid input are tested below on lists of subjects.
NOT_APPLICABLE = {
    "check_estimators_dtypes", "check_fit_score_takes_y", "check_estimators_fit_returns_self",
    "check_complex_data", "check_dtype_object", "check_estimators_empty_data_messages",
    "check_pipeline_consistency", "check_estimators_nan_inf", "check_estimators_overwrite_params",
    "check_estimator_sparse_data", "check_estimators_pickle", "check_transformer_data_not_an_array",
    "check_transformer_general", "check_transformer_preserve_dtypes", "check_methods_sample_order_invariance",
    "check_methods_subset_invariance", "check_fit2d_1sample", "check_fit2d_1feature", "check_dict_unchanged",
    "check_dont_overwrite_parameters", "check_fit_idempotent", "check_fit_check_is_fitted", "check_n_features_in",
    "check_fit2d_predict1d",
}


def check_name(check):
    return (check.func if isinstance(check, partial) else check).__name__


def test_scikit_learn_checks_where_their_rules_apply():
    ran = []
    for estimator, check in check_estimator(weftmap.ConnectivityMeasure(), generate_only=True):
        if check_name(check) in NOT_APPLICABLE:
            continue
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            check(estimator)
        ran.append(check_name(check))
    assert {"check_no_attributes_set_in_init", "check_get_params_invariance", "check_set_params",
            "check_parameters_default_constructible", "check_transformers_unfitted", "check_fit1d"} <= set(ran)


@pytest.mark.parametrize("kind", ["correlation", "tangent"])
def test_scikit_learn_conventions_on_subjects(subjects, kind):
    measure = weftmap.ConnectivityMeasure(kind=kind, shrinkage="ledoit_wolf")
    parameters = measure.get_params()
    assert measure.fit(subjects) is measure
    assert measure.get_params() == parameters
    first = measure.transform(subjects)
    np.testing.assert_array_equal(measure.fit(subjects).transform(subjects), first)
    np.testing.assert_array_equal(pickle.loads(pickle.dumps(measure)).transform(subjects), first)
    np.testing.assert_array_equal(clone(measure).fit_transform(subjects), first)
    # Subjects are independent: the order and subsets of subjects change nothing but the order.
    if kind != "tangent":
        np.testing.assert_array_equal(measure.transform(subjects[::-1]), first[::-1])
        np.testing.assert_array_equal(measure.transform(subjects[1:3]), first[1:3])
    before = [X.copy() for X in subjects]
    measure.transform(subjects)
    for X, Y in zip(subjects, before):
        np.testing.assert_array_equal(X, Y)
    assert measure.set_params(kind="covariance") is measure and measure.kind == "covariance"


def test_in_a_pipeline_and_a_grid_search(rng):
    # Two groups that differ in the coupling of regions 0 and 1.
    subjects, labels = [], []
    for s in range(16):
        X = rng.standard_normal((60, 5))
        if s % 2:
            X[:, 1] += 1.5 * X[:, 0]
        subjects.append(X.astype(np.float32))
        labels.append(s % 2)
    pipeline = Pipeline([("connectivity", weftmap.ConnectivityMeasure(vectorize=True, discard_diagonal=True)),
                         ("classifier", LogisticRegression())])
    search = GridSearchCV(pipeline, {"connectivity__kind": ["correlation", "partial correlation", "tangent"]}, cv=2)
    search.fit(subjects, labels)
    assert search.best_score_ > 0.9
    assert set(search.cv_results_["param_connectivity__kind"]) == {"correlation", "partial correlation", "tangent"}
