#!/usr/bin/python3
"""The linear model against numpy and scipy: OLS t and F against lstsq,
Freedman-Lane p values (permutations, sign flips, permutations within blocks)
against an exact enumeration, the one-sample test of differences against
scipy's ttest_rel, and the network-based statistic's components against
scipy's connected components with their p against a numpy run of the same
scheme.

    tst_tessela_glm_numpy.py PATH/TO/glmdriver

Exit status 77 (skipped) without numpy or scipy, 1 when a value disagrees.
"""

import itertools
import math
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import stats
    from scipy.sparse import coo_matrix
    from scipy.sparse.csgraph import connected_components
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

DRIVER = sys.argv[1]
failures = []


def check(what, ok, detail=""):
    print(f"  {what:62s} {detail:>22s} {'ok' if ok else 'FAILED'}")
    if not ok:
        failures.append(what)


def close(what, library, reference, tolerance):
    library, reference = np.asarray(library, dtype=float), np.asarray(reference, dtype=float)
    same_nan = library.shape == reference.shape and bool(np.all(np.isnan(library) == np.isnan(reference)))
    finite = ~np.isnan(reference)
    difference = (float(np.max(np.abs(library[finite] - reference[finite]) / np.maximum(1.0, np.abs(reference[finite]))))
                  if same_nan and finite.any() else 0.0)
    check(what, same_nan and difference <= tolerance, f"{difference:.2e}")


def write(folder, name, M):
    with open(os.path.join(folder, name), "w") as f:
        for row in np.atleast_2d(M):
            f.write(",".join(repr(float(v)) for v in row) + "\n")


def run(design, contrast, values, *options, blocks=None):
    with tempfile.TemporaryDirectory() as folder:
        write(folder, "design.csv", design)
        write(folder, "contrast.csv", contrast)
        write(folder, "values.csv", values)
        if blocks is not None:
            write(folder, "blocks.csv", np.asarray(blocks)[:, None])
        out = subprocess.run([DRIVER, folder] + list(options), capture_output=True, text=True)
    if out.returncode != 0:
        return {"error": out.stderr.strip()}
    rows = {}
    components = []
    for line in out.stdout.splitlines():
        name, *cells = line.split(",")
        if name == "component":
            components.append([float(c) for c in cells])
        else:
            rows[name] = np.array([float(c) for c in cells])
    rows["components"] = components
    return rows


def ols(X, C, Y, f=False):
    """t (one row of C, unless f) or F per column of Y by lstsq; C beta for t."""
    beta, *_ = np.linalg.lstsq(X, Y, rcond=None)
    residual = Y - X @ beta
    df = X.shape[0] - np.linalg.matrix_rank(X)
    sigma2 = (residual ** 2).sum(0) / df
    XtXi = np.linalg.pinv(X.T @ X)
    Cb = C @ beta
    if C.shape[0] == 1 and not f:
        return (Cb[0] / np.sqrt(sigma2 * (C @ XtXi @ C.T)[0, 0])), Cb[0]
    middle = np.linalg.inv(C @ XtXi @ C.T)
    return np.einsum("iv,ij,jv->v", Cb, middle, Cb) / C.shape[0] / sigma2, None


def freedman_lane(X, C, Y, transforms, tail="both"):
    """Exact p over the given row transforms (each a function of the residuals):
    the share whose statistic reaches the observed, the identity among them."""
    nuisance = X @ (np.eye(X.shape[1]) - np.linalg.pinv(C) @ C)
    # The nuisance space: the part of the design's span C beta = 0 leaves.
    U, s, _ = np.linalg.svd(nuisance, full_matrices=False)
    Z = U[:, s > 1e-10 * s.max()] if s.size and s.max() > 0 else np.zeros((X.shape[0], 0))
    H = Z @ Z.T
    fitted, residual = H @ Y, Y - H @ Y
    observed, _ = ols(X, C, Y)
    count = np.zeros(Y.shape[1])
    for transform in transforms:
        t, _ = ols(X, C, transform(residual) + fitted)
        if C.shape[0] > 1:
            count += t >= observed * (1 - 1e-9)
        elif tail == "positive":
            count += t >= observed - 1e-9 * abs(observed)
        else:
            count += np.abs(t) >= np.abs(observed) * (1 - 1e-9)
    return count / len(transforms)


def monte_carlo_close(what, library, exact, permutations):
    # The library's p = (1 + k) / (1 + N) estimates the exact p; 4.5 standard errors.
    bound = 4.5 * np.sqrt(exact * (1 - exact) / permutations) + 2.0 / permutations
    difference = float(np.max(np.abs(library - exact) - bound))
    check(what, difference <= 0, f"max excess {difference:.1e}")


rng = np.random.default_rng(29)

