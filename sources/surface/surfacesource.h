#pragma once

#include "core/datasource.h"

namespace core::surface {
class SurfaceRun;
}

#include <QString>
#include <QVector>

// A data source on surface data: `timeCourses` names the run (a left
// hemisphere func.gii with `timeCoursesRight` the right one, or one
// dtseries.nii), `regions` the atlas (a left label.gii with `regionsRight`,
// or one dlabel.nii), whose label tables name the regions; `protocol` a BIDS
// events file (empty: none). A region's time course is its mean over the
// run's grayordinates, NaN values left out, delivered as a single row. The
// repetition time is the JSON sidecar's, else the file's. One source per
// subject, on any thread.
class SurfaceSource : public core::DataSource
{
public:
    core::Result<core::RegionTimeCourses> loadRegions(const core::SubjectFiles &files) override;
    core::Result<core::LoadedProtocol> loadProtocol(const core::SubjectFiles &files) override;

private:
    core::Error readTiming(const core::SubjectFiles &files);
    // The run's volume count and repetition time, kept for its protocol.
    core::Error takeTiming(const QString &path, const core::surface::SurfaceRun &opened);

    QString runPath;
    qint64 volumes = 0;
    double repetitionTime = 0;
    QString repetitionTimeSource;
    core::Error noRepetitionTime;
    QVector<core::Error> timingWarnings;
};

// The repetition time of a surface run: RepetitionTime of the sidecar beside
// its (left) file when it gives one, with a warning when the file states
// another; else the file's. Rounded to the microsecond, as NIfTI runs'.
struct SurfaceTiming
{
    double seconds = 0;
    QString source;                // "sidecar" or "file"
    core::Error none;              // why there is none
    QVector<core::Error> warnings;
};
core::Result<SurfaceTiming> surfaceTiming(const QString &runFile, double fileSeconds, const QString &fileSource,
                                          const core::Error &noneInFile);
