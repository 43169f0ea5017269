#pragma once

#include "core/base/error.h"

#include <Eigen/Core>

#include <QString>
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

// Group maps: a general linear model at every point of the subjects' maps,
// with false-discovery control over the points and, on a voxel grid,
// cluster-level family-wise error by permutation of the cluster mass.
namespace core::maps {

// The model: one row per subject, and the contrast tested. Today the one-
// sample test (a column of ones, contrast [1]) and the two-sample test (two
// group indicators, contrast [1, -1]); covariates are further columns of X,
// which need the nuisance-aware permutations of the group-model issue before
// the cluster inference may take them (`permutable` says whether shuffling
// the rows, or flipping signs for a one-sample model, is exact).
struct GroupDesign
{
    Eigen::MatrixXd X;
    Eigen::VectorXd contrast;
    enum class Permutation { ShuffleRows, FlipSigns } permutation = Permutation::ShuffleRows;
    QString name; // "all", "patients-minus-controls"

    static GroupDesign oneSample(int subjects);
    // `first`: per subject, whether it is in the first group.
    static GroupDesign twoSample(const std::vector<bool> &first, const QString &name);
};

struct ClusterOptions
{
    double threshold = 3.0;   // cluster-forming |t|
    int permutations = 1000;  // 0: no cluster inference
    std::uint64_t seed = 0;
    int threads = 0;
};

struct Cluster
{
    int sign = 1;             // +1: t above the threshold, -1: below minus it
    qint64 points = 0;
    double mass = 0;          // the sum over its points of |t| minus the threshold
    double peak = 0;          // the t of largest magnitude
    std::array<qint64, 3> peakVoxel{};
    double pFwe = 1;          // (1 + permutations whose largest mass is as large) / (1 + permutations)
};

struct GroupMap
{
    int degreesOfFreedom = 0;
    std::vector<float> t, p, q; // per point; NaN where any subject's map is not finite
    std::vector<float> clusterP; // per voxel: its cluster's p; NaN outside clusters (or without a grid)
    QVector<Cluster> clusters;   // largest mass first
    qint64 tested = 0;
};

// The model at every point of `maps` (one per subject, the same length).
// `grid`: the voxel grid the points lie on (x fastest), for the clusters of
// 26-connected voxels; all zero for points without one (surfaces), which get
// no cluster inference.
core::Result<GroupMap> groupMap(const std::vector<const std::vector<float> *> &maps, const GroupDesign &design,
                                const std::array<qint64, 3> &grid, const ClusterOptions &options);

} // namespace core::maps
