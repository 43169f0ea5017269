#pragma once

#include "core/base/error.h"
#include "core/intervaltable.h"

#include <Eigen/Core>

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// Seed maps: the correlation of a seed region's time course with the time
// course of every voxel (or vertex) inside a mask, per segment of the run,
// both denoised as the region time courses are.
namespace core::maps {

// What the maps are computed from, besides the run.
struct MapRequest
{
    QStringList seedNames;     // for the messages and the files
    // Volumes x columns regressed out of the seeds and of every voxel, in one
    // least-squares fit over the whole run: the subject's confound design
    // (core/denoise::designMatrix, the one the region pipeline uses); empty
    // for none.
    Eigen::MatrixXd design;
    // The segments, volumes counted from 1: the whole run, or the protocol's
    // intervals; the correlations of a segment centre its volumes.
    IntervalTable segments;
    bool fisherZ = true;       // atanh of r
    int threads = 0;           // at most (0: the shared pool's width)
};

// Per seed and segment, a value per point of the grid (x fastest), NaN
// outside the mask, at points whose time course is not finite or constant,
// and for a segment of fewer than 3 volumes.
struct SeedMaps
{
    QStringList seedNames;
    QStringList segmentNames;            // Interval::label() of each segment
    std::vector<std::vector<float>> maps; // seed-major: maps[seed * segments + segment]
    Eigen::MatrixXd seeds;               // volumes x seeds: the seeds' denoised time courses
    qint64 maskPoints = 0;
    QVector<core::Error> warnings;

    const std::vector<float> &map(int seed, int segment) const
    {
        return maps[size_t(seed * segmentNames.size() + segment)];
    }
};

// Correlation (or its Fisher z) from the sums over a segment of n volumes:
// cross products, sums and sums of squares of the two series. NaN where a
// series is constant.
double correlationFromSums(double n, double sumXY, double sumX, double sumY, double sumXX, double sumYY);

// The map values of one segment of denoised time courses held whole:
// `series` points x volumes, `seeds` volumes x seeds; used where a run is
// read by rows of points (surfaces). Each row's correlation with each seed
// over the segment's volumes, into out[seed] at `firstPoint` + row.
void correlateRows(const Eigen::MatrixXd &series, const Eigen::MatrixXd &seeds, const Interval &segment,
                   bool fisherZ, qint64 firstPoint, std::vector<std::vector<float> *> &out);

} // namespace core::maps
