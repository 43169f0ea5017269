"""Connectivity matrices from region time courses: the core's estimators.

Each subject's time courses x_i[t], t = 1..T (one column per region), are
centred on their means (xc_i); with a window's Hamming taper every volume has
the weight w_t = 0.54 - 0.46 cos(2 pi t / (T - 1)) (else w_t = 1), V1 = sum
w_t, V2 = sum w_t^2. Every matrix is exactly symmetric.

- correlation: R_ij = sum w_t xc_i xc_j / sqrt(sum w_t xc_i^2 sum w_t xc_j^2),
  diagonal 1 (Pearson);
- covariance: C_ij = sum w_t xc_i xc_j / (V1 - V2 / V1), that is divisor T - 1;
- Ledoit-Wolf shrinkage (Ledoit and Wolf 2004): with S = sum y_t y_t^T / T
  (y_t = sqrt(T w_t / V1) xc[t], divisor T), mu = trace(S) / n,
  d2 = |S - mu I|^2 / n and b2 = min(d2, (sum_t |y_t|^4 / T - |S|^2) / (n T)),
  the estimate is (1 - b2/d2) S + (b2/d2) mu I; correlation and partial
  correlation are then derived from it;
- partial correlation: P = R^-1 from the Cholesky factorisation of R,
  Q_ij = -P_ij / sqrt(P_ii P_jj), diagonal -1;
- Fisher's z (correlation and partial correlation): atanh of every
  off-diagonal value; magnitude 1 gives the largest finite float32 of its
  sign; the diagonal keeps the measure's value;
- tangent (Varoquaux et al. 2010): every subject's covariance C_s (with the
  chosen shrinkage) becomes T_s = logm(M^-1/2 C_s M^-1/2) at the
  affine-invariant geometric mean M of the subjects the estimator was fitted
  on, found by the steps M <- M^1/2 expm(G) M^1/2 (G the mean of the whitened
  logarithms, the step halved when |G| grows) until |G| <= 1e-9 (at most 100
  iterations).

A subject's matrix is NaN, with an EstimateWarning naming it, when the data
give no answer: partial correlation (or a tangent input) whose correlation
matrix is not positive definite (a Cholesky pivot at or below n 2^-23); a
region whose time course is constant has NaN in its row and column of a
correlation. Fewer than 3 volumes, or for partial correlation without
shrinkage not more volumes than regions, is a ValueError.
"""

import warnings

import numpy as np

from weftmap import _weftmap

try:
    from sklearn.base import BaseEstimator, TransformerMixin
except ImportError:  # scikit-learn is optional: the same conventions, by hand.
    import inspect

    class BaseEstimator:
        @classmethod
        def _get_param_names(cls):
            signature = inspect.signature(cls.__init__)
            return sorted(p.name for p in signature.parameters.values() if p.name != "self")

        def get_params(self, deep=True):
            return {name: getattr(self, name) for name in self._get_param_names()}

        def set_params(self, **params):
            valid = self._get_param_names()
            for name, value in params.items():
                if name not in valid:
                    raise ValueError(f"Invalid parameter {name!r} for estimator {self!r}. Valid parameters are: {valid!r}.")
                setattr(self, name, value)
            return self

        def __repr__(self):
            args = ", ".join(f"{k}={v!r}" for k, v in self.get_params().items())
            return f"{type(self).__name__}({args})"

    class TransformerMixin:
        def __init_subclass__(cls, **kwargs):
            pass


class EstimateWarning(RuntimeWarning):
    """A subject's (or window's) matrix that the data left NaN, in whole or in part."""


KINDS = ("correlation", "partial correlation", "covariance", "tangent")


def _warn(refused):
    for _, reason in refused:
        warnings.warn(reason, EstimateWarning, stacklevel=3)


def vectorize_matrices(matrices, discard_diagonal=False):
    """The lower triangles of symmetric matrices (..., n, n) as vectors.

    Entries (i, j) with i >= j, row by row (i > j with discard_diagonal).
    The diagonal, when kept, is divided by sqrt(2), so that the Euclidean
    distance of two vectors is the Frobenius distance of their matrices over
    sqrt(2), as the tangent space's metric wants.
    """
    matrices = np.asarray(matrices)
    if matrices.ndim < 2 or matrices.shape[-1] != matrices.shape[-2]:
        raise ValueError(f"expected square matrices (..., n, n), got an array of shape {matrices.shape}")
    n = matrices.shape[-1]
    rows, cols = np.tril_indices(n, -1 if discard_diagonal else 0)
    vectors = matrices[..., rows, cols]
    if not discard_diagonal:
        vectors[..., rows == cols] /= np.sqrt(2.0)  # advanced indexing made a copy
    return vectors


