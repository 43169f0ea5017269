#!/usr/bin/python3
"""Writes a small BIDS dataset for the worked example of docs/your-own-data.md.

    scripts/make-nifti-example.py DIR

DIR/sub-01/func/ and DIR/sub-02/func/ get a run of 3 mm voxels (40 x 48 x 40,
160 volumes, TR 2 s) as sub-XX_task-motor_bold.nii.gz with its JSON sidecar,
events (alternating "rest" and "tap" blocks of 20 s) and a confounds table
(trans_x/y/z, rot_x/y/z, csf, white_matter). DIR/atlas/ gets a label atlas of
six regions on the runs' grid and its labels file. The left and right motor
regions share a signal during "tap" only; both runs carry a motion artefact
(in trans_x) that the confound regression removes. Needs python3-nibabel.
"""

import json
import os
import sys

import nibabel as nib
import numpy as np

SHAPE = (40, 48, 40)
VOLUMES = 160
TR = 2.0
AFFINE = np.array([[-3, 0, 0, 60], [0, 3, 0, -84], [0, 0, 3, -48], [0, 0, 0, 1]], float)
REGIONS = [(1, "L-M1", (12, 24, 28)), (2, "R-M1", (28, 24, 28)), (3, "L-V1", (16, 6, 16)),
           (4, "R-V1", (24, 6, 16)), (5, "PCC", (20, 16, 22)), (6, "mPFC", (20, 40, 20))]


def main(root):
    os.makedirs(os.path.join(root, "atlas"), exist_ok=True)
    ijk = np.indices(SHAPE).reshape(3, -1).T
    atlas = np.zeros(SHAPE, np.int16)
    for index, _, centre in REGIONS:
        inside = ((ijk - centre) ** 2).sum(axis=1) <= 9
        atlas.reshape(-1)[inside] = index
    nib.save(nib.Nifti1Image(atlas, AFFINE), os.path.join(root, "atlas", "atlas-demo_dseg.nii.gz"))
    with open(os.path.join(root, "atlas", "atlas-demo_dseg.tsv"), "w") as f:
        f.write("index\tname\n" + "".join(f"{i}\t{n}\n" for i, n, _ in REGIONS))

    with open(os.path.join(root, "dataset_description.json"), "w") as f:
        json.dump({"Name": "Weftmap NIfTI example", "BIDSVersion": "1.8.0"}, f)
    t = np.arange(VOLUMES) * TR
    tapping = (t // 20) % 2 == 1
    for s, subject in enumerate(("sub-01", "sub-02")):
        rng = np.random.default_rng(11 + s)
        func = os.path.join(root, subject, "func")
        os.makedirs(func, exist_ok=True)
        base = f"{subject}_task-motor"
        motor = rng.standard_normal(VOLUMES) * tapping
        default = rng.standard_normal(VOLUMES)
        motion = np.cumsum(rng.standard_normal(VOLUMES)) * 0.05
        signal = {1: motor, 2: motor, 5: default, 6: default}
        data = np.empty(SHAPE + (VOLUMES,), np.float32)
        flat_atlas = atlas.reshape(-1, order="F")
        for v in range(VOLUMES):
            volume = 1000 + 20 * rng.standard_normal(flat_atlas.size)
            for index, course in signal.items():
                volume[flat_atlas == index] += 15 * course[v]
            volume += 40 * motion[v]
            data[..., v] = volume.reshape(SHAPE, order="F")
        img = nib.Nifti1Image(data, AFFINE)
        img.header.set_xyzt_units("mm", "sec")
        nib.save(img, os.path.join(func, f"{base}_bold.nii.gz"))
        with open(os.path.join(func, f"{base}_bold.json"), "w") as f:
            json.dump({"RepetitionTime": TR, "TaskName": "motor"}, f)
        with open(os.path.join(func, f"{base}_events.tsv"), "w") as f:
            f.write("onset\tduration\ttrial_type\n")
            for onset in range(0, int(VOLUMES * TR), 20):
                f.write(f"{onset}\t20\t{'tap' if (onset // 20) % 2 else 'rest'}\n")
        columns = ["trans_x", "trans_y", "trans_z", "rot_x", "rot_y", "rot_z", "csf", "white_matter"]
        table = rng.standard_normal((VOLUMES, len(columns))) * 0.01
        table[:, 0] = motion
        with open(os.path.join(func, f"{base}_desc-confounds_timeseries.tsv"), "w") as f:
            f.write("\t".join(columns) + "\n")
            for row in table:
                f.write("\t".join(f"{x:.6f}" for x in row) + "\n")
    print(f"wrote the example dataset to {os.path.abspath(root)}")


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    main(sys.argv[1])
