#!/usr/bin/python3
"""Writes a small BIDS dataset of two groups for the worked example of docs/python.md.

    python/examples/make_group_example.py DIR [--subjects N]

N subjects per group (8 by default), "patient" and "control" in
participants.tsv with an age that has no effect on the data, each with a resting run of 3 mm voxels (20 x 24 x 20, 120
volumes, TR 2 s) as sub-XX_task-rest_bold.nii.gz with its JSON sidecar and a
confounds table (trans_x/y/z, rot_x/y/z, csf, white_matter); DIR/atlas/ gets
a label atlas of six regions (L-M1, R-M1, L-V1, R-V1, PCC, mPFC) on the runs'
grid and its labels file beside it. In every subject L-M1 and R-M1 share a
signal, and PCC and mPFC; in the patients L-V1, R-V1 and PCC share one more.
Every voxel carries a slow motion artefact, which trans_x records. Needs
python3-nibabel.
"""

import argparse
import json
import os

import nibabel as nib
import numpy as np

SHAPE = (20, 24, 20)
VOLUMES = 120
TR = 2.0
AFFINE = np.array([[-3, 0, 0, 30], [0, 3, 0, -42], [0, 0, 3, -24], [0, 0, 0, 1]], float)
REGIONS = [(1, "L-M1", (6, 12, 14)), (2, "R-M1", (14, 12, 14)), (3, "L-V1", (8, 3, 8)),
           (4, "R-V1", (12, 3, 8)), (5, "PCC", (10, 8, 11)), (6, "mPFC", (10, 20, 10))]


def write_atlas(root):
    os.makedirs(os.path.join(root, "atlas"), exist_ok=True)
    ijk = np.indices(SHAPE).reshape(3, -1).T
    atlas = np.zeros(SHAPE, np.int16)
    for index, _, centre in REGIONS:
        atlas.reshape(-1)[((ijk - centre) ** 2).sum(axis=1) <= 4] = index
    nib.save(nib.Nifti1Image(atlas, AFFINE), os.path.join(root, "atlas", "atlas-demo_dseg.nii.gz"))
    with open(os.path.join(root, "atlas", "atlas-demo_dseg.tsv"), "w") as f:
        f.write("index\tname\n" + "".join(f"{i}\t{n}\n" for i, n, _ in REGIONS))
    return atlas


def write_subject(root, subject, patient, atlas, rng):
    func = os.path.join(root, subject, "func")
    os.makedirs(func, exist_ok=True)
    base = f"{subject}_task-rest"
    motor, default, visual = (rng.standard_normal(VOLUMES) for _ in range(3))
    motion = np.cumsum(rng.standard_normal(VOLUMES)) * 0.05
    signal = {1: motor, 2: motor, 5: default, 6: default}
    if patient:
        signal = {1: motor, 2: motor, 3: visual, 4: visual, 5: default + visual, 6: default}
    flat = atlas.reshape(-1, order="F")
    data = np.empty(SHAPE + (VOLUMES,), np.float32)
    for v in range(VOLUMES):
        volume = 1000 + 20 * rng.standard_normal(flat.size)
        for index, course in signal.items():
            volume[flat == index] += 12 * course[v]
        volume += 40 * motion[v]
        data[..., v] = volume.reshape(SHAPE, order="F")
    image = nib.Nifti1Image(data, AFFINE)
    image.header.set_xyzt_units("mm", "sec")
    nib.save(image, os.path.join(func, f"{base}_bold.nii.gz"))
    with open(os.path.join(func, f"{base}_bold.json"), "w") as f:
        json.dump({"RepetitionTime": TR, "TaskName": "rest"}, f)
    columns = ["trans_x", "trans_y", "trans_z", "rot_x", "rot_y", "rot_z", "csf", "white_matter"]
    table = rng.standard_normal((VOLUMES, len(columns))) * 0.01
    table[:, 0] = motion
    with open(os.path.join(func, f"{base}_desc-confounds_timeseries.tsv"), "w") as f:
        f.write("\t".join(columns) + "\n")
        for row in table:
            f.write("\t".join(f"{x:.6f}" for x in row) + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("root")
    parser.add_argument("--subjects", type=int, default=8, help="per group")
    args = parser.parse_args()
    atlas = write_atlas(args.root)
    with open(os.path.join(args.root, "dataset_description.json"), "w") as f:
        json.dump({"Name": "Weftmap group example", "BIDSVersion": "1.8.0"}, f)
    rng = np.random.default_rng(31)
    rows = []
    for s in range(2 * args.subjects):
        subject, patient = f"sub-{s + 1:02d}", s % 2 == 0
        write_subject(args.root, subject, patient, atlas, rng)
        rows.append(f"{subject}\t{'patient' if patient else 'control'}\t{20 + (7 * s) % 41}\n")
    with open(os.path.join(args.root, "participants.tsv"), "w") as f:
        f.write("participant_id\tgroup\tage\n" + "".join(rows))
    print(f"wrote {2 * args.subjects} subjects to {os.path.abspath(args.root)}")


if __name__ == "__main__":
    main()
