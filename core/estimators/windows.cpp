/*
 * Lays out windows of equal length along a series and runs the estimator on each range of volumes.
 * Ranges are processed in parallel, and results keep the order of the ranges; both scalar types
 * share one template.
 */
#include "core/estimators/windows.h"

#include "tessela/threads.h"

namespace estimators {

std::vector<VolumeRange> slidingWindows(int volumes, int length, int step)
{
    std::vector<VolumeRange> windows;
    if (length < 1 || step < 1 || length > volumes)
        return windows;
    // Ten volumes, length 4 and step 3 give 6 / 3 + 1 = 3 windows, starting at 0, 3 and 6. With
    // eleven volumes there are still three, and the last volume is in none.
    windows.reserve(std::size_t((volumes - length) / step + 1));
    for (int start = 0; start + length <= volumes; start += step)
        windows.push_back({start, length});
    return windows;
}

namespace {

template <typename Matrix>
std::vector<SegmentEstimate> estimateEach(const Matrix &series, const std::vector<VolumeRange> &ranges,
                                          const Options &options, Taper taper)
{
    std::vector<SegmentEstimate> results(ranges.size());
    tessela::parallel_for(int(ranges.size()), [&](int r) {
        const VolumeRange range = ranges[std::size_t(r)];
        // The range's columns in place: a column-major block of whole columns.
        const Eigen::Ref<const Matrix> block = series.middleCols(range.start, range.length);
        // The taper spans the range, not the series, so its length matches the block's columns. An
        // empty vector stands for no weighting.
        const Eigen::VectorXd weights = taper == Taper::Hamming ? hammingWeights(range.length) : Eigen::VectorXd();
        results[std::size_t(r)] = estimate(block, options, weights);
    });
    return results;
}

} // namespace

std::vector<SegmentEstimate> estimateRanges(const Eigen::MatrixXf &series, const std::vector<VolumeRange> &ranges,
                                            const Options &options, Taper taper)
{
    return estimateEach(series, ranges, options, taper);
}

std::vector<SegmentEstimate> estimateRanges(const Eigen::MatrixXd &series, const std::vector<VolumeRange> &ranges,
                                            const Options &options, Taper taper)
{
    return estimateEach(series, ranges, options, taper);
}

} // namespace estimators
