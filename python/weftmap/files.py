"""Real data in: region time courses of a NIfTI run, BIDS events, confound regression.

As docs/your-own-data.md describes them, with the study file's keys:

- the run: NIfTI-1 or NIfTI-2 (.nii or .nii.gz), 4-D; scl_slope and
  scl_inter applied; the repetition time from the JSON sidecar beside it
  (RepetitionTime), else pixdim[4] in its time unit, rounded to the microsecond;
- the atlas: one 3-D volume of whole-number labels (0 is background) on the
  run's grid (same size, same place within 1e-3 mm); the labels file a TSV
  with the columns index and name, or lines "index name";
- a region's time course: per volume, the mean over its voxels of the scaled
  values, NaN values left out;
- events: a BIDS events.tsv (onset, duration, trial_type in seconds); volume
  k (from 1) is acquired at (k - 1) TR, and an event covers the volumes
  acquired in [onset, onset + duration) (duration 0: the volume nearest its onset);
- denoising: the study file's "denoise" keys through the core's plan, as
  the batch tool applies it (docs/denoising.md): named strategies over
  fMRIPrep's confound names, confound columns, a trend, cosine or
  Butterworth high-, low- and band-pass, censoring by FD and DVARS, with the
  run's quality figures; QC-FC across subjects.
"""

import json
import os
import warnings
from collections import namedtuple

import numpy as np

from weftmap import _weftmap

Regions = namedtuple("Regions", "series names labels repetition_time repetition_time_source voxel_counts empty "
                                "nan_values warnings file centroids", defaults=(None,))
Regions.__doc__ = """A run's region time courses.

series: (volumes x regions) float64 in C order (the means in double
precision, as the batch pipeline keeps them, read in place by the
estimators), the regions in the labels file's order (an empty region's column is 0); names; labels: each region's
atlas value; repetition_time: seconds, or None when the run gives none
(repetition_time_source then says why); voxel_counts; empty: the indices of
regions without voxels; nan_values: voxel values left out as NaN; warnings:
what the reading left out or took on trust, each naming its file; file: the run;
centroids: regions x 3, the mean position of each region's voxels in mm
(NaN for an empty region), for QC-FC's distances."""

Events = namedtuple("Events", "conditions warnings no_intervals")
Events.__doc__ = """A run's events as volume intervals.

conditions: {name: [(first, last), ...]} in the order of first appearance,
volumes counted from 1 with both ends included (series[first - 1:last] are an
interval's volumes); warnings: events cut to the run or left out, each naming
its line; no_intervals: why no event covers a volume of the run, or None."""


def _is_surface(path):
    return str(path).endswith((".func.gii", ".dtseries.nii"))


def _pair(value, what):
    if isinstance(value, (tuple, list)):
        if len(value) != 2:
            raise ValueError(f"{what}: expected a path, or the left and right hemispheres' files, got {len(value)} paths")
        return value[0], value[1]
    return value, None


def read_regions(bold, atlas, labels=None):
    """The mean time course of every region of a label atlas in a run (Regions).

    A NIfTI run (.nii, .nii.gz) with a NIfTI label atlas on its grid and
    ``labels``, its labels file (None takes the BIDS one beside the atlas,
    atlas-X_dseg.tsv for atlas-X_dseg.nii.gz). Or a surface run: a pair
    (left, right) of hemisphere func.gii files or one dtseries.nii, with a
    pair of label.gii files or one dlabel.nii whose label tables name the
    regions (left first, then right; no labels file); its repetition time
    the sidecar's, else the file's (TimeStep; the series step); no
    centroids. The means are over the region's voxels or grayordinates, NaN
    values left out, in double precision. A missing file raises
    FileNotFoundError, a malformed one OSError naming the file and the place
    (a byte offset, a line, the structure).
    """
    left, right = _pair(bold, "bold")
    if right is not None or _is_surface(left):
        if labels is not None:
            raise ValueError("labels: a surface atlas names its regions in its label tables; give no labels file")
        atlas_left, atlas_right = _pair(atlas, "atlas")
        r = _weftmap.read_surface_regions(left, right, atlas_left, atlas_right)
    else:
        r = _weftmap.read_regions(bold, atlas, labels)
    return Regions(**r)


def read_events(events, repetition_time, volumes):
    """A BIDS events file as conditions of volume intervals of a run (Events).

    ``repetition_time`` in seconds and ``volumes`` are the run's (a Regions'
    repetition_time and series.shape[0]).
    """
    r = _weftmap.read_events(events, float(repetition_time), int(volumes))
    return Events({name: intervals for name, intervals in r["conditions"]}, r["warnings"], r["no_intervals"])


