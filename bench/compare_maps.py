#!/usr/bin/python3
"""Seed-to-voxel maps and CIFTI parcel means: weftmap against nibabel + numpy.

    bench/compare_maps.py [BUILD_DIR] [--repeat N] [--only maps|parcels]

Writes (once, into BUILD_DIR/bench-data) with nibabel:

  * a 100 x 80 x 25 x 300 float32 run as .nii.gz (200,000 voxels, every one
    in one of 20 parcels of a label atlas);
  * a CIFTI-2 dense time series of 91,282 grayordinates x 1200 volumes (fsLR
    32k: 29,696 + 29,716 cortical vertices and 31,870 subcortical voxels) and
    a 400-parcel dlabel of the two cortices.

Then, each route in its own process (peak memory its own), alternating rounds,
best of --repeat:

  * maps, weftmap:  bench_maps seedmaps: one streamed pass over the run (isa-l
                    inflating on a second thread), the 10 seeds' means and the
                    voxels' sums in double precision; and the run only inflated.
  * maps, nibabel:  nib.load + np.asanyarray(dataobj), the mask, the seeds'
                    means (np.add.reduceat in float64), every voxel centred and
                    correlated with the seeds in float64 (one BLAS product).
  * parcels, weftmap: bench_maps parcels: CiftiLib's header and rows, sums in
                    double precision.
  * parcels, nibabel: nib.load + np.asanyarray(dataobj) of both files, the
                    grayordinates matched to the dlabel's vertices, and the
                    means by np.add.reduceat in float64 over the sorted rows.

Prints seconds, peak resident memory and the agreement of both routes.
numpy's BLAS runs with its default threads, OPENBLAS_CORETYPE and
OPENBLAS_L2_SIZE unset for this script alone.
"""

import os
import sys

_BLAS_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
if any(v in os.environ for v in _BLAS_OVERRIDES):
    env = {k: v for k, v in os.environ.items() if k not in _BLAS_OVERRIDES}
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

import argparse
import json
import subprocess
import time

import numpy as np

SHAPE = (100, 80, 25)
VOLUMES = 300
PARCELS = 20
SEEDS = 10
CIFTI_VOLUMES = 1200


