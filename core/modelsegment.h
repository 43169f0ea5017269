#pragma once

#include "core/groupstatistics.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// What every group model shares: the results' nodes and segments checked,
// the graph features as columns of values, and one contrast tested on one
// block of rows (edges, network-based statistic, features). Used by
// core/groupmodel.cpp and core/withinsubjects.cpp only.
namespace core {
namespace modelsegment {

// The results taking part, with their matrices in the first one's segment order.
struct Members
{
    QVector<const GroupSubject *> subjects;
    QVector<QVector<const Eigen::MatrixXf *>> matrices; // [subject][segment]
    QStringList labels;
    QStringList segments;
};

// Checks that every result has the first one's node labels and the same
// segments (by name, in any order), each matrix of the nodes' size. With
// `anySegments`, results may have other segments: each keeps its own, in its
// order (matrices then holds them in that order).
Result<Members> gather(const QVector<const GroupSubject *> &subjects, bool anySegments = false);

// The feature tests as columns of values: the features of the graph first
// (each named value a column), then each feature per node, a column per node.
// Features per level are not tested: their levels differ from graph to graph.
struct FeatureColumns
{
    QStringList features;      // the keys given
    QStringList names;         // per column: "global_efficiency", "small_world:sigma", or the per-node key
    QStringList nodes;         // per column: the node's label, empty for a feature of the graph
    QVector<int> family;       // per column: 0 for the graph's features, k for the k-th per-node feature
    int families = 0;
};
FeatureColumns featureColumns(const QStringList &features, const QStringList &labels);

// A matrix's value of every column; NaN for a graph left empty.
Eigen::RowVectorXd featureRow(const FeatureColumns &columns, const Eigen::MatrixXf &matrix,
                              const tessela::FeatureParameters &parameters);

// One contrast on one block of rows.
struct Block
{
    QString contrast, segment;
    Eigen::MatrixXd design;
    tessela::glm::Contrast weights;
    tessela::glm::Exchange exchange = tessela::glm::Exchange::Permutations;
    std::vector<int> blocks;                // permutations within these, or empty
    std::vector<Eigen::MatrixXf> matrices;  // one per row
    Eigen::MatrixXd features;               // one row per row, one column per feature column
};

// The block's tests: edge-wise statistic and p, q over the edges, the
// network-based statistic, and the features' tests with q per family.
Result<SegmentStatistics> test(const Block &block, const FeatureColumns &columns, const QStringList &labels,
                               const GroupStatisticsParameters &parameters, int threads, int *errorDegrees = nullptr);

// The tessela contrast of a model contrast.
tessela::glm::Contrast glmContrast(const ModelContrast &contrast);

// The first of two contrasts that share a name, or of an empty name: the
// reason, or an empty text.
QString contrastNameProblem(const QVector<ModelContrast> &contrasts);

} // namespace modelsegment
} // namespace core
