#pragma once

#include "core/datasource.h"

#include <corvana/formats.h>

#include <memory>

// A data source on the substitute host's files, read with its readers and no
// host: no global state, so one source per subject loads on any thread, many
// at once. What it delivers and how it refuses are what the plug-in gets
// through the host from the same files: the same values, the region and
// condition names as the host's records carry them, and the host's reasons.
// The run must lie in the anatomical volume's box, and the regions must have
// 1.0 mm voxels, as the dialog demands.
class HostFilesSource : public core::DataSource
{
public:
    HostFilesSource();
    ~HostFilesSource() override;

    // Reads the anatomy, the regions (checking their voxel size) and the run.
    core::Result<core::RegionTimeCourses> loadRegions(const core::SubjectFiles &files) override;
    // The protocol file, or the one the run links (read with the run); the
    // linked file's path is resolved against the run's folder.
    core::Result<core::LoadedProtocol> loadProtocol(const core::SubjectFiles &files) override;

private:
    struct Run;
    core::Error readAnatomy(const QString &path);
    core::Error readRun(const QString &path);

    // Kept between the calls for one subject, so that no file is read twice.
    QString anatomyPath;
    int dims[3] = {0, 0, 0};
    std::unique_ptr<Run> run;
};
