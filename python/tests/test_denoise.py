"""denoise and qc_fc: the batch tool's numbers on the same study, scipy's filters and numpy's fit, the refusals."""

import csv
import json
import os
import subprocess
import sys
import warnings

import numpy as np
import pandas
import pytest
from scipy import interpolate, signal, stats

import weftmap

SOURCE = os.environ.get("WEFTMAP_SOURCE_DIR", os.path.join(os.path.dirname(__file__), "..", ".."))


@pytest.fixture(scope="module")
def motion_study(tmp_path_factory):
    """Four subjects with head motion (FD spikes), fMRIPrep-style confounds, an atlas of 18 regions."""
    root = str(tmp_path_factory.mktemp("motion"))
    subprocess.run([sys.executable, os.path.join(SOURCE, "scripts", "make-motion-study.py"), root, "4"], check=True,
                   stdout=subprocess.DEVNULL)
    subjects = []
    for s in range(1, 5):
        base = os.path.join(root, f"sub-{s:02d}", "func", f"sub-{s:02d}_task-rest_")
        subjects.append({"name": f"sub-{s:02d}", "bold": base + "bold.nii.gz",
                         "atlas": os.path.join(root, "atlas", "atlas-cubes_dseg.nii.gz"),
                         "labels": os.path.join(root, "atlas", "atlas-cubes_dseg.tsv"),
                         "confounds": base + "desc-confounds_timeseries.tsv"})
    return root, subjects


def read_rows(path):
    with open(path) as f:
        return list(csv.DictReader(f))


def numbers(rows, key):
    return np.array([float(r[key]) for r in rows])


BATCH_CASES = {
    "36p, Butterworth band-pass, FD censoring with neighbours": {
        "strategy": "36p", "filter": "butterworth", "high_pass_hz": 0.01, "low_pass_hz": 0.1,
        "fd_threshold": 0.3, "censor_before": 1, "censor_after": 1},
    "scrubbing with its preset, cosine high-pass, a trend": {
        "strategy": "scrubbing", "high_pass_hz": 0.01, "detrend": True},
    "compcor's first components, DVARS censoring, short segments out": {
        "strategy": "compcor", "n_compcor": 3, "std_dvars_threshold": 1.5, "scrub": 5, "low_pass_hz": 0.12},
    # No regressor beside the intercept (this crashed in the fit).
    "FD censoring alone": {"fd_threshold": 0.4},
}


@pytest.mark.parametrize("keys", BATCH_CASES.values(), ids=BATCH_CASES.keys())
def test_the_batch_tools_numbers(motion_study, tmp_path, keys):
    root, subjects = motion_study
    study = str(tmp_path / "study.json")
    with open(study, "w") as f:
        json.dump({"subjects": subjects, "measure": "correlation", "mst": False, "denoise": keys}, f)
    out = tmp_path / "out"
    weftmap.run_study(study, str(out), on_line=None)

    befores, afters, fds = [], [], []
    for subject in subjects:
        folder = out / subject["name"]
        record = json.load(open(folder / "subject.json"))
        regions = weftmap.read_regions(subject["bold"], subject["atlas"], subject["labels"])
        d = weftmap.denoise(regions, subject["confounds"], return_details=True, **keys)
        assert d.record == record["denoising"]
        q = d.quality
        for key, value in record["qc"].items():
            mine = getattr(q, key)
            if isinstance(value, float):
                assert mine == pytest.approx(value, rel=1e-12), key
            else:
                assert mine == value, key
        volumes = read_rows(folder / "qc" / "volumes.csv")
        np.testing.assert_array_equal(numbers(volumes, "censored") == 1, ~d.kept)
        np.testing.assert_allclose(numbers(volumes, "framewise_displacement"), q.framewise_displacement, rtol=1e-8)
        np.testing.assert_allclose(numbers(volumes, "dvars_before"), q.dvars_before, rtol=1e-8)
        np.testing.assert_allclose(numbers(volumes, "dvars_after"), q.dvars_after, rtol=1e-8, atol=1e-12)
        region_rows = read_rows(folder / "qc" / "regions.csv")
        np.testing.assert_allclose(numbers(region_rows, "tsnr"), q.tsnr, rtol=1e-8)
        np.testing.assert_allclose(np.column_stack([numbers(region_rows, k) for k in ("x_mm", "y_mm", "z_mm")]),
                                   regions.centroids, rtol=1e-8)
        # The matrix: the estimators take the kept volumes, in single precision.
        M = weftmap.ConnectivityMeasure(kind="correlation").fit_transform([d.series.astype(np.float32)])[0]
        expected = np.abs(M)
        np.fill_diagonal(expected, 0)
        written = np.loadtxt(folder / "connectivity.csv", delimiter=",", dtype=np.float32)
        np.testing.assert_allclose(written, expected, atol=2e-7)
        fc_after = np.loadtxt(folder / "qc" / "fc_after.csv", delimiter=",", dtype=np.float32)
        np.testing.assert_allclose(fc_after, np.corrcoef(d.series.T), atol=1e-6)
        befores.append(np.loadtxt(folder / "qc" / "fc_before.csv", delimiter=",", dtype=np.float32))
        afters.append(fc_after)
        fds.append(q.mean_fd)

    results = json.load(open(out / "study-results.json"))["qc"]
    table = read_rows(out / "qc" / "qcfc.csv")
    for side, matrices in (("before", befores), ("after", afters)):
        qcfc = weftmap.qc_fc(matrices, fds, regions.centroids)
        np.testing.assert_allclose(numbers(table, f"qcfc_{side}"), qcfc.r, rtol=1e-7, atol=1e-12)
        np.testing.assert_allclose(numbers(table, f"p_{side}"), qcfc.p, rtol=1e-7)
        figures = results[side]
        assert qcfc.median_r == pytest.approx(figures["median_qcfc"], rel=1e-12)
        assert qcfc.median_abs_r == pytest.approx(figures["median_abs_qcfc"], rel=1e-12)
        assert qcfc.share_significant == pytest.approx(figures["share_p_below_0.05"], rel=1e-12)
        assert qcfc.distance_correlation == pytest.approx(figures["distance_correlation"], rel=1e-12)
        assert qcfc.edges == figures["edges"]


