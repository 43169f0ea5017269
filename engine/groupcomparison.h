#pragma once

#include <Eigen/Dense>
#include <QString>
#include <QStringList>
#include <QVector>

class ConnectivityObject;

// Pairwise spectral distance between results, free of widgets: the slot of the
// main dialog prints what this returns.
namespace group {

struct Comparison
{
    QStringList messages;      // notices, one per line of output, in order
    bool completed = false;    // false when the comparison ended early
    int paddingSize = 0;       // the largest row count among the compared matrices
    Eigen::MatrixXf distances; // N x N, upper triangle filled, the rest 0
};

// Compares the first connectivity matrix of every result (or its first
// spanning-tree matrix with useFiltered), in the given order.
Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered);

// Row by row, each value in 'g' format with 6 significant digits followed by a
// tab, each row followed by a line break.
QString formatDistanceTable(const Eigen::MatrixXf &distances);

} // namespace group
