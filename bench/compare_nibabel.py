#!/usr/bin/python3
"""Region means of a NIfTI run: weftmap's reader against nibabel + numpy.

    bench/compare_nibabel.py [BUILD_DIR] [--volumes N] [--repeat N]

Writes (once, into BUILD_DIR/bench-data) a 97 x 115 x 97 x N float32 run as
.nii.gz with nibabel's default compression, and a 400-label atlas on its grid
(parcels grown from random seeds inside an ellipsoid brain). Then, each in its
own process so that peak memory is its own:

  * weftmap:    bench_nifti_regions (isa-l inflater, then zlib), and the run
                only inflated (the share of decompression);
  * nibabel:    nib.load + np.asanyarray(dataobj), then the region means of
                the voxels sorted by label with np.add.reduceat in float64
                (NaN voxels are not handled on this side, which favours it);
  * streamed:   what an expert writes for speed: the run inflated by igzip
                (isa-l, Debian's isal) into a pipe, read one volume at a time
                and summed per label with np.bincount in float64, so the run
                is never whole in memory.

Prints the median and the minimum of --repeat runs of each (the routes
alternate within every round), the ratios, the peak resident memory against
the size of the uncompressed run, and checks that all give the same means.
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

SHAPE = (97, 115, 97)
REGIONS = 400


def make_dataset(folder, volumes):
    import nibabel as nib
    bold = os.path.join(folder, f"sub-bench_task-rest_bold-{volumes}.nii.gz")
    atlas = os.path.join(folder, "atlas-400.nii.gz")
    labels = os.path.join(folder, "atlas-400.tsv")
    if os.path.exists(bold) and os.path.exists(atlas) and os.path.exists(labels):
        return bold, atlas, labels
    os.makedirs(folder, exist_ok=True)
    rng = np.random.default_rng(2024)
    affine = np.array([[-2, 0, 0, 96], [0, 2, 0, -132], [0, 0, 2, -78], [0, 0, 0, 1]], float)
    axes = [np.linspace(-1, 1, n) for n in SHAPE]
    x, y, z = np.meshgrid(*axes, indexing="ij")
    brain = (x / 0.8) ** 2 + (y / 0.85) ** 2 + (z / 0.75) ** 2 < 1
    inside = np.argwhere(brain)
    seeds = inside[rng.choice(len(inside), REGIONS, replace=False)]
    # Nearest seed, in blocks to keep memory small.
    parcel = np.zeros(len(inside), np.int32)
    for start in range(0, len(inside), 65536):
        block = inside[start:start + 65536]
        d = ((block[:, None, :] - seeds[None, :, :]) ** 2).sum(axis=2)
        parcel[start:start + 65536] = d.argmin(axis=1) + 1
    labelled = np.zeros(SHAPE, np.int16)
    labelled[tuple(inside.T)] = parcel
    img = nib.Nifti1Image(labelled, affine)
    img.header.set_xyzt_units("mm")
    nib.save(img, atlas)
    with open(labels, "w") as f:
        f.write("index\tname\n")
        for r in range(1, REGIONS + 1):
            f.write(f"{r}\tparcel_{r:03d}\n")

    base = (800 + 300 * np.cos(3 * x) * np.sin(2 * y)).astype(np.float32)
    signals = rng.standard_normal((REGIONS + 1, volumes)).astype(np.float32)
    # Written volume by volume as nib.save writes it (header, then the data
    # at byte 352, gzip level 1), so that a long run needs no room for all of it.
    header = nib.Nifti1Header()
    header.set_data_shape(SHAPE + (volumes,))
    header.set_data_dtype(np.float32)
    header.set_qform(affine, code=2)
    header.set_sform(affine, code=2)
    header.set_xyzt_units("mm", "sec")
    header["pixdim"][4] = 2.0
    header["vox_offset"] = 352
    import gzip
    with gzip.open(bold + ".part", "wb", compresslevel=1) as f:
        f.write(header.binaryblock + b"\0\0\0\0")
        for t in range(volumes):
            v = base * (1 + 0.01 * rng.standard_normal(SHAPE, dtype=np.float32))
            v += 5 * signals[labelled, t]
            v[~brain] = 0
            f.write(np.asfortranarray(v).tobytes(order="F"))
    os.replace(bold + ".part", bold)
    return bold, atlas, labels


NIBABEL_ROUTE = r"""
import json, sys, time
import numpy as np, nibabel as nib
bold, atlas, means_out = sys.argv[1:4]
t0 = time.perf_counter()
run = np.asanyarray(nib.load(bold).dataobj)
t1 = time.perf_counter()
labels = np.asanyarray(nib.load(atlas).dataobj).astype(np.int64).reshape(-1, order="F")
flat = run.reshape(-1, run.shape[3], order="F")
voxels = np.flatnonzero(labels > 0)
voxels = voxels[np.argsort(labels[voxels], kind="stable")]
sorted_labels = labels[voxels]
starts = np.flatnonzero(np.r_[True, sorted_labels[1:] != sorted_labels[:-1]])
sums = np.add.reduceat(flat[voxels], starts, axis=0, dtype=np.float64)
counts = np.diff(np.r_[starts, len(voxels)])
means = sums / counts[:, None]
t2 = time.perf_counter()
means.astype("<f8").tofile(means_out)
peak = [l for l in open("/proc/self/status") if l.startswith("VmHWM:")][0].split()[1]
print(json.dumps({"seconds": t2 - t0, "load_seconds": t1 - t0, "peak_kib": int(peak)}))
"""


STREAMED_ROUTE = r"""
import json, subprocess, sys, time
import numpy as np, nibabel as nib
bold, atlas, means_out = sys.argv[1:4]
t0 = time.perf_counter()
header = nib.load(bold).header
shape = header.get_data_shape()
offset = int(header["vox_offset"])
labels = np.asanyarray(nib.load(atlas).dataobj).astype(np.int64).reshape(-1, order="F")
regions = int(labels.max())
counts = np.bincount(labels, minlength=regions + 1)[1:]
volume = int(np.prod(shape[:3])) * 4
inflate = subprocess.Popen(["igzip", "-dc", bold], stdout=subprocess.PIPE, bufsize=1 << 20)
inflate.stdout.read(offset)
sums = np.empty((regions, shape[3]))
for t in range(shape[3]):
    values = np.frombuffer(inflate.stdout.read(volume), dtype="<f4")
    sums[:, t] = np.bincount(labels, weights=values, minlength=regions + 1)[1:]
