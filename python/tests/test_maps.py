"""weftmap.seed_maps and weftmap.stats.group_map against numpy, scipy and nibabel."""

import itertools
import os

import numpy as np
import pytest
import scipy.stats
from scipy import ndimage

import weftmap
from weftmap import stats

nib = pytest.importorskip("nibabel")


def residual(X, Y):
    beta, *_ = np.linalg.lstsq(X, Y, rcond=None)
    return Y - X @ beta


def correlation(x, y):
    x = x - x.mean(axis=0)
    y = y - y.mean()
    return (x.T @ y) / (np.linalg.norm(x, axis=0) * np.linalg.norm(y))


def test_seed_maps_are_numpys_denoised_correlations(nifti_run, rng, tmp_path):
    data = nifti_run["data"].astype(np.float64)
    atlas = nifti_run["atlas_array"]
    volumes = data.shape[3]
    motion = rng.standard_normal((volumes, 2))
    maps = weftmap.seed_maps(nifti_run["bold"], nifti_run["atlas"], ["front", "back"], confounds=motion, detrend=True,
                             segments={"rest": [(1, 12)], "task": [(13, 30)]})
    assert maps.seeds == ["front", "back"] and maps.segments == ["rest", "task"]
    assert maps.maps.shape == (2, 2) + atlas.shape and maps.maps.dtype == np.float32
    t = np.arange(volumes)
    X = np.column_stack([np.ones(volumes), motion - motion.mean(axis=0), t - t.mean()])
    inside = atlas > 0
    voxels = residual(X, data[inside].T)
    seeds = residual(X, np.column_stack([data[atlas == k].mean(axis=0) for k in (1, 3)]))
    np.testing.assert_allclose(maps.seed_series, seeds, atol=1e-6)
    for s in range(2):
        for j, (first, last) in enumerate([(0, 12), (12, 30)]):
            expected = np.full(atlas.shape, np.nan)
            expected[inside] = np.arctanh(np.clip(correlation(voxels[first:last], seeds[first:last, s]), -1, 1))
            np.testing.assert_array_equal(np.isnan(maps.maps[s, j]), np.isnan(expected))
            np.testing.assert_allclose(maps.maps[s, j][inside], expected[inside], atol=1e-5)
    assert maps.mask_voxels == inside.sum()

    # Written with the run's header, read back by nibabel.
    path = str(tmp_path / "seed-front_rest.nii.gz")
    weftmap.write_map(path, maps.maps[0, 0], nifti_run["bold"], description="front, rest")
    image = nib.load(path)
    np.testing.assert_allclose(image.affine, nib.load(nifti_run["bold"]).affine)
    np.testing.assert_array_equal(np.asarray(image.dataobj), maps.maps[0, 0])
    assert image.header.get_intent()[2] == "fisher_z"

    # A mask file, and r without Fisher's z, over the whole run.
    mask = np.zeros(atlas.shape, np.uint8)
    mask[:, :, :2] = 1
    nib.save(nib.Nifti1Image(mask, np.diag([3.0, 3.0, 3.0, 1.0])), str(tmp_path / "mask.nii.gz"))
    whole = weftmap.seed_maps(nifti_run["bold"], nifti_run["atlas"], "middle", mask=str(tmp_path / "mask.nii.gz"),
                              fisher_z=False)
    assert whole.maps.shape == (1, 1) + atlas.shape and np.isnan(whole.maps[0, 0][mask == 0]).all()
    seed = data[atlas == 2].mean(axis=0)
    np.testing.assert_allclose(whole.maps[0, 0][mask == 1], correlation(data[mask == 1].T, seed), atol=1e-5)


def blob_maps(rng, subjects, effect, shape=(7, 6, 5)):
    maps = rng.standard_normal((subjects,) + shape)
    maps[:, 1:4, 1:4, 1:3] += effect[:, None, None, None]
    maps[:, 6, 5, 4] = np.nan  # a voxel outside the brain in every map
    maps[2, 0, 0, 0] = np.nan  # one subject without a value
    return maps.astype(np.float32)


