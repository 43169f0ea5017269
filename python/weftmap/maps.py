"""Seed-to-voxel maps of a NIfTI run and their group maps.

- seed_maps: the correlation r (or its Fisher z, atanh r) of each seed's
  time course with every voxel's inside a mask, per segment of the run; the
  seed is its atlas region's voxel mean (NaN values left out), seed and
  voxels denoised alike by the least-squares fit of the same confound design
  (confounds, linear trend, discrete-cosine high-pass, as weftmap.denoise and
  the study file's "denoise"), a segment's volumes centred. The run is read
  in one streamed pass of bounded memory (the core's volumeSeedMaps): per
  voxel the sums the denoised correlation needs, never its whole time
  course.
- write_map: a map as a 3-D float32 NIfTI with a run's header.
- group_map: the general linear model at every voxel (weftmap.stats.glm's
  model: t or F, Freedman-Lane permutations or sign flips), p from Student's
  t (two-sided) or Fisher's F distribution, q after Benjamini and Hochberg
  (1995) over the voxels tested, and cluster-level family-wise error by
  permutation of the cluster mass: clusters of voxels with t above the
  cluster-forming threshold u (or below -u, apart; F above u), connected
  through faces, edges or corners (26-connectivity), mass sum(|t| - u);
  p_FWE = (1 + #permutations whose largest mass, over both signs, is at
  least as large) / (1 + permutations) (Bullmore et al. 1999, IEEE TMI
  18:32; Winkler et al. 2014, NeuroImage 92:381).

Maps are numpy arrays indexed [x, y, z] as nibabel gives them (the arrays
the core fills are in Fortran order, x fastest, without a copy).
"""

import os
from collections import namedtuple

import numpy as np

from weftmap import _weftmap
from weftmap.files import _denoise_arguments, _is_surface, _pair

SeedMaps = namedtuple("SeedMaps", "maps seeds segments seed_series mask_voxels warnings")
SeedMaps.__doc__ = """Seed maps of a run.

maps: float32 (seeds x segments x X x Y x Z), NaN outside the mask, where a
voxel's values are not all finite or it is constant, and for a segment of
fewer than 3 volumes; seeds: their names; segments: each segment's label
("run"-long: the whole run, else the condition); seed_series: the seeds'
denoised time courses (volumes x seeds, float64); mask_voxels: the voxels
mapped; warnings: the core's lines."""

Cluster = namedtuple("Cluster", "sign voxels mass peak peak_voxel p_fwe")
Cluster.__doc__ = """A cluster of a group map: sign (+1 above the threshold, -1 below minus it),
its voxels, mass sum(|t| - u), the peak statistic and its voxel (i, j, k), and p_fwe."""

GroupMap = namedtuple("GroupMap", "statistic p q cluster_p clusters f degrees_of_freedom exchange tested")
GroupMap.__doc__ = """A group map: the statistic (t, or F for an F contrast), p, q (float32, the
maps' shape without the subjects; NaN where any subject's map is not finite), cluster_p (each voxel's
cluster's p_fwe, NaN outside clusters; None for maps without a grid), clusters (largest mass first),
f, degrees_of_freedom (effect, error), exchange ("permutations" or "sign_flips") and the number
of voxels tested."""


def _labels_beside(atlas):
    base = os.fspath(atlas)
    for suffix in (".nii.gz", ".nii"):
        if base.endswith(suffix):
            return base[: -len(suffix)] + ".tsv"
    return base + ".tsv"


