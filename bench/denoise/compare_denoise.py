#!/usr/bin/python3
"""Denoising and QC-FC: the core (bench_denoise) beside numpy + scipy, in one run.

    bench/denoise/compare_denoise.py [BUILD_DIR] [--extraction] [--volumes N]

Denoising of 400 regions x 1200 volumes: 36 confounds, a Butterworth
band-pass (0.01 to 0.1 Hz, order 5, TR 0.72 s), 5 % of the volumes censored
and interpolated by the cubic spline before the filter; numpy + scipy do the
same steps (CubicSpline, butter + sosfiltfilt or filtfilt, lstsq). QC-FC over
400 regions and 200 subjects. Both sides on one thread, in double precision;
the core's result on the same data is checked against numpy's first (through
denoise_tool, the tests' driver).

When the Python package is built (BUILD_DIR/python), weftmap.denoise and
weftmap.qc_fc are timed on the same data too (one core thread), with the
share of the call the core's work leaves to Python (argument checks, the
copies in and out, the run's quality figures).

With --extraction, the region means of a 97 x 115 x 97 x N run (N = 1200 by
default) with a 400-label atlas are timed too (bench_nifti_regions, the data
of compare_nibabel.py, written once into BUILD_DIR/bench-data), and the
denoising's share of that time printed.

Needs Debian's python3-numpy, python3-scipy (and python3-nibabel for
--extraction).
"""

import os
import sys

# OpenBLAS must see the machine as it is, and both sides get one thread.
_BLAS_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
if any(v in os.environ for v in _BLAS_OVERRIDES) or os.environ.get("OPENBLAS_NUM_THREADS") != "1":
    env = {k: v for k, v in os.environ.items() if k not in _BLAS_OVERRIDES}
    env["OPENBLAS_NUM_THREADS"] = "1"
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

import argparse
import json
import subprocess
import tempfile
import time

import numpy as np
from scipy import interpolate, signal, special

T, N, TR, CONFOUNDS = 1200, 400, 0.72, 36


def make_data():
    rng = np.random.default_rng(28)
    conf = rng.standard_normal((T, CONFOUNDS))
    y = 100 + rng.standard_normal((T, N))
    fd = np.full(T, 0.05)
    fd[7::20] = 1.0  # 60 volumes above 0.5 mm
    return conf, y, fd, fd <= 0.5


def denoise(conf, y, kept, filtfilt):
    t = np.arange(T)
    Y = y.copy()
    R = conf - conf.mean(0)
    Y[~kept] = interpolate.CubicSpline(t[kept], Y[kept], axis=0)(t[~kept])
    R[~kept] = interpolate.CubicSpline(t[kept], R[kept], axis=0)(t[~kept])
    if filtfilt:
        b, a = signal.butter(5, [0.01, 0.1], btype="bandpass", fs=1 / TR)
        Y = signal.filtfilt(b, a, Y, axis=0)
        R = signal.filtfilt(b, a, R, axis=0)
    else:
        sos = signal.butter(5, [0.01, 0.1], btype="bandpass", fs=1 / TR, output="sos")
        Y = signal.sosfiltfilt(sos, Y, axis=0)
        R = signal.sosfiltfilt(sos, R, axis=0)
    D = np.column_stack([np.ones(T), R])
    beta = np.linalg.lstsq(D[kept], Y[kept], rcond=None)[0]
    return Y - D @ beta


def qcfc(values, fd):
    v = values - values.mean(0)
    f = fd - fd.mean()
    r = f @ v / (np.linalg.norm(v, axis=0) * np.linalg.norm(f))
    df = len(fd) - 2
    p = special.betainc(df / 2, 0.5, df / (df + r * r * df / (1 - r * r)))
    return r, p


def best(fn, repeats=10):
    times = []
    for _ in range(repeats):
        start = time.perf_counter()
        fn()
        times.append(time.perf_counter() - start)
    return min(times) * 1000


def check(build, conf, y, fd, kept):
    """The core's denoising of the same data against numpy's: the largest difference."""
    tool = os.path.join(build, "bin", "denoise_tool")
    with tempfile.TemporaryDirectory() as tmp:
        np.savetxt(os.path.join(tmp, "series.csv"), y, delimiter=",", fmt="%.17g")
        header = "\t".join([f"c{k}" for k in range(CONFOUNDS)] + ["framewise_displacement"])
        np.savetxt(os.path.join(tmp, "confounds.tsv"), np.column_stack([conf, fd]), delimiter="\t", fmt="%.17g",
                   header=header, comments="")
        with open(os.path.join(tmp, "keys.json"), "w") as f:
            json.dump({"confounds": ["c*"], "high_pass_hz": 0.01, "low_pass_hz": 0.1, "filter": "butterworth",
                       "filter_order": 5, "fd_threshold": 0.5}, f)
        subprocess.run([tool, "denoise", os.path.join(tmp, "series.csv"), os.path.join(tmp, "confounds.tsv"),
                        os.path.join(tmp, "keys.json"), str(TR), tmp], check=True)
        ours = np.loadtxt(os.path.join(tmp, "denoised.csv"), delimiter=",")
    return np.abs(ours - denoise(conf, y, kept, False)).max()