def test_group_map_statistics_are_scipys_and_numpys(rng):
    subjects = 12
    group = np.array([1] * 6 + [0] * 6, float)
    age = rng.normal(40, 8, subjects)
    maps = blob_maps(rng, subjects, 1.5 * group + 0.05 * (age - 40))
    ok = np.isfinite(maps).all(axis=0)
    one = stats.group_map(maps, permutations=0)
    expected = scipy.stats.ttest_1samp(maps[:, ok].astype(np.float64), 0)
    np.testing.assert_allclose(one.statistic[ok], expected.statistic, rtol=1e-5)
    np.testing.assert_allclose(one.p[ok], expected.pvalue, atol=1e-6)
    assert np.isnan(one.statistic[~ok]).all() and one.tested == ok.sum() and one.exchange == "sign_flips"
    np.testing.assert_allclose(one.q[ok], stats.fdr(expected.pvalue), atol=1e-6)
    # Two groups: the design of an intercept and the first group's indicator, Student's t.
    X = np.column_stack([np.ones(subjects), group])
    two = stats.group_map(maps, X, [0, 1], permutations=0)
    expected = scipy.stats.ttest_ind(maps[:6][:, ok].astype(np.float64), maps[6:][:, ok].astype(np.float64))
    np.testing.assert_allclose(two.statistic[ok], expected.statistic, rtol=1e-5)
    np.testing.assert_allclose(two.p[ok], expected.pvalue, atol=1e-6)
    # A covariate, and an F of both columns, against numpy's least squares and scipy's F distribution.
    X = np.column_stack([np.ones(subjects), group, age])
    Y = maps[:, ok].astype(np.float64)
    beta, *_ = np.linalg.lstsq(X, Y, rcond=None)
    sigma2 = ((Y - X @ beta) ** 2).sum(axis=0) / (subjects - 3)
    inverse = np.linalg.inv(X.T @ X)
    covariate = stats.group_map(maps, X, [0, 1, 0], permutations=0)
    np.testing.assert_allclose(covariate.statistic[ok], beta[1] / np.sqrt(sigma2 * inverse[1, 1]), rtol=1e-5)
    C = np.array([[0, 1, 0], [0, 0, 1]])
    effect = C @ beta
    F = np.einsum("iv,ij,jv->v", effect, np.linalg.inv(C @ inverse @ C.T), effect) / (2 * sigma2)
    f = stats.group_map(maps, X, C, permutations=0)
    assert f.f and f.degrees_of_freedom == (2, subjects - 3)
    np.testing.assert_allclose(f.statistic[ok], F, rtol=1e-5)
    np.testing.assert_allclose(f.p[ok], scipy.stats.f.sf(F, 2, subjects - 3), atol=1e-6)
    # Points without a grid: the same statistic, no clusters.
    flat = stats.group_map(maps.reshape(subjects, -1), X, [0, 1, 0], permutations=0)
    np.testing.assert_allclose(flat.statistic, covariate.statistic.reshape(-1), rtol=1e-6)
    assert flat.cluster_p is None and not flat.clusters


def masses(t, u):
    out = []
    for sign in (1, -1):
        field = np.where(np.isnan(t), 0, sign * t)
        labels, count = ndimage.label(field > u, structure=np.ones((3, 3, 3)))
        out += [((field - u) * (labels == k)).sum() for k in range(1, count + 1)]
    return out


def test_cluster_mass_p_against_every_sign_flip(rng):
    subjects = 7
    maps = blob_maps(rng, subjects, np.full(subjects, 1.2))
    result = stats.group_map(maps, cluster_threshold=2.5, permutations=20000, seed=4)
    observed = masses(result.statistic.astype(np.float64), 2.5)
    assert result.clusters and result.clusters[0].mass == pytest.approx(max(observed), rel=1e-4)
    assert [c.mass for c in result.clusters] == sorted((c.mass for c in result.clusters), reverse=True)
    ok = np.isfinite(maps).all(axis=0)
    largest = []
    for signs in itertools.product([1.0, -1.0], repeat=subjects):
        flipped = maps[:, ok] * np.array(signs)[:, None]
        t = np.full(maps.shape[1:], np.nan)
        t[ok] = flipped.mean(axis=0) / (flipped.std(axis=0, ddof=1) / np.sqrt(subjects))
        largest.append(max(masses(t, 2.5), default=0.0))
    largest = np.array(largest)
    exact = np.mean(largest >= result.clusters[0].mass - 1e-6)
    assert abs(result.clusters[0].p_fwe - exact) < 4 * np.sqrt(exact * (1 - exact) / 20000) + 2e-3
    # Each voxel of the largest cluster carries its p; voxels outside clusters NaN.
    peak = result.clusters[0].peak_voxel
    assert result.cluster_p[peak] == pytest.approx(result.clusters[0].p_fwe)
    assert np.isnan(result.cluster_p[np.abs(np.nan_to_num(result.statistic)) <= 2.5]).all()


BAD = {  # name: (call, exception, part of the message)
    "a 3-D stack": (lambda m, run: stats.group_map(m[0]), ValueError, "subjects x points"),
    "a design of other rows": (lambda m, run: stats.group_map(m, np.ones((3, 1)), [1]), ValueError, "3 rows"),
    "a contrast without a design": (lambda m, run: stats.group_map(m, contrast=[1]), ValueError, "without a design"),
    "a threshold of 0": (lambda m, run: stats.group_map(m, cluster_threshold=0), ValueError, "cluster_threshold"),
    "a seed that is no region": (lambda m, run: weftmap.seed_maps(run["bold"], run["atlas"], ["nose"]), ValueError,
                                 "the regions are front, middle, back"),
    "a missing run": (lambda m, run: weftmap.seed_maps("/nonexistent/bold.nii.gz", run["atlas"], ["front"]),
                      FileNotFoundError, "bold"),
    "confounds of other rows": (lambda m, run: weftmap.seed_maps(run["bold"], run["atlas"], ["front"],
                                                                 confounds=np.ones((5, 1))), ValueError, "5 rows"),
    "a map of another grid": (lambda m, run: weftmap.write_map(os.devnull, np.zeros((2, 2, 2)), run["bold"]),
                              ValueError, "grid"),
}


@pytest.mark.parametrize("case", sorted(BAD))
def test_bad_input_raises_the_documented_exception(rng, nifti_run, case):
    maps = blob_maps(rng, 5, np.ones(5))
    call, exception, message = BAD[case]
    with pytest.raises(exception) as raised:
        call(maps, nifti_run)
    assert message in str(raised.value)
