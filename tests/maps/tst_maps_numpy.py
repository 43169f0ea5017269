#!/usr/bin/python3
"""Seed-to-voxel maps of weftmap-batch against numpy on a generated NIfTI
study: region means as seeds, the confound design (confounds, trend, cosine
high-pass) regressed out of seeds and voxels by least squares, Pearson per
protocol interval, Fisher z; the run's grid kept and NaN outside the mask.
Then the group maps against an independent numpy GLM, and the cluster-level
p values against a long numpy permutation run.

    tst_maps_numpy.py PATH/TO/weftmap-batch

Exit status 77 (skipped) without numpy or nibabel, 1 when a value disagrees.
"""

import csv
import glob
import json
import os
import subprocess
import sys
import tempfile

try:
    import nibabel as nib
    import numpy as np
    import scipy.stats as stats
    from scipy import ndimage
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

BATCH = sys.argv[1]
failures = []
SHAPE = (9, 8, 7)
T = 80
TR = 2.0
rng = np.random.default_rng(7)
AFFINE = np.array([[-3.0, 0, 0, 12], [0, 3.0, 0, -20], [0, 0, 3.2, -8], [0, 0, 0, 1]])


def check(ok, text):
    if not ok:
        failures.append(text)


def make_subject(root, name, effect):
    """A run with a planted network: seed A and the voxels of region 3 share a signal."""
    atlas = np.zeros(SHAPE, dtype=np.int16)
    atlas[0:3, 0:3, 0:3] = 1
    atlas[5:8, 0:3, 0:3] = 2
    atlas[0:4, 4:8, 3:7] = 3
    shared = rng.standard_normal(T)
    motion = np.cumsum(rng.standard_normal(T)) * 0.3
    data = 500 + 5 * rng.standard_normal(SHAPE + (T,))
    data[atlas == 1] += 4 * shared
    data[atlas == 3] += effect * shared
    data += 3 * motion  # every voxel moves
    data[8, 7, 6, :] = np.nan  # a voxel outside the brain
    data[8, 7, 5, 10] = np.inf  # one broken value
    os.makedirs(f"{root}/{name}", exist_ok=True)
    img = nib.Nifti1Image(data.astype(np.float32), AFFINE)
    img.header.set_xyzt_units("mm", "sec")
    img.header["pixdim"][4] = TR
    img.header["descrip"] = b"generated run"
    nib.save(img, f"{root}/{name}/bold.nii.gz")
    with open(f"{root}/{name}/confounds.tsv", "w") as f:
        f.write("trans_x\tnoise\n")
        for t in range(T):
            f.write(f"{motion[t]:.9g}\t{rng.standard_normal():.9g}\n")
    return atlas


def design_matrix(confounds, high_pass):
    t = np.arange(T)
    columns = [np.ones(T), confounds - confounds.mean(axis=0), t - t.mean()]
    K = int(np.floor(2 * T * TR * high_pass))
    columns += [np.cos(np.pi * (t + 0.5) * k / T) for k in range(1, K + 1)]
    return np.column_stack(columns)


def residual(X, Y):
    beta, *_ = np.linalg.lstsq(X, Y, rcond=None)
    return Y - X @ beta


def corr(x, y):
    x = x - x.mean(axis=0)
    y = y - y.mean()
    return (x.T @ y) / (np.linalg.norm(x, axis=0) * np.linalg.norm(y))


