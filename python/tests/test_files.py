"""read_regions, read_events and denoise against numpy on small files made here."""

import gzip
import os

import numpy as np
import pytest

import weftmap
from conftest import write_nifti_run


def test_region_means_and_repetition_time(nifti_run):
    regions = weftmap.read_regions(nifti_run["bold"], nifti_run["atlas"], nifti_run["labels"])
    assert regions.names == ["front", "middle", "back"] and regions.labels == [1, 2, 3]
    assert regions.series.dtype == np.float64 and regions.series.flags.c_contiguous
    atlas, data = nifti_run["atlas_array"], nifti_run["data"].astype(np.float64)
    expected = np.stack([data[atlas == label].mean(axis=0) for label in (1, 2, 3)], axis=1)
    np.testing.assert_allclose(regions.series, expected, rtol=1e-12)
    assert regions.voxel_counts == [int((atlas == label).sum()) for label in (1, 2, 3)]
    assert regions.repetition_time == 2.0 and "RepetitionTime" in regions.repetition_time_source
    assert regions.empty == [] and regions.nan_values == 0
    # The BIDS labels file beside the atlas is found without being named.
    beside = weftmap.read_regions(nifti_run["bold"], nifti_run["atlas"])
    np.testing.assert_array_equal(beside.series, regions.series)


def test_nan_voxels_and_empty_regions(tmp_path, rng):
    import nibabel as nib

    run = write_nifti_run(str(tmp_path), rng)
    data = run["data"].copy()
    data[0, 0, 0, :] = np.nan
    image = nib.Nifti1Image(data, np.diag([3.0, 3, 3, 1]))
    image.header.set_xyzt_units("mm", "sec")
    image.header["pixdim"][4] = 2.5
    nib.save(image, run["bold"])
    with open(run["labels"], "a") as f:
        f.write("9\tnowhere\n")
    regions = weftmap.read_regions(run["bold"], run["atlas"], run["labels"])
    assert regions.nan_values == data.shape[3] and regions.empty == [3]
    assert not regions.series[:, 3].any()
    assert any("label(s) 9" in w for w in regions.warnings), regions.warnings
    # Without a sidecar the header's pixdim[4] gives the repetition time.
    os.remove(os.path.join(str(tmp_path), "sub-01_task-rest_bold.json"))
    assert regions.repetition_time == 2.0 and any("2.5" in w for w in regions.warnings), regions.warnings
    assert weftmap.read_regions(run["bold"], run["atlas"], run["labels"]).repetition_time == 2.5


