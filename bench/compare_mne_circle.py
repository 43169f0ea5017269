#!/usr/bin/python3
"""Dense circular plots: weftmap's circular plot against MNE's circle plot.

    bench/compare_mne_circle.py [BUILD_DIR] [--nodes 10,50,116,400] [--repeat N]

For each size, a dense symmetric matrix of values uniform in (0.01, 1), every
pair an edge, named nodes:

  * weftmap:  bench_circularplot (offscreen Qt): the first plot of a window
              (edges, labels, markers and the first picture), a step to
              another interval (re-plot and picture), and the hover of an edge
              (pointer on and off, a picture each; also the first hover after
              a plot, and how long after it the other edges show faded);
  * MNE:      the circle plot that Debian's python3-mne ships
              (mne.viz.circle._plot_connectivity_circle, which
              mne_connectivity's plot_connectivity_circle calls), every edge
              drawn (n_lines=None), on matplotlib's Agg backend: the first plot
              is a new figure drawn once, a step clears the axes, plots the
              other matrix into them and draws again.

Prints the best of --repeat runs of each side (MNE at 400 nodes once) and the
ratio.
"""

import argparse
import json
import os
import subprocess
import sys
import time

import numpy as np


def dense(n, seed):
    rng = np.random.default_rng(seed)
    m = rng.uniform(0.01, 1.0, (n, n))
    m = np.triu(m, 1)
    return m + m.T


def names(n):
    return [f"Region_{i}_L" for i in range(n)]


def mne_times(n, repeat):
    import matplotlib
    matplotlib.use("Agg")
    import matplotlib.pyplot as plt
    from mne.viz.circle import _plot_connectivity_circle

    a, b = dense(n, 1), dense(n, 2)
    labels = names(n)
    first, step = [], []
    for _ in range(repeat):
        t0 = time.perf_counter()
        fig, ax = _plot_connectivity_circle(a, labels, n_lines=None, show=False)
        fig.canvas.draw()
        first.append(time.perf_counter() - t0)
        t0 = time.perf_counter()
        ax.clear()
        _plot_connectivity_circle(b, labels, n_lines=None, ax=ax, show=False)
        fig.canvas.draw()
        step.append(time.perf_counter() - t0)
        plt.close(fig)
    return min(first), min(step)


def weftmap_times(build, sizes):
    binary = os.path.join(build, "bin", "bench_circularplot")
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", QT_QPA_PLATFORMTHEME="")
    sizes_re = "|".join(str(n) for n in sizes)
    out = subprocess.run(
        [binary, "--benchmark_format=json", "--benchmark_min_time=0.5",
         f"--benchmark_filter=/({sizes_re})(/|$)"],
        env=env, check=True, capture_output=True, text=True).stdout
    times = {}
    for run in json.loads(out)["benchmarks"]:
        name, n = run["name"].split("/")[:2]
        scale = {"ms": 1e-3, "us": 1e-6, "ns": 1e-9, "s": 1.0}[run["time_unit"]]
        times[(name, int(n))] = run["real_time"] * scale
    return times


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--nodes", default="10,50,116,400")
    parser.add_argument("--repeat", type=int, default=3)
    args = parser.parse_args()
    sizes = [int(s) for s in args.nodes.split(",")]

    build = os.path.abspath(args.build)
    if not os.path.exists(os.path.join(build, "bin", "bench_circularplot")):
        sys.exit(f"{args.build}: no bin/bench_circularplot; build first (cmake -S . -B {args.build} -G Ninja && "
                 f"cmake --build {args.build})")
    ours = weftmap_times(build, sizes)
    print(f"{'nodes':>5} {'edges':>6} | {'first plot':>10} {'MNE':>8} {'x':>5} | "
          f"{'step':>8} {'MNE':>8} {'x':>5} | {'hover':>7} {'1st hover':>9} {'faded':>9}")
    for n in sizes:
        mne_first, mne_step = mne_times(n, 1 if n > 200 else args.repeat)
        first, step = ours[("BM_FirstPlot", n)], ours[("BM_Step", n)]
        hover = ours[("BM_Hover", n)]
        first_hover = ours.get(("BM_FirstHover", n))
        faded = ours.get(("BM_FadedAfterFirstHover", n))
        print(f"{n:>5} {n * (n - 1) // 2:>6} | {first:>9.3f}s {mne_first:>7.2f}s {mne_first / first:>5.0f} | "
              f"{step:>7.3f}s {mne_step:>7.2f}s {mne_step / step:>5.0f} | {hover * 1e3:>5.1f}ms "
              + (f"{first_hover * 1e3:>7.1f}ms" if first_hover else f"{'-':>9}") + " "
              + (f"{faded * 1e3:>7.1f}ms" if faded else f"{'-':>9}"),
              flush=True)


if __name__ == "__main__":
    sys.exit(main())
