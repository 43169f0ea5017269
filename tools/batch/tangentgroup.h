#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The tangent measure needs the whole group: each subject's job stores its
// segments' covariances (outputs "covariance"); this step, at the end of a
// whole-study `run` and in `group`, reads them back, maps all of them into
// the tangent space at their geometric mean (core::completeTangent), and adds
// each subject's matrices, trees and feature files to its folder. Both ways
// read the same files, so split jobs and one run give the same numbers.
namespace batch {

struct Study;

struct TangentGroup
{
    bool used = false;       // some subject of the study has "measure": "tangent"
    QJsonObject summary;     // study-results.json's "tangent": subjects, matrices, iterations, gradient norm
    QString description;     // core::describeTangentReference
};

// Every subject with "measure": "tangent", from `records` (one per subject
// of the study, in study order, from its subject.json): replaces its folder
// whole with one that adds the files, and its record in `records`. False
// with one line per problem (naming the file) when a covariance cannot be
// read, the tangent space cannot be built, or a folder cannot be written
// (every folder is written before any replaces the one in place).
bool completeTangentGroup(const Study &study, const QString &outDir, QVector<QJsonObject> &records,
                          TangentGroup *group, QStringList *errors);

} // namespace batch