Denoised = namedtuple("Denoised", "series kept all_volumes quality record warnings")
Denoised.__doc__ = """A run denoised (weftmap.denoise(..., return_details=True)).

series: the kept volumes x regions, what the estimators take (what
denoise returns without details); kept: one bool per volume, False where
censoring left it out; all_volumes: every volume x regions (at a censored
volume what the fit on the kept ones leaves there; the interpolated
filter's output before censoring), for intervals and windows to take their
kept volumes from; quality: a RunQuality; record: subject.json's
"denoising" (the columns chosen, the filter, its cosines or sections, the
censored volumes counted from 1, where FD came from); warnings: confound
columns too large to fit, a run censored beyond "max_censored_share"."""

RunQuality = namedtuple("RunQuality", "mean_fd max_fd censored censored_share excluded mean_tsnr mean_dvars_before "
                                      "mean_dvars_after fd_source framewise_displacement tsnr dvars_before dvars_after")
RunQuality.__doc__ = """A run's quality figures, as subject.json's "qc" and the run's qc/*.csv give them.

mean_fd, max_fd: over volumes 2..T of the framewise displacement (the
table's framewise_displacement, or from the six motion columns with a 50 mm
head radius, Power et al. 2012; None without FD, fd_source then None);
censored, censored_share, excluded (censored beyond "max_censored_share":
out of the group step); tsnr: per region before denoising, mean / standard
deviation (divisor T), mean_tsnr over the regions that have one;
dvars_before, dvars_after: per volume, sqrt(mean_i (x_i[t] - x_i[t-1])^2)
(NaN for the first), mean_dvars_before over every pair of volumes,
mean_dvars_after over the pairs of kept ones; framewise_displacement: per
volume, or None."""

# The study file's denoise keys that a Python call may give (its "confounds"
# is `columns`: `confounds` is the run's table).
_KEYS = ("detrend", "high_pass_hz", "low_pass_hz", "filter", "filter_order", "strategy", "motion",
         "wm_csf", "global_signal", "compcor", "n_compcor", "aroma", "non_steady_state", "fd_threshold",
         "std_dvars_threshold", "censor_before", "censor_after", "scrub", "max_censored_share", "head_radius_mm")


def _json_value(value):
    if isinstance(value, np.generic):
        return value.item()
    if isinstance(value, np.ndarray):
        return value.tolist()
    if isinstance(value, (tuple, set)):
        return list(value)
    raise TypeError(f"{value!r}: a denoise key takes numbers, strings, booleans or lists of them")


def _denoise_arguments(confounds, columns, detrend, high_pass_hz, keys):
    """The confounds as the core takes them (a path, or an array with its column names or None) and the
    study file's keys as JSON."""
    unknown = sorted(set(keys) - set(_KEYS))
    if unknown:
        raise TypeError(f"unexpected keyword argument {unknown[0]!r}; the denoise keys are {', '.join(_KEYS)}")
    chosen = {k: v for k, v in keys.items() if v is not None}
    if columns is not None:
        chosen["confounds"] = [columns] if isinstance(columns, str) else list(columns)
    if detrend is not None:
        chosen["detrend"] = detrend
    if high_pass_hz is not None:
        chosen["high_pass_hz"] = high_pass_hz
    names = None
    if confounds is not None and not isinstance(confounds, (str, os.PathLike)):
        if hasattr(confounds, "columns") and hasattr(confounds, "to_numpy"):  # a DataFrame
            names = [str(c) for c in confounds.columns]
            confounds = confounds.to_numpy(dtype=np.float64, na_value=np.nan)
        elif isinstance(confounds, dict):
            names = [str(c) for c in confounds]
            confounds = (np.column_stack([np.asarray(v, dtype=np.float64) for v in confounds.values()])
                         if confounds else np.empty((0, 0)))
        else:
            confounds = np.asarray(confounds)
    return confounds, names, json.dumps(chosen, default=_json_value)