print("OLS against numpy's lstsq")
n = 40
group = np.repeat([0.0, 1.0], n // 2)
site = rng.integers(0, 3, n)
X = np.column_stack([np.ones(n), group, rng.normal(40, 12, n), rng.normal(0.2, 0.05, n),
                     (site == 1).astype(float), (site == 2).astype(float)])
Y = rng.normal(0, 1, (n, 60)) + np.outer(group, rng.normal(0, 0.8, 60)) + np.outer(X[:, 2], rng.normal(0, 0.02, 60))
Y[:, 7] = np.nan      # a NaN: no test
Y[:, 8] = 0.35        # constant: nothing to test
for name, C, f in [("t of the group", [[0, 1, 0, 0, 0, 0]], False),
                   ("t of age, negative weight", [[0, 0, -1, 0, 0, 0]], False),
                   ("t of a difference of sites", [[0, 0, 0, 0, 1, -1]], False),
                   ("F of the sites", [[0, 0, 0, 0, 1, 0], [0, 0, 0, 0, 0, 1]], True),
                   ("F of group, age and motion", [[0, 1, 0, 0, 0, 0], [0, 0, 1, 0, 0, 0], [0, 0, 0, 1, 0, 0]], True),
                   ("F of one row", [[0, 1, 0, 0, 0, 0]], True)]:
    C = np.array(C, dtype=float)
    got = run(X, C, Y, "--permutations=9", *(["--f"] if f else []))
    if "error" in got:
        check(name, False, got["error"])
        continue
    with np.errstate(invalid="ignore"):
        reference, estimate = ols(X, C, np.nan_to_num(Y), f)
    reference[[7, 8]] = np.nan
    close(name, got["statistic"], reference, 1e-9)
    if estimate is not None:
        estimate[7] = np.nan  # the constant column has C beta 0
        close(name + ": C beta", got["estimate"], estimate, 1e-9)
    check(name + ": degrees of freedom", list(got["degrees"]) == [C.shape[0], n - 6])

print("Freedman-Lane p against an exact enumeration")
n = 8
x = np.array([0, 0, 0, 0, 1, 1, 1, 1], dtype=float)
age = np.array([23, 35, 41, 29, 52, 38, 47, 31], dtype=float)
X = np.column_stack([np.ones(n), x, age])
Y = rng.normal(0, 1, (n, 6)) + np.outer(x, np.linspace(0, 2.5, 6)) + np.outer(age, rng.normal(0, 0.05, 6))
orders = [list(p) for p in itertools.permutations(range(n))]
permute = [lambda R, o=o: R[o] for o in orders]
N = 40000
for name, C, f, tail in [("t of x beside age, two-sided", [[0, 1, 0]], False, "both"),
                         ("t of x beside age, positive", [[0, 1, 0]], False, "positive"),
                         ("t of age beside x", [[0, 0, 1]], False, "both"),
                         ("F of x and age", [[0, 1, 0], [0, 0, 1]], True, "both")]:
    C = np.array(C, dtype=float)
    got = run(X, C, Y, f"--permutations={N}", "--seed=3", f"--tail={tail}", *(["--f"] if f else []))
    exact = freedman_lane(X, C, Y, permute, tail)
    monte_carlo_close(name + f" ({len(orders)} orders)", got["p"], exact, N)

print("Sign flips against an exact enumeration")
n = 10
motion = rng.normal(0.15, 0.05, n)
X = np.column_stack([np.ones(n), motion - motion.mean()])
Y = rng.normal(0, 1, (n, 5)) + np.array([0, 0.3, 0.6, 1.0, 1.5])
flips = [np.array(s, dtype=float) for s in itertools.product([1, -1], repeat=n)]
flip = [lambda R, s=s: s[:, None] * R for s in flips]
got = run(X, np.array([[1.0, 0]]), Y, f"--permutations={N}", "--seed=5", "--exchange=sign_flips")
monte_carlo_close(f"t of the mean beside motion ({len(flips)} flips)", got["p"], freedman_lane(X, np.array([[1.0, 0]]), Y, flip), N)

print("Permutations within blocks against an exact enumeration")
subjects, conditions = 4, 3
rows = subjects * conditions
block = np.repeat(np.arange(subjects), conditions)
condition = np.tile(np.arange(conditions), subjects)
X = np.column_stack([(block == s).astype(float) for s in range(subjects)]
                    + [(condition == c).astype(float) for c in range(conditions - 1)])
Y = (rng.normal(0, 1, (rows, 4)) + rng.normal(0, 2, subjects)[block][:, None]
     + np.outer(condition == 0, [0, 0.8, 1.6, 2.4]))
C = np.zeros((2, X.shape[1]))
C[0, subjects], C[1, subjects + 1] = 1, 1
within = []
for parts in itertools.product(list(itertools.permutations(range(conditions))), repeat=subjects):
    order = np.concatenate([s * conditions + np.array(p) for s, p in enumerate(parts)])
    within.append(lambda R, o=order: R[o])
got = run(X, C, Y, f"--permutations={N}", "--seed=9", "--f", blocks=block)
monte_carlo_close(f"F of the conditions ({len(within)} orders)", got["p"], freedman_lane(X, C, Y, within), N)

print("The one-sample test of differences against scipy's ttest_rel")
first = rng.normal(0.3, 0.1, (16, 12))
second = first + rng.normal(0.04, 0.08, (16, 12))
got = run(np.ones((16, 1)), np.array([[1.0]]), first - second, "--permutations=9", "--exchange=sign_flips")
close("paired t", got["statistic"], stats.ttest_rel(first, second).statistic, 1e-9)

print("Refusals")
X = np.column_stack([np.ones(6), [0, 0, 0, 1, 1, 1], [1, 1, 1, 0, 0, 0]])
for name, design, contrast, expected in [
        ("a rank-deficient design", X, [[0, 1, 0]], "design column 3 is a combination of columns 1 and 2"),
        ("a contrast of the wrong length", X[:, :2], [[0, 1, 0]], "the contrast has 3 weights per row"),
        ("as many columns as subjects", np.eye(3), [[1, 0, 0]], "a fit needs more subjects than columns")]:
    got = run(design, np.array(contrast, dtype=float), np.ones((design.shape[0], 2)))
    check(name, expected in got.get("error", ""), got.get("error", "no error")[:22])

print("The network-based statistic against scipy and a numpy run")
nodes, n, N = 14, 24, 4000
iu = np.triu_indices(nodes, 1)
order = np.lexsort((iu[0], iu[1]))  # the library's edge order: column by column
rows_, cols_ = iu[0][order], iu[1][order]
group = np.repeat([1.0, 0.0], n // 2)
age = rng.normal(40, 10, n)
values = rng.normal(0, 1, (n, len(rows_))) + np.outer(age, rng.normal(0, 0.03, len(rows_)))
values[:, (rows_ < 5) & (cols_ < 5)] += 1.0 * group[:, None]
values = values.astype(np.float32).astype(np.float64)  # the matrices are single precision
X = np.column_stack([np.ones(n), group, age])
C = np.array([[0, 1.0, 0]])


def components(t, threshold, sign, intensity):
    keep = sign * t > threshold
    if not keep.any():
        return []
    A = coo_matrix((np.ones(keep.sum()), (rows_[keep], cols_[keep])), shape=(nodes, nodes))
    _, label = connected_components(A, directed=False)
    edges = np.bincount(label[rows_[keep]], minlength=nodes)
    excess = np.bincount(label[rows_[keep]], weights=sign * t[keep] - threshold, minlength=nodes)
    return [(excess[k] if intensity else edges[k], edges[k], excess[k]) for k in range(nodes) if edges[k] > 0]


for size in ("edges", "intensity"):
    got = run(X, C, values, f"--permutations={N}", "--seed=1", f"--nbs={nodes}", "--threshold=3", f"--size={size}")
    t, _ = ols(X, C, values)
    found = sorted([(c[0], c[1], c[2]) for c in components(t, 3, 1, size == "intensity")], reverse=True)
    found += sorted([(c[0], c[1], c[2]) for c in components(t, 3, -1, size == "intensity")], reverse=True)
    library = sorted([(c[1], c[2]) for c in got["components"]])
    reference = sorted([(int(c[1]), c[2]) for c in found])
    check(f"components by {size}: edges and intensity", len(library) == len(reference) and all(
        a[0] == b[0] and abs(a[1] - b[1]) <= 1e-9 * max(1, abs(b[1])) for a, b in zip(library, reference)),
        f"{len(library)} components")
    # The same scheme in numpy: Freedman-Lane residuals after the intercept and age, permuted.
    Z = X[:, [0, 2]]
    H = Z @ np.linalg.pinv(Z)
    residual, fitted = values - H @ values, H @ values
    perm_rng = np.random.default_rng(11)
    largest = np.zeros(N)
    for k in range(N):
        tk, _ = ols(X, C, residual[perm_rng.permutation(n)] + fitted)
        sizes = [c[0] for c in components(tk, 3, 1, size == "intensity") + components(tk, 3, -1, size == "intensity")]
        largest[k] = max(sizes, default=0)
    if not found or not got["components"]:
        check(f"largest component's p by {size}", False, "no component")
        continue
    top = max(found)[0]
    expected = (1 + (largest >= top * (1 - 1e-9)).sum()) / (1 + N)
    p = got["components"][0][3]
    bound = 4.5 * math.sqrt(2 * expected * (1 - expected) / N) + 2.0 / N
    check(f"largest component's p by {size}", abs(p - expected) <= bound, f"{p:.4f} vs {expected:.4f}")

if failures:
    print(f"{len(failures)} disagreements: {', '.join(failures)}")
    sys.exit(1)
print("all agree")
