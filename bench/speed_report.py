#!/usr/bin/python3
"""Runs the side-by-side benchmarks and writes the README's speed section from them.

    bench/speed_report.py [BUILD_DIR] [--rounds N] [--json FILE] [--from-json FILE] [--readme README.md]

Runs, one after the other and into one JSON file, bench/compare_estimators.py
(the estimators, sliding windows, tangent space and clustering against
float32 numpy; one thread and all), bench/compare_leiden.py (Leiden against
python-igraph), bench/compare_nbs.py (the network-based statistic against
the vectorised numpy form) and bench_batch (the demo study x10 on one job
against reading and hashing its inputs), then replaces the part of the
README between the markers "<!-- speed:begin -->" and "<!-- speed:end -->"
with the tables, the machine they ran on and the goals each row meets or
misses. --from-json renders a JSON file of an earlier run without running
anything.
"""

import argparse
import json
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import speedlib  # noqa: E402

BEGIN, END = "<!-- speed:begin -->", "<!-- speed:end -->"

# The goals: one thread against the float32 expert peer.
GOAL_ONE_THREAD = 1.5
GOALS = {"tangent": 1.5, "modularity_leiden": 1.0, "nbs": 2.0, "clustering_coeff": 1.5}
GOAL_BATCH = 1.5


def run(cmd):
    print("+ " + " ".join(cmd), flush=True)
    subprocess.run(cmd, check=True)


def batch_rows(build, rounds):
    """The x10 demo study on one job, and its reading and hashing alone, alternating."""
    def study():
        got = speedlib.run_bench(build, "bench_batch", "^BM_DemoStudyX10/jobs:1/", min_time=0.01)
        key = next(k for k in got if not k.endswith("#counters"))
        return {"batch": got[key]}

    def reading():
        got = speedlib.run_bench(build, "bench_batch", "^BM_ReadingX10", min_time=0.01)
        key = next(k for k in got if not k.endswith("#counters"))
        return {"batch": got[key]}

    timed = speedlib.alternate(study, reading, rounds)
    row = {"what": "demo study x10 (30 subjects), one job, against reading + hashing its inputs", "threads": "1"}
    row.update(speedlib.summary(*timed["batch"]))
    # Here the "peer" is the reading side: the ratio is how many times it the run takes.
    row["times_reading"] = row["library_median_us"] / row["peer_median_us"]
    return [row]


def goal_of(what):
    for prefix, goal in GOALS.items():
        if what.startswith(prefix):
            return goal
    return GOAL_ONE_THREAD


def verdict(ratio, goal):
    if ratio >= goal:
        return "met"
    return f"misses by {goal / ratio:.2f}x"


def fmt_us(us):
    if us >= 1e6:
        return f"{us / 1e6:.2f} s"
    if us >= 1e3:
        return f"{us / 1e3:.2f} ms"
    return f"{us:.1f} µs"