def core_times(build):
    out = subprocess.run([os.path.join(build, "bin", "bench_denoise"), "--benchmark_format=json",
                          "--benchmark_repetitions=5", "--benchmark_report_aggregates_only=true"],
                         check=True, capture_output=True, text=True).stdout
    times = {}
    for b in json.loads(out)["benchmarks"]:
        if b.get("aggregate_name") == "median":
            times[b["run_name"]] = b["real_time"]  # milliseconds, as the benchmarks report them
    return times


def extraction_seconds(build, volumes):
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
    import compare_nibabel
    start = time.perf_counter()
    bold, atlas, labels = compare_nibabel.make_dataset(os.path.join(build, "bench-data"), volumes)
    print(f"run: {bold} ({os.path.getsize(bold) / 1e6:.0f} MB; {time.perf_counter() - start:.0f} s to make or find)")
    tool = os.path.join(build, "bin", "bench_nifti_regions")
    runs = [json.loads(subprocess.run([tool, bold, atlas, labels], check=True, capture_output=True,
                                      text=True).stdout.strip().splitlines()[-1]) for _ in range(3)]
    return min(r["seconds"] for r in runs)


def python_times(build, conf, y, fd, kept, values, mean_fd, core_denoise, core_qcfc):
    sys.path.insert(0, os.path.join(os.path.abspath(build), "python"))
    try:
        import weftmap
    except ImportError:
        print("weftmap.denoise: the Python package is not built; not timed")
        return
    weftmap.set_num_threads(1)
    table = {f"c{k}": conf[:, k] for k in range(CONFOUNDS)}
    table["framewise_displacement"] = fd
    keys = dict(columns=["c*"], high_pass_hz=0.01, low_pass_hz=0.1, filter="butterworth", filter_order=5,
                fd_threshold=0.5, repetition_time=TR)
    got = weftmap.denoise(y, table, return_details=True, **keys).all_volumes
    print(f"largest difference between weftmap.denoise and numpy's: {np.abs(got - denoise(conf, y, kept, False)).max():.2g}")
    through = best(lambda: weftmap.denoise(y, table, **keys))
    print(f"denoising through Python: {through:.1f} ms, core {core_denoise:.1f} ms: "
          f"{(through - core_denoise) / through:.0%} of the call outside the core's plan and apply")
    # qc_fc takes matrices: the same edges as 200 matrices of 400 regions.
    iu = np.triu_indices(N, 1)
    matrices = np.zeros((values.shape[0], N, N))
    matrices[:, iu[0], iu[1]] = values
    through = best(lambda: weftmap.qc_fc(matrices, mean_fd), 5)
    print(f"QC-FC through Python (from 200 matrices of 400 regions): {through:.1f} ms, core {core_qcfc:.1f} ms")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--extraction", action="store_true")
    parser.add_argument("--volumes", type=int, default=T)
    args = parser.parse_args()

    conf, y, fd, kept = make_data()
    difference = check(args.build, conf, y, fd, kept)
    ours = core_times(args.build)
    sos = best(lambda: denoise(conf, y, kept, False))
    ba = best(lambda: denoise(conf, y, kept, True))
    rng = np.random.default_rng(2)
    values = rng.standard_normal((200, N * (N - 1) // 2))
    mean_fd = 0.2 + 0.05 * rng.standard_normal(200)
    numpy_qcfc = best(lambda: qcfc(values, mean_fd), 5)

    print(f"load average {os.getloadavg()[0]:.1f} on {os.cpu_count()} cores; one thread each, double precision")
    print(f"largest difference between the core's denoising and numpy's: {difference:.2g}")
    denoising = ours["BM_DenoisePlanAndApply"]
    print(f"denoising 400 x 1200: core {denoising:.1f} ms; numpy + scipy {sos:.1f} ms (sosfiltfilt), "
          f"{ba:.1f} ms (butter + filtfilt): {min(sos, ba) / denoising:.1f}x")
    print(f"QC-FC 400 regions x 200 subjects: core {ours['BM_QcFc']:.1f} ms; numpy {numpy_qcfc:.1f} ms: "
          f"{numpy_qcfc / ours['BM_QcFc']:.1f}x")
    python_times(args.build, conf, y, fd, kept, values, mean_fd, denoising, ours["BM_QcFc"])
    if args.extraction:
        seconds = extraction_seconds(args.build, args.volumes)
        print(f"region extraction of 400 regions x {args.volumes} volumes: {seconds:.2f} s; the denoising is "
              f"{denoising / 1000 / seconds:.2%} of it")


if __name__ == "__main__":
    main()
