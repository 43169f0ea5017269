#pragma once

#include "core/base/error.h"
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

// What a subject's QC adds to its subject.json: "qc" and the files under
// "outputs"; both empty for a subject whose study does not denoise.
struct SubjectQuality
{
    QJsonObject summary;
    QJsonObject files;
};

// The subject's QC files in `folder` (qc/volumes.csv, qc/regions.csv,
// qc/fc_before.csv, qc/fc_after.csv) from its seed time series before and
// after denoising. The error names the file.
core::Result<SubjectQuality> writeSubjectQuality(const LoadedSubject &loaded, const core::AnalysisResult &result,
                                                 const QString &folder);

// The study's QC-FC before and after denoising from every subject's files,
// the excluded runs left out: OUT/qc/qcfc.csv and OUT/qc/subjects.csv; the
// value is study-results.json's "qc", empty when no subject has QC files.
core::Result<QJsonObject> writeStudyQuality(const Study &study, const QString &outDir,
                                            const QVector<QJsonObject> &records);

// Whether the record's run was censored beyond the study's share, so that
// it takes no part in the group step.
bool excludedFromGroup(const QJsonObject &record);

} // namespace batch
