/*
 * Turns sums over a segment, or whole denoised series, into correlations. correlateRows centres
 * its two matrices over the segment, forms the cross products of every row with every seed in one
 * matrix product, and passes each pair's sums to correlationFromSums, which holds the test for
 * constant series and the clamp. Code that gathers its sums volume by volume can call
 * correlationFromSums directly with uncentred sums.
 */
#include "core/maps/seedmaps.h"

#include <cmath>
#include <limits>

namespace core::maps {

// For x = 1, 2, 3 and y = 2, 4, 6 the covariance is 28 - 6 * 12 / 3 = 4 and the variances are 2
// and 8, so r = 4 / sqrt(16) = 1.
double correlationFromSums(double n, double sumXY, double sumX, double sumY, double sumXX, double sumYY)
{
    const double covariance = sumXY - sumX * sumY / n;
    const double varianceX = sumXX - sumX * sumX / n;
    const double varianceY = sumYY - sumY * sumY / n;
    // A series constant up to rounding has no correlation.
    if (!(varianceX > 1e-12 * std::abs(sumXX)) || !(varianceY > 1e-12 * std::abs(sumYY)))
        return std::numeric_limits<double>::quiet_NaN();
    const double r = covariance / std::sqrt(varianceX * varianceY);
    // Rounding can carry r slightly past 1 in size, where atanh would give NaN.
    return std::max(-1.0, std::min(1.0, r));
}

void correlateRows(const Eigen::MatrixXd &series, const Eigen::MatrixXd &seeds, const Interval &segment,
                   bool fisherZ, qint64 firstPoint, std::vector<std::vector<float> *> &out)
{
    const Eigen::Index first = segment.firstVolume - 1;
    const Eigen::Index n = segment.volumes();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    if (n < 3) {
        for (std::vector<float> *map : out)
            std::fill(map->begin() + firstPoint, map->begin() + firstPoint + series.rows(), nan);
        return;
    }
    // Centred over the segment, as the estimators centre each segment.
    const Eigen::MatrixXd x = series.middleCols(first, n).colwise() - series.middleCols(first, n).rowwise().mean();
    const Eigen::MatrixXd y = seeds.middleRows(first, n).rowwise() - seeds.middleRows(first, n).colwise().mean();
    const Eigen::MatrixXd cross = x * y;
    const Eigen::VectorXd xx = x.rowwise().squaredNorm();
    const Eigen::RowVectorXd yy = y.colwise().squaredNorm();
    for (Eigen::Index s = 0; s < y.cols(); ++s) {
        std::vector<float> &map = *out[size_t(s)];
        for (Eigen::Index p = 0; p < x.rows(); ++p) {
            // The rows and seeds are already centred, so their sums are passed as 0 and the mean
            // corrections drop out.
            const double r = correlationFromSums(double(n), cross(p, s), 0, 0, xx(p), yy(s));
            map[size_t(firstPoint + p)] = float(fisherZ ? std::atanh(r) : r);
        }
    }
}

} // namespace core::maps
