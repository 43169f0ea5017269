#!/usr/bin/python3
"""Region means of surface runs (GIFTI pairs and CIFTI-2) as weftmap-batch
computes them, against nibabel's reading of the same files, and the seed maps
against numpy's correlation of the same time courses.

    tst_surface_nibabel.py PATH/TO/weftmap-surface-example PATH/TO/weftmap-batch

Exit status 77 (skipped) without numpy or nibabel, 1 when a value disagrees.
"""

import csv
import json
import os
import subprocess
import sys
import tempfile

try:
    import nibabel as nib
    import numpy as np
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

EXAMPLE, BATCH = sys.argv[1], sys.argv[2]
failures = []


def run(*args, cwd):
    done = subprocess.run(args, cwd=cwd, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout, done.stderr)
        sys.exit(1)
    return done


def series_csv(path):
    with open(path) as f:
        return np.array([[float(x) for x in row] for row in csv.reader(f)])


def gifti_means(root, subject):
    """Means over each hemisphere's labelled vertices, regions named as the tool names them."""
    means, names = [], []
    for side in "LR":
        labels = nib.load(f"{root}/atlas/atlas-demo_hemi-{side}.label.gii")
        keys = labels.darrays[0].data
        table = labels.labeltable.get_labels_as_dict()
        data = nib.load(f"{root}/sub-{subject}/func/sub-{subject}_task-rest_hemi-{side}_space-ico2_bold.func.gii").agg_data()
        for key in sorted(k for k in table if k != 0):
            means.append(data[keys == key].astype(np.float64).mean(axis=0))
            names.append(f"{side}_{table[key]}")
    return np.array(means), names


def cifti_means(root, subject):
    img = nib.load(f"{root}/sub-{subject}/func/sub-{subject}_task-rest_space-ico2_bold.dtseries.nii")
    data = np.asarray(img.dataobj, dtype=np.float64)  # volumes x grayordinates
    dlabel = nib.load(f"{root}/atlas/atlas-demo.dlabel.nii")
    keys = np.asarray(dlabel.dataobj)[0]
    table = dlabel.header.get_axis(0).label[0]
    # The run and the atlas hold the same brain models here, in the same order.
    assert img.header.get_axis(1) == dlabel.header.get_axis(1)
    order = sorted(k for k in table if k != 0)
    return np.array([data[:, keys == k].mean(axis=1) for k in order]), [table[k][0] for k in order]


maps_of = {}
with tempfile.TemporaryDirectory() as root:
    run(EXAMPLE, root, cwd=root)
    for form, atlas in (("gifti", ["atlas/atlas-demo_hemi-L.label.gii", "atlas/atlas-demo_hemi-R.label.gii"]),
                        ("cifti", ["atlas/atlas-demo.dlabel.nii"])):
        args = [BATCH, "bids", ".", "-o", f"{form}.json"]
        for a in atlas:
            args += ["--atlas", a]
        run(*args, cwd=root)
        study = json.load(open(f"{root}/{form}.json"))
        study["maps"] = {"seeds": ["L_PCC"], "mask": "atlas", "fisher_z": False}
        json.dump(study, open(f"{root}/{form}.json", "w"))
        run(BATCH, "run", f"{form}.json", f"out-{form}", cwd=root)
        for subject in ("01", "02"):
            folder = f"{root}/out-{form}/sub-{subject}_task-rest"
            ours = series_csv(f"{folder}/timeseries.csv")
            reference, names = (gifti_means if form == "gifti" else cifti_means)(root, subject)
            record = json.load(open(f"{folder}/subject.json"))
            labels = [seed["label"] for seed in record["seeds"]]
            if labels != names:
                failures.append(f"{form} sub-{subject}: regions {labels}, nibabel {names}")
                continue
            # timeseries.csv holds single precision.
            worst = np.max(np.abs(ours - reference) / np.maximum(np.abs(reference), 1))
            if not worst < 1e-6:
                failures.append(f"{form} sub-{subject}: region means differ from nibabel's by {worst:.3g}")
            # The seed map: Pearson of every labelled grayordinate with the seed's mean.
            seed = reference[names.index("L_PCC")]
            if form == "gifti":
                mapped = np.concatenate([nib.load(f"{folder}/maps/seed-L_PCC_run_hemi-{s}.func.gii").agg_data()
                                         for s in "LR"])
                data = np.concatenate([nib.load(f"{root}/sub-{subject}/func/sub-{subject}_task-rest_hemi-{s}_space-ico2_bold.func.gii").agg_data()
                                       for s in "LR"]).astype(np.float64)
                keys = np.concatenate([nib.load(f"{root}/atlas/atlas-demo_hemi-{s}.label.gii").darrays[0].data for s in "LR"])
            else:
                mapped = np.asarray(nib.load(f"{folder}/maps/seed-L_PCC_run.dscalar.nii").dataobj)[0]
                data = np.asarray(nib.load(f"{root}/sub-{subject}/func/sub-{subject}_task-rest_space-ico2_bold.dtseries.nii").dataobj,
                                  dtype=np.float64).T
                keys = np.asarray(nib.load(f"{root}/atlas/atlas-demo.dlabel.nii").dataobj)[0]
            inside = keys != 0
            d = data - data.mean(axis=1, keepdims=True)
            s = seed - seed.mean()
            expected = (d @ s) / (np.linalg.norm(d, axis=1) * np.linalg.norm(s))
            if not np.all(np.isnan(mapped[~inside])):
                failures.append(f"{form} sub-{subject}: the map is not NaN outside the mask")
            worst = np.max(np.abs(mapped[inside] - expected[inside]))
            if not worst < 1e-5:
                failures.append(f"{form} sub-{subject}: the seed map differs from numpy's by {worst:.3g}")
            maps_of.setdefault(form, []).append(mapped)
        # The group's one-sample maps: t of the two subjects' maps (r here), and its q.
        y = np.stack(maps_of[form]).astype(np.float64)
        ok = np.all(np.isfinite(y), axis=0)
        t = y[:, ok].mean(axis=0) / (y[:, ok].std(axis=0, ddof=1) / np.sqrt(len(y)))
        base = f"{root}/out-{form}/group-maps/seed-L_PCC_run_all_t"
        if form == "gifti":
            ours = np.concatenate([nib.load(f"{base}_hemi-{s}.func.gii").agg_data() for s in "LR"])
        else:
            ours = np.asarray(nib.load(f"{base}.dscalar.nii").dataobj)[0]
        if not (np.all(np.isnan(ours[~ok])) and np.max(np.abs(ours[ok] - t) / np.maximum(1, np.abs(t))) < 1e-4):
            failures.append(f"{form}: the group's one-sample t differs from numpy's")

    # A hemisphere without its partner is named, and nothing is written.
    os.remove(f"{root}/sub-02/func/sub-02_task-rest_hemi-R_space-ico2_bold.func.gii")
    done = subprocess.run([BATCH, "bids", ".", "--atlas", "atlas/atlas-demo_hemi-L.label.gii", "--atlas",
                           "atlas/atlas-demo_hemi-R.label.gii", "-o", "lone.json"], cwd=root, capture_output=True, text=True)
    if done.returncode != 1 or "has no file of the other hemisphere" not in done.stderr or os.path.exists(f"{root}/lone.json"):
        failures.append(f"bids with one hemisphere: exit {done.returncode}: {done.stderr.strip()}")

for failure in failures:
    print(failure)
print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
