#pragma once

#include "core/pipeline.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

// Quality control of the denoising, per subject and per study
// (docs/denoising.md names every file and figure).
namespace batch {

// The subject's QC files in `folder` (qc/volumes.csv, qc/regions.csv,
// qc/fc_before.csv, qc/fc_after.csv) from its seed time series before and
// after denoising; *summary gets subject.json's "qc", *outputs the files.
// Only for a subject whose study denoises.
bool writeSubjectQuality(const LoadedSubject &loaded, const core::AnalysisResult &result, const QString &folder,
                         QJsonObject *summary, QJsonObject *outputs, QString *error);

// The study's QC-FC before and after denoising from every subject's files,
// the excluded runs left out: OUT/qc/qcfc.csv and OUT/qc/subjects.csv, and
// study-results.json's "qc". Nothing when no subject has QC files.
bool writeStudyQuality(const Study &study, const QString &outDir, const QVector<QJsonObject> &records,
                       QJsonObject *summary, QStringList *errors);

// Whether the record's run was censored beyond the study's share, so that
// it takes no part in the group step.
bool excludedFromGroup(const QJsonObject &record);

} // namespace batch
