#pragma once

#include "core/base/error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The group maps of a study with "maps": per seed and segment, the one-sample
// model over every subject ("all") and, with two groups, the two-sample
// model ("<first>-minus-<second>"), or with a model between subjects each of
// its contrasts (named after it, its design that of the subjects with the
// map): t (or F), p and FDR q maps, and for NIfTI maps the clusters with
// their family-wise error by permutation of the cluster mass. Everything
// goes into OUT/group-maps, built aside and put in place whole.
namespace batch {

struct Study;

QString groupMapsFolder();

// Removes OUT's group maps of an earlier run; a link, a file, or a folder
// with files the tool did not write stands in the way and is left as it is.
core::Error removeGroupMaps(const QString &outDir);

// The record for study-results.json, or what failed.
core::Result<QJsonObject> runGroupMaps(const Study &study, const QString &outDir, const QVector<QJsonObject> &records,
                                       int threads);

} // namespace batch
