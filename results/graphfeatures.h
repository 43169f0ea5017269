#pragma once

#include <Eigen/Dense>

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVector>

// One record of the feature catalogue. Group title rows have only a type.
struct GraphFeature
{
    QString type;
    QString name;
    QString description;
    QString key;
    bool scalar = false;
};

// A feature result: one vector per connectivity matrix, in the result's order.
// A scalar feature over several matrices is one vector of one value per matrix.
using FeatureValues = QList<QVector<float>>;

Q_DECLARE_METATYPE(FeatureValues)

namespace graphfeatures {

// A catalogue row with what the dialog needs beside the model's record.
struct Entry
{
    GraphFeature feature;
    QString plotTitle;
    // Path- and eigenvector-based measures: ask before running on big matrices.
    bool sizeWarning = false;
};

// The seven features in their four groups, in table order (group rows included).
const QVector<Entry> &catalogue();

// The catalogue row of a feature key; null for keys outside the catalogue.
const Entry *find(const QString &key);

// Above this many nodes, features with sizeWarning ask first.
constexpr int warningSize = 50;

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

// The same on the subgraph of the included nodes (one flag per node): an
// excluded node's value is NaN, no value; a graph without nodes has NaN.
FeatureValues nodeWise(const QString &key, const QVector<Eigen::MatrixXf> &matrices,
                       const QVector<bool> &included);
QVector<float> globalEfficiency(const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included);

} // namespace graphfeatures
