import glob
import numpy as np
import weftmap

root = "build/motion-example"
atlas = f"{root}/atlas/atlas-cubes_dseg.nii.gz"
strategies = {
    "simple": dict(strategy="simple", high_pass_hz=0.01),
    "36p": dict(strategy="36p", high_pass_hz=0.01),
    "36p-scrubbing": dict(strategy="36p", high_pass_hz=0.01, low_pass_hz=0.1, filter="butterworth", filter_order=2,
                          fd_threshold=0.3, censor_after=1, scrub=5),
}
runs = sorted(glob.glob(f"{root}/sub-*/func/*_bold.nii.gz"))
regions = [weftmap.read_regions(bold, atlas) for bold in runs]
confounds = [bold.replace("_bold.nii.gz", "_desc-confounds_timeseries.tsv") for bold in runs]
measure = weftmap.ConnectivityMeasure(kind="correlation")
before = measure.fit_transform([r.series for r in regions])
for name, keys in strategies.items():
    denoised = [weftmap.denoise(r, c, return_details=True, **keys) for r, c in zip(regions, confounds)]
    fd = [d.quality.mean_fd for d in denoised]
    if name == "simple":
        q = weftmap.qc_fc(before, fd, regions[0].centroids)
        print(f"{'none':14s} median QC-FC {q.median_r:.3f}, p < 0.05 {100 * q.share_significant:4.1f} %, "
              f"~ distance {q.distance_correlation:+.3f}")
    q = weftmap.qc_fc(measure.fit_transform([d.series for d in denoised]), fd, regions[0].centroids)
    censored = np.mean([d.quality.censored for d in denoised])
    print(f"{name:14s} median QC-FC {q.median_r:.3f}, p < 0.05 {100 * q.share_significant:4.1f} %, "
          f"~ distance {q.distance_correlation:+.3f}, censored {censored:.1f} volumes")