def seed_maps(bold, atlas, seeds, labels=None, mask=None, confounds=None, columns=None, detrend=None,
              high_pass_hz=None, repetition_time=None, segments=None, fisher_z=True, **keys):
    """Seed-to-voxel correlation maps of a NIfTI run (seed-to-vertex maps of a surface run).

    ``atlas`` is a label atlas on the run's grid and ``labels`` its labels
    file (None: the BIDS one beside the atlas, atlas-X_dseg.tsv); ``seeds``
    names its regions. ``mask``: a 3-D NIfTI on the run's grid (its voxels
    not 0 nor NaN), or None for the voxels the atlas labels. ``confounds``,
    ``columns``, ``detrend``, ``high_pass_hz``, ``repetition_time`` (None:
    the sidecar's RepetitionTime, else pixdim[4]) and the other keys of the
    study file's "denoise" (a strategy, low_pass_hz, ...) as for
    weftmap.denoise: the plan's design X (the intercept, the confounds, a
    trend, the filter's cosines) regressed out of seeds and voxels alike, r =
    y - X(X'X)^-1X'y. As in a study's "maps", a Butterworth filter and
    censoring are refused: the voxels are denoised by one projection over
    every volume.
    ``segments``: the conditions of read_events ({condition: [(first, last),
    ...]}, volumes from 1), one map per interval; None for the whole run.
    Per segment of volumes T, r = sum_t (x_t - x̄)(s_t - s̄) /
    sqrt(sum_t (x_t - x̄)^2 sum_t (s_t - s̄)^2), and atanh r with ``fisher_z``.
    Returns a SeedMaps.

    A surface run (a (left, right) pair of func.gii files, or a dtseries.nii,
    with a label.gii pair or a dlabel.nii as ``atlas``; no labels file, no
    mask) gives seed-to-vertex maps, seeds x segments x grayordinates (the
    run's order, NaN outside the atlas's regions), the seeds the atlas's
    regions by their label-table names; write_map writes them in the run's form.
    """
    if isinstance(seeds, str):
        seeds = [seeds]
    confounds, names, chosen = _denoise_arguments(confounds, columns, detrend, high_pass_hz, keys)
    left, right = _pair(bold, "bold")
    if right is not None or _is_surface(left):
        if labels is not None or mask is not None:
            raise ValueError("labels, mask: a surface run's maps cover the grayordinates its atlas labels, whose "
                             "label tables name the regions; give neither")
        atlas_left, atlas_right = _pair(atlas, "atlas")
        r = _weftmap.surface_seed_maps(left, right, atlas_left, atlas_right, [str(s) for s in seeds], confounds, names,
                                       chosen, repetition_time, None if segments is None else dict(segments),
                                       bool(fisher_z))
        return SeedMaps(r["maps"], r["seeds"], r["segments"], r["seed_series"], r["mask_voxels"], r["warnings"])
    if labels is None:
        labels = _labels_beside(atlas)
    r = _weftmap.seed_maps(bold, atlas, [str(s) for s in seeds], labels, mask, confounds, names, chosen,
                           repetition_time, None if segments is None else dict(segments), bool(fisher_z))
    return SeedMaps(r["maps"], r["seeds"], r["segments"], r["seed_series"], r["mask_voxels"], r["warnings"])


def write_map(path, values, like, intent="fisher_z", description=""):
    """Writes a 3-D map [x, y, z] as a float32 NIfTI (.nii or .nii.gz) with the header of the run ``like``
    (grid, sform and qform, units), ``intent`` as its intent_name and ``description`` in descrip.

    For a surface run ``like`` (a (left, right) pair of func.gii files, or a
    dtseries.nii), ``values`` has one value per grayordinate (a map of
    seed_maps) and ``path`` is the stem of the files written in the run's
    own form, as a study writes its maps: stem_hemi-L.func.gii and
    stem_hemi-R.func.gii, or stem.dscalar.nii, the map named
    ``description`` (or ``intent``) inside. Returns the files written (None
    for NIfTI)."""
    left, right = _pair(like, "like")
    if right is not None or _is_surface(left):
        return _weftmap.write_surface_map(path, values, left, right, str(description or intent))
    _weftmap.write_map(path, values, like, str(intent), str(description))
    return None


def group_map(maps, design=None, contrast=None, exchange="automatic", cluster_threshold=3.0, permutations=1000,
              seed=0):
    """The general linear model at every voxel of the subjects' maps, with cluster-level inference.

    ``maps``: subjects x X x Y x Z (a stack of 3-D maps, NaN where a map has
    no value: such voxels are not tested) or subjects x points (no grid, so
    no clusters). Without ``design``, the one-sample t of the maps against 0
    (sign flips); else ``design`` (subjects x p) and ``contrast`` (1-D
    weights, t; 2-D rows, F), with ``exchange`` as for weftmap.stats.glm.
    The statistic per voxel as glm gives it; p from the t (two-sided) or F
    distribution with the model's degrees of freedom; q after Benjamini and
    Hochberg over the voxels tested. Clusters of voxels with t above
    ``cluster_threshold`` (or below minus it; F above it), 26-connected,
    their mass the sum of |t| - u, p_FWE from the largest mass of each of
    ``permutations`` Freedman-Lane permutations (0: no clusters' p), seeded
    by ``seed``. Returns a GroupMap.
    """
    r = _weftmap.group_map(maps, design, contrast, exchange, float(cluster_threshold), int(permutations), int(seed))
    clusters = [Cluster(*c) for c in r["clusters"]]
    return GroupMap(r["statistic"], r["p"], r["q"], r["cluster_p"], clusters, r["f"], r["degrees_of_freedom"],
                    r["exchange"], r["tested"])


__all__ = ["Cluster", "GroupMap", "SeedMaps", "group_map", "seed_maps", "write_map"]
