"""Small fixtures shared by the tests of the Python package."""

import json
import os

import numpy as np
import pytest


def correlated_series(rng, volumes, regions, common=0.6):
    """Time courses (volumes x regions) sharing one signal, float32 in C order."""
    shared = rng.standard_normal((volumes, 1))
    return (common * shared + rng.standard_normal((volumes, regions)) + 100.0).astype(np.float32)


@pytest.fixture
def rng():
    return np.random.default_rng(20250101)


@pytest.fixture
def subjects(rng):
    return [correlated_series(rng, 80, 7) for _ in range(5)]


def weighted_graph(rng, n, density):
    """A symmetric weighted matrix with about `density` of its pairs as edges, weights in (0, 1]."""
    W = np.triu(rng.uniform(0.05, 1.0, (n, n)) * (rng.uniform(size=(n, n)) < density), 1)
    return (W + W.T).astype(np.float32)


@pytest.fixture
def graph(rng):
    return weighted_graph(rng, 14, 0.45)


def write_nifti_run(folder, rng, shape=(6, 5, 4), volumes=30, tr=2.0, sidecar=True):
    """A run, a label atlas of three regions on its grid and their labels file; returns the paths
    and the atlas and data arrays."""
    import nibabel as nib

    affine = np.diag([3.0, 3.0, 3.0, 1.0])
    atlas = np.zeros(shape, np.int16)
    atlas[:2] = 1
    atlas[2:4, :3] = 2
    atlas[4:, 2:] = 3
    data = (1000 + 10 * rng.standard_normal(shape + (volumes,))).astype(np.float32)
    data[atlas == 1] += 5 * np.sin(np.arange(volumes) / 3.0)
    os.makedirs(folder, exist_ok=True)
    bold = os.path.join(folder, "sub-01_task-rest_bold.nii.gz")
    image = nib.Nifti1Image(data, affine)
    image.header.set_xyzt_units("mm", "sec")
    image.header["pixdim"][4] = tr
    nib.save(image, bold)
    if sidecar:
        with open(os.path.join(folder, "sub-01_task-rest_bold.json"), "w") as f:
            json.dump({"RepetitionTime": tr}, f)
    atlas_path = os.path.join(folder, "atlas-test_dseg.nii.gz")
    nib.save(nib.Nifti1Image(atlas, affine), atlas_path)
    labels = os.path.join(folder, "atlas-test_dseg.tsv")
    with open(labels, "w") as f:
        f.write("index\tname\n1\tfront\n2\tmiddle\n3\tback\n")
    return {"bold": bold, "atlas": atlas_path, "labels": labels, "atlas_array": atlas, "data": data}


@pytest.fixture
def nifti_run(tmp_path, rng):
    return write_nifti_run(str(tmp_path / "run"), rng)
