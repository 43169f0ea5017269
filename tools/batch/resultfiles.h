#pragma once

#include "core/base/error.h"

#include <Eigen/Dense>

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The matrix and feature files of a subject folder, written by the subject's
// job and, for the tangent measure, by the group step (tangentgroup.h).
namespace batch {

// The graph library's CSV form of the matrix, whole or nothing.
core::Error writeMatrix(const Eigen::MatrixXf &matrix, const QString &path);

// What one subject's matrices are written with: one label per segment
// (core::Interval::label()), none for a whole-run result of one matrix.
struct SegmentNames
{
    QStringList segments;
    QStringList seeds;
};

// "<base>_<k>_<label>.csv" for segment k, or "<base>.csv" without segments.
QString segmentMatrixFile(const QString &base, const SegmentNames &names, int k);

// One file per matrix in `folder`; their names.
core::Result<QJsonArray> writeSegmentMatrices(const QString &folder, const QString &base, const SegmentNames &names,
                                              const QVector<Eigen::MatrixXf> &matrices);

struct Analysis;

// The connectivity matrices, the trees (when given), the feature files of the
// analysis's features (keys, in this order) on the matrices and, with a
// density sweep, each sweepable feature over the densities, written into
// `folder`; their names go into *outputs under "connectivity", "mst",
// "features" and (only with a sweep) "densities".
core::Error writeConnectivityFiles(const QString &folder, const SegmentNames &names,
                                   const QVector<Eigen::MatrixXf> &matrices, const QVector<Eigen::MatrixXf> *trees,
                                   const Analysis &analysis, QJsonObject *outputs);

} // namespace batch
