/*
 * Bins the values above the diagonal, so that each pair of nodes counts once, and tallies those
 * outside the range apart.
 */
#include "core/valuehistogram.h"

#include <algorithm>
#include <cmath>

namespace core {

ValueHistogram histogramOfUpperTriangle(const Eigen::MatrixXf &matrix, int bins, double low, double high)
{
    ValueHistogram h;
    bins = std::max(1, bins);
    if (!(low < high)) {
        // high is set first because it needs the old low: bounds of 2 and 2 become [1.5, 2.5].
        high = low + 0.5;
        low -= 0.5;
    }
    h.low = low;
    h.high = high;
    h.counts.fill(0, bins);
    const double width = (high - low) / bins;
    const Eigen::Index n = std::min(matrix.rows(), matrix.cols());
    for (Eigen::Index j = 1; j < n; ++j) {
        for (Eigen::Index i = 0; i < j; ++i) {
            const double v = matrix(i, j);
            if (std::isnan(v))
                continue;
            ++h.total;
            if (v < low) {
                ++h.below;
            } else if (v > high) {
                ++h.above;
            } else {
                // A value equal to high would land one past the end: over [0, 1] in 4 bins, 1 /
                // 0.25 = 4, pulled back to 3.
                const int bin = std::min(bins - 1, int((v - low) / width));
                ++h.counts[bin];
            }
        }
    }
    return h;
}

} // namespace core
