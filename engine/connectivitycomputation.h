#pragma once

#include "core/dumpwriter.h"
#include "core/base/error.h"
#include "core/pipeline.h"
#include "engine/connectivityobject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QObject;
class Subject;
class HostBoundPlugin;

// The plug-in's side of the computation: a subject's record and profile as
// the core's pipeline (core/pipeline.h) reads them, the dumps the settings ask
// for, and the result object the dialog lists.
namespace connectivity {

// The core's dump writer; lost files go to the host's log.
class DumpWriter : public core::DumpWriter
{
public:
    explicit DumpWriter(const QString &folder = QString(), const HostBoundPlugin *plugin = nullptr);

    // When files were lost: one "Plugin>" line in the host's log (a warning
    // naming the dump folder when no host is at hand); then starts counting anew.
    void reportLostFiles() const;

private:
    const HostBoundPlugin *hostPlugin = nullptr;
};

// The process's dump writer: the dump folder while dumping is on, else
// disabled; lost files are reported through plugin's host when given.
DumpWriter settingsDumpWriter(const HostBoundPlugin *plugin = nullptr);

// The subject's choice as Compute runs it: seed to seed, or voxel to voxel
// on the region chosen (the only one of a subject of one region) with
// correlation. Fails in voxel to voxel without a region.
core::Result<core::AnalysisChoice> analysisChoice(const Subject &subject);

// The profile's denoising planned for the subject's run into *data
// (SubjectData::denoising), by the core as the batch tool plans it, with
// the subject's confounds table and repetition time; nothing when the
// profile denoises nothing. *warnings gets the plan's warnings as lines.
core::Error planDenoising(const Subject &subject, core::SubjectData *data, QStringList *warnings);

// How a result was made: the choice it was computed with, the protocol it
// used (when its segments came from one) as the subject has it now, and the
// segments left empty.
ResultOrigin resultOrigin(const Subject &subject, const core::AnalysisChoice &choice,
                          const QVector<estimators::EmptySegment> &emptySegments);

// Wraps a computed result into a result object named after the subject, with
// its spanning trees when the computation built them and its origin: the
// choice it was computed with (without one, the subject's as Compute runs it).
ConnectivityObject *createResult(const std::shared_ptr<Subject> &subject, const core::AnalysisResult &computed,
                                 QObject *parent,
                                 const std::optional<core::AnalysisChoice> &computedWith = std::nullopt);

} // namespace connectivity