def test_file_problems_are_os_errors_naming_the_file(tmp_path, nifti_run):
    missing = str(tmp_path / "missing.nii.gz")
    with pytest.raises(FileNotFoundError) as raised:
        weftmap.read_regions(missing, nifti_run["atlas"], nifti_run["labels"])
    assert raised.value.filename == missing and "bold" in str(raised.value)
    with pytest.raises(IsADirectoryError):
        weftmap.read_regions(str(tmp_path), nifti_run["atlas"], nifti_run["labels"])
    lonely = str(tmp_path / "lonely_dseg.nii.gz")
    os.symlink(nifti_run["atlas"], lonely)
    with pytest.raises(FileNotFoundError, match="looked beside the atlas"):
        weftmap.read_regions(nifti_run["bold"], lonely)

    truncated = str(tmp_path / "truncated_bold.nii.gz")
    with open(nifti_run["bold"], "rb") as f:
        whole = f.read()
    with open(truncated, "wb") as f:
        f.write(whole[: len(whole) // 2])
    with pytest.raises(weftmap.FileError) as raised:
        weftmap.read_regions(truncated, nifti_run["atlas"], nifti_run["labels"])
    assert isinstance(raised.value, OSError) and raised.value.filename == truncated
    assert str(raised.value).startswith(truncated + ": ")

    # The atlas given as the run: a 3-D image is no run.
    with pytest.raises(OSError, match="3-D|dimensions|volume"):
        weftmap.read_regions(nifti_run["atlas"], nifti_run["atlas"], nifti_run["labels"])
    bad_labels = str(tmp_path / "bad.tsv")
    with open(bad_labels, "w") as f:
        f.write("index\tname\n1\tone\n1\ttwo\n")
    with pytest.raises(OSError) as raised:
        weftmap.read_regions(nifti_run["bold"], nifti_run["atlas"], bad_labels)
    assert raised.value.filename == bad_labels and "line" in str(raised.value)
    with pytest.raises(TypeError, match="expected a path"):
        weftmap.read_regions(3, nifti_run["atlas"])


def test_events_cover_the_volumes_of_the_documented_table(tmp_path):
    path = str(tmp_path / "events.tsv")
    rows = [(0, 10, "a"), (2, 4, "b"), (2.1, 4, "c"), (0.5, 1, "d"), (2.9, 0, "e"), (3, 0, "f"), (70, 20, "a")]
    with open(path, "w") as f:
        f.write("onset\tduration\ttrial_type\n" + "".join(f"{o}\t{d}\t{t}\n" for o, d, t in rows))
    events = weftmap.read_events(path, 2.0, 40)
    assert events.conditions == {"a": [(1, 5), (36, 40)], "b": [(2, 3)], "c": [(3, 4)], "e": [(2, 2)], "f": [(3, 3)]}
    assert any("line 5" in w for w in events.warnings), events.warnings  # the event between two volumes
    assert any("line 8" in w for w in events.warnings), events.warnings  # cut to the run
    assert events.no_intervals is None
    with pytest.raises(ValueError, match="repetition_time"):
        weftmap.read_events(path, 0, 40)
    with pytest.raises(FileNotFoundError):
        weftmap.read_events(str(tmp_path / "none.tsv"), 2.0, 40)


def design(volumes, confounds=(), detrend=False, high_pass=0.0, tr=2.0):
    columns = [np.ones(volumes)]
    for c in confounds:
        c = np.asarray(c, float)
        c = np.where(np.isnan(c), 0, c - np.nanmean(c))
        columns.append(c)
    t = np.arange(volumes)
    if detrend:
        columns.append(t - t.mean())
    for k in range(1, int(np.floor(2 * volumes * tr * high_pass)) + 1):
        columns.append(np.cos(np.pi * (t + 0.5) * k / volumes))
    return np.stack(columns, axis=1)


def residual(D, Y):
    return Y - D @ np.linalg.lstsq(D, Y, rcond=None)[0]


def test_denoise_regresses_out_the_design(tmp_path, rng):
    volumes = 60
    Y = rng.standard_normal((volumes, 4)) + 50
    table = rng.standard_normal((volumes, 3))
    table[0, 1] = np.nan
    path = str(tmp_path / "confounds.tsv")
    with open(path, "w") as f:
        f.write("trans_x\ttrans_y\tcsf\n")
        for row in table:
            f.write("\t".join("n/a" if np.isnan(v) else f"{v:.17g}" for v in row) + "\n")
    got = weftmap.denoise(Y, path, columns=["trans_*"], detrend=True, high_pass_hz=0.02, repetition_time=2.0)
    expected = residual(design(volumes, [table[:, 0], table[:, 1]], True, 0.02), Y)
    assert got.dtype == np.float64
    np.testing.assert_allclose(got, expected, atol=1e-10)
    # An array's columns are all regressed out; float32 stays float32.
    single = weftmap.denoise(Y.astype(np.float32), table[:, [2]])
    assert single.dtype == np.float32
    np.testing.assert_allclose(single, residual(design(volumes, [table[:, 2]]), Y.astype(np.float32)), atol=1e-4)
    # A Regions brings its repetition time for the high-pass.
    regions = weftmap.Regions(Y.astype(np.float32), [], [], 2.0, "", [], [], 0, [], "")
    np.testing.assert_allclose(weftmap.denoise(regions, high_pass_hz=0.02),
                               residual(design(volumes, [], False, 0.02), Y), atol=1e-4)


def test_denoise_refuses_bad_choices(tmp_path, rng):
    Y = rng.standard_normal((20, 3))
    path = str(tmp_path / "confounds.tsv")
    with open(path, "w") as f:
        f.write("trans_x\n" + "".join(f"{v}\n" for v in rng.standard_normal(20)))
    cases = [
        (lambda: weftmap.denoise(Y, path), ValueError, "name the confound columns"),
        (lambda: weftmap.denoise(Y, path, columns=["rot_*"]), OSError, "rot_*"),
        (lambda: weftmap.denoise(Y, high_pass_hz=0.1), ValueError, "repetition_time"),
        (lambda: weftmap.denoise(Y, np.ones((19, 1))), ValueError, "19 rows"),
        (lambda: weftmap.denoise(Y, rng.standard_normal((20, 19))), ValueError, "fewer columns than volumes"),
        (lambda: weftmap.denoise(Y, columns=["csf"]), ValueError, "no confounds file"),
        (lambda: weftmap.denoise(np.where(Y > 1, np.nan, Y)), ValueError, "NaN"),
        (lambda: weftmap.denoise(Y[None]), ValueError, "2-D"),
        (lambda: weftmap.denoise(Y, str(tmp_path / "none.tsv"), columns=["x"]), FileNotFoundError, "confounds"),
    ]
    for call, exception, message in cases:
        with pytest.raises(exception) as raised:
            call()
        assert message in str(raised.value)
