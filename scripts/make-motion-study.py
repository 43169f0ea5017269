#!/usr/bin/python3
"""Writes a BIDS study with head motion for the worked example of docs/denoising.md.

    scripts/make-motion-study.py DIR [SUBJECTS]

DIR/sub-NN/func/ gets a resting run (16 x 16 x 16 voxels of 6 mm, 200
volumes, TR 2 s) with its sidecar and an fMRIPrep-style confounds table
(trans_*, rot_* and their derivatives and squares, white_matter, csf,
global_signal and their expansions, a_comp_cor_00..04, framewise_displacement,
std_dvars, non_steady_state_outlier00); DIR/atlas/ a label atlas of 18 cubic
regions spread over the volume. Subjects move more or less (their mean FD
differs), and motion leaves three traces in the data that connectivity
picks up, as it does in real runs: a continuous artefact that follows the
six motion parameters with a smooth spatial pattern (regions close to each
other are hit alike), spikes at the volumes of large displacement (with
their FD and DVARS), and a global signal. Needs python3-nibabel.
"""

import json
import os
import sys

import nibabel as nib
import numpy as np

SHAPE = (16, 16, 16)
VOLUMES = 200
TR = 2.0
VOXEL = 6.0
AFFINE = np.array([[VOXEL, 0, 0, -48], [0, VOXEL, 0, -48], [0, 0, VOXEL, -48], [0, 0, 0, 1]], float)


def regions():
    centres = []
    for x in (2, 7, 12):
        for y in (2, 12):
            for z in (2, 7, 12):
                centres.append((x, y, z))
    return [(k + 1, f"R{k + 1:02d}", c) for k, c in enumerate(centres)]


def smooth(rng, n, width):
    kernel = np.exp(-0.5 * (np.arange(-3 * width, 3 * width + 1) / width) ** 2)
    x = np.convolve(rng.standard_normal(n + len(kernel)), kernel, mode="same")[: n]
    return (x - x.mean()) / x.std()


def expansions(name, v, table):
    d = np.concatenate([[np.nan], np.diff(v)])
    table[name] = v
    table[name + "_derivative1"] = d
    table[name + "_power2"] = v ** 2
    table[name + "_derivative1_power2"] = d ** 2


def write_tsv(path, table):
    names = list(table)
    with open(path, "w") as f:
        f.write("\t".join(names) + "\n")
        for t in range(VOLUMES):
            f.write("\t".join("n/a" if not np.isfinite(table[n][t]) else f"{table[n][t]:.8g}" for n in names) + "\n")


