#pragma once

#include <Eigen/Dense>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The files of a study run beside the CSV files (core/csvwriters.h): records,
// their inputs' fingerprints and whole-or-nothing writes (outputfolder.h
// publishes a finished subject folder).
namespace batch {

// The file's size and SHA-256, with the path as the study gives it. False with
// a message when the file cannot be read.
bool describeFile(const QString &given, const QString &path, QJsonObject *record, QString *error);

// Writes the whole file or nothing (core::saveWholeFile); the message names
// the file and the system's reason.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);

// Reads a matrix the tool wrote (tessela's CSV). False with a message naming
// the file (and the line) when it cannot be read or parsed.
bool readMatrixFile(const QString &path, Eigen::MatrixXf *matrix, QString *error);

// Indented JSON with sorted keys, so that equal records give equal bytes.
QByteArray jsonBytes(const QJsonObject &object);

} // namespace batch
