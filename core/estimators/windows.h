#pragma once

#include "core/estimators/estimators.h"

#include <vector>

namespace estimators {

// A block of volumes of a run: `length` volumes from `start` (counted from 0).
struct VolumeRange
{
    int start = 0;
    int length = 0;
};

enum class Taper { None, Hamming };

// Sliding windows of `length` volumes every `step` volumes from the first
// volume on, as many as fit wholly into `volumes`; none when length or step
// is below 1 or the window is longer than the run.
std::vector<VolumeRange> slidingWindows(int volumes, int length, int step);

// estimate() for every range of the series (seeds x volumes), weighted by the
// taper over each range's own volumes; the ranges are shared out on the pool.
// Ranges must lie within the series.
std::vector<SegmentEstimate> estimateRanges(const Eigen::MatrixXf &series, const std::vector<VolumeRange> &ranges,
                                            const Options &options, Taper taper = Taper::None);
std::vector<SegmentEstimate> estimateRanges(const Eigen::MatrixXd &series, const std::vector<VolumeRange> &ranges,
                                            const Options &options, Taper taper = Taper::None);

} // namespace estimators