def make_nifti(folder):
    import nibabel as nib
    bold = os.path.join(folder, "maps-bold.nii.gz")
    atlas = os.path.join(folder, "maps-atlas.nii.gz")
    labels = os.path.join(folder, "maps-atlas.tsv")
    if all(os.path.exists(p) for p in (bold, atlas, labels)):
        return bold, atlas, labels
    rng = np.random.default_rng(11)
    affine = np.diag([2.0, 2.0, 2.0, 1.0])
    x = np.arange(SHAPE[0])[:, None, None] * np.ones(SHAPE)
    parcel = (1 + (x // (SHAPE[0] / PARCELS))).astype(np.int16)
    nib.save(nib.Nifti1Image(parcel, affine), atlas)
    with open(labels, "w") as f:
        f.write("index\tname\n" + "".join(f"{r}\tparcel_{r:02d}\n" for r in range(1, PARCELS + 1)))
    signals = rng.standard_normal((PARCELS + 1, VOLUMES)).astype(np.float32)
    data = np.empty(SHAPE + (VOLUMES,), np.float32)
    for t in range(VOLUMES):
        data[..., t] = 1000 + 10 * rng.standard_normal(SHAPE, dtype=np.float32) + 6 * signals[parcel, t]
    img = nib.Nifti1Image(data, affine)
    img.header["pixdim"][4] = 2.0
    nib.save(img, bold)
    return bold, atlas, labels


def make_cifti(folder):
    import nibabel as nib
    from nibabel import cifti2
    dtseries = os.path.join(folder, "parcels-bold.dtseries.nii")
    dlabel = os.path.join(folder, "parcels-atlas.dlabel.nii")
    if os.path.exists(dtseries) and os.path.exists(dlabel):
        return dtseries, dlabel
    rng = np.random.default_rng(12)
    mesh = 32492
    left = np.sort(rng.choice(mesh, 29696, replace=False))
    right = np.sort(rng.choice(mesh, 29716, replace=False))
    mask = np.zeros((91, 109, 91), bool)
    mask.reshape(-1)[rng.choice(mask.size, 31870, replace=False)] = True
    affine = np.array([[-2, 0, 0, 90], [0, 2, 0, -126], [0, 0, 2, -72], [0, 0, 0, 1]], float)
    models = (cifti2.BrainModelAxis.from_surface(left, mesh, "CortexLeft")
              + cifti2.BrainModelAxis.from_surface(right, mesh, "CortexRight")
              + cifti2.BrainModelAxis.from_mask(mask, "Thalamus_Left", affine))
    series = cifti2.SeriesAxis(0, 0.72, CIFTI_VOLUMES, "second")
    g = len(models)
    data = np.empty((CIFTI_VOLUMES, g), np.float32)
    for start in range(0, CIFTI_VOLUMES, 100):
        data[start:start + 100] = 1000 + 10 * rng.standard_normal((100, g), dtype=np.float32)
    nib.save(cifti2.Cifti2Image(data, header=(series, models)), dtseries)
    # 400 parcels over both whole meshes, vertex by vertex in blocks.
    cortex = (cifti2.BrainModelAxis.from_surface(np.arange(mesh), mesh, "CortexLeft")
              + cifti2.BrainModelAxis.from_surface(np.arange(mesh), mesh, "CortexRight"))
    keys = np.concatenate([1 + (np.arange(mesh) * 200) // mesh, 201 + (np.arange(mesh) * 200) // mesh])
    table = {0: ("???", (0, 0, 0, 0))}
    table.update({k: (f"parcel_{k:03d}", (1, 0, 0, 1)) for k in range(1, 401)})
    labels = cifti2.LabelAxis(["parcels"], [table])
    nib.save(cifti2.Cifti2Image(keys[None, :].astype(np.float32), header=(labels, cortex)), dlabel)
    return dtseries, dlabel


MAPS_PEER = r"""
import json, sys, time
import numpy as np, nibabel as nib
bold, atlas, seeds_count, out = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
t0 = time.perf_counter()
run = np.asanyarray(nib.load(bold).dataobj)
labels = np.asanyarray(nib.load(atlas).dataobj).astype(np.int64).reshape(-1, order="F")
flat = run.reshape(-1, run.shape[3], order="F")
inside = np.flatnonzero(labels > 0)
voxels = flat[inside].astype(np.float64)
keys = labels[inside]
seeds = np.stack([voxels[keys == k].mean(axis=0) for k in range(1, seeds_count + 1)], axis=1)
voxels -= voxels.mean(axis=1, keepdims=True)
seeds -= seeds.mean(axis=0)
r = (voxels @ seeds) / np.outer(np.linalg.norm(voxels, axis=1), np.linalg.norm(seeds, axis=0))
t1 = time.perf_counter()
r.T.astype("<f4").tofile(out)
peak = [l for l in open("/proc/self/status") if l.startswith("VmHWM:")][0].split()[1]
print(json.dumps({"seconds": t1 - t0, "peak_kib": int(peak)}))
"""

PARCELS_PEER = r"""
import json, sys, time
import numpy as np, nibabel as nib
dtseries, dlabel, out = sys.argv[1:4]
t0 = time.perf_counter()
run = nib.load(dtseries)
data = np.asanyarray(run.dataobj)
atlas = nib.load(dlabel)
keys = np.asanyarray(atlas.dataobj)[0].astype(np.int64)
# Each grayordinate's key, by structure and vertex.
models = run.header.get_axis(1)
labelled = atlas.header.get_axis(1)
key_of = np.zeros(len(models), np.int64)
for name, rows, model in models.iter_structures():
    for lname, lrows, lmodel in labelled.iter_structures():
        if lname == name:
            lookup = np.zeros(lmodel.nvertices[name], np.int64)
            lookup[lmodel.vertex] = keys[lrows]
            key_of[rows] = lookup[model.vertex]
order = np.flatnonzero(key_of > 0)
order = order[np.argsort(key_of[order], kind="stable")]
sorted_keys = key_of[order]
starts = np.flatnonzero(np.r_[True, sorted_keys[1:] != sorted_keys[:-1]])
sums = np.add.reduceat(data[:, order], starts, axis=1, dtype=np.float64)
means = sums / np.diff(np.r_[starts, len(order)])
t1 = time.perf_counter()
means.astype("<f8").tofile(out)
peak = [l for l in open("/proc/self/status") if l.startswith("VmHWM:")][0].split()[1]
print(json.dumps({"seconds": t1 - t0, "peak_kib": int(peak)}))
"""


def run_json(cmd):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def alternate(commands, repeat):
    """Best of `repeat` rounds, the routes taking turns within each round."""
    results = {name: [] for name in commands}
    for _ in range(repeat):
        for name, cmd in commands.items():
            results[name].append(run_json(cmd))
    return {name: min(r, key=lambda x: x["seconds"]) for name, r in results.items()}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build/release")
    parser.add_argument("--repeat", type=int, default=3)
    parser.add_argument("--only", choices=("maps", "parcels"))
    args = parser.parse_args()
    tool = os.path.join(args.build, "bin", "bench_maps")
    folder = os.path.join(args.build, "bench-data")
    os.makedirs(folder, exist_ok=True)
    mib = lambda kib: kib / 1024
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; best of {args.repeat}")

    if args.only in (None, "maps"):
        bold, atlas, labels = make_nifti(folder)
        ours_out, peer_out = os.path.join(folder, "maps-weftmap.f4"), os.path.join(folder, "maps-numpy.f4")
        best = alternate({
            "ours": [tool, "seedmaps", bold, atlas, labels, str(SEEDS), "--out", ours_out],
            "inflate": [tool, "seedmaps", bold, atlas, labels, str(SEEDS), "--inflate-only"],
            "peer": [sys.executable, "-c", MAPS_PEER, bold, atlas, str(SEEDS), peer_out],
        }, args.repeat)
        uncompressed = np.prod(SHAPE) * VOLUMES * 4
        diff = np.nanmax(np.abs(np.fromfile(ours_out, "<f4") - np.fromfile(peer_out, "<f4")))
        print(f"\nseed-to-voxel maps: {SEEDS} seeds, {np.prod(SHAPE)} voxels x {VOLUMES} volumes "
              f"({os.path.getsize(bold) / 1e6:.0f} MB .nii.gz, {uncompressed / 2**20:.0f} MiB inflated)")
        print(f"{'route':44s} {'seconds':>8s} {'peak MiB':>9s}")
        for name, text in (("ours", "weftmap (one pass, isa-l)"), ("inflate", "weftmap, inflating only"),
                           ("peer", "nibabel + numpy (float64)")):
            print(f"{text:44s} {best[name]['seconds']:8.2f} {mib(best[name]['peak_kib']):9.0f}")
        print(f"speed-up over nibabel + numpy: {best['peer']['seconds'] / best['ours']['seconds']:.1f}x; beyond "
              f"inflating: {best['ours']['seconds'] - best['inflate']['seconds']:.2f} s; peak memory "
              f"{best['ours']['peak_kib'] * 1024 / uncompressed:.3f} of the inflated run; largest difference {diff:.2g}")

    if args.only in (None, "parcels"):
        dtseries, dlabel = make_cifti(folder)
        ours_out, peer_out = os.path.join(folder, "parcels-weftmap.f8"), os.path.join(folder, "parcels-numpy.f8")
        best = alternate({
            "ours": [tool, "parcels", dtseries, dlabel, "--out", ours_out],
            "peer": [sys.executable, "-c", PARCELS_PEER, dtseries, dlabel, peer_out],
        }, args.repeat)
        ours = np.fromfile(ours_out, "<f8").reshape(400, CIFTI_VOLUMES)  # column-major volumes x regions
        peer = np.fromfile(peer_out, "<f8").reshape(CIFTI_VOLUMES, 400).T
        diff = np.abs(ours - peer).max()
        print(f"\nCIFTI parcels: 91282 grayordinates x {CIFTI_VOLUMES} volumes "
              f"({os.path.getsize(dtseries) / 1e6:.0f} MB dtseries) into 400 parcels")
        print(f"{'route':44s} {'seconds':>8s} {'peak MiB':>9s}")
        for name, text in (("ours", "weftmap (CiftiLib rows, double sums)"), ("peer", "nibabel + numpy (reduceat, float64)")):
            print(f"{text:44s} {best[name]['seconds']:8.2f} {mib(best[name]['peak_kib']):9.0f}")
        print(f"speed-up over nibabel + numpy: {best['peer']['seconds'] / best['ours']['seconds']:.1f}x; "
              f"largest difference {diff:.2g}")


if __name__ == "__main__":
    main()
