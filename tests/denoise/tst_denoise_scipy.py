#!/usr/bin/python3
"""The core's filters, censoring, confound strategies and quality control
against an independent numpy/scipy computation of the same rules.

    tst_denoise_scipy.py PATH/TO/denoise_tool

Exit status 77 (skipped) without numpy or scipy, 1 when a value disagrees.
"""

import json
import os
import subprocess
import sys
import tempfile

try:
    import numpy as np
    from scipy import interpolate, signal, stats
except ImportError as missing:
    print(f"skipped: {missing}")
    sys.exit(77)

TOOL = sys.argv[1]
TR = 2.0
T = 240
failures = []
checked = 0

MOTION = ["trans_x", "trans_y", "trans_z", "rot_x", "rot_y", "rot_z"]


def expand(bases, how):
    out = []
    if how == "none":
        return out
    for b in bases:
        out.append(b)
        if how in ("derivatives", "full"):
            out.append(b + "_derivative1")
        if how in ("power2", "full"):
            out.append(b + "_power2")
        if how == "full":
            out.append(b + "_derivative1_power2")
    return out


PRESETS = {
    "simple": dict(motion="full", wm_csf="basic"),
    "scrubbing": dict(motion="full", wm_csf="full", fd_threshold=0.2, std_dvars_threshold=3, scrub=5),
    "compcor": dict(motion="full", compcor="anat", n_compcor="all"),
    "aroma": dict(wm_csf="basic", aroma="full"),
    "36p": dict(motion="full", wm_csf="full", global_signal="full"),
}


def settings(keys):
    s = dict(motion="none", wm_csf="none", global_signal="none", compcor="none", n_compcor="all", aroma="none",
             fd_threshold=0, std_dvars_threshold=0, censor_before=0, censor_after=0, scrub=0,
             head_radius_mm=50, non_steady_state=False, confounds=[], detrend=False, high_pass_hz=0,
             low_pass_hz=0, filter="cosine", filter_order=5)
    if "strategy" in keys:
        s.update(PRESETS[keys["strategy"]])
        s["non_steady_state"] = True
    s.update({k: v for k, v in keys.items() if k != "strategy"})
    return s


def make_table(rng, with_fd=True):
    """fMRIPrep's columns, with motion that has a few spikes."""
    cols = {}
    steps = rng.normal(0, 0.02, (T, 6))
    steps[:, 3:] *= 0.01
    for spike in (40, 41, 120, 200):
        steps[spike] += rng.normal(0, 0.4, 6) * np.array([1, 1, 1, 0.01, 0.01, 0.01])
    motion = np.cumsum(steps, axis=0)
    bases = {name: motion[:, i] for i, name in enumerate(MOTION)}
    for name in ("white_matter", "csf", "global_signal"):
        bases[name] = 500 + np.cumsum(rng.normal(0, 1, T))
    for name, v in bases.items():
        d = np.concatenate([[np.nan], np.diff(v)])
        cols[name] = v
        cols[name + "_derivative1"] = d
        cols[name + "_power2"] = v ** 2
        cols[name + "_derivative1_power2"] = d ** 2
    for prefix, n in (("a_comp_cor_", 8), ("t_comp_cor_", 6), ("c_comp_cor_", 4), ("w_comp_cor_", 4)):
        for k in range(n):
            cols[f"{prefix}{k:02d}"] = rng.normal(0, 1, T)
    for k in range(1, 4):
        cols[f"aroma_motion_{k:02d}"] = rng.normal(0, 1, T)
    nss0 = np.zeros(T); nss0[0] = 1
    nss1 = np.zeros(T); nss1[1] = 1
    cols["non_steady_state_outlier00"] = nss0
    cols["non_steady_state_outlier01"] = nss1
    fd = np.concatenate([[0], np.abs(np.diff(motion[:, :3], axis=0)).sum(1) + 50 * np.abs(np.diff(motion[:, 3:], axis=0)).sum(1)])
    if with_fd:
        cols["framewise_displacement"] = np.concatenate([[np.nan], fd[1:]])
    dv = np.abs(rng.normal(1, 0.3, T))
    dv[[60, 61, 150]] = 4.0
    cols["std_dvars"] = np.concatenate([[np.nan], dv[1:]])
    return cols


def write_table(path, cols):
    names = list(cols)
    with open(path, "w") as f:
        f.write("\t".join(names) + "\n")
        for t in range(T):
            f.write("\t".join("n/a" if np.isnan(cols[n][t]) else repr(float(cols[n][t])) for n in names) + "\n")
    side = {f"a_comp_cor_{k:02d}": {"CumulativeVarianceExplained": c, "Mask": "combined", "Method": "aCompCor"}
            for k, c in enumerate([0.2, 0.35, 0.46, 0.52, 0.6, 0.66, 0.7, 0.73])}
    side.update({f"t_comp_cor_{k:02d}": {"CumulativeVarianceExplained": c, "Method": "tCompCor"}
                 for k, c in enumerate([0.55, 0.6, 0.65, 0.7, 0.75, 0.8])})
    side.update({f"{p}{k:02d}": {"CumulativeVarianceExplained": c}
                 for p in ("c_comp_cor_", "w_comp_cor_") for k, c in enumerate([0.3, 0.45, 0.5, 0.62])})
    with open(path[:-4] + ".json", "w") as f:
        json.dump(side, f)