inflate.wait()
means = sums / counts[:, None]
t2 = time.perf_counter()
means.astype("<f8").tofile(means_out)
peak = [l for l in open("/proc/self/status") if l.startswith("VmHWM:")][0].split()[1]
print(json.dumps({"seconds": t2 - t0, "load_seconds": 0.0, "peak_kib": int(peak)}))
"""


def run_json(cmd):
    out = subprocess.run(cmd, check=True, capture_output=True, text=True).stdout
    return json.loads(out.strip().splitlines()[-1])


def rounds(commands, repeat):
    """Each command once per round, in an order that alternates between rounds;
    per command the run of median time with "min_seconds" beside it."""
    results = {name: [] for name in commands}
    names = list(commands)
    for r in range(repeat):
        for name in (names if r % 2 == 0 else names[::-1]):
            results[name].append(run_json(commands[name]))
    out = {}
    for name, runs in results.items():
        runs.sort(key=lambda x: x["seconds"])
        middle = dict(runs[len(runs) // 2])
        middle["min_seconds"] = runs[0]["seconds"]
        out[name] = middle
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--volumes", type=int, default=300)
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()

    args.build = os.path.abspath(args.build)
    tool = os.path.join(args.build, "bin", "bench_nifti_regions")
    if not os.path.exists(tool):
        sys.exit(f"{tool} is missing: build first")
    folder = os.path.join(args.build, "bench-data")
    t = time.perf_counter()
    bold, atlas, labels = make_dataset(folder, args.volumes)
    print(f"dataset: {bold} ({os.path.getsize(bold) / 1e6:.0f} MB compressed; "
          f"{time.perf_counter() - t:.0f} s to make or find)")
    uncompressed = np.prod(SHAPE) * args.volumes * 4

    ours_means = os.path.join(folder, "means-weftmap.f8")
    peer_means = os.path.join(folder, "means-nibabel.f8")
    streamed_means = os.path.join(folder, "means-streamed.f8")
    got = rounds({
        "isal": [tool, bold, atlas, labels, "--means", ours_means],
        "zlib": [tool, bold, atlas, labels, "--inflater", "zlib"],
        "inflate": [tool, bold, atlas, labels, "--inflate-only"],
        "inflate_zlib": [tool, bold, atlas, labels, "--inflate-only", "--inflater", "zlib"],
        "peer": [sys.executable, "-c", NIBABEL_ROUTE, bold, atlas, peer_means],
        "streamed": [sys.executable, "-c", STREAMED_ROUTE, bold, atlas, streamed_means],
    }, args.repeat)
    isal, zlib, inflate, inflate_zlib = got["isal"], got["zlib"], got["inflate"], got["inflate_zlib"]
    peer, streamed = got["peer"], got["streamed"]

    ours = np.fromfile(ours_means, "<f8").reshape(REGIONS, args.volumes)
    theirs = np.fromfile(peer_means, "<f8").reshape(REGIONS, args.volumes)
    streamed_values = np.fromfile(streamed_means, "<f8").reshape(REGIONS, args.volumes)
    diff = max(np.abs(ours - theirs).max(), np.abs(ours - streamed_values).max())

    mib = lambda kib: kib / 1024
    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; median (minimum) of {args.repeat}")
    print(f"{'route':44s} {'seconds':>16s} {'peak MiB':>9s}")
    line = lambda name, r: print(f"{name:44s} {r['seconds']:7.2f} ({r['min_seconds']:6.2f}) {mib(r['peak_kib']):9.0f}")
    line("weftmap, isa-l inflate + region means", isal)
    line("weftmap, zlib inflate + region means", zlib)
    line("weftmap, isa-l inflate only", inflate)
    line("weftmap, zlib inflate only", inflate_zlib)
    line("nibabel + numpy", peer)
    line("igzip stream + np.bincount", streamed)
    print(f"speed-up over nibabel + numpy: {peer['seconds'] / isal['seconds']:.2f}x; over the streamed route: "
          f"{streamed['seconds'] / isal['seconds']:.2f}x")
    print(f"peak memory: {isal['peak_kib'] * 1024 / uncompressed:.3f} of the uncompressed run "
          f"({uncompressed / 2**20:.0f} MiB)")
    print(f"decompression's share of weftmap's time: {inflate['seconds'] / isal['seconds']:.0%}")
    print(f"largest difference between the routes' means: {diff:.3g}")


if __name__ == "__main__":
    main()
