#!/usr/bin/python3
"""The estimators through the Python package, beside the bare core call and numpy / scikit-learn.

    env -u OPENBLAS_CORETYPE -u OPENBLAS_L2_SIZE /usr/bin/python3 bench/compare_python.py [BUILD_DIR]

For 116 regions and 240 and 1200 volumes of float32 time courses, times
three calls back to back, round after round, in one process on the same
array: the core's estimator called from C++ inside the extension
(weftmap._weftmap.core_seconds: no Python between the calls), the same
estimator through the package (ConnectivityMeasure(...).fit_transform([X]),
with everything a user's call does: the argument checks, the GIL released
and taken back, the result array), and the reference an expert would write
(np.corrcoef; np.linalg.inv of it for partial correlation; scikit-learn's
ledoit_wolf), all on the same float32 array. Both sides run on one thread
(set_num_threads(1), one BLAS thread) and on all of them.

Printed per row: the median times, the Python call's overhead over the bare
call in percent of the work, the core's speed-up over the reference, the
package's, and the share of the core's speed-up that the package keeps
(package speed-up / core speed-up = bare time / package time).
Needs python3-numpy, python3-sklearn, python3-threadpoolctl.
"""

import os
import sys

_BLAS_OVERRIDES = ("OPENBLAS_CORETYPE", "OPENBLAS_L2_SIZE")
if any(v in os.environ for v in _BLAS_OVERRIDES):
    env = {k: v for k, v in os.environ.items() if k not in _BLAS_OVERRIDES}
    os.execve(sys.executable, [sys.executable] + sys.argv, env)

import argparse
import time

import numpy as np


def normalise(P):
    d = np.sqrt(np.diag(P))
    return P / np.outer(d, d)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default=os.path.join(os.path.dirname(__file__), "..", "build"))
    parser.add_argument("--rounds", type=int, default=300)
    args = parser.parse_args()
    sys.path.insert(0, os.path.join(os.path.abspath(args.build), "python"))

    import sklearn
    from sklearn.covariance import ledoit_wolf
    from threadpoolctl import threadpool_info, threadpool_limits

    import weftmap
    from weftmap import _weftmap

    blas = [i for i in threadpool_info() if i["user_api"] == "blas"]
    print(f"numpy {np.__version__}, scikit-learn {sklearn.__version__}, "
          f"{blas[0]['internal_api'] if blas else '?'} {blas[0].get('version') if blas else ''}, "
          f"{os.cpu_count()} logical cores, load average {os.getloadavg()[0]:.1f}, {args.rounds} rounds\n")

    rows = [  # label, kind, shrinkage, reference
        ("correlation", "correlation", None, lambda X: np.corrcoef(X.T)),
        ("partial correlation", "partial correlation", None, lambda X: -normalise(np.linalg.inv(np.corrcoef(X.T)))),
        ("Ledoit-Wolf covariance", "covariance", "ledoit_wolf", lambda X: ledoit_wolf(X)[0]),
    ]
    rng = np.random.default_rng(2024)
    print(f"{'estimator':24s} {'T':>5s} {'threads':>7s} {'core us':>9s} {'python us':>10s} {'ref. us':>9s} "
          f"{'overhead':>9s} {'core x':>7s} {'python x':>9s} {'kept':>6s}")
    for T in (240, 1200):
        X = (500 + rng.standard_normal((T, 1)) * 0.5 + rng.standard_normal((T, 116))).astype(np.float32)
        for label, kind, shrinkage, reference in rows:
            measure = weftmap.ConnectivityMeasure(kind=kind, shrinkage=shrinkage)
            for threads in (1, None):
                weftmap.set_num_threads(threads)
                limit = threadpool_limits(limits=1, user_api="blas") if threads == 1 else None
                core, package, peer = [], [], []
                for _ in range(10):  # warm the pool and the caches
                    measure.fit_transform([X])
                    reference(X)
                for _ in range(args.rounds):
                    core.append(_weftmap.core_seconds(X, kind, shrinkage, False, 1)[0])
                    start = time.perf_counter()
                    measure.fit_transform([X])
                    package.append(time.perf_counter() - start)
                    start = time.perf_counter()
                    reference(X)
                    peer.append(time.perf_counter() - start)
                if limit:
                    limit.unregister()
                c, p, r = (float(np.median(v)) * 1e6 for v in (core, package, peer))
                print(f"{label:24s} {T:5d} {threads or 'all':>7} {c:9.1f} {p:10.1f} {r:9.1f} "
                      f"{100 * (p - c) / c:8.1f}% {r / c:7.2f} {r / p:9.2f} {100 * c / p:5.1f}%")
    weftmap.set_num_threads(None)


if __name__ == "__main__":
    main()