def section(data):
    m = data["machine"]
    lines = [BEGIN, "",
             f"Measured by `bench/speed_report.py` on {m['date']}: {speedlib.describe(m)}. "
             f"Every time is the median of {data.get('rounds', speedlib.ROUNDS)} alternating rounds "
             "(the minimum in brackets); ratio = peer time / library time, above 1 the library is faster. "
             "\"1\" is one thread on both sides (TESSELA_BENCH_THREADS=1 against one OpenBLAS thread), "
             "\"all\" every thread on both sides.", ""]

    est = data.get("estimators", [])
    if est:
        lines += ["Connectivity estimators against float32 numpy (`bench/compare_estimators.py`; the tangent space "
                  "in float64 on both sides):", "",
                  "| what / seeds / volumes | threads | library | float32 numpy | ratio | goal (one thread) |",
                  "|---|---|---|---|---|---|"]
        for r in est:
            goal = goal_of(r["what"]) if r["threads"] == "1" else None
            lines.append(f"| {r['what']} | {r['threads']} | {fmt_us(r['library_median_us'])} "
                         f"({fmt_us(r['library_min_us'])}) | {fmt_us(r['peer_median_us'])} "
                         f"({fmt_us(r['peer_min_us'])}) | {r['ratio']:.2f} | "
                         f"{verdict(r['ratio'], goal) + f' ({goal}x)' if goal else ''} |")
        lines.append("")
        # Never slower on all threads than on one.
        one = {r["what"]: r for r in est if r["threads"] == "1"}
        slower = [r for r in est if r["threads"] == "all" and r["what"] in one
                  and r["library_median_us"] > 1.1 * one[r["what"]]["library_median_us"]]
        lines.append(f"All threads against one, library only: {len(slower)} of "
                     f"{sum(1 for r in est if r['threads'] == 'all')} rows more than 10 % slower on all threads"
                     + (": " + ", ".join(f"{r['what']} ({r['library_median_us'] / one[r['what']]['library_median_us']:.2f}x)"
                                         for r in slower) if slower else "") + ".")
        at400 = [(r["what"], one[r["what"]]["library_median_us"] / r["library_median_us"]) for r in est
                 if r["threads"] == "all" and "/400" in r["what"] and r["what"] in one]
        if at400:
            lines.append("Speed-up of all threads over one at 400 seeds (goal 4x where the work divides): "
                         + ", ".join(f"{w} {s:.1f}x" for w, s in at400) + ".")
        lines.append("")

    for key, title, peer in (("leiden", "Leiden modules against python-igraph's `community_leiden` (modularity, "
                              "until stable, graph built beforehand; `bench/compare_leiden.py`)", "igraph"),
                             ("nbs", "The network-based statistic, 20 + 20 subjects of 116 nodes, 5000 "
                              "permutations, against the vectorised numpy form (`bench/compare_nbs.py`)",
                              "numpy + scipy")):
        rows = data.get(key, [])
        if not rows:
            continue
        extra = " | Q library / igraph" if key == "leiden" else ""
        lines += [title + ":", "", f"| what | threads | library | {peer} | ratio | goal (one thread){extra} |",
                  "|---|---|---|---|---|---|" + ("---|" if extra else "")]
        for r in rows:
            goal = goal_of(r["what"] if key != "nbs" else "nbs") if r["threads"] == "1" else None
            q = (f" | {r['q_library']:.4f} / {r['q_peer']:.4f}" if key == "leiden" and r.get("q_library") is not None
                 else (" | " if extra else ""))
            lines.append(f"| {r['what']} | {r['threads']} | {fmt_us(r['library_median_us'])} "
                         f"({fmt_us(r['library_min_us'])}) | {fmt_us(r['peer_median_us'])} "
                         f"({fmt_us(r['peer_min_us'])}) | {r['ratio']:.2f} | "
                         f"{verdict(r['ratio'], goal) + f' ({goal}x)' if goal else ''}{q} |")
        lines.append("")

    for r in data.get("batch", []):
        times = r["times_reading"]
        lines += [f"`weftmap-batch` ({r['what']}; `bench_batch`): the run {fmt_us(r['library_median_us'])} "
                  f"({fmt_us(r['library_min_us'])}), reading and hashing {fmt_us(r['peer_median_us'])} "
                  f"({fmt_us(r['peer_min_us'])}): {times:.2f}x the reading, goal {GOAL_BATCH}x: "
                  + ("met." if times <= GOAL_BATCH else f"misses by {times / GOAL_BATCH:.2f}x."), ""]
    lines.append(END)
    return "\n".join(lines)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("build", nargs="?", default="build")
    parser.add_argument("--rounds", type=int, default=speedlib.ROUNDS)
    parser.add_argument("--json", default=None, help="where the run's figures go (default: BUILD_DIR/speed.json)")
    parser.add_argument("--from-json", help="render this file of an earlier run; run nothing")
    parser.add_argument("--readme", default=os.path.join(HERE, "..", "README.md"))
    args = parser.parse_args()

    if args.from_json:
        with open(args.from_json) as f:
            data = json.load(f)
    else:
        build = speedlib.build_dir(args.build)
        out = args.json or os.path.join(build, "speed.json")
        if os.path.exists(out):
            os.remove(out)
        rounds = ["--rounds", str(args.rounds)]
        run([os.path.join(HERE, "compare_estimators.py"), build, "--json", out] + rounds)
        run([os.path.join(HERE, "compare_leiden.py"), build, "--json", out] + rounds)
        run([os.path.join(HERE, "compare_nbs.py"), build, "--json", out] + rounds)
        with open(out) as f:
            data = json.load(f)
        data["batch"] = batch_rows(build, args.rounds)
        data["rounds"] = args.rounds
        with open(out, "w") as f:
            json.dump(data, f, indent=1)
        print(f"figures in {out}")

    text = open(args.readme).read()
    if BEGIN not in text or END not in text:
        sys.exit(f"{args.readme}: no {BEGIN} ... {END} markers to replace")
    before, rest = text.split(BEGIN, 1)
    after = rest.split(END, 1)[1]
    with open(args.readme, "w") as f:
        f.write(before + section(data) + after)
    print(f"{args.readme}: speed section rewritten")


if __name__ == "__main__":
    main()
