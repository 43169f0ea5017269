#pragma once

#include "core/pipeline.h"
#include "core/subjectdata.h"
#include "tools/batch/studyfile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <QVector>

namespace batch {

// A subject read from its files, ready for the computation. Holds only the
// region time courses; the run itself is released after loading.
struct LoadedSubject
{
    StudySubject plan;
    core::SubjectData data;    // data.protocolFile: the protocol actually used; empty in whole-run mode
    core::AnalysisChoice choice; // the seeds resolved to region indices, in seed order
    // Seed regions with voxels outside the VTC's box: for each, an object
    // with "region", "index", "voxels" and "outside" (subject.json's
    // "voxels_left_out"), and the same as a line for "warnings".
    QJsonArray regionWarnings;
    // Every warning, as a line naming the file.
    QStringList warningLines;
    // The denoising done (subject.json's "denoising"): the confound columns
    // chosen, trend, cut-off, cosines and repetition time; empty for none.
    QJsonObject denoising;
    // The run's repetition time as used (subject.json's "repetition_time":
    // "seconds" and "from", the sidecar or pixdim[4]); empty when the run
    // gives none or its source does not say.
    QJsonObject repetitionTime;
    // The inputs' records ("path", "size", "sha256") by path, hashed while
    // the subject loaded (hashInputs); computeSubject hashes the others.
    QHash<QString, QJsonObject> described;
};

// The records of the files the study names for the subject (namedFiles), by
// path; a file that cannot be read is left out for computeSubject to report.
QHash<QString, QJsonObject> hashInputs(const StudySubject &plan);

// Loads one subject as the main dialog does, from the host's files with the
// host's readers (sources/hostfiles): the VMR, the VTC (and its protocol when
// the study asks for the linked one), the VOI file with its voxel size, an
// explicit PRT, the region time courses and the seeds; or from NIfTI files
// (sources/nifti): the run, the atlas with its labels and the events. With
// "denoise", the confound design the pipeline regresses out (the confounds
// table is read here). No shared state: runs on any thread, for several
// subjects at once. On failure returns false with one line in *errors naming
// the subject, the file and why; loaded->warningLines then holds the warnings
// that explain it (the events left out when none covers the run).
bool loadSubject(const StudySubject &plan, LoadedSubject *loaded, QStringList *errors);

struct SubjectOutcome
{
    bool ok = false;
    QStringList errors;
    QStringList warnings;      // "NAME: ..." for segments left empty
    QJsonObject record;        // what subject.json holds
    int matrices = 0;
    bool covariancesOnly = false; // tangent: the group step makes the matrices
};

// Computes a loaded subject and writes its outputs into outDir/<folder>; for
// the tangent measure its segments' covariances (outputs "covariance"), whose
// matrices and features the group step adds (tangentgroup.h). The
// files are written into a temporary folder first and renamed into place, so a
// failed subject leaves nothing behind and an earlier result is replaced whole.
// Touches no host function; safe on a pool thread.
SubjectOutcome computeSubject(const LoadedSubject &loaded, const QString &outDir);

// Name of the record every subject folder holds.
inline QString subjectRecordFile() { return QStringLiteral("subject.json"); }

} // namespace batch
