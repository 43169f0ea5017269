#pragma once

#include "core/connectionfilter.h"

#include <Eigen/Core>

#include <QString>
#include <QStringList>
#include <QVector>

namespace core {

// What the views and graph features of one result work on: its matrices as
// computed, the connection filter and the filtered matrices it gives, and
// the nodes the user includes. The filtered matrices are kept beside the
// full ones, whole (every node), and made again whenever the filter changes.
// The filter sees every node: leaving a node out does not change which
// connections the percentage keeps among the others.
class ResultSelection
{
public:
    ResultSelection() = default;
    explicit ResultSelection(QVector<Eigen::MatrixXf> matrices);

    const QVector<Eigen::MatrixXf> &matrices() const { return full; }
    // One per matrix; the matrices themselves while no filter is on.
    const QVector<Eigen::MatrixXf> &filteredMatrices() const { return isFiltered() ? filtered : full; }
    const ConnectionFilter &filter() const { return connectionFilter; }
    bool isFiltered() const { return connectionFilter.isActive(); }
    // False, and nothing made again, when the filter is the one in place.
    bool setFilter(const ConnectionFilter &filter);

    // The rows of the first matrix; every matrix of a result has as many.
    int nodeCount() const;
    // One flag per node, every node included at first.
    const QVector<bool> &includedNodes() const { return included; }
    // Flags beyond the node count are dropped, missing ones count as
    // included. False when nothing changes.
    bool setIncludedNodes(const QVector<bool> &flags);
    QVector<int> includedIndices() const;
    bool allIncluded() const;

    // The matrices shown and measured: filtered ones when asked for (and a
    // filter is on), restricted to the included nodes in node order.
    QVector<Eigen::MatrixXf> selectedMatrices(bool useFiltered) const;
    // One of them; empty for an index outside the matrices.
    Eigen::MatrixXf selectedMatrix(int index, bool useFiltered) const;
    // The labels of the included nodes, from one label per node.
    QStringList selectedLabels(const QStringList &labels) const;

    // How the shown matrices differ from the computed ones, for the views'
    // titles: "filtered: 0.2 to 0.8, strongest 30 %; 7 of 8 nodes", or
    // empty when they show the full matrices of every node.
    QString description() const;

private:
    QVector<Eigen::MatrixXf> full;
    QVector<Eigen::MatrixXf> filtered; // empty while no filter is on
    ConnectionFilter connectionFilter;
    QVector<bool> included;
};

} // namespace core
