#pragma once

#include <Eigen/Dense>

#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

// The results dialog's density sweep: a feature's curve over proportional
// thresholds for each matrix, on the nodes the user includes.
namespace densitysweep {

struct Curve
{
    QVector<float> values; // one per density: the feature, or its mean over the nodes
    double area = 0.0;     // under the curve, density as a fraction
};

// The features the dialog offers: per node, or one value of the graph.
QStringList offeredKeys();

// One curve per matrix. A feature per node gives the mean over the included
// nodes (its area is the mean of the nodes' areas); no included node, or a
// matrix the measure left empty (core::leftEmpty), gives NaN.
QVector<Curve> curves(const QString &key, const QVector<Eigen::MatrixXf> &matrices, const QVector<bool> &included,
                      const std::vector<double> &densities);

} // namespace densitysweep
