#pragma once

#include "core/datasource.h"
#include "core/nifti/niftiimage.h"

#include <QString>
#include <QVector>

// A data source on NIfTI files: `timeCourses` names the run (.nii or
// .nii.gz), `regions` a 3-D label atlas on its grid, `labels` the atlas's
// labels file and `protocol` a BIDS events file (empty: none). A region's
// time course is its voxel mean, NaN values left out, delivered as a single
// row; a listed label without voxels is an empty region. The repetition time
// is the JSON sidecar's, else the header's. No global state: one source per
// subject, on any thread, many at once.
class NiftiSource : public core::DataSource
{
public:
    core::Result<core::RegionTimeCourses> loadRegions(const core::SubjectFiles &files) override;
    // The events as a protocol in volumes (the rule of core/bids/events.h),
    // events cut to the run or left out as warnings; a value without file
    // when no events file is given.
    core::Result<core::LoadedProtocol> loadProtocol(const core::SubjectFiles &files) override;

private:
    // The run's header and repetition time, kept between the calls for one
    // subject. A sidecar that cannot be read is an error; a run without any
    // repetition time is not, until something needs it.
    core::Error takeRun(const QString &path, const core::nifti::NiftiHeader &read);
    core::Error readRun(const QString &path);

    QString runPath;
    core::nifti::NiftiHeader header;
    double repetitionTime = 0;    // seconds; 0 when the run gives none
    QString repetitionTimeSource; // "sidecar" or "pixdim[4]"
    core::Error noRepetitionTime; // why it gives none
    QVector<core::Error> timingWarnings;
};
