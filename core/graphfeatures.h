#pragma once

#include <Eigen/Dense>

#include <tessela/density.h>
#include <tessela/features.h>

#include <vector>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVector>

// A feature result: one vector per connectivity matrix, in the result's order.
// A scalar feature over several matrices is one vector of one value per matrix.
using FeatureValues = QList<QVector<float>>;

Q_DECLARE_METATYPE(FeatureValues)

// The graph features of a result's matrices, through the graph library's
// feature table (tessela/features.h), by the features' keys.
namespace graphfeatures {

// The keys of the library's features, in its table's order.
QStringList keys();

// True for a feature with a single value per matrix (a feature of the graph).
bool isScalar(const QString &key);

// The library's record of a feature key; null for an unknown key (or the
// tool's longer name, which is no key).
const tessela::Feature *featureOf(const QString &key);

// The names of the values of a global feature with several (the small-world
// indices); empty for every other feature.
QStringList valueNames(const QString &key);

// One vector per matrix of any feature: per node (NaN at excluded nodes),
// per degree level, or the global value(s), all on the subgraph of the
// included nodes (no flags: every node). Empty for an unknown key. Here and
// below, a graph left empty (core/leftempty.h) has NaN for every value and
// no degree level.
FeatureValues values(const QString &key, const QVector<Eigen::MatrixXf> &matrices,
                     const QVector<bool> &included = {}, const tessela::FeatureParameters &parameters = {});

// Registers FeatureValues with the variant system (idempotent).
void registerTypes();

// True when the list holds at least one matrix and every matrix is square and
// non-empty; the graph library is only called on such lists.
bool computable(const QVector<Eigen::MatrixXf> &matrices);

// One vector of per-node values for each matrix; empty for an unknown or
// scalar key.
FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices);

// The value of a scalar feature for each matrix, in order; empty for an
// unknown or per-node key.
QVector<float> scalar(const QString &key, const QVector<Eigen::MatrixXf> &matrices);

// True for the features a density sweep covers: those per node and those of
// the graph (a curve per degree level would mix levels that come and go).
bool sweepable(const QString &key);

// The feature at every proportional threshold of the matrix, with the area
// under each value's curve; empty for an unknown or unsweepable key.
tessela::density::Sweep densitySweep(const QString &key, const Eigen::MatrixXf &matrix,
                                     const std::vector<double> &densities,
                                     const tessela::FeatureParameters &parameters = {}, int threads = 1);

// The global efficiency of each matrix, in order.
QVector<float> globalEfficiency(const QVector<Eigen::MatrixXf> &matrices);

// nodeWise and scalar on the subgraph of the included nodes (one flag per
// node): an excluded node's value is NaN, no value; a graph without nodes
// has NaN.
FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices,
                       const QVector<bool> &included);
QVector<float> scalar(const QString &key, const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included);

} // namespace graphfeatures
