import glob, os
import numpy as np
import weftmap
from weftmap import stats

root = "build/group-example"
atlas = f"{root}/atlas/atlas-demo_dseg.nii.gz"
clean = dict(columns=["trans_*", "rot_*", "csf", "white_matter"], detrend=True)
subjects, matrices, maps = [], [], []
for bold in sorted(glob.glob(f"{root}/sub-*/func/*_bold.nii.gz")):
    confounds = bold.replace("_bold.nii.gz", "_desc-confounds_timeseries.tsv")
    regions = weftmap.read_regions(bold, atlas)
    series = weftmap.denoise(regions, confounds, **clean)
    matrices.append(weftmap.ConnectivityMeasure(fisher_z=True).fit_transform([series])[0])
    maps.append(weftmap.seed_maps(bold, atlas, ["PCC"], confounds=confounds, **clean).maps[0, 0])
    subjects.append(os.path.basename(bold).split("_")[0])
names = regions.names
design = stats.design_matrix(f"{root}/participants.tsv", subjects, formula="group + age")
result = stats.model(matrices, {"patients-controls": [0, 1, 0], "age": [0, 0, 1]}, design=design.matrix,
                     columns=design.columns, permutations=5000, seed=0)
print("design:", ", ".join(design.columns))
for c in result["patients-controls"].components:
    edges = ", ".join(f"{names[i]}-{names[j]}" for i, j in c.edges)
    print(f"patients-controls, {'positive' if c.direction > 0 else 'negative'}: {edges}; p = {c.p:.4f}")
age = result["age"]
i, j = np.unravel_index(np.argmax(np.abs(age.statistic)), age.statistic.shape)
print(f"age: largest |t| at {names[i]}-{names[j]}, t = {age.statistic[i, j]:.2f}, p = {age.p[i, j]:.3f}, "
      f"q = {age.q[i, j]:.3f}")
group = stats.group_map(np.stack(maps), design.matrix, [0, 1, 0], cluster_threshold=3.0, permutations=1000)
top = group.clusters[0]
print(f"PCC map, patients-controls: {len(group.clusters)} clusters, the largest {top.voxels} voxels "
      f"(peak t = {top.peak:.1f} at {top.peak_voxel}), p = {top.p_fwe:.4f}")