def numbered(cols, prefix):
    found = []
    for name in cols:
        rest = name[len(prefix):]
        if name.startswith(prefix) and rest.isdigit():
            found.append((int(rest), name))
    return [n for _, n in sorted(found)]


def strategy_columns(cols, s, path):
    wanted = expand(MOTION, s["motion"]) + expand(["white_matter", "csf"], s["wm_csf"])
    wanted += expand(["global_signal"], s["global_signal"])
    families = {"none": [], "anat": ["a_comp_cor_"], "anat_separated": ["w_comp_cor_", "c_comp_cor_"],
                "temporal": ["t_comp_cor_"], "combined": ["a_comp_cor_", "t_comp_cor_"]}[s["compcor"]]
    side = json.load(open(path[:-4] + ".json")) if families else {}
    for prefix in families:
        names = numbered(cols, prefix)
        if s["n_compcor"] == "all":
            wanted += names
        elif s["n_compcor"] == "50%":
            for name in names:
                wanted.append(name)
                if side[name]["CumulativeVarianceExplained"] >= 0.5:
                    break
        else:
            wanted += names[: s["n_compcor"]]
    if s["aroma"] == "basic":
        wanted += numbered(cols, "aroma_motion_")
    import fnmatch
    for pattern in s["confounds"]:
        wanted += [n for n in cols if fnmatch.fnmatchcase(n, pattern)]
    return [n for n in cols if n in set(wanted)]


def kept_mask(cols, s):
    kept = np.ones(T, bool)
    if cols is None:
        return kept
    if "framewise_displacement" in cols:
        fd = np.nan_to_num(cols["framewise_displacement"])
    else:
        m = np.column_stack([cols[n] for n in MOTION])
        fd = np.concatenate([[0], np.abs(np.diff(m[:, :3], axis=0)).sum(1)
                             + s["head_radius_mm"] * np.abs(np.diff(m[:, 3:], axis=0)).sum(1)])
    flagged = np.zeros(T, bool)
    if s["fd_threshold"] > 0:
        flagged |= fd > s["fd_threshold"]
    if s["std_dvars_threshold"] > 0:
        flagged |= np.nan_to_num(cols["std_dvars"]) > s["std_dvars_threshold"]
    for t in np.nonzero(flagged)[0]:
        kept[max(0, t - s["censor_before"]): t + s["censor_after"] + 1] = False
    if s["non_steady_state"]:
        for name in numbered(cols, "non_steady_state_outlier"):
            kept[np.asarray(cols[name]) != 0] = False
    if not kept.all() and s["scrub"] > 1:
        t = 0
        while t < T:
            if kept[t]:
                u = t
                while u < T and kept[u]:
                    u += 1
                if u - t < s["scrub"]:
                    kept[t:u] = False
                t = u
            else:
                t += 1
    return kept, fd


def reference(series, cols, s, path):
    names = strategy_columns(cols, s, path) if cols is not None else []
    kept, fd = kept_mask(cols, s) if cols is not None else (np.ones(T, bool), None)
    conf = np.column_stack([cols[n] for n in names]) if names else np.zeros((T, 0))
    conf = np.nan_to_num(conf - np.nanmean(conf, axis=0)) if names else conf
    regressors = [conf]
    if s["detrend"]:
        regressors.append((np.arange(T) - (T - 1) / 2)[:, None])
    hp, lp = s["high_pass_hz"], s["low_pass_hz"]
    y = series.copy()
    t = np.arange(T)
    if s["filter"] == "cosine" and (hp or lp):
        ks = []
        if hp:
            ks += list(range(1, int(np.floor(2 * T * TR * hp)) + 1))
        if lp:
            ks += list(range(max(len(ks) + 1, int(np.floor(2 * T * TR * lp)) + 1), T))
        regressors.append(np.column_stack([np.cos(np.pi * (t + 0.5) * k / T) for k in ks]))
    R = np.column_stack(regressors) if regressors else np.zeros((T, 0))
    if s["filter"] == "butterworth":
        if hp and lp:
            sos = signal.butter(s["filter_order"], [hp, lp], btype="bandpass", fs=1 / TR, output="sos")
        elif hp:
            sos = signal.butter(s["filter_order"], hp, btype="highpass", fs=1 / TR, output="sos")
        else:
            sos = signal.butter(s["filter_order"], lp, btype="lowpass", fs=1 / TR, output="sos")
        if not kept.all():
            # Power et al. 2014: interpolate the censored volumes, filter, then censor.
            y[~kept] = interpolate.CubicSpline(t[kept], y[kept], axis=0)(t[~kept])
            if R.shape[1]:
                R[~kept] = interpolate.CubicSpline(t[kept], R[kept], axis=0)(t[~kept])
        y = signal.sosfiltfilt(sos, y, axis=0)
        if R.shape[1]:
            R = signal.sosfiltfilt(sos, R, axis=0)
    D = np.column_stack([np.ones(T), R])
    beta = np.linalg.lstsq(D[kept], y[kept], rcond=None)[0]
    return y - D @ beta, kept, names, fd


