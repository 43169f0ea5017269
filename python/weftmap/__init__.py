"""Functional connectivity, graph features and group statistics of weftmap.

The analysis core of weftmap and its graph library (tessela) on numpy arrays:

- read_regions, read_events, denoise, qc_fc: region time courses of a NIfTI
  run with a label atlas or of a surface run, BIDS events, denoising by the
  study file's keys (strategies, filters, censoring) with the run's quality
  figures, QC-FC;
- ConnectivityMeasure (scikit-learn conventions) and sliding_windows: the
  connectivity estimators;
- weftmap.graph: every feature of the graph library's feature table;
- weftmap.stats: edge-wise tests, the network-based statistic, general
  linear models (glm, model, within, paired) and group maps;
- seed_maps, write_map (weftmap.maps): seed-to-voxel maps of a NIfTI run,
  seed-to-vertex maps of a surface run (GIFTI pairs, CIFTI-2);
- run_study: a study file through weftmap-batch's pipeline;
- set_num_threads: the threads the core may use.

Arrays
------
Inputs are numpy arrays (or anything numpy turns into one) of float32 or
float64; integer and bool arrays are taken too and converted. Complex, object
and text arrays raise TypeError, wrong shapes and non-finite time courses
ValueError. The core keeps region means and the confound regression in
double precision, centres time courses in it and computes connectivity
matrices, graph features and group statistics in single precision (float32):

- time courses are (volumes x regions); a float32 or float64 array in C
  order (numpy's default) is read where it lies, in its own precision; any
  other layout (Fortran order, a transposed or strided view) is converted
  once, float32 to float32 and every other type to float64;
- matrices are square (n x n), read by numpy's indices (W[i, j] is the weight
  of the edge from i to j; the graph functions read the upper triangle,
  i < j), copied once into the graph library's layout;
- results are float32 arrays handed over without a copy (single matrices,
  vectors) or written once into the array returned (stacks of matrices);
  denoise returns the precision it was given.

Errors are exceptions: ValueError (with the core's message) for bad input,
TypeError for arrays that hold no real numbers, OSError (FileNotFoundError,
PermissionError, ...) for files, with the file in the message and in
``filename``. The core releases the GIL while it computes.
"""

from weftmap import _weftmap
from weftmap.connectivity import ConnectivityMeasure, EstimateWarning, sliding_windows, vectorize_matrices
from weftmap.files import (Denoised, Events, QcFc, Regions, RunQuality, denoise, qc_fc, read_events, read_regions,
                           strategies)
from weftmap.study import StudyError, StudyRun, run_study
from weftmap.maps import seed_maps, write_map
from weftmap import graph, maps, stats

__version__ = "1.0.0"

FileError = _weftmap.FileError

__all__ = [
    "ConnectivityMeasure",
    "Denoised",
    "EstimateWarning",
    "Events",
    "FileError",
    "QcFc",
    "Regions",
    "RunQuality",
    "StudyError",
    "StudyRun",
    "denoise",
    "graph",
    "maps",
    "num_threads",
    "qc_fc",
    "read_events",
    "read_regions",
    "run_study",
    "seed_maps",
    "set_num_threads",
    "sliding_windows",
    "strategies",
    "stats",
    "vectorize_matrices",
    "write_map",
]


def set_num_threads(threads):
    """Sets how many threads the core's computations may use at once.

    It is the library's one thread count (``tessela::set_thread_count``):
    the process's one pool of threads, the calling thread counted among them;
    1 computes on the calling thread alone, 0 or None uses every core (the
    default). The estimators, the graph features, the small-world indices and
    the permutations of the group tests all share that pool, and OpenBLAS is
    held to one thread inside its work.
    """
    _weftmap.set_num_threads(threads)


def num_threads():
    """The count set by set_num_threads, or None for every core."""
    return _weftmap.num_threads()
