#pragma once

#include "core/base/error.h"

#include <Eigen/Dense>

#include <tessela/density.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The CSV files of a result: matrices as the graph library writes them, and
// the tables of features and distances with their labels.
namespace core {

// Writes the matrix in tessela::to_csv's format, whole or not at all
// (saveWholeFile); the error names the file and the system's reason.
Error writeMatrix(const Eigen::MatrixXf &matrix, const QString &path);

// A matrix with its names: a header row "node" + the labels, then one row per
// node, its label first (labels beyond the matrix are left out; missing ones
// are the node's number from 1). NaN is written as "nan", as writeMatrix does.
QByteArray labelledMatrixCsv(const QStringList &labels, const Eigen::MatrixXf &matrix);

// One run's region means: a header row "volume" + the region names, then one
// row per volume (from 1) with each region's mean there. seriesByRegion is
// regions x volumes; a region without voxels (NaN) has empty cells.
QByteArray regionMeansCsv(const QStringList &regions, const Eigen::MatrixXf &seriesByRegion);

// A CSV cell: quoted (with doubled quotes) when the text holds a comma, a
// quote, a line break or leading or trailing blanks.
QString csvField(const QString &text);

// A node-wise feature: a header row "node" + column labels, then one row per
// node with its label and one value per column.
QByteArray nodeFeatureCsv(const QStringList &nodes, const QStringList &columns,
                          const QVector<QVector<float>> &values);

// A scalar feature: a header row "interval,<feature>", then one row per column.
QByteArray scalarFeatureCsv(const QString &feature, const QStringList &columns, const QVector<float> &values);

// A feature of the graph with several named values: a header row
// "interval,<name>,...", then one row per column with its values.
QByteArray globalValuesCsv(const QStringList &names, const QStringList &columns,
                           const QVector<QVector<float>> &values);

// A feature per degree level: a header row "level" + column labels, then one
// row per level k = 0, 1, ... up to the longest column; shorter columns have
// empty cells where their graph has no such level.
QByteArray levelFeatureCsv(const QStringList &columns, const QVector<QVector<float>> &values);

// A feature over densities: a header row "interval,density" + value labels,
// then per column (interval) one row per density and a row "auc" with the
// area under each value's curve.
QByteArray densitySweepCsv(const QStringList &labels, const QStringList &columns,
                           const QVector<tessela::density::Sweep> &sweeps);

// The group distance table: the subject names as header row, then the table
// with each value as the main dialog prints it ('g', 6 significant digits).
QByteArray distanceCsv(const QStringList &names, const Eigen::MatrixXf &distances);

// The same table as a person reads it: a header row "subject" + the names,
// then per subject a row with its name and its distances, in the values'
// shortest exact form ("nan" for a missing one), whole (the caller mirrors
// the triangle).
QByteArray labelledDistanceCsv(const QStringList &names, const Eigen::MatrixXf &distances);

} // namespace core