def read_csv(path):
    return np.loadtxt(path, delimiter=",", ndmin=2)


def check(what, mine, theirs, tolerance=1e-6):
    global checked
    checked += 1
    mine, theirs = np.asarray(mine, float), np.asarray(theirs, float)
    if mine.shape != theirs.shape:
        failures.append(f"{what}: shape {mine.shape} against {theirs.shape}")
        return
    if not np.array_equal(np.isnan(mine), np.isnan(theirs)):
        failures.append(f"{what}: NaN at other places")
        return
    scale = max(1.0, float(np.nanmax(np.abs(theirs))) if theirs.size else 1.0)
    diff = float(np.nanmax(np.abs(mine - theirs))) / scale if theirs.size else 0.0
    if os.environ.get("SHOW_DIFFS"):
        print(f"{what}: {diff:.2e}")
    if not diff <= tolerance:
        failures.append(f"{what}: differs by {diff:.3g} (relative to {scale:.3g})")


CASES = [
    ("explicit columns, trend, cosine high-pass", {"confounds": ["trans_*", "csf"], "detrend": True, "high_pass_hz": 0.01}, True),
    ("Butterworth high-pass, order 2", {"confounds": ["csf"], "high_pass_hz": 0.01, "filter": "butterworth", "filter_order": 2}, True),
    ("Butterworth low-pass, odd order 3", {"confounds": ["white_matter"], "low_pass_hz": 0.08, "filter": "butterworth", "filter_order": 3}, True),
    ("36p with a Butterworth band-pass of order 5", {"strategy": "36p", "high_pass_hz": 0.01, "low_pass_hz": 0.08, "filter": "butterworth", "filter_order": 5}, True),
    ("simple with a cosine band-pass", {"strategy": "simple", "high_pass_hz": 0.01, "low_pass_hz": 0.1}, True),
    ("cosine low-pass alone", {"low_pass_hz": 0.1, "detrend": True}, True),
    ("scrubbing, Butterworth band-pass over interpolated volumes", {"strategy": "scrubbing", "high_pass_hz": 0.01, "low_pass_hz": 0.08, "filter": "butterworth", "filter_order": 4}, True),
    ("scrubbing with neighbours, cosine high-pass", {"strategy": "scrubbing", "censor_before": 1, "censor_after": 2, "high_pass_hz": 0.01}, True),
    ("compcor, all components", {"strategy": "compcor"}, True),
    ("compcor, 50 % of the variance", {"strategy": "compcor", "n_compcor": "50%"}, True),
    ("compcor per mask, 2 components", {"motion": "basic", "compcor": "anat_separated", "n_compcor": 2}, True),
    ("temporal compcor, 3 components", {"compcor": "temporal", "n_compcor": 3}, True),
    ("combined compcor, 50 %", {"compcor": "combined", "n_compcor": "50%", "motion": "derivatives"}, True),
    ("aroma basic", {"strategy": "aroma", "aroma": "basic", "global_signal": "basic"}, True),
    ("aroma full", {"strategy": "aroma"}, True),
    ("motion power2, FD from the motion columns", {"motion": "power2", "fd_threshold": 0.3, "scrub": 3}, False),
    ("FD from the motion columns, 40 mm", {"motion": "basic", "fd_threshold": 0.25, "head_radius_mm": 40}, False),
    ("DVARS alone, Butterworth high-pass", {"std_dvars_threshold": 2, "confounds": ["csf"], "high_pass_hz": 0.02, "filter": "butterworth", "filter_order": 1}, True),
    ("no confounds table: trend and Butterworth band-pass", {"detrend": True, "high_pass_hz": 0.009, "low_pass_hz": 0.09, "filter": "butterworth", "filter_order": 2}, None),
]


