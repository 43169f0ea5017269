/*
 * Delivers region means from a NIfTI run and a label atlas, and a BIDS events file as a protocol.
 * Both paths meet in takeRun, which stores the run's header and timing in the members: loadRegions
 * passes it the header that came with the means, loadProtocol reaches it through readRun. The two
 * calls may come in either order. A missing repetition time is kept as an error value and refuses
 * only the protocol, which cannot be built without it.
 */
#include "sources/nifti/niftisource.h"

#include "core/bids/events.h"
#include "core/bids/sidecar.h"
#include "core/eventprotocol.h"
#include "core/nifti/regiontimecourses.h"
#include "core/nifti/repetitiontime.h"

#include <QFileInfo>

namespace {

const QString EmptySuffix = QStringLiteral(" (empty)");

} // namespace

core::Error NiftiSource::takeRun(const QString &path, const core::nifti::NiftiHeader &read)
{
    // All timing members are reset before the new run's are found, so nothing of a former run
    // shows through.
    header = read;
    runPath = path;
    repetitionTime = 0;
    repetitionTimeSource.clear();
    noRepetitionTime = core::Error();
    timingWarnings.clear();
    // The sidecar is read on its own first, to tell an unreadable sidecar, which refuses the run,
    // from a run that gives no repetition time, which does not.
    const core::Result<std::optional<double>> sidecar =
        core::bids::sidecarRepetitionTime(core::bids::sidecarPath(path));
    if (!sidecar) {
        // Without this, readRun would take the refused run for one already read and report
        // success.
        runPath.clear();
        return sidecar.error();
    }
    const core::Result<core::nifti::RepetitionTime> timing = core::nifti::runRepetitionTime(path, header);
    if (timing) {
        repetitionTime = timing.value().seconds;
        repetitionTimeSource = timing.value().fromSidecar ? QStringLiteral("sidecar") : QStringLiteral("pixdim[4]");
        timingWarnings = timing.value().warnings;
    } else {
        // Kept, not returned: loadRegions passes it on with the regions, loadProtocol returns it
        // as its refusal.
        noRepetitionTime = timing.error();
    }
    return core::Error();
}

core::Error NiftiSource::readRun(const QString &path)
{
    // After loadRegions on the same run the header and timing are already here, and the file is
    // not opened again.
    if (!runPath.isEmpty() && runPath == path)
        return core::Error();
    core::Result<std::unique_ptr<core::nifti::NiftiReader>> run = core::nifti::NiftiReader::open(path);
    if (!run)
        return run.error();
    // Checked before takeRun, so a file refused here leaves the kept run unchanged.
    if (core::Error refused = core::nifti::checkIsRun(path, run.value()->header()); refused.isSet())
        return refused;
    return takeRun(path, run.value()->header());
}

core::Result<core::RegionTimeCourses> NiftiSource::loadRegions(const core::SubjectFiles &files)
{
    const core::Result<core::nifti::RegionTimeCourses> read =
        core::nifti::readRegionTimeCourses(files.timeCourses, files.regions, files.labels);
    if (!read)
        return read.error();
    const core::nifti::RegionTimeCourses &means = read.value();
    if (core::Error refused = takeRun(files.timeCourses, means.run); refused.isSet())
        return refused;

    core::RegionTimeCourses regions;
    // The means hold one row per volume and one column per region. With 200 volumes and 50 regions
    // they are 200 x 50, each time course below is 1 x 200, and regionMeans is 50 x 200.
    const int volumes = int(means.values.rows());
    for (int r = 0; r < means.names.size(); ++r) {
        const bool empty = means.emptyRegions.contains(r);
        regions.names.append(means.names.at(r) + (empty ? EmptySuffix : QString()));
        // A region's mean as its one row: the seed series are row means.
        regions.timeCourses.append(empty ? Eigen::MatrixXf::Zero(1, volumes)
                                         : Eigen::MatrixXf(means.values.col(r).transpose().cast<float>()));
    }
    // The means in double as well: the seed series and their denoising are
    // rounded to single precision once, at the end.
    regions.regionMeans = means.values.transpose();
    regions.emptyRegions = means.emptyRegions;
    for (const std::array<double, 3> &c : means.centroids)
        regions.centroids.append(Eigen::Vector3d(c[0], c[1], c[2]));
    regions.repetitionTime = repetitionTime;
    regions.repetitionTimeSource = repetitionTimeSource;
    regions.noRepetitionTime = noRepetitionTime;
    regions.warnings = timingWarnings + means.warnings;
    return regions;
}

core::Result<core::LoadedProtocol> NiftiSource::loadProtocol(const core::SubjectFiles &files)
{
    // Without an events file the run is not even opened.
    if (files.protocol.isEmpty())
        return core::LoadedProtocol{};
    if (core::Error refused = readRun(files.timeCourses); refused.isSet())
        return refused;
    // Placing events on volumes needs a positive repetition time; 0 is what takeRun leaves when it
    // found none.
    if (repetitionTime <= 0)
        return noRepetitionTime;
    const core::Result<core::bids::EventProtocol> events =
        core::bids::readEvents(files.protocol, repetitionTime, int(header.volumes));
    if (!events)
        return events.error();
    core::LoadedProtocol loaded;
    loaded.protocol = core::protocolFromEvents(files.protocol, events.value());
    loaded.file = files.protocol;
    loaded.warnings = events.value().warnings;
    loaded.noIntervals = events.value().noIntervals;
    return loaded;
}
