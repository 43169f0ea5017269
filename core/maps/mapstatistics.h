#pragma once

#include "core/base/error.h"
#include "core/groupmodel.h"

#include <Eigen/Core>

#include <tessela/glm.h>

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <cstdint>
#include <vector>

// Group maps: a general linear model at every point of the subjects' maps
// (tessela/glm.h, the model of the group statistics), with false-discovery
// control over the points and, on a voxel grid, cluster-level family-wise
// error by permutation of the cluster mass under the model's Freedman-Lane
// permutations (or sign flips).
namespace core::maps {

// The model: one row per subject, and the contrast tested (t or F).
struct GroupDesign
{
    QString name;                   // names the files: "all", "patients-minus-controls", a contrast's name
    QStringList columns;            // the design's column names
    Eigen::MatrixXd X;
    tessela::glm::Contrast contrast;
    tessela::glm::Exchange exchange = tessela::glm::Exchange::Permutations;

    // A column of ones, contrast [1]: the one-sample t, with sign flips.
    static GroupDesign oneSample(int subjects);
    // An intercept and the first group's indicator, contrast [0, 1]: the
    // difference of the group means, Student's two-sample t (the design the
    // group statistics give two groups). `first`: per subject, whether it is
    // in the first group.
    static GroupDesign twoSample(const std::vector<bool> &first, const QString &name);
    // A contrast of a model between subjects; `exchange` as the group
    // statistics choose it (Automatic: sign flips where the contrast tests
    // the mean, else permutations).
    static GroupDesign ofModel(const QStringList &columns, const Eigen::MatrixXd &X, const ModelContrast &contrast,
                               ModelExchange exchange);
};

struct ClusterOptions
{
    double threshold = 3.0;   // cluster-forming |t| (or F for an F contrast)
    int permutations = 1000;  // 0: no cluster inference
    std::uint64_t seed = 0;
    int threads = 0;
};

struct Cluster
{
    int sign = 1;             // +1: t (or F) above the threshold, -1: t below minus it
    qint64 points = 0;
    double mass = 0;          // the sum over its points of |t| (or F) minus the threshold
    double peak = 0;          // the statistic of largest magnitude
    std::array<qint64, 3> peakVoxel{};
    double pFwe = 1;          // (1 + permutations whose largest mass is as large) / (1 + permutations)
};

struct GroupMap
{
    bool f = false;              // the statistic is F (an F contrast), else t
    int effectDegrees = 1;       // the contrast's rows
    int degreesOfFreedom = 0;    // subjects minus design columns
    std::vector<float> t, p, q;  // per point: the statistic (t or F), its parametric p, FDR q; NaN where any subject's map is not finite
    std::vector<float> clusterP; // per voxel: its cluster's p; NaN outside clusters (or without a grid)
    QVector<Cluster> clusters;   // largest mass first
    qint64 tested = 0;
};

// The model at every point of `maps` (one per subject, the same length):
// the statistic of the contrast by ordinary least squares, its p from
// Student's t (two-sided) or Fisher's F distribution (NIfTI's distribution
// library), q by Benjamini and Hochberg over the points tested. `grid`: the
// voxel grid the points lie on (x fastest), for the clusters of
// 26-connected voxels; all zero for points without one (surfaces), which get
// no cluster inference. The permutations are those of tessela::glm::test
// with the design's exchange: permutation k comes from the seed and k alone.
core::Result<GroupMap> groupMap(const std::vector<const std::vector<float> *> &maps, const GroupDesign &design,
                                const std::array<qint64, 3> &grid, const ClusterOptions &options);

} // namespace core::maps