def main():
    rng = np.random.default_rng(28)
    with tempfile.TemporaryDirectory() as tmp:
        tables = {}
        for with_fd in (True, False):
            cols = make_table(rng, with_fd)
            path = os.path.join(tmp, f"confounds_{int(with_fd)}_timeseries.tsv")
            write_table(path, cols)
            # repr() of a double reads back as the same double.
            tables[with_fd] = (path, cols)
        t = np.arange(T)
        series = np.column_stack([100 + 5 * np.sin(2 * np.pi * 0.03 * TR * t + k) + rng.normal(0, 1, T)
                                  + 3 * tables[True][1]["csf"] / 500 * k for k in range(6)])
        series_path = os.path.join(tmp, "series.csv")
        np.savetxt(series_path, series, delimiter=",", fmt="%.17g")
        for name, keys, with_fd in CASES:
            out = os.path.join(tmp, "out")
            os.makedirs(out, exist_ok=True)
            keys_path = os.path.join(tmp, "keys.json")
            json.dump(keys, open(keys_path, "w"))
            path, cols = tables[with_fd] if with_fd is not None else ("-", None)
            run = subprocess.run([TOOL, "denoise", series_path, path, keys_path, str(TR), out], capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{name}: the tool failed: {run.stderr.strip()}")
                continue
            s = settings(keys)
            expected, kept, names, fd = reference(series, cols, s, path)
            plan = json.load(open(os.path.join(out, "plan.json")))
            if plan["confounds"] != names:
                failures.append(f"{name}: columns {plan['confounds']} against {names}")
            check(f"{name}: kept volumes", read_csv(os.path.join(out, "kept.csv"))[:, 0], kept.astype(float))
            check(f"{name}: denoised series", read_csv(os.path.join(out, "denoised.csv")), expected)
            if fd is not None:
                check(f"{name}: FD", read_csv(os.path.join(out, "fd.csv"))[:, 0], fd)
            if ("scrubbing" in name or "FD" in name or "DVARS" in name) and kept.all():
                failures.append(f"{name}: the case censors nothing")
            if not kept.all() and plan.get("censored") != int((~kept).sum()):
                failures.append(f"{name}: {plan.get('censored')} censored against {(~kept).sum()}")

        # Quality control of one run.
        out = os.path.join(tmp, "qc")
        os.makedirs(out)
        subprocess.run([TOOL, "qc", series_path, out], check=True)
        check("tSNR", read_csv(os.path.join(out, "tsnr.csv"))[:, 0], series.mean(0) / series.std(0))
        dv = np.concatenate([[np.nan], np.sqrt((np.diff(series, axis=0) ** 2).mean(1))])
        check("DVARS", read_csv(os.path.join(out, "dvars.csv"))[:, 0], dv)

        # QC-FC over 40 subjects and 15 regions, one edge NaN in one subject,
        # one subject without a mean FD (left out).
        subjects, regions = 40, 15
        edges = regions * (regions - 1) // 2
        mean_fd = rng.gamma(2, 0.08, subjects)
        values = rng.normal(0.3, 0.1, (subjects, edges)) + np.outer(mean_fd, rng.normal(0, 0.6, edges))
        values[3, 7] = np.nan
        centroids = rng.normal(0, 40, (regions, 3))
        iu = np.triu_indices(regions, 1)
        distances = np.linalg.norm(centroids[iu[0]] - centroids[iu[1]], axis=1)
        given_fd = mean_fd.copy()
        given_fd[11] = np.nan
        for file, data in (("edges.csv", values), ("fd.csv", given_fd[:, None]), ("distances.csv", distances[:, None])):
            np.savetxt(os.path.join(tmp, file), data, delimiter=",", fmt="%.17g")
        out = os.path.join(tmp, "qcfc")
        os.makedirs(out)
        subprocess.run([TOOL, "qcfc", os.path.join(tmp, "edges.csv"), os.path.join(tmp, "fd.csv"),
                        os.path.join(tmp, "distances.csv"), out], check=True)
        r = np.full(edges, np.nan)
        p = np.full(edges, np.nan)
        known = np.isfinite(given_fd)
        for e in range(edges):
            if np.all(np.isfinite(values[known, e])):
                r[e], p[e] = stats.pearsonr(values[known, e], mean_fd[known])
        check("QC-FC r", read_csv(os.path.join(out, "r.csv"))[:, 0], r)
        check("QC-FC p", read_csv(os.path.join(out, "p.csv"))[:, 0], p)
        summary = json.load(open(os.path.join(out, "summary.json")))
        finite = np.isfinite(r)
        check("QC-FC median r", summary["median_r"], np.median(r[finite]))
        check("QC-FC median |r|", summary["median_abs_r"], np.median(np.abs(r[finite])))
        check("QC-FC share p < 0.05", summary["share_significant"], np.mean(p[finite] < 0.05))
        check("QC-FC against distance", summary["distance_correlation"],
              stats.pearsonr(r[finite], distances[finite])[0])

    for line in failures:
        print("FAIL:", line)
    print(f"{checked - len(failures)} passed, {len(failures)} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