def write_table(path, table):
    with open(path, "w") as f:
        f.write("\t".join(table) + "\n")
        for t in range(len(next(iter(table.values())))):
            f.write("\t".join("n/a" if np.isnan(v[t]) else f"{v[t]:.17g}" for v in table.values()) + "\n")


def test_band_pass_with_censoring_against_scipy(tmp_path, rng):
    # Power et al. 2014 as scipy gives it: the censored volumes replaced by the
    # cubic spline through the kept ones, sosfiltfilt over the data and the
    # regressors, lstsq on the kept volumes.
    T, tr = 150, 1.5
    Y = rng.standard_normal((T, 5)).cumsum(axis=0) + 300
    fd = np.abs(rng.standard_normal(T)) * 0.1
    fd[[20, 21, 90, 140]] = 0.9
    table = {"trans_x": rng.standard_normal(T), "csf": rng.standard_normal(T), "framewise_displacement": fd.copy()}
    table["framewise_displacement"][0] = np.nan
    kept = np.ones(T, bool)
    for t in (20, 21, 90, 140):
        kept[max(0, t - 1): t + 3] = False
    keys = dict(columns=["trans_x", "csf"], filter="butterworth", filter_order=4, high_pass_hz=0.01,
                low_pass_hz=0.1, fd_threshold=0.5, censor_before=1, censor_after=2, repetition_time=tr)
    path = str(tmp_path / "confounds.tsv")
    write_table(path, table)
    t = np.arange(T)
    R = np.column_stack([table["trans_x"] - table["trans_x"].mean(), table["csf"] - table["csf"].mean()])
    y = Y.copy()
    y[~kept] = interpolate.CubicSpline(t[kept], y[kept], axis=0)(t[~kept])
    R[~kept] = interpolate.CubicSpline(t[kept], R[kept], axis=0)(t[~kept])
    sos = signal.butter(4, [0.01, 0.1], btype="bandpass", fs=1 / tr, output="sos")
    y, R = signal.sosfiltfilt(sos, y, axis=0), signal.sosfiltfilt(sos, R, axis=0)
    D = np.column_stack([np.ones(T), R])
    expected = (y - D @ np.linalg.lstsq(D[kept], y[kept], rcond=None)[0])
    # A file, the same table as a mapping of named columns, and as pandas reads the file.
    frame = pandas.read_csv(path, sep="\t", na_values="n/a")
    for confounds in (path, table, frame):
        d = weftmap.denoise(Y, confounds, return_details=True, **keys)
        np.testing.assert_array_equal(d.kept, kept)
        np.testing.assert_allclose(d.all_volumes, expected, atol=1e-6 * np.abs(expected).max())
        np.testing.assert_allclose(d.series, expected[kept], atol=1e-6 * np.abs(expected).max())
        assert d.quality.censored == (~kept).sum() and d.quality.fd_source == "framewise_displacement"
        assert d.quality.mean_fd == pytest.approx(fd[1:].mean()) and d.quality.max_fd == pytest.approx(0.9)
        np.testing.assert_allclose(d.quality.tsnr, Y.mean(0) / Y.std(0), rtol=1e-12)
        np.testing.assert_allclose(d.quality.dvars_before[1:], np.sqrt((np.diff(Y, axis=0) ** 2).mean(1)), rtol=1e-12)
    # Without details: the kept volumes, in the caller's precision.
    single = weftmap.denoise(Y.astype(np.float32), path, **keys)
    assert single.dtype == np.float32 and single.shape == (kept.sum(), 5) and single.flags.c_contiguous
    np.testing.assert_allclose(single, expected[kept], atol=1e-5 * np.abs(Y).max())


