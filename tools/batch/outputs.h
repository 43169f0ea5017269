#pragma once

#include "core/base/error.h"

#include <Eigen/Dense>

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// The files of a study run beside the CSV files (core/csvwriters.h): records,
// their inputs' fingerprints and whole-or-nothing writes (outputfolder.h
// publishes a finished subject folder).
namespace batch {

// The file's size and SHA-256, with the path as the study gives it; the
// error names the file when it cannot be read.
core::Result<QJsonObject> describeFile(const QString &given, const QString &path);

// Writes the whole file or nothing (core::saveWholeFile); inside a staging
// folder without a sync of its own, since the folder is committed whole when
// it is published (core::writeFolderFile). The error names the file and the
// system's reason.
core::Error writeFileAtomically(const QString &path, const QByteArray &bytes);

// Reads a matrix the tool wrote (tessela's CSV); the error names the file
// (and the line) when it cannot be read or parsed.
core::Result<Eigen::MatrixXf> readMatrixFile(const QString &path);

// Indented JSON with sorted keys, so that equal records give equal bytes.
QByteArray jsonBytes(const QJsonObject &object);

} // namespace batch