def denoise(series, confounds=None, columns=None, detrend=None, high_pass_hz=None, repetition_time=None, *,
            return_details=False, **keys):
    """Time courses denoised as the study file's "denoise" does it, by the same keys.

    series : (volumes x regions) array, or a Regions (its series and
        repetition time).
    confounds : the run's confounds: a file (a BIDS
        ..._desc-confounds_timeseries.tsv, one row per volume; the subject's
        "confounds" in a study file, its JSON sidecar read for CompCor's
        variance), a pandas DataFrame or a {name: column} mapping (fMRIPrep's
        column names, which the strategies and "columns" choose), or an array
        (volumes x confounds) whose columns are all regressed out; NaN cells
        are n/a. None when the keys read no confounds.
    columns : the columns to regress out, names or patterns with * and ?
        ("trans_*"), each at most once: the study file's "confounds" key.
    detrend, high_pass_hz : a linear trend; a high-pass cut-off in Hz.
    repetition_time : seconds (filters need it); taken from a Regions.
    **keys : the other keys of the study file's "denoise", with its names
        and limits: strategy ("simple", "scrubbing", "compcor", "aroma",
        "36p"), motion, wm_csf, global_signal, compcor, n_compcor, aroma,
        non_steady_state, low_pass_hz, filter ("cosine", "butterworth"),
        filter_order, fd_threshold, std_dvars_threshold, censor_before,
        censor_after, scrub, max_censored_share, head_radius_mm
        (docs/denoising.md). A strategy's preset comes first, the keys given
        over it.

    The steps and their order are the batch tool's (docs/denoising.md): the
    intercept, the confounds (each demeaned over its numeric cells, n/a then
    0), a trend and the filter's cosines in one least-squares fit on the kept
    volumes, in double precision; a Butterworth filter (zero-phase, forward
    and backward) runs over the data and every regressor before that fit,
    censored volumes first replaced by the cubic spline through the kept
    ones (Power et al. 2014).

    Returns the kept volumes x regions (every volume when none is censored)
    in the dtype of ``series`` (float32 stays float32, anything else is
    float64), C order; with ``return_details`` a Denoised. Without details,
    the warnings are issued as Python warnings (UserWarning).
    """
    if isinstance(series, Regions):
        if repetition_time is None:
            repetition_time = series.repetition_time
        series = series.series
    confounds, names, chosen = _denoise_arguments(confounds, columns, detrend, high_pass_hz, keys)
    r = _weftmap.denoise(series, confounds, names, chosen, repetition_time, bool(return_details))
    if not return_details:  # the kept volumes only
        for line in r["warnings"]:
            warnings.warn(line, UserWarning, stacklevel=2)
        return r["series"]
    kept, every = r["kept"], r["series"]
    kept_series = every if kept.all() else np.ascontiguousarray(every[kept])
    return Denoised(kept_series, kept, every, RunQuality(**r["quality"]), json.loads(r["record"]), r["warnings"])


def qc_fc(matrices, mean_fd, centroids=None):
    """QC-FC (Ciric et al. 2017, NeuroImage 154:174; Parkes et al. 2018, NeuroImage 171:415), as the batch tool's qc/qcfc.csv.

    matrices : subjects x regions x regions (or a list of them): each
        subject's connectivity (the batch tool takes Pearson's r before and
        after denoising, qc/fc_before.csv and qc/fc_after.csv).
    mean_fd : one mean framewise displacement per subject (RunQuality.mean_fd).
    centroids : regions x 3 in mm (a Regions' centroids), for the
        correlation of QC-FC with the distance between regions; None for none.

    For every edge i < j (row by row), Pearson's r across subjects of the
    edge and mean FD, and its two-sided p (Student's t with n - 2 degrees of
    freedom); the median of r and of |r|, the share of edges with p < 0.05,
    and Pearson's r over the edges of r with the Euclidean distance. Edges
    with a non-finite value in any subject have r NaN and take no part.
    Returns a QcFc.
    """
    matrices = np.asarray(matrices, dtype=np.float64)
    r = _weftmap.qc_fc(matrices, np.asarray(mean_fd, dtype=np.float64).ravel() if np.ndim(mean_fd) <= 1
                       else np.asarray(mean_fd, dtype=np.float64), centroids)
    return QcFc(**r)


QcFc = namedtuple("QcFc", "r p median_r median_abs_r share_significant distance_correlation edges")
QcFc.__doc__ = """QC-FC of a study: r and p per edge i < j (row by row);
median_r, median_abs_r, share_significant (p < 0.05) over the edges with an
r, distance_correlation (None without centroids), edges: how many have an r."""


def strategies():
    """The names of the denoising strategies ("simple", "scrubbing", "compcor", "aroma", "36p")."""
    return list(_weftmap.strategies())


__all__ = ["Denoised", "Events", "QcFc", "Regions", "RunQuality", "denoise", "qc_fc", "read_events", "read_regions",
           "strategies"]
