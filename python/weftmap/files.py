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
- denoising: the intercept, the chosen confound columns (each demeaned over
  its numeric cells, its n/a cells then 0), optionally a linear trend and a
  discrete-cosine high-pass at f (K = floor(2 T TR f) cosines
  cos(pi (t + 1/2) k / T), k = 1..K), fitted to every region's time course in
  one least-squares fit in double precision (column-pivoted QR) and removed.
"""

import os
from collections import namedtuple

import numpy as np

from weftmap import _weftmap

Regions = namedtuple("Regions", "series names labels repetition_time repetition_time_source voxel_counts empty "
                                "nan_values warnings file")
Regions.__doc__ = """A run's region time courses.

series: (volumes x regions) float64 in C order (the means in double
precision, as the batch pipeline keeps them, read in place by the
estimators), the regions in the labels file's order (an empty region's column is 0); names; labels: each region's
atlas value; repetition_time: seconds, or None when the run gives none
(repetition_time_source then says why); voxel_counts; empty: the indices of
regions without voxels; nan_values: voxel values left out as NaN; warnings:
what the reading left out or took on trust, each naming its file; file: the run."""

Events = namedtuple("Events", "conditions warnings no_intervals")
Events.__doc__ = """A run's events as volume intervals.

conditions: {name: [(first, last), ...]} in the order of first appearance,
volumes counted from 1 with both ends included (series[first - 1:last] are an
interval's volumes); warnings: events cut to the run or left out, each naming
its line; no_intervals: why no event covers a volume of the run, or None."""


def read_regions(bold, atlas, labels=None):
    """The mean time course of every region of a label atlas in a NIfTI run (Regions).

    ``labels`` is the atlas's labels file; None takes the BIDS one beside the
    atlas (atlas-X_dseg.tsv for atlas-X_dseg.nii.gz). A missing file raises
    FileNotFoundError, a malformed one OSError naming the file and the place
    (a byte offset or a line).
    """
    r = _weftmap.read_regions(bold, atlas, labels)
    return Regions(**r)


def read_events(events, repetition_time, volumes):
    """A BIDS events file as conditions of volume intervals of a run (Events).

    ``repetition_time`` in seconds and ``volumes`` are the run's (a Regions'
    repetition_time and series.shape[0]).
    """
    r = _weftmap.read_events(events, float(repetition_time), int(volumes))
    return Events({name: intervals for name, intervals in r["conditions"]}, r["warnings"], r["no_intervals"])


def denoise(series, confounds=None, columns=None, detrend=False, high_pass_hz=0.0, repetition_time=None):
    """What is left of the time courses once the confounds are regressed out.

    series : (volumes x regions) array, or a Regions (its series and
        repetition time).
    confounds : a confounds file (a BIDS ..._desc-confounds_timeseries.tsv,
        one row per volume; the subject's "confounds" in a study file), or an
        array (volumes x confounds) whose columns are all regressed out
        (NaN cells count as n/a), or None.
    columns : the file's columns to regress out, names or patterns with * and
        ? ("trans_*"), each at most once: the study file's
        "denoise": {"confounds": [...]}.
    detrend : a linear trend too ("detrend").
    high_pass_hz : discrete-cosine high-pass cut-off in Hz, 0 for none
        ("high_pass_hz"); needs the repetition time.
    repetition_time : seconds; taken from a Regions when not given.

    The fit is in double precision; the result has the dtype of ``series``
    (float32 stays float32, anything else is float64), the same shape, in C order.
    """
    if isinstance(series, Regions):
        if repetition_time is None:
            repetition_time = series.repetition_time
        series = series.series
    if confounds is not None and not isinstance(confounds, (str, os.PathLike)):
        confounds = np.asarray(confounds)
    return _weftmap.denoise(series, confounds, columns, bool(detrend), float(high_pass_hz), repetition_time)


__all__ = ["Events", "Regions", "denoise", "read_events", "read_regions"]
