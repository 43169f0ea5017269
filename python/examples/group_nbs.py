import csv, glob, os
import numpy as np
import weftmap

root = "build/group-example"
atlas = f"{root}/atlas/atlas-demo_dseg.nii.gz"          # its labels file lies beside it
group = {row["participant_id"]: row["group"] for row in csv.DictReader(open(f"{root}/participants.tsv"), delimiter="\t")}
series = {"patient": [], "control": []}
for bold in sorted(glob.glob(f"{root}/sub-*/func/*_bold.nii.gz")):
    regions = weftmap.read_regions(bold, atlas)
    confounds = bold.replace("_bold.nii.gz", "_desc-confounds_timeseries.tsv")
    clean = weftmap.denoise(regions, confounds, columns=["trans_*", "rot_*", "csf", "white_matter"], detrend=True)
    series[group[os.path.basename(bold).split("_")[0]]].append(clean)
names = regions.names
measure = weftmap.ConnectivityMeasure(kind="correlation", fisher_z=True)
patients, controls = measure.fit_transform(series["patient"]), measure.transform(series["control"])
result = weftmap.stats.nbs(patients, controls, threshold=3.0, permutations=5000, seed=0)
for c in result.components:
    edges = ", ".join(f"{names[i]}-{names[j]} (t = {result.t[i, j]:.1f})" for i, j in c.edges)
    print(f"{'patients' if c.direction > 0 else 'controls'} higher: {edges}; p = {c.p:.4f}")
W = np.abs(np.tanh(patients.mean(axis=0)))
print("patients' strength:", dict(zip(names, weftmap.graph.strength(W).round(2))))
print("modularity:", round(weftmap.graph.modularity(W), 3), "modules:", weftmap.graph.module(W).astype(int))
