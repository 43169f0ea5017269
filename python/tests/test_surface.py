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


@pytest.mark.parametrize("form", ["gifti", "cifti"])
def test_seed_to_vertex_maps_are_numpys(surfaces, tmp_path, form):
    run, atlas = (surfaces["gifti"], surfaces["label"]) if form == "gifti" else (surfaces["cifti"], surfaces["dlabel"])
    regions = weftmap.read_regions(run, atlas)
    maps = weftmap.seed_maps(run, atlas, ["L_PCC"], detrend=True, fisher_z=False)
    if form == "gifti":
        data = np.concatenate([nib.load(f).agg_data() for f in run]).astype(np.float64)
        keys = np.concatenate([nib.load(f).darrays[0].data for f in atlas])
    else:
        data = np.asarray(nib.load(run).dataobj, dtype=np.float64).T
        keys = np.asarray(nib.load(atlas).dataobj)[0]
    T = data.shape[1]
    X = np.column_stack([np.ones(T), np.arange(T) - (T - 1) / 2])
    fit = lambda y: y - X @ np.linalg.lstsq(X, y, rcond=None)[0]
    seed = fit(regions.series[:, regions.names.index("L_PCC")])
    inside = keys != 0
    d = fit(data[inside].T)
    d, s = d - d.mean(axis=0), seed - seed.mean()
    expected = (s @ d) / (np.linalg.norm(d, axis=0) * np.linalg.norm(s))
    assert maps.maps.shape == (1, 1, data.shape[0])
    np.testing.assert_allclose(maps.maps[0, 0][inside], expected, atol=1e-5)
    assert np.isnan(maps.maps[0, 0][~inside]).all()
    written = weftmap.write_map(str(tmp_path / "seed-L_PCC"), maps.maps[0, 0], run, description="L_PCC r")
    if form == "gifti":
        assert [os.path.basename(w) for w in written] == ["seed-L_PCC_hemi-L.func.gii", "seed-L_PCC_hemi-R.func.gii"]
        back = np.concatenate([nib.load(w).agg_data() for w in written])
    else:
        assert [os.path.basename(w) for w in written] == ["seed-L_PCC.dscalar.nii"]
        back = np.asarray(nib.load(written[0]).dataobj)[0]
    np.testing.assert_array_equal(back, maps.maps[0, 0])
    for call, message in [
        (lambda: weftmap.seed_maps(run, atlas, ["nose"]), "the regions are L_mPFC"),
        (lambda: weftmap.seed_maps(run, atlas, ["L_PCC"], mask="m.nii.gz"), "give neither"),
        (lambda: weftmap.write_map(str(tmp_path / "x"), np.zeros(5), run), "one value per grayordinate"),
    ]:
        with pytest.raises(ValueError, match=None) as raised:
            call()
        assert message in str(raised.value), str(raised.value)