def test_warnings_reach_python(rng):
    T = 40
    fd = np.full(T, 0.1)
    fd[5:25] = 1.0
    table = {"framewise_displacement": fd}
    Y = rng.standard_normal((T, 3))
    with pytest.warns(UserWarning, match="max_censored_share"):
        weftmap.denoise(Y, table, fd_threshold=0.5, max_censored_share=0.3)
    d = weftmap.denoise(Y, table, fd_threshold=0.5, max_censored_share=0.3, return_details=True)
    assert d.quality.excluded and len(d.warnings) == 1
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        weftmap.denoise(Y, table, fd_threshold=0.5)


def test_denoise_keys_are_refused_in_the_core_words(tmp_path, rng):
    T = 30
    Y = rng.standard_normal((T, 3))
    table = {"trans_x": rng.standard_normal(T), "framewise_displacement": np.full(T, 0.1)}
    path = str(tmp_path / "confounds.tsv")
    write_table(path, table)
    cases = [
        (path, dict(strategy="40p"), ValueError, 'strategy: expected one of "simple"'),
        (path, dict(fd_threshold=-1), ValueError, "fd_threshold"),
        (None, dict(filter="butterworth", low_pass_hz=0.1), ValueError,
         "low_pass_hz: the filter needs the run's repetition_time"),
        (None, dict(low_pass_hz=0.4, repetition_time=2.0), ValueError, "Nyquist"),
        (path, dict(strategy="36p"), OSError, "confounds.tsv"),
        (path, dict(shrinkage=0.1), TypeError, "unexpected keyword argument 'shrinkage'"),
        (path, dict(columns=["rot_*"]), OSError, "rot_*"),
        (path, dict(detrend=True), ValueError, "name the confound columns"),
    ]
    for confounds, keys, exception, message in cases:
        with pytest.raises(exception) as raised:
            weftmap.denoise(Y, confounds, **keys)
        assert message in str(raised.value), (keys, str(raised.value))
    others = [
        (lambda: weftmap.denoise(Y, strategy="simple"), ValueError, "no confounds file or table is given"),
        (lambda: weftmap.denoise(Y, rng.standard_normal((T, 2)), columns=["a"]), ValueError, "all regressed out"),
        (lambda: weftmap.denoise(Y, rng.standard_normal((T, 2)), strategy="simple"), ValueError, "trans_x"),
        (lambda: weftmap.denoise(Y, {"a": np.ones(T - 1)}), ValueError, "29 rows"),
        (lambda: weftmap.denoise(Y, table, fd_threshold=0.05), ValueError, "censoring leaves 0 of the run's 30 volumes"),
    ]
    for call, exception, message in others:
        with pytest.raises(exception) as raised:
            call()
        assert message in str(raised.value), str(raised.value)


def test_qc_fc_against_scipy(rng):
    subjects, n = 12, 6
    matrices = rng.uniform(-1, 1, (subjects, n, n))
    matrices = (matrices + matrices.transpose(0, 2, 1)) / 2
    matrices[3, 1, 4] = np.nan  # that edge takes no part
    fd = rng.uniform(0.05, 0.6, subjects)
    centroids = rng.uniform(-60, 60, (n, 3))
    q = weftmap.qc_fc(matrices, fd, centroids)
    iu = np.triu_indices(n, 1)
    edges = matrices[:, iu[0], iu[1]]
    distance = np.linalg.norm(centroids[iu[0]] - centroids[iu[1]], axis=1)
    r, p = np.full(edges.shape[1], np.nan), np.full(edges.shape[1], np.nan)
    for e in range(edges.shape[1]):
        if np.isfinite(edges[:, e]).all():
            r[e], p[e] = stats.pearsonr(edges[:, e], fd)
    valid = np.isfinite(r)
    np.testing.assert_allclose(q.r, r, rtol=1e-10, equal_nan=True)
    np.testing.assert_allclose(q.p, p, rtol=1e-8, equal_nan=True)
    assert q.edges == valid.sum()
    assert q.median_r == pytest.approx(np.median(r[valid]))
    assert q.median_abs_r == pytest.approx(np.median(np.abs(r[valid])))
    assert q.share_significant == pytest.approx(np.mean(p[valid] < 0.05))
    assert q.distance_correlation == pytest.approx(stats.pearsonr(r[valid], distance[valid])[0])
    assert weftmap.qc_fc(matrices, fd).distance_correlation is None
    for call, message in [
        (lambda: weftmap.qc_fc(matrices[:2], fd[:2]), "at least 3"),
        (lambda: weftmap.qc_fc(matrices, fd[:5]), "one mean FD per subject (12)"),
        (lambda: weftmap.qc_fc(matrices[:, :, :5], fd), "subjects x regions x regions"),
        (lambda: weftmap.qc_fc(matrices, fd, centroids[:, :2]), "regions x 3"),
        (lambda: weftmap.qc_fc(matrices, np.where(fd > 0.3, np.nan, fd)), "not a finite number"),
    ]:
        with pytest.raises(ValueError, match=None) as raised:
            call()
        assert message in str(raised.value)


