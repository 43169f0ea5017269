#pragma once

#include <Eigen/Dense>

#include <QString>
#include <QStringList>
#include <QVector>

// Pairwise spectral distance between subjects' results, free of widgets: the
// main dialog prints what this returns, the batch tool writes it.
namespace group {

// One subject of a comparison: its matrices and, when they were built, its
// spanning trees.
struct Member
{
    QString name;
    QVector<Eigen::MatrixXf> matrices;
    bool hasTrees = false;
    QVector<Eigen::MatrixXf> trees;
};

struct Comparison
{
    QStringList messages;      // notices, one per line of output, in order
    bool completed = false;    // false when the comparison ended early
    int paddingSize = 0;       // the largest row count among the compared matrices
    Eigen::MatrixXf distances; // N x N, upper triangle filled, the rest 0
};

// Compares the first connectivity matrix of every member (or its first
// spanning-tree matrix with useFiltered), in the given order.
Comparison compareMembers(const QVector<Member> &members, bool useFiltered);

// Row by row, each value in 'g' format with 6 significant digits followed by a
// tab, each row followed by a line break.
QString formatDistanceTable(const Eigen::MatrixXf &distances);

} // namespace group