with tempfile.TemporaryDirectory() as root:
    effects = {"sub-01": 3, "sub-02": 2, "sub-03": 3.5, "sub-04": 0.5, "sub-05": 0.2, "sub-06": 0.0}
    atlas = None
    for name, effect in effects.items():
        atlas = make_subject(root, name, effect)
    nib.save(nib.Nifti1Image(atlas, AFFINE), f"{root}/atlas.nii.gz")
    with open(f"{root}/labels.tsv", "w") as f:
        f.write("index\tname\n1\tA\n2\tB\n3\tC\n")
    mask = np.zeros(SHAPE, dtype=np.uint8)
    mask[:, :, 1:] = 1
    nib.save(nib.Nifti1Image(mask, AFFINE), f"{root}/mask.nii.gz")
    with open(f"{root}/events.tsv", "w") as f:
        f.write("onset\tduration\ttrial_type\n")
        for block in range(4):
            f.write(f"{block * 40.0}\t20\t{'rest' if block % 2 == 0 else 'task'}\n")
    study = {
        "use_protocol": True,
        "denoise": {"confounds": ["trans_x", "noise"], "detrend": True, "high_pass_hz": 0.01},
        "maps": {"seeds": ["A", "B"], "mask": "mask.nii.gz", "fisher_z": True, "permutations": 500,
                 "cluster_threshold": 2.5},
        "groups": {"high": ["sub-01", "sub-02", "sub-03"], "low": ["sub-04", "sub-05", "sub-06"]},
        "subjects": [{"name": n, "bold": f"{n}/bold.nii.gz", "atlas": "atlas.nii.gz", "labels": "labels.tsv",
                      "events": "events.tsv", "confounds": f"{n}/confounds.tsv"} for n in effects],
    }
    json.dump(study, open(f"{root}/study.json", "w"))
    done = subprocess.run([BATCH, "run", "study.json", "out"], cwd=root, capture_output=True, text=True)
    if done.returncode != 0:
        print(done.stdout, done.stderr)
        sys.exit(1)

    segments = [(0, 10, "0_rest"), (20, 30, "1_task"), (40, 50, "2_rest"), (60, 70, "3_task")]
    subject_maps = {}
    for name in effects:
        data = nib.load(f"{root}/{name}/bold.nii.gz").get_fdata(dtype=np.float64)
        table = np.loadtxt(f"{root}/{name}/confounds.tsv", skiprows=1)
        X = design_matrix(table, 0.01)
        seeds = np.column_stack([np.nanmean(data[atlas == k], axis=0) for k in (1, 2)])
        seeds = residual(X, seeds)
        inside = (mask != 0) & np.all(np.isfinite(data), axis=3)
        voxels = residual(X, data[inside].T)
        for si, seed in enumerate("AB"):
            for first, end, segment in segments:
                path = f"{root}/out/{name}/maps/seed-{seed}_{segment}.nii.gz"
                img = nib.load(path)
                ours = np.asarray(img.dataobj)
                check(img.get_data_dtype() == np.float32 and ours.shape == SHAPE, f"{path}: not a float32 image on the grid")
                check(np.allclose(img.affine, AFFINE, atol=1e-5), f"{path}: the run's affine is not kept")
                expected = np.full(SHAPE, np.nan)
                expected[inside] = np.arctanh(corr(voxels[first:end], seeds[first:end, si]))
                both = np.isnan(ours) == np.isnan(expected)
                check(both.all(), f"{path}: NaN at {np.argwhere(~both)[:3].tolist()} differ from numpy's")
                worst = np.nanmax(np.abs(ours - expected))
                check(worst < 1e-5, f"{path}: differs from numpy by {worst:.3g}")
                subject_maps[(name, seed, segment)] = ours

    # Group maps: an independent GLM per voxel, by least squares.
    names = list(effects)
    for seed in "A":
        for segment in ("0_rest",):
            Y = np.stack([subject_maps[(n, seed, segment)] for n in names])
            ok = np.all(np.isfinite(Y), axis=0)
            y = Y[:, ok]
            # Two groups: the intercept and a group column; the contrast is the group difference.
            g = np.array([1, 1, 1, 0, 0, 0], dtype=float)
            X = np.column_stack([g, 1 - g])
            beta, *_ = np.linalg.lstsq(X, y, rcond=None)
            res = y - X @ beta
            dof = len(names) - 2
            sigma2 = (res ** 2).sum(axis=0) / dof
            c = np.array([1.0, -1.0])
            se = np.sqrt(sigma2 * (c @ np.linalg.inv(X.T @ X) @ c))
            t = (c @ beta) / se
            p = 2 * stats.t.sf(np.abs(t), dof)
            base = f"{root}/out/group-maps/seed-{seed}_{segment}_high-minus-low"
            ours_t = np.asarray(nib.load(base + "_t.nii.gz").dataobj)[ok]
            ours_p = np.asarray(nib.load(base + "_p.nii.gz").dataobj)[ok]
            check(np.max(np.abs(ours_t - t) / np.maximum(1, np.abs(t))) < 1e-4, f"{base}: t differs from numpy's GLM")
            check(np.max(np.abs(ours_p - p)) < 1e-5, f"{base}: p differs from numpy's GLM")
            # Benjamini-Hochberg over the mask's voxels.
            order = np.argsort(p)
            ranked = p[order] * len(p) / np.arange(1, len(p) + 1)
            q = np.minimum.accumulate(ranked[::-1])[::-1]
            expected_q = np.empty_like(q)
            expected_q[order] = np.minimum(q, 1)
            ours_q = np.asarray(nib.load(base + "_q.nii.gz").dataobj)[ok]
            check(np.max(np.abs(ours_q - expected_q)) < 1e-5, f"{base}: q differs from Benjamini-Hochberg")

            # One-sample: every subject's map against 0.
            one = f"{root}/out/group-maps/seed-{seed}_{segment}_all"
            t1 = y.mean(axis=0) / (y.std(axis=0, ddof=1) / np.sqrt(len(names)))
            ours_t1 = np.asarray(nib.load(one + "_t.nii.gz").dataobj)[ok]
            check(np.max(np.abs(ours_t1 - t1) / np.maximum(1, np.abs(t1))) < 1e-4, f"{one}: one-sample t differs from numpy's")

            # Cluster mass by permutation of the group labels: the largest
            # cluster's FWE p against a long numpy run.
            u = 2.5
            structure = np.ones((3, 3, 3))
            full = np.zeros(SHAPE)

            def t_map(labels):
                Xp = np.column_stack([labels, 1 - labels])
                b, *_ = np.linalg.lstsq(Xp, y, rcond=None)
                r = y - Xp @ b
                s = np.sqrt((r ** 2).sum(axis=0) / dof * (c @ np.linalg.inv(Xp.T @ Xp) @ c))
                return (c @ b) / s

            def masses(tv):
                out = []
                for sign in (1, -1):
                    full[:] = 0
                    full[ok] = sign * tv
                    labels, count = ndimage.label(full > u, structure=structure)
                    out += [((full - u) * (labels == k)).sum() for k in range(1, count + 1)]
                return out

            observed = masses(t)
            clusters = list(csv.DictReader(open(base + "_clusters.csv")))
            if observed:
                largest = max(observed)
                perm_rng = np.random.default_rng(1)
                null = []
                for _ in range(4000):
                    null.append(max(masses(t_map(perm_rng.permutation(g))), default=0.0))
                null = np.array(null)
                p_reference = (1 + (null >= largest - 1e-9).sum()) / (1 + len(null))
                ours = max(clusters, key=lambda row: float(row["mass"]))
                check(abs(float(ours["mass"]) - largest) < 1e-3 * max(1, largest),
                      f"{base}: the largest cluster's mass {ours['mass']} differs from numpy's {largest:.6g}")
                # 500 permutations against 4000: within three standard errors of both.
                error = 3 * np.sqrt(p_reference * (1 - p_reference) * (1 / 500 + 1 / 4000)) + 2 / 500
                check(abs(float(ours["p_fwe"]) - p_reference) <= error,
                      f"{base}: cluster p {ours['p_fwe']} against numpy's {p_reference:.4f} (within {error:.4f})")
            else:
                check(not clusters, f"{base}: clusters listed where numpy finds none")

    # A study's model applies to the group maps: covariates and F contrasts,
    # Freedman-Lane permutations for the cluster mass.
    ages = {"sub-01": 31, "sub-02": 47, "sub-03": 38, "sub-04": 52, "sub-05": 29, "sub-06": 44}
    with open(f"{root}/participants.tsv", "w") as f:
        f.write("participant_id\tgroup\tage\n")
        for n in names:
            f.write(f"{n}\t{'high' if effects[n] > 1 else 'low'}\t{ages[n]}\n")
    modelled = dict(study, model={"participants": "participants.tsv", "formula": "group + age",
                                  "contrasts": {"low-high": [0, 1, 0], "age": [0, 0, 1],
                                                "group or age": [[0, 1, 0], [0, 0, 1]]}})
    modelled.pop("groups")
    json.dump(modelled, open(f"{root}/model.json", "w"))
    done = subprocess.run([BATCH, "run", "model.json", "model-out"], cwd=root, capture_output=True, text=True)
    check(done.returncode == 0, f"the study with a model: exit {done.returncode}: {done.stderr.strip()[-300:]}")
    record = json.load(open(f"{root}/model-out/study-results.json"))["group_maps"]
    check([c["name"] for c in record.get("contrasts", [])] == ["age", "group or age", "low-high"],
          f"group_maps records the model's contrasts: {record.get('contrasts')}")
    Y = np.stack([subject_maps[(n, "A", "0_rest")] for n in names])
    ok = np.all(np.isfinite(Y), axis=0)
    y = Y[:, ok].astype(np.float64)
    low = np.array([effects[n] <= 1 for n in names], dtype=float)
    X = np.column_stack([np.ones(len(names)), low, [ages[n] for n in names]])
    beta, *_ = np.linalg.lstsq(X, y, rcond=None)
    dof = len(names) - 3
    sigma2 = ((y - X @ beta) ** 2).sum(axis=0) / dof
    inverse = np.linalg.inv(X.T @ X)
    base = f"{root}/model-out/group-maps/seed-A_0_rest"
    for name, column in (("low-high", 1), ("age", 2)):
        t = beta[column] / np.sqrt(sigma2 * inverse[column, column])
        ours = np.asarray(nib.load(f"{base}_{name}_t.nii.gz").dataobj)
        check(np.isnan(ours[~ok]).all(), f"{base}_{name}: values where a subject's map has none")
        check(np.max(np.abs(ours[ok] - t) / np.maximum(1, np.abs(t))) < 1e-4, f"{base}_{name}: t differs from numpy's GLM")
        p = 2 * stats.t.sf(np.abs(t), dof)
        check(np.max(np.abs(np.asarray(nib.load(f"{base}_{name}_p.nii.gz").dataobj)[ok] - p)) < 1e-5,
              f"{base}_{name}: p differs from Student's t with {dof} degrees of freedom")
    C = np.array([[0, 1, 0], [0, 0, 1]])
    effect = C @ beta
    F = np.einsum("iv,ij,jv->v", effect, np.linalg.inv(C @ inverse @ C.T), effect) / (2 * sigma2)
    ours = np.asarray(nib.load(f"{base}_group or age_t.nii.gz").dataobj)[ok]
    check(np.max(np.abs(ours - F) / np.maximum(1, F)) < 1e-4, f"{base}_group or age: F differs from numpy's")
    ours = np.asarray(nib.load(f"{base}_group or age_p.nii.gz").dataobj)[ok]
    check(np.max(np.abs(ours - stats.f.sf(F, 2, dof))) < 1e-5, f"{base}_group or age: p differs from scipy's F")
    design = list(csv.reader(open(f"{root}/model-out/group-maps/seed-A_0_rest_design.csv")))
    check(design[0] == ["subject", "intercept", "group[low]", "age"] and len(design) == 7,
          f"the design beside the maps: {design[:2]}")

    # The age contrast's cluster p against a long numpy Freedman-Lane run:
    # the residuals after the nuisance (intercept and group) permuted.
    u = 2.5
    structure = np.ones((3, 3, 3))
    full = np.zeros(SHAPE)
    c = np.array([0.0, 0.0, 1.0])

    def t_of(values):
        b, *_ = np.linalg.lstsq(X, values, rcond=None)
        s2 = ((values - X @ b) ** 2).sum(axis=0) / dof
        return b[2] / np.sqrt(s2 * inverse[2, 2])

    def masses_of(tv):
        out = []
        for sign in (1, -1):
            full[:] = 0
            full[ok] = sign * tv
            labels, count = ndimage.label(full > u, structure=structure)
            out += [((full - u) * (labels == k)).sum() for k in range(1, count + 1)]
        return out

    Z = X[:, :2]
    nuisance_fit = Z @ np.linalg.lstsq(Z, y, rcond=None)[0]
    residuals = y - nuisance_fit
    observed = masses_of(t_of(y))
    clusters = list(csv.DictReader(open(f"{base}_age_clusters.csv")))
    if observed:
        largest = max(observed)
        perm_rng = np.random.default_rng(3)
        null = np.array([max(masses_of(t_of(nuisance_fit + residuals[perm_rng.permutation(len(names))])), default=0.0)
                         for _ in range(4000)])
        p_reference = (1 + (null >= largest - 1e-9).sum()) / (1 + len(null))
        ours = max(clusters, key=lambda row: float(row["mass"]))
        check(abs(float(ours["mass"]) - largest) < 1e-3 * max(1, largest),
              f"{base}_age: the largest cluster's mass {ours['mass']} differs from numpy's {largest:.6g}")
        error = 3 * np.sqrt(p_reference * (1 - p_reference) * (1 / 500 + 1 / 4000)) + 2 / 500
        print(f"age's largest cluster: mass {largest:.4g}, p {ours['p_fwe']} (numpy's Freedman-Lane {p_reference:.4f})")
        check(abs(float(ours["p_fwe"]) - p_reference) <= error,
              f"{base}_age: cluster p {ours['p_fwe']} against numpy's Freedman-Lane {p_reference:.4f} (within {error:.4f})")
    else:
        check(not clusters, f"{base}_age: clusters listed where numpy finds none")

    # A model of a group column is the two groups' shorthand: the same maps.
    grouped = dict(study, model={"participants": "participants.tsv", "columns": ["group"],
                                 "contrasts": {"high-low": [0, -1]}})
    grouped.pop("groups")
    json.dump(grouped, open(f"{root}/grouped.json", "w"))
    done = subprocess.run([BATCH, "run", "grouped.json", "grouped-out"], cwd=root, capture_output=True, text=True)
    check(done.returncode == 0, f"the study with a group column: exit {done.returncode}: {done.stderr.strip()[-300:]}")
    for suffix in ("t", "p", "q", "clusterp"):
        shorthand = np.asarray(nib.load(f"{root}/out/group-maps/seed-A_0_rest_high-minus-low_{suffix}.nii.gz").dataobj)
        model_map = np.asarray(nib.load(f"{root}/grouped-out/group-maps/seed-A_0_rest_high-low_{suffix}.nii.gz").dataobj)
        check(np.array_equal(shorthand, model_map, equal_nan=True),
              f"the group column's {suffix} map differs from the two groups' (at most {np.nanmax(np.abs(shorthand - model_map)):.3g})")

    # Refusals: each study is refused, its one line naming the place or file.
    bad_mask = np.zeros((4, 4, 4), np.uint8)
    bad_mask[0, 0, 0] = 1
    nib.save(nib.Nifti1Image(bad_mask, AFFINE), f"{root}/small-mask.nii.gz")
    nib.save(nib.Nifti1Image(np.zeros(SHAPE, np.uint8), AFFINE), f"{root}/empty-mask.nii.gz")
    cases = [
        ({"seeds": ["A"], "colour": 1}, 2, 'unknown key "colour"'),
        ({"seeds": []}, 2, '"maps"."seeds": expected a non-empty list of region names'),
        ({"seeds": ["A", "A"]}, 2, '"A" is listed twice'),
        ({"seeds": ["A"], "cluster_threshold": 0}, 2, "expected a t above 0"),
        ({"seeds": ["A"], "permutations": 1.5}, 2, "expected a whole number from 0"),
        ({"seeds": ["Z"]}, 1, '"maps" names the seed "Z", which is no region; the regions are A, B, C'),
        ({"seeds": ["A"], "mask": "small-mask.nii.gz"}, 1, "small-mask.nii.gz: its grid"),
        ({"seeds": ["A"], "mask": "empty-mask.nii.gz"}, 1, "empty-mask.nii.gz: holds no voxel that is not 0"),
    ]
    for maps, status, phrase in cases:
        bad = dict(study, maps=maps, subjects=study["subjects"][:1])
        bad.pop("groups")
        json.dump(bad, open(f"{root}/bad.json", "w"))
        done = subprocess.run([BATCH, "run", "bad.json", "bad-out"], cwd=root, capture_output=True, text=True)
        check(done.returncode == status and phrase in done.stderr,
              f"maps {maps}: exit {done.returncode}, expected {status} with {phrase!r}: {done.stderr.strip()[-300:]}")
    # One subject leaves the one-sample model no degree of freedom.
    few = dict(study, subjects=study["subjects"][:1])
    few.pop("groups")
    json.dump(few, open(f"{root}/few.json", "w"))
    done = subprocess.run([BATCH, "run", "few.json", "few-out"], cwd=root, capture_output=True, text=True)
    check(done.returncode != 0 and "group maps: seed A" in done.stderr and "no degree of freedom" in done.stderr,
          f"one subject: exit {done.returncode}: {done.stderr.strip()[-300:]}")

    # A model within subjects is not applied to the maps: the one-sample maps, said so.
    within = dict(study, model={"within": "condition", "conditions": ["task", "rest"]})
    within.pop("groups")
    json.dump(within, open(f"{root}/within.json", "w"))
    done = subprocess.run([BATCH, "run", "within.json", "within-out"], cwd=root, capture_output=True, text=True)
    check(done.returncode == 0, f"the study with a model within subjects: exit {done.returncode}: {done.stderr.strip()[-300:]}")
    if done.returncode == 0:
        record = json.load(open(f"{root}/within-out/study-results.json"))["group_maps"]
        check("within subjects" in record.get("model", ""), f"group_maps says the model is within subjects: {record}")
        produced = sorted(os.path.basename(p) for p in glob.glob(f"{root}/within-out/group-maps/seed-A_0_rest_*_t.nii.gz"))
        check(produced == ["seed-A_0_rest_all_t.nii.gz"], f"the maps of a model within subjects: {produced}")
        one_sample = np.asarray(nib.load(f"{root}/out/group-maps/seed-A_0_rest_all_t.nii.gz").dataobj)
        check(np.array_equal(np.asarray(nib.load(f"{root}/within-out/group-maps/seed-A_0_rest_all_t.nii.gz").dataobj),
                             one_sample, equal_nan=True), "the one-sample maps differ under a model within subjects")

    # A contrast named as the one-sample maps would overwrite them.
    clash = dict(study, model={"participants": "participants.tsv", "formula": "group + age",
                               "contrasts": {"all": [0, 1, 0]}})
    clash.pop("groups")
    json.dump(clash, open(f"{root}/clash.json", "w"))
    done = subprocess.run([BATCH, "run", "clash.json", "clash-out"], cwd=root, capture_output=True, text=True)
    check(done.returncode == 1 and "contrast all: its maps would take the names of the one-sample maps" in done.stderr
          and not os.path.exists(f"{root}/clash-out/study-results.json"),
          f"a contrast named all: exit {done.returncode}: {done.stderr.strip()[-300:]}")

for failure in failures:
    print(failure)
print(f"{0 if failures else 1} passed, {len(failures)} failed")
sys.exit(1 if failures else 0)
