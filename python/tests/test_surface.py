"""read_regions of surface runs (GIFTI pairs, CIFTI-2) against nibabel's reading of the same files."""

import os
import subprocess

import nibabel as nib
import numpy as np
import pytest

import weftmap

BINARY = os.environ.get("WEFTMAP_BINARY_DIR", os.path.join(os.path.dirname(__file__), "..", "..", "build"))


@pytest.fixture(scope="module")
def surfaces(tmp_path_factory):
    root = str(tmp_path_factory.mktemp("surface"))
    subprocess.run([os.path.join(BINARY, "bin", "weftmap-surface-example"), root], check=True, capture_output=True)
    run = f"{root}/sub-01/func/sub-01_task-rest_"
    return {"gifti": tuple(f"{run}hemi-{s}_space-ico2_bold.func.gii" for s in "LR"),
            "label": tuple(f"{root}/atlas/atlas-demo_hemi-{s}.label.gii" for s in "LR"),
            "cifti": f"{run}space-ico2_bold.dtseries.nii", "dlabel": f"{root}/atlas/atlas-demo.dlabel.nii"}


def test_gifti_pair_means_are_nibabels(surfaces):
    regions = weftmap.read_regions(surfaces["gifti"], surfaces["label"])
    means, names = [], []
    for run, atlas, side in zip(surfaces["gifti"], surfaces["label"], "LR"):
        labels = nib.load(atlas)
        keys = labels.darrays[0].data
        table = labels.labeltable.get_labels_as_dict()
        data = nib.load(run).agg_data().astype(np.float64)
        for key in sorted(k for k in table if k != 0):
            means.append(data[keys == key].mean(axis=0))
            names.append(f"{side}_{table[key]}")
    assert regions.names == names
    np.testing.assert_allclose(regions.series, np.array(means).T, rtol=1e-12)
    assert regions.repetition_time == 2.0 and regions.centroids is None
    # The surface time courses go on as NIfTI ones do.
    assert weftmap.denoise(regions, detrend=True, high_pass_hz=0.01).shape == regions.series.shape


def test_cifti_means_are_nibabels(surfaces):
    regions = weftmap.read_regions(surfaces["cifti"], surfaces["dlabel"])
    img = nib.load(surfaces["cifti"])
    data = np.asarray(img.dataobj, dtype=np.float64)
    dlabel = nib.load(surfaces["dlabel"])
    keys = np.asarray(dlabel.dataobj)[0]
    table = dlabel.header.get_axis(0).label[0]
    assert img.header.get_axis(1) == dlabel.header.get_axis(1)
    order = sorted(k for k in table if k != 0)
    assert regions.names == [table[k][0] for k in order]
    np.testing.assert_allclose(regions.series, np.column_stack([data[:, keys == k].mean(axis=1) for k in order]),
                               rtol=1e-12)


def test_surface_inputs_refused(surfaces, tmp_path):
    cases = [
        (lambda: weftmap.read_regions(surfaces["gifti"], surfaces["label"], labels="x.tsv"), ValueError,
         "no labels file"),
        (lambda: weftmap.read_regions(surfaces["gifti"] * 2, surfaces["label"]), ValueError, "got 4 paths"),
        (lambda: weftmap.read_regions(surfaces["gifti"][::-1], surfaces["label"]), OSError, "hemi-R"),
        (lambda: weftmap.read_regions((surfaces["gifti"][0], str(tmp_path / "none.func.gii")), surfaces["label"]),
         FileNotFoundError, "none.func.gii"),
    ]
    for call, exception, message in cases:
        with pytest.raises(exception) as raised:
            call()
        assert message in str(raised.value), str(raised.value)
