#pragma once

#include "core/base/error.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// The group tests of a study with groups or a model, from the subjects'
// results in the output folder: for every contrast, segment by segment, the
// edge-wise statistic, the network-based statistic and the tests of the graph
// features. Everything goes into one folder of OUT, built aside and put in
// place whole.
namespace batch {

struct Study;

// The folder in OUT that holds the group statistics.
QString groupStatisticsFolder();

// Removes OUT's group statistics folder of an earlier run, so that nothing
// describes results that are not there; a link, a file, or a folder with
// files the tool did not write stands in the way and is left as it is.
core::Error removeGroupStatistics(const QString &outDir);

// Runs the tests for study.statistics on the subjects' records (study order)
// with up to `threads` threads, writes the folder and returns its record for
// study-results.json; the error is the line that says what went wrong.
core::Result<QJsonObject> runGroupStatistics(const Study &study, const QString &outDir,
                                             const QVector<QJsonObject> &records, int threads);

} // namespace batch
