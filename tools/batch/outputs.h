#pragma once

#include <Eigen/Dense>

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// Small writers shared by the subject and group outputs.
namespace batch {

// A CSV cell: quoted (with doubled quotes) when the text holds a comma, a
// quote, a line break or leading or trailing blanks.
QString csvField(const QString &text);

// The file's size and SHA-256, with the path as the study gives it. False with
// a message when the file cannot be read.
bool describeFile(const QString &given, const QString &path, QJsonObject *record, QString *error);

// Writes the whole file or nothing (temporary file, then renamed).
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

// Indented JSON with sorted keys, so that equal records give equal bytes.
QByteArray jsonBytes(const QJsonObject &object);

// A node-wise feature: a header row "node" + column labels, then one row per
// node with its label and one value per column.
QByteArray nodeFeatureCsv(const QStringList &nodes, const QStringList &columns,
                          const QVector<QVector<float>> &values);

// A scalar feature: a header row "interval,<feature>", then one row per column.
QByteArray scalarFeatureCsv(const QString &feature, const QStringList &columns, const QVector<float> &values);

// The group distance table: the subject names as header row, then the table
// with each value as the main dialog prints it ('g', 6 significant digits).
QByteArray distanceCsv(const QStringList &names, const Eigen::MatrixXf &distances);

} // namespace batch