# Its output is a stack of matrices, which no table (set_output) can hold.
class ConnectivityMeasure(TransformerMixin, BaseEstimator, auto_wrap_output_keys=None):
    """One connectivity matrix per subject, by the core's estimators.

    Parameters
    ----------
    kind : "correlation", "partial correlation", "covariance" or "tangent"
        The measure (definitions in the module's help, weftmap.connectivity);
        the study file's names ("partial_correlation") are taken too.
    shrinkage : "ledoit_wolf" or None
        Derive the measure from the Ledoit-Wolf shrunk covariance.
    fisher_z : bool
        atanh of the off-diagonal values (correlation and partial correlation).
    vectorize : bool
        Give each subject's lower triangle as a vector (vectorize_matrices).
    discard_diagonal : bool
        With vectorize, leave the diagonal out.

    fit, transform and fit_transform take a list of (volumes x regions)
    arrays, one per subject (or a 3-D array, subjects x volumes x regions);
    transform gives an array (subjects x regions x regions, float32), or
    (subjects x entries) with vectorize. Only tangent learns from fit: the
    geometric mean of the fitted subjects' covariances (``mean_``), at which
    transform maps every subject it is given.

    Attributes after fit: ``n_regions_``; for tangent ``mean_`` (float64),
    ``whitening_`` (its inverse square root), ``n_iter_`` and
    ``gradient_norm_`` of the mean's iteration.
    """

    def __init__(self, kind="correlation", shrinkage=None, fisher_z=False, vectorize=False, discard_diagonal=False):
        self.kind = kind
        self.shrinkage = shrinkage
        self.fisher_z = fisher_z
        self.vectorize = vectorize
        self.discard_diagonal = discard_diagonal

    def _check_choice(self):
        if not isinstance(self.kind, str):
            raise ValueError(f"kind: expected one of {', '.join(KINDS)}, got {self.kind!r}")
        _weftmap.check_choice(self.kind, self.shrinkage, bool(self.fisher_z))
        return self._tangent()

    def _finish(self, matrices):
        return vectorize_matrices(matrices, bool(self.discard_diagonal)) if self.vectorize else matrices

    def _fit_tangent(self, covariances):
        mean, whitening, iterations, gradient = _weftmap.tangent_fit(covariances)
        self.mean_, self.whitening_ = mean, whitening
        self.n_iter_, self.gradient_norm_ = iterations, gradient

    def fit(self, X, y=None):
        """Checks the choice and the subjects; for tangent, finds their geometric mean."""
        if self._check_choice():
            covariances, refused = _weftmap.connectivity(X, self.kind, self.shrinkage, bool(self.fisher_z))
            _warn(refused)
            self._fit_tangent(covariances)
            self.n_regions_ = covariances.shape[1]
        else:
            self.n_regions_ = _weftmap.check_series(X)
        return self

    def _tangent(self):
        # The core checks the choice again with every call.
        return isinstance(self.kind, str) and self.kind == "tangent"

    def transform(self, X):
        """The subjects' matrices (subjects x regions x regions), or their vectors."""
        tangent = self._tangent()
        if not hasattr(self, "n_regions_"):
            raise _not_fitted(self)
        matrices, refused = _weftmap.connectivity(X, self.kind, self.shrinkage, bool(self.fisher_z))
        if matrices.shape[1] != self.n_regions_:
            raise ValueError(f"the subjects have {matrices.shape[1]} regions, but the estimator was fitted on "
                             f"{self.n_regions_}")
        _warn(refused)
        if tangent:
            matrices = _weftmap.tangent_transform(matrices, self.whitening_)
        return self._finish(matrices)

    def fit_transform(self, X, y=None):
        """fit(X).transform(X), each subject's matrix computed once."""
        tangent = self._tangent()
        matrices, refused = _weftmap.connectivity(X, self.kind, self.shrinkage, bool(self.fisher_z))
        _warn(refused)
        self.n_regions_ = matrices.shape[1]
        if tangent:
            self._fit_tangent(matrices)
            matrices = _weftmap.tangent_transform(matrices, self.whitening_)
        return self._finish(matrices)

    def _more_tags(self):
        # One sample is a subject's whole (volumes x regions) array, not a row of a 2-D array.
        return {"requires_y": False, "preserves_dtype": [np.float32]}


def _not_fitted(estimator):
    try:
        from sklearn.exceptions import NotFittedError
    except ImportError:
        NotFittedError = AttributeError
    return NotFittedError(f"This {type(estimator).__name__} instance is not fitted yet. Call 'fit' first.")


def sliding_windows(series, window, step, kind="correlation", shrinkage=None, fisher_z=False, taper=None, kept=None):
    """One matrix per sliding window of a subject's time courses.

    Windows of ``window`` volumes every ``step`` volumes from the first
    volume on, as many as fit wholly into the run (the study file's
    "dynamic": {"window": W, "step": S, "taper": ...}); ``taper="hamming"``
    weights each window's volumes by w_t = 0.54 - 0.46 cos(2 pi t / (W - 1))
    (the weighted estimators of weftmap.connectivity). ``kind``,
    ``shrinkage`` and ``fisher_z`` as for ConnectivityMeasure, without
    tangent. ``kept``: one bool per volume, False where denoising censored
    it (weftmap.denoise(..., return_details=True): its all_volumes as
    ``series``, its kept): the windows lie on every volume, as in a study,
    and each is estimated from its kept volumes (a taper then spans them); a
    window left with fewer than 3 is NaN with an EstimateWarning. Returns
    (matrices, starts): an array (windows x regions x regions, float32) and
    each window's first volume (from 0).
    """
    matrices, starts, refused = _weftmap.sliding_windows(series, int(window), int(step), kind, shrinkage,
                                                         bool(fisher_z), taper, kept)
    _warn(refused)
    return matrices, np.asarray(starts, dtype=np.intp)
