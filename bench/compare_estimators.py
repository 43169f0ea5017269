#!/usr/bin/python3
"""Side-by-side timing of the connectivity estimators against float32 numpy.

    bench/compare_estimators.py [BUILD_DIR] [--json FILE] [--rounds N] [--quick]

Writes one set of time courses as CSV files, times the library on them
through bench_estimators and bench_tessela (reading the files through
TESSELA_BENCH_INPUTS), and times the peer an expert in numpy would write on
the same arrays at the same precision: float32 products through OpenBLAS
(`Xc @ Xc.T`, which numpy hands to ssyrk), one batched matmul for 400 sliding
windows, Cholesky factorisation and inverse through LAPACK (scipy's spotrf
and spotri), the Ledoit-Wolf formula in float32, Onnela's clustering as
`cbrt` and one product; the tangent space in float64 (the library's
precision there) with batched `np.linalg.eigh` (LAPACK's syevd) over the
subjects. Both sides run on one thread (TESSELA_BENCH_THREADS=1 and
threadpoolctl's limit of one BLAS thread) and on all of them; each figure is
the median and the minimum of alternating rounds (bench/speedlib.py).
Ratio = peer time / library time: above 1 the library is faster.

Partial correlation of no more volumes than seeds is refused by both sides
(the matrix is singular), so those sizes are left out.

Before timing, the library's results at 116 seeds and 1200 volumes are
checked against numpy and scikit-learn in double precision.

Needs Debian's python3-numpy, python3-scipy, python3-sklearn and
python3-threadpoolctl, and libopenblas0-pthread.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import speedlib  # noqa: E402

speedlib.reexec_without_blas_overrides()

import argparse  # noqa: E402
import tempfile  # noqa: E402

import numpy as np  # noqa: E402
import scipy.linalg.lapack as lapack  # noqa: E402
from numpy.lib.stride_tricks import sliding_window_view  # noqa: E402
from sklearn.covariance import ledoit_wolf  # noqa: E402
from threadpoolctl import threadpool_limits  # noqa: E402

SEEDS = (10, 116, 400, 1000)
VOLUMES = (240, 1200)
WINDOW, STEP, WINDOWED_VOLUMES = 100, 2, 898  # 400 windows
WINDOWED_SEEDS = (116, 400)
TANGENT_SEEDS, TANGENT_SUBJECTS = (116, 400), 30
CLUSTERING_NODES = (116, 400, 1000)


def write_csv(path, M):
    # Python's repr of a float32 widened to double reads back as the same float32.
    with open(path, "w") as f:
        for row in M.astype(np.float64).tolist():
            f.write(",".join(repr(v) for v in row) + "\n")


def make_time_series(rng, n, T):
    common = rng.standard_normal(T)
    X = 500.0 + 0.5 * common[None, :] + rng.standard_normal((n, T))
    return X.astype(np.float32)


def make_graph(rng, n):
    W = np.triu(rng.random((n, n)) * 0.98 + 0.01, 1).astype(np.float32)
    return W + W.T


# ---------------------------------------------------------------- float32 peers

def centred(X):
    return X - X.mean(axis=1, keepdims=True)


def normalised(C):
    d = np.float32(1) / np.sqrt(np.diag(C))
    return C * d[:, None] * d[None, :]


def peer_covariance(X):
    Xc = centred(X)
    return (Xc @ Xc.T) / np.float32(X.shape[1] - 1)


def peer_correlation(X):
    Xc = centred(X)
    return normalised(Xc @ Xc.T)


def cholesky_inverse(C):
    c, info = lapack.spotrf(C, lower=1, clean=0)
    inverse, info = lapack.spotri(c, lower=1)
    lower = np.tril(inverse)
    return lower + np.tril(lower, -1).T


def peer_partial(X):
    return -normalised(cholesky_inverse(peer_correlation(X)))


def peer_ledoit_wolf(X):
    n, T = X.shape
    Y = centred(X)
    S = (Y @ Y.T) / np.float32(T)
    mu = np.trace(S) / n
    d2 = (np.sum(S * S) - 2 * mu * np.trace(S) + n * mu * mu) / n
    q = np.einsum("it,it->t", Y, Y)
    beta = (np.dot(q, q) / T - np.sum(S * S)) / (n * T)
    shrink = min(d2, beta) / d2
    S *= np.float32(1 - shrink)
    S.flat[::n + 1] += np.float32(shrink * mu)
    return S


def peer_lw_partial(X):
    return -normalised(cholesky_inverse(peer_ledoit_wolf(X)))


def peer_windows(X, taper):
    # (windows, seeds, volumes) as a view, then one batched product.
    V = sliding_window_view(X, WINDOW, axis=1)[:, ::STEP, :].transpose(1, 0, 2)
    if taper == "none":
        Y = V - V.mean(axis=2, keepdims=True)
    else:
        w = np.hamming(WINDOW).astype(np.float32)
        Y = (V - (V @ w)[..., None] / w.sum()) * np.sqrt(w)
    C = Y @ Y.transpose(0, 2, 1)
    d = np.float32(1) / np.sqrt(np.einsum("kii->ki", C))
    return C * d[:, :, None] * d[:, None, :]


def peer_clustering(W):
    A = np.where(np.triu(W, 1) > 0, np.triu(W, 1), 0)
    A = A + A.T
    C = np.cbrt(A / A.max())
    cycles = np.einsum("ij,ij->i", C @ C, C)
    k = np.count_nonzero(A, axis=0)
    with np.errstate(divide="ignore", invalid="ignore"):
        return np.where(k >= 2, cycles / (k * (k - 1)), 0)


def eigen_function(M, f):
    w, V = np.linalg.eigh(M)
    F = (V * f(w)[..., None, :]) @ np.swapaxes(V, -1, -2)
    return (F + np.swapaxes(F, -1, -2)) / 2


def peer_tangent(covs, tolerance=1e-9, iterations=100):
    """The library's iteration (README, tangent) in float64, every subject at once."""
    mean = covs.mean(axis=0)
    step, previous = 1.0, np.inf
    for _ in range(iterations + 1):
        w, V = np.linalg.eigh(mean)
        root, inverse_root = (V * np.sqrt(w)) @ V.T, (V / np.sqrt(w)) @ V.T
        G = eigen_function(inverse_root @ covs @ inverse_root, np.log).mean(axis=0)
        norm = np.linalg.norm(G)
        if norm <= tolerance:
            break
        if norm > previous:
            step /= 2
        else:
            previous = norm
        mean = root @ eigen_function(step * G, np.exp) @ root
        mean = (mean + mean.T) / 2
    w, V = np.linalg.eigh(mean)
    inverse_root = (V / np.sqrt(w)) @ V.T
    return eigen_function(inverse_root @ covs @ inverse_root, np.log)


