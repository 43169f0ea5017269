#pragma once

#include <Eigen/Dense>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// A feature result: one vector per connectivity matrix, in the result's order.
// A scalar feature over several matrices is one vector of one value per matrix.
using FeatureValues = QList<QVector<float>>;

Q_DECLARE_METATYPE(FeatureValues)

// The graph features of a result's matrices, through the graph library.
namespace graphfeatures {

// The keys of the seven features, in the catalogue's order.
QStringList keys();

// True for the one feature with a single value per matrix.
bool isScalar(const QString &key);

// Registers FeatureValues with the variant system (idempotent).
void registerTypes();

// True when the list holds at least one matrix and every matrix is square and
// non-empty; the graph library is only called on such lists.
bool computable(const QVector<Eigen::MatrixXf> &matrices);

// One vector of per-node values for each matrix; empty for an unknown or
// scalar key.
FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices);

// The global efficiency of each matrix, in order.
QVector<float> globalEfficiency(const QVector<Eigen::MatrixXf> &matrices);

} // namespace graphfeatures
