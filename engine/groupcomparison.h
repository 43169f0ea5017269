#pragma once

#include "core/groupdistance.h"
#include "core/groupstatistics.h"

#include <QStringList>
#include <QVector>

class ConnectivityObject;

namespace groupcomparison {

// The comparison of the core (core/groupdistance.h) on the dialog's results.
group::Comparison compareResults(const QVector<const ConnectivityObject *> &results, bool useFiltered);

// What the distance table compares of one result and, when its distances
// are missing (NaN), why.
struct ComparedMatrix
{
    QString name;    // the result's
    QString segment; // "the whole run", "interval 1 "Rest" (volumes 1-10)", "window 1 (volumes 1-30)"
    QString missing; // empty when the matrix is whole
};

// The result's compared matrix (its first, or its first tree with
// useFiltered) described: which segment it is and what in it is NaN.
ComparedMatrix describeCompared(const ConnectivityObject &result, bool useFiltered);

// The comparison's upper triangle mirrored into the lower one.
Eigen::MatrixXf symmetricDistances(const Eigen::MatrixXf &upper);

// A result as the core's group tests read it (core/groupstatistics.h): its
// full matrices, its nodes' labels and its segments named as weftmap-batch
// names them ("run", or "<k>_<interval label>" per interval or window).
core::GroupSubject groupSubject(const ConnectivityObject &result, int group);

} // namespace groupcomparison