# ---------------------------------------------------------------- float64 references of the check

def ref_partial(X):
    P = np.linalg.inv(np.corrcoef(X))
    return -P / np.sqrt(np.outer(np.diag(P), np.diag(P)))


def ref_lw_partial(X):
    P = np.linalg.inv(ledoit_wolf(X.T)[0])
    return -P / np.sqrt(np.outer(np.diag(P), np.diag(P)))


REFERENCES = {
    "correlation": np.corrcoef,
    "partial_correlation": ref_partial,
    "covariance": np.cov,
    "ledoit_wolf": lambda X: ledoit_wolf(X.T)[0],
    "ledoit_wolf_partial_correlation": ref_lw_partial,
}

PEERS = {
    "correlation": peer_correlation,
    "partial_correlation": peer_partial,
    "covariance": peer_covariance,
    "ledoit_wolf": peer_ledoit_wolf,
    "ledoit_wolf_partial_correlation": peer_lw_partial,
}


def check_values(build, folder, series, covs116):
    speedlib.run_bench(build, "bench_estimators", "(none)", folder=folder,
                       env={"ESTIMATORS_BENCH_RESULTS": folder}, min_time=0.01)
    X64 = series[116, 1200].astype(np.float64)
    lines, worst = [], 0.0
    for name, ref in REFERENCES.items():
        lib = np.loadtxt(os.path.join(folder, name + ".csv"), delimiter=",")
        expected = ref(X64)
        scale = max(1.0, float(np.max(np.abs(expected))))
        d = float(np.max(np.abs(lib - expected))) / scale
        worst = max(worst, d)
        # The float32 peer beside it, for its own rounding.
        p = float(np.max(np.abs(PEERS[name](series[116, 1200]) - expected))) / scale
        lines.append((name, d, p))
    tangent = peer_tangent(covs116)
    for s in (0, 29):
        lib = np.loadtxt(os.path.join(folder, f"tangent_{s}.csv"), delimiter=",")
        d = float(np.max(np.abs(lib - tangent[s])))
        worst = max(worst, d)
        lines.append((f"tangent, subject {s + 1}", d, 0.0))
    print("Agreement at 116 seeds, 1200 volumes with float64 numpy (largest difference; the float32 peer's beside it)")
    for name, d, p in lines:
        print(f"  {name:34s} {d:10.2e} {p:10.2e}")
    print(f"  worst: {worst:.2e}\n")
    return worst


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--json", help="add the rows to this JSON file (bench/speed_report.py reads it)")
    parser.add_argument("--rounds", type=int, default=speedlib.ROUNDS)
    parser.add_argument("--min-time", type=float, default=0.05)
    parser.add_argument("--quick", action="store_true", help="116 and 400 seeds only")
    args = parser.parse_args()
    build = speedlib.build_dir(args.build)
    meta = speedlib.machine()
    print(speedlib.describe(meta) + "\n")
    seeds = (116, 400) if args.quick else SEEDS

    rng = np.random.default_rng(2024)
    with tempfile.TemporaryDirectory(prefix="estimators-bench-") as folder:
        series = {}
        shapes = [(n, T) for n in seeds for T in VOLUMES] + [(n, WINDOWED_VOLUMES) for n in WINDOWED_SEEDS]
        for n, T in shapes:
            path = os.path.join(folder, f"ts_{n}_{T}.csv")
            write_csv(path, make_time_series(rng, n, T))
            # The library reads the files back; the peer times the very same numbers.
            series[n, T] = np.loadtxt(path, delimiter=",", dtype=np.float32)
        covs = {}
        for n in TANGENT_SEEDS:
            stack = []
            for s in range(TANGENT_SUBJECTS):
                # Covariances of 1200 volumes, written as the library reads them.
                path = os.path.join(folder, f"cov_{n}_s{s}.csv")
                write_csv(path, np.cov(make_time_series(rng, n, 1200).astype(np.float64)).astype(np.float32))
                stack.append(np.loadtxt(path, delimiter=",", dtype=np.float32).astype(np.float64))
            covs[n] = np.array(stack)
        graphs = {}
        for n in CLUSTERING_NODES:
            path = os.path.join(folder, f"graph_100_{n}_s1.csv")
            write_csv(path, make_graph(rng, n))
            graphs[n] = np.loadtxt(path, delimiter=",", dtype=np.float32)
        check_values(build, folder, series, covs[116])

        peers = {}
        for name, fn in PEERS.items():
            for n in seeds:
                for T in VOLUMES:
                    if name == "partial_correlation" and T <= n:
                        continue
                    peers[f"{name}/{n}/{T}"] = (lambda f, X: lambda: f(X))(fn, series[n, T])
        for n in WINDOWED_SEEDS:
            for taper in ("none", "hamming"):
                peers[f"dynamic/{n}/{taper}"] = (lambda X, t: lambda: peer_windows(X, t))(series[n, WINDOWED_VOLUMES], taper)
        for n in TANGENT_SEEDS:
            peers[f"tangent/30/{n}"] = (lambda c: lambda: peer_tangent(c))(covs[n])
        for n in CLUSTERING_NODES:
            peers[f"clustering_coeff/100/{n}"] = (lambda W: lambda: peer_clustering(W))(graphs[n])

        estimator_rows = "|".join(k for k in peers if not k.startswith("clustering"))
        pattern = "^(" + estimator_rows + ")(/real_time)?$"
        rows = []
        for threads in (1, 0):
            def library_round():
                got = speedlib.run_bench(build, "bench_estimators", pattern, threads=threads or None,
                                         min_time=args.min_time, folder=folder)
                got.update(speedlib.run_bench(build, "bench_tessela",
                                              "^clustering_coeff/100/(" + "|".join(map(str, CLUSTERING_NODES)) + ")$",
                                              threads=threads or None, min_time=args.min_time, folder=folder))
                return {k: v for k, v in got.items() if k in peers}

            def peer_round():
                if threads == 1:
                    with threadpool_limits(limits=1, user_api="blas"):
                        return {k: speedlib.time_python(fn, args.min_time) for k, fn in peers.items()}
                return {k: speedlib.time_python(fn, args.min_time) for k, fn in peers.items()}

            timed = speedlib.alternate(library_round, peer_round, args.rounds)
            for key in peers:
                lib, peer = timed.get(key, ([], []))
                if not lib or not peer:
                    continue
                row = {"what": key, "threads": "1" if threads == 1 else "all"}
                row.update(speedlib.summary(lib, peer))
                rows.append(row)
                print(f"  {key:42s} {row['threads']:>3s} threads  library {row['library_median_us']:10.1f} us "
                      f"(min {row['library_min_us']:9.1f})  peer {row['peer_median_us']:10.1f} us "
                      f"(min {row['peer_min_us']:9.1f})  {row['ratio']:5.2f}x", flush=True)
        speedlib.save_rows(args.json, "estimators", rows, meta)
        print(f"\nload average after the run: {os.getloadavg()[0]:.1f}")


if __name__ == "__main__":
    main()