def test_seed_maps_take_the_same_keys(nifti_run, rng):
    # The seeds' time courses of the maps are the regions' denoised by the same plan.
    volumes = nifti_run["data"].shape[3]
    table = {name: rng.standard_normal(volumes) for name in
             ("trans_x", "trans_y", "trans_z", "rot_x", "rot_y", "rot_z", "white_matter", "csf")}
    keys = dict(strategy="simple", motion="basic", wm_csf="basic", low_pass_hz=0.15, detrend=True)
    maps = weftmap.seed_maps(nifti_run["bold"], nifti_run["atlas"], ["front", "back"], confounds=table, **keys)
    regions = weftmap.read_regions(nifti_run["bold"], nifti_run["atlas"])
    denoised = weftmap.denoise(regions, table, **keys)
    np.testing.assert_allclose(maps.seed_series, denoised[:, [0, 2]], atol=1e-9)
    fd = {"framewise_displacement": np.r_[np.full(10, 0.1), 0.9, np.full(volumes - 11, 0.1)]}
    for refused, message in [
        (dict(confounds=table, columns=["csf"], filter="butterworth", high_pass_hz=0.02), "no Butterworth filter"),
        (dict(confounds=fd, fd_threshold=0.5), "censoring leaves out 1 of the run's 30 volumes"),
    ]:
        with pytest.raises(ValueError, match=message):
            weftmap.seed_maps(nifti_run["bold"], nifti_run["atlas"], ["front"], **refused)


def test_windows_of_a_censored_run_take_their_kept_volumes(rng):
    T = 60
    series = rng.standard_normal((T, 4))
    kept = np.ones(T, bool)
    kept[[3, 4, 25]] = False
    kept[40:49] = False  # the window from 40 keeps 1 volume of 10
    with pytest.warns(weftmap.EstimateWarning, match="window 4 \\(1 kept of 10 volumes\\)"):
        matrices, starts = weftmap.sliding_windows(series, 10, 10, kept=kept)
    assert list(starts) == [0, 10, 20, 30, 40, 50]
    for w, start in enumerate(starts):
        inside = np.arange(start, start + 10)
        rows = series[inside[kept[inside]]]
        if len(rows) < 3:
            assert np.isnan(matrices[w]).all()
        else:
            np.testing.assert_allclose(matrices[w], np.corrcoef(rows.T), atol=1e-6)
    with pytest.raises(ValueError, match="one value per volume \\(60\\)"):
        weftmap.sliding_windows(series, 10, 10, kept=kept[:-1])


def test_the_batch_tools_windows_of_a_censored_run(motion_study, tmp_path):
    root, subjects = motion_study
    keys = {"confounds": ["trans_*", "rot_*"], "fd_threshold": 0.2, "censor_after": 1}
    study = str(tmp_path / "study.json")
    with open(study, "w") as f:
        json.dump({"subjects": subjects[:1], "measure": "correlation", "mst": False,
                   "dynamic": {"window": 20, "step": 20}, "denoise": keys}, f)
    weftmap.run_study(study, str(tmp_path / "out"), on_line=None)
    subject = subjects[0]
    regions = weftmap.read_regions(subject["bold"], subject["atlas"], subject["labels"])
    d = weftmap.denoise(regions, subject["confounds"], return_details=True,
                        **{("columns" if k == "confounds" else k): v for k, v in keys.items()})
    assert not d.kept.all()
    matrices, starts = weftmap.sliding_windows(d.all_volumes.astype(np.float32), 20, 20, kept=d.kept)
    for w, start in enumerate(starts):
        expected = np.abs(matrices[w])
        np.fill_diagonal(expected, 0)
        written = np.loadtxt(tmp_path / "out" / subject["name"] / f"connectivity_{w}_vols {start + 1}-{start + 20}.csv",
                             delimiter=",", dtype=np.float32)
        np.testing.assert_allclose(written, expected, atol=2e-7)