def main(root, subjects):
    os.makedirs(os.path.join(root, "atlas"), exist_ok=True)
    ijk = np.indices(SHAPE).reshape(3, -1).T
    atlas = np.zeros(int(np.prod(SHAPE)), np.int16)
    labels = regions()
    for index, _, centre in labels:
        inside = np.all(np.abs(ijk - centre) <= 1, axis=1)
        atlas[inside] = index
    nib.save(nib.Nifti1Image(atlas.reshape(SHAPE), AFFINE), os.path.join(root, "atlas", "atlas-cubes_dseg.nii.gz"))
    with open(os.path.join(root, "atlas", "atlas-cubes_dseg.tsv"), "w") as f:
        f.write("index\tname\n" + "".join(f"{i}\t{n}\n" for i, n, _ in labels))
    with open(os.path.join(root, "dataset_description.json"), "w") as f:
        json.dump({"Name": "Weftmap motion example", "BIDSVersion": "1.8.0"}, f)

    # Smooth spatial patterns: how each voxel responds to each motion
    # parameter and to a spike; close voxels respond alike.
    position = ijk / (np.array(SHAPE) - 1) * 2 - 1
    network = np.array([k % 3 for k in range(len(labels))])
    rng = np.random.default_rng(2028)
    movers = rng.gamma(2.0, 0.5, subjects)  # how much each subject moves
    for s in range(subjects):
        subject = f"sub-{s + 1:02d}"
        func = os.path.join(root, subject, "func")
        os.makedirs(func, exist_ok=True)
        base = f"{subject}_task-rest"
        r = np.random.default_rng(100 + s)
        steps = r.standard_normal((VOLUMES, 6)) * 0.008 * movers[s]
        steps[:, 3:] *= 0.02
        spikes = np.sort(r.choice(np.arange(5, VOLUMES - 2), size=int(round(4 * movers[s])), replace=False))
        for t in spikes:
            steps[t] += r.standard_normal(6) * np.array([0.3, 0.3, 0.3, 0.006, 0.006, 0.006])
        motion = np.cumsum(steps, axis=0)
        fd = np.concatenate([[0], np.abs(np.diff(motion[:, :3], axis=0)).sum(1)
                             + 50 * np.abs(np.diff(motion[:, 3:], axis=0)).sum(1)])
        # Mostly of one sign, as a moving head changes the intensity of a
        # whole neighbourhood alike.
        weights = 0.7 + 0.3 * np.column_stack([position[:, 0], position[:, 1], position[:, 2],
                                               position[:, 0] * position[:, 1], position[:, 1] * position[:, 2],
                                               position[:, 0] * position[:, 2]])
        spike_pattern = 1 + 0.8 * position[:, 0] + 0.6 * position[:, 2]
        networks = np.column_stack([smooth(r, VOLUMES, 2) for _ in range(3)])
        glob = smooth(r, VOLUMES, 4)
        wm = smooth(r, VOLUMES, 3)
        csf = smooth(r, VOLUMES, 1)
        data = 1000 + 25 * r.standard_normal((VOLUMES, atlas.size))
        data += 4 * glob[:, None] + 3 * wm[:, None] + 2 * csf[:, None] * position[None, :, 1]
        inside = atlas > 0
        data[:, inside] += 8 * networks[:, network[atlas[inside] - 1]]
        data += 40 * (motion[:, :3] - motion[:, :3].mean(0)) @ weights[:, :3].T
        data += 2000 * (motion[:, 3:] - motion[:, 3:].mean(0)) @ weights[:, 3:].T
        # Spikes: the volume of the jump and the next one, with the jump's size.
        for t in spikes:
            size = fd[t] * 60
            data[t] += size * spike_pattern
            data[t + 1] += 0.4 * size * spike_pattern
        data[0] += 150  # a non-steady-state volume
        image = data.T.reshape(SHAPE + (VOLUMES,)).astype(np.float32)
        img = nib.Nifti1Image(image, AFFINE)
        img.header.set_zooms((VOXEL, VOXEL, VOXEL, TR))
        img.header.set_xyzt_units("mm", "sec")
        nib.save(img, os.path.join(func, f"{base}_bold.nii.gz"))
        with open(os.path.join(func, f"{base}_bold.json"), "w") as f:
            json.dump({"RepetitionTime": TR, "TaskName": "rest"}, f)

        table = {}
        for i, name in enumerate(("trans_x", "trans_y", "trans_z", "rot_x", "rot_y", "rot_z")):
            expansions(name, motion[:, i], table)
        expansions("white_matter", 800 + 3 * wm + 4 * glob + r.standard_normal(VOLUMES), table)
        expansions("csf", 1200 + 2 * csf + 4 * glob + r.standard_normal(VOLUMES), table)
        expansions("global_signal", data.mean(1), table)
        noise = np.column_stack([wm, csf, glob, smooth(r, VOLUMES, 1), smooth(r, VOLUMES, 2)])
        for k in range(5):
            table[f"a_comp_cor_{k:02d}"] = noise[:, k] + 0.1 * r.standard_normal(VOLUMES)
        table["framewise_displacement"] = np.concatenate([[np.nan], fd[1:]])
        dvars = np.sqrt((np.diff(data, axis=0) ** 2).mean(1))
        table["std_dvars"] = np.concatenate([[np.nan], dvars / np.median(dvars)])
        nss = np.zeros(VOLUMES)
        nss[0] = 1
        table["non_steady_state_outlier00"] = nss
        write_tsv(os.path.join(func, f"{base}_desc-confounds_timeseries.tsv"), table)
    print(f"{subjects} subjects in {root}: mean FD {', '.join(f'{m:.2f}' for m in movers)} (mover scale)")


if __name__ == "__main__":
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    main(sys.argv[1], int(sys.argv[2]) if len(sys.argv) == 3 else 30)
