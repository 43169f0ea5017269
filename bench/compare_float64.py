#!/usr/bin/python3
"""weftmap-batch's correlations against a float64 pipeline (nibabel + numpy).

    bench/compare_float64.py [BUILD_DIR]

Writes a float32 run (40 x 40 x 30 voxels, 300 volumes, TR 2 s, a baseline
of about 1000 with 1 % fluctuations), a 60-label atlas on its grid, events of
alternating 4- and 5-volume blocks and a confounds table of six motion
columns, into a temporary folder. Then runs `weftmap-batch run` on it three
ways (per interval denoised: six motion columns, trend and a 0.01 Hz
high-pass; per interval raw; whole run denoised) and computes the same with
nibabel's get_fdata (float64), region means, np.linalg.lstsq and np.corrcoef.
Prints the largest difference of the correlations in each case.
"""

import json
import os
import subprocess
import sys
import tempfile

import numpy as np

SHAPE = (40, 40, 30)
VOLUMES = 300
TR = 2.0
LABELS = 60


def make_dataset(folder):
    import nibabel as nib
    rng = np.random.default_rng(26)
    affine = np.diag([3.0, 3.0, 3.0, 1.0])
    inside = np.argwhere(np.ones(SHAPE, bool))
    seeds = inside[rng.choice(len(inside), LABELS, replace=False)]
    d = ((inside[:, None, :] - seeds[None, :, :]) ** 2).sum(axis=2)
    atlas = np.zeros(SHAPE, np.int16)
    atlas[tuple(inside.T)] = d.argmin(axis=1) + 1
    atlas[:3] = 0  # some background
    img = nib.Nifti1Image(atlas, affine)
    img.header.set_xyzt_units("mm")
    nib.save(img, os.path.join(folder, "atlas.nii.gz"))
    with open(os.path.join(folder, "labels.tsv"), "w") as f:
        f.write("index\tname\n")
        for r in range(1, LABELS + 1):
            f.write(f"{r}\tparcel_{r:02d}\n")

    motion = np.cumsum(rng.standard_normal((VOLUMES, 6)) * 0.05, axis=0)
    networks = rng.standard_normal((8, VOLUMES))
    member = rng.integers(0, 8, LABELS + 1)
    base = 1000 + 200 * rng.random(SHAPE)
    data = np.empty(SHAPE + (VOLUMES,), np.float32)
    drift = np.linspace(0, 5, VOLUMES)
    for t in range(VOLUMES):
        signal = 4 * networks[member[atlas], t] + 3 * motion[t, 0] - 2 * motion[t, 4] + drift[t]
        data[..., t] = base + signal + 6 * rng.standard_normal(SHAPE)
    img = nib.Nifti1Image(data, affine)
    img.header.set_xyzt_units("mm", "sec")
    img.header["pixdim"][4] = TR
    nib.save(img, os.path.join(folder, "bold.nii.gz"))

    with open(os.path.join(folder, "confounds.tsv"), "w") as f:
        names = ["trans_x", "trans_y", "trans_z", "rot_x", "rot_y", "rot_z"]
        f.write("\t".join(names) + "\n")
        for t in range(VOLUMES):
            f.write("\t".join(repr(float(v)) for v in motion[t]) + "\n")
    with open(os.path.join(folder, "events.tsv"), "w") as f:
        f.write("onset\tduration\ttrial_type\n")
        onset, k = 0, 0
        while onset < VOLUMES * TR:
            length = 4 if k % 2 == 0 else 5
            f.write(f"{onset:g}\t{length * TR:g}\t{'a' if k % 2 == 0 else 'b'}\n")
            onset += length * TR
            k += 1
    return motion


def reference_series(folder, motion, denoise):
    import nibabel as nib
    data = nib.load(os.path.join(folder, "bold.nii.gz")).get_fdata()  # float64
    atlas = np.asarray(nib.load(os.path.join(folder, "atlas.nii.gz")).dataobj).astype(int)
    flat = data.reshape(-1, VOLUMES)
    labels = atlas.reshape(-1)
    means = np.stack([flat[labels == r].mean(axis=0) for r in range(1, LABELS + 1)])
    if not denoise:
        return means
    t = np.arange(VOLUMES)
    cosines = int(np.floor(2 * VOLUMES * TR * 0.01))
    design = [np.ones(VOLUMES)]
    design += [motion[:, c] - motion[:, c].mean() for c in range(6)]
    design.append(t - (VOLUMES - 1) / 2)
    design += [np.cos(np.pi * (t + 0.5) * k / VOLUMES) for k in range(1, cosines + 1)]
    X = np.stack(design, axis=1)
    beta, *_ = np.linalg.lstsq(X, means.T, rcond=None)
    return (means.T - X @ beta).T


def read_matrix(path):
    return np.loadtxt(path, delimiter=",", ndmin=2)


def run_case(tool, folder, motion, name, per_interval, denoise):
    subject = {"name": "s1", "bold": "bold.nii.gz", "atlas": "atlas.nii.gz", "labels": "labels.tsv"}
    if per_interval:
        subject["events"] = "events.tsv"
    if denoise:
        subject["confounds"] = "confounds.tsv"
    study = {"subjects": [subject], "use_protocol": per_interval, "mst": False, "values": "absolute"}
    if denoise:
        study["denoise"] = {"confounds": ["trans_*", "rot_*"], "detrend": True, "high_pass_hz": 0.01}
    path = os.path.join(folder, name + ".json")
    with open(path, "w") as f:
        json.dump(study, f)
    out = os.path.join(folder, "out-" + name)
    subprocess.run([tool, "run", path, out], check=True, capture_output=True)
    record = json.load(open(os.path.join(out, "s1", "subject.json")))
    series = reference_series(folder, motion, denoise)
    files = record["outputs"]["connectivity"]
    intervals = record["intervals"] or [{"first": 1, "last": VOLUMES}]
    largest = 0.0
    for interval, file in zip(intervals, files):
        block = series[:, interval["first"] - 1:interval["last"]]
        expected = np.abs(np.corrcoef(block))
        got = read_matrix(os.path.join(out, "s1", file))
        off = ~np.eye(LABELS, dtype=bool)
        largest = max(largest, float(np.max(np.abs(got[off] - expected[off]))))
    lengths = sorted({i["last"] - i["first"] + 1 for i in intervals})
    print(f"{name:28s} {len(files):4d} segment(s) of {lengths} volumes: largest difference {largest:.2e}")
    return largest


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else "build/release"
    tool = os.path.join(build, "bin", "weftmap-batch")
    with tempfile.TemporaryDirectory() as folder:
        motion = make_dataset(folder)
        worst = max(run_case(tool, folder, motion, "intervals, denoised", True, True),
                    run_case(tool, folder, motion, "intervals, raw", True, False),
                    run_case(tool, folder, motion, "whole run, denoised", False, True))
    print(f"largest difference over all: {worst:.2e}")
    return 0 if worst <= 1e-6 else 1


if __name__ == "__main__":
    sys.exit(main())
