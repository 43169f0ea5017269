#!/usr/bin/python3
"""The core's designs within subjects against scipy and numpy: the paired t
over two visits and over the averaged segments of two conditions against
scipy's ttest_rel, the repeated-measures F against the classical two-way
decomposition, and its p against an exact enumeration of the conditions
permuted within each participant.

    tst_model_scipy.py PATH/TO/modeldriver

Exit status 77 (skipped) without numpy or scipy, 1 when a value disagrees.
"""

import itertools
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import stats
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

DRIVER = sys.argv[1]
failures = []


def check(what, ok, detail=""):
    print(f"  {what:62s} {detail:>16s} {'ok' if ok else 'FAILED'}")
    if not ok:
        failures.append(what)


def edges(M):
    n = M.shape[0]
    return np.array([M[i, j] for j in range(1, n) for i in range(j)])


def run(members, conditions, contrast, *options):
    """members: (participant, condition, matrix) triples."""
    with tempfile.TemporaryDirectory() as folder:
        with open(os.path.join(folder, "conditions.csv"), "w") as f:
            f.write(",".join(conditions) + "\n")
        with open(os.path.join(folder, "contrast.csv"), "w") as f:
            for row in np.atleast_2d(contrast):
                f.write(",".join(repr(float(v)) for v in row) + "\n")
        with open(os.path.join(folder, "members.csv"), "w") as f:
            for k, (participant, condition, M) in enumerate(members):
                name = f"m{k}.csv"
                with open(os.path.join(folder, name), "w") as m:
                    for row in M:
                        m.write(",".join("nan" if np.isnan(v) else repr(float(v)) for v in row) + "\n")
                f.write(f"{participant},{condition},{name}\n")
        out = subprocess.run([DRIVER, folder] + list(options), capture_output=True, text=True)
    if out.returncode != 0:
        return {"error": out.stderr.strip()}
    return {line.split(",")[0]: np.array([float(c) for c in line.split(",")[1:]]) for line in out.stdout.splitlines()}


def random_matrix(rng, n, shift=0.0):
    W = np.zeros((n, n), dtype=np.float32)
    iu = np.triu_indices(n, 1)
    W[iu] = (rng.normal(0.3, 0.1, len(iu[0])) + shift).astype(np.float32)
    return W + W.T


rng = np.random.default_rng(31)
nodes = 7

print("Paired t over two visits against ttest_rel")
members, first, second = [], [], []
for p in range(14):
    a = random_matrix(rng, nodes)
    b = random_matrix(rng, nodes, 0.03)
    members += [(f"sub-{p:02d}", "1", a), (f"sub-{p:02d}", "2", b)]
    first.append(edges(a).astype(np.float64))
    second.append(edges(b).astype(np.float64))
got = run(members, ["1", "2"], [1, -1], "--factor=subjects", "--permutations=99")
reference = stats.ttest_rel(np.array(first), np.array(second)).statistic
ok = "statistic" in got and np.allclose(got["statistic"], reference, rtol=2e-6, atol=2e-6)
check("t of ses 1 minus ses 2", ok, got.get("error", "")[:16])

print("Paired t over averaged segments against ttest_rel")
members, rest, motor = [], [], []
for p in range(12):
    segments = {"Rest": [random_matrix(rng, nodes) for _ in range(3)],
                "Motor": [random_matrix(rng, nodes, 0.02 * p) for _ in range(2)]}
    empty = np.full((nodes, nodes), np.nan, dtype=np.float32)
    np.fill_diagonal(empty, 0)
    order = [("Rest", segments["Rest"][0]), ("Motor", segments["Motor"][0]), ("Rest", segments["Rest"][1]),
             ("Rest", empty), ("Motor", segments["Motor"][1]), ("Rest", segments["Rest"][2])]
    members += [(f"sub-{p:02d}", condition, M) for condition, M in order]
    rest.append(np.mean([edges(M).astype(np.float64) for M in segments["Rest"]], axis=0))
    motor.append(np.mean([edges(M).astype(np.float64) for M in segments["Motor"]], axis=0))
got = run(members, ["Motor", "Rest"], [1, -1], "--factor=segments", "--permutations=99")
reference = stats.ttest_rel(np.array(motor), np.array(rest)).statistic
ok = "statistic" in got and np.allclose(got["statistic"], reference, rtol=2e-6, atol=2e-6)
check("t of Motor minus Rest, an empty segment aside", ok, got.get("error", "")[:16])

print("Repeated-measures F against the two-way decomposition and an exact enumeration")
P, K = 5, 3
conditions = ["A", "B", "C"]
members, cells = [], np.zeros((P, K, nodes * (nodes - 1) // 2))
for p in range(P):
    level = rng.normal(0, 0.2)
    for c in range(K):
        M = random_matrix(rng, nodes, level + (0.12 * c if c < 2 else 0))
        members.append((f"sub-{p}", conditions[c], M))
        cells[p, c] = edges(M).astype(np.float64)


def rm_f(Y):
    grand = Y.mean((0, 1))
    condition = Y.mean(0) - grand
    subject = Y.mean(1) - grand
    residual = Y - grand - condition[None] - subject[:, None]
    return (P * (condition ** 2).sum(0) / (K - 1)) / ((residual ** 2).sum((0, 1)) / ((P - 1) * (K - 1)))


N = 20000
C = [[1, 0, -1], [0, 1, -1]]
got = run(members, conditions, C, "--factor=subjects", "--f", f"--permutations={N}", "--seed=4")
observed = rm_f(cells)
ok = "statistic" in got and np.allclose(got["statistic"], observed, rtol=2e-6, atol=2e-6)
check("F of the three conditions", ok, got.get("error", "")[:16])
count = np.zeros_like(observed)
orders = list(itertools.permutations(range(K)))
for parts in itertools.product(orders, repeat=P):
    count += rm_f(np.stack([cells[p, list(parts[p])] for p in range(P)])) >= observed * (1 - 1e-9)
exact = count / len(orders) ** P
bound = 4.5 * np.sqrt(exact * (1 - exact) / N) + 2.0 / N
excess = float(np.max(np.abs(got["p"] - exact) - bound)) if "p" in got else 1.0
check(f"its p against {len(orders) ** P} orders", excess <= 0, f"excess {excess:.1e}")

print("Refusals")
got = run(members, conditions, [[1, 1, 0]], "--factor=subjects", "--f")
check("an F row that does not sum to 0", "sums to 2; an F contrast between conditions" in got.get("error", ""))
got = run(members[:-1], conditions, C, "--factor=subjects", "--f")
check("a participant without a condition", "sub-4 has no result of condition C" in got.get("error", ""))

if failures:
    print(f"{len(failures)} disagreements: {', '.join(failures)}")
    sys.exit(1)
print("all agree")
