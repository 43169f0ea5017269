#!/usr/bin/python3
"""The same denoising as bench_denoise in numpy + scipy, one thread:
lstsq, butter + sosfiltfilt (and filtfilt), CubicSpline; and QC-FC by
numpy. Run as

    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE OPENBLAS_NUM_THREADS=1 /usr/bin/python3 bench/denoise/compare_denoise.py
"""
import time

import numpy as np
from scipy import interpolate, signal, special

T, N, TR = 1200, 400, 0.72
rng = np.random.default_rng(28)
conf = rng.standard_normal((T, 36))
y = 100 + rng.standard_normal((T, N))
kept = np.ones(T, bool)
kept[7::20] = False
t = np.arange(T)


def denoise(filtfilt):
    Y = y.copy()
    R = np.column_stack([conf - conf.mean(0)])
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


print(f"denoise, sosfiltfilt: {best(lambda: denoise(False)):.1f} ms")
print(f"denoise, filtfilt:    {best(lambda: denoise(True)):.1f} ms")
values = rng.standard_normal((200, N * (N - 1) // 2))
fd = 0.2 + 0.05 * rng.standard_normal(200)
print(f"QC-FC 400 regions x 200 subjects: {best(lambda: qcfc(values, fd), 3):.1f} ms")
