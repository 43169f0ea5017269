#pragma once

#include <Eigen/Core>

#include <QVector>

#include <functional>

// Graph measures on the subgraph of the nodes a user includes. Excluded
// nodes take no part: they are no one's neighbours and no path runs through
// them, and their own values are NaN (no value), never 0.
namespace core {

// The indices whose flag is set, in order.
QVector<int> includedNodes(const QVector<bool> &included);

// The matrix's included nodes, in order; nodes beyond the end of the flags
// count as included.
QVector<int> includedNodes(const Eigen::MatrixXf &matrix, const QVector<bool> &included);

// Rows and columns of the given nodes, in the given order.
Eigen::MatrixXf subgraph(const Eigen::MatrixXf &matrix, const QVector<int> &nodes);

// A per-node measure of the matrix taken on the subgraph of the included
// nodes, then laid out over all nodes: the value of included node k at k,
// NaN at every excluded node. With every node included it is the measure of
// the whole matrix; with none, all NaN and the measure is not called. Nodes
// beyond the end of the flags count as included.
QVector<float> onIncludedNodes(const std::function<Eigen::VectorXf(const Eigen::MatrixXf &)> &measure,
                               const Eigen::MatrixXf &matrix, const QVector<bool> &included);

// A measure of the whole graph taken on the subgraph of the included nodes;
// NaN when no node is included.
float onIncludedGraph(const std::function<float(const Eigen::MatrixXf &)> &measure,
                      const Eigen::MatrixXf &matrix, const QVector<bool> &included);

} // namespace core
