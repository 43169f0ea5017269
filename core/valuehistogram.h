#pragma once

#include <Eigen/Core>

#include <QVector>

namespace core {

// Counts of a matrix's values in equal bins over [low, high].
struct ValueHistogram
{
    double low = 0.0;
    double high = 1.0;
    QVector<int> counts;
    int total = 0;     // values counted, in or out of the bins
    int below = 0;     // values under low
    int above = 0;     // values over high

    int bins() const { return counts.size(); }
    double binWidth() const { return counts.isEmpty() ? 0.0 : (high - low) / counts.size(); }
    double binStart(int bin) const { return low + bin * binWidth(); }
    // The share of all counted values in the bin; 0 when nothing was counted.
    double fraction(int bin) const { return total > 0 ? double(counts.at(bin)) / total : 0.0; }
};

// The values of the upper triangle (i < j) of a square matrix, NaN left out,
// in `bins` equal bins over [low, high]; each bin holds its lower edge, the
// last also high itself. When low is not below high the bins are one value
// wide around low. bins below 1 count as 1.
ValueHistogram histogramOfUpperTriangle(const Eigen::MatrixXf &matrix, int bins, double low, double high);

} // namespace core
