/*
 * Delivers region means from a surface run and atlas, each given by a file and its right-hand
 * counterpart, and a BIDS events file as a protocol. surfaceTiming picks the repetition time,
 * takeTiming stores it with the volume count, and both public calls rely on those members.
 * loadRegions opens the run for its values; loadProtocol opens it only if the timing kept is for
 * another run. A missing repetition time refuses only the protocol.
 */
#include "sources/surface/surfacesource.h"

#include "core/bids/events.h"
#include "core/bids/sidecar.h"
#include "core/eventprotocol.h"
#include "core/surface/surfaceregions.h"

#include <QFileInfo>

#include <cmath>

namespace {

const QString EmptySuffix = QStringLiteral(" (empty)");

// Removes the noise of single-precision storage: 0.72 kept as a float reads back as about
// 0.72000003 and becomes 0.72 again.
double toMicroseconds(double seconds)
{
    return std::round(seconds * 1e6) / 1e6;
}

} // namespace

// Tries the sidecar first, then the run file's own value. Only a sidecar that cannot be read is an
// error; when neither gives a time, the result is still a value and carries the caller's reason in
// none.
core::Result<SurfaceTiming> surfaceTiming(const QString &runFile, double fileSeconds, const QString &fileSource,
                                          const core::Error &noneInFile)
{
    SurfaceTiming timing;
    const QString sidecar = core::bids::sidecarPath(runFile);
    const core::Result<std::optional<double>> given = core::bids::sidecarRepetitionTime(sidecar);
    if (!given)
        return given.error();
    // The result says whether the sidecar could be read, the optional inside it whether it gives a
    // repetition time.
    if (given.value()) {
        timing.seconds = toMicroseconds(*given.value());
        timing.source = QStringLiteral("sidecar");
        // A file value of 0 means none and contradicts nothing. Both values are compared after
        // rounding, so storage noise raises no warning. With 2 s in the file and 2.5 s in the
        // sidecar, 2.5 is used and the warning names both.
        if (fileSeconds > 0 && std::abs(toMicroseconds(fileSeconds) - timing.seconds) > 1e-6)
            timing.warnings.append(core::Error::inFile(
                runFile, QStringLiteral("%1 gives a repetition time of %2 s, the sidecar %3 %4 s; the sidecar's is used")
                             .arg(fileSource)
                             .arg(toMicroseconds(fileSeconds))
                             .arg(sidecar)
                             .arg(timing.seconds)));
        return timing;
    }
    if (fileSeconds > 0) {
        timing.seconds = toMicroseconds(fileSeconds);
        timing.source = QStringLiteral("file");
        return timing;
    }
    timing.none = noneInFile;
    return timing;
}

// The timing is settled before any member changes, so a refusal leaves the former run's path,
// volume count and timing together as they were.
core::Error SurfaceSource::takeTiming(const QString &path, const core::surface::SurfaceRun &opened)
{
    const core::Result<SurfaceTiming> timing =
        surfaceTiming(path, opened.fileRepetitionTime(), opened.repetitionTimeSource(), opened.noRepetitionTime());
    if (!timing)
        return timing.error();
    runPath = path;
    volumes = opened.volumes();
    repetitionTime = timing.value().seconds;
    repetitionTimeSource = timing.value().source;
    noRepetitionTime = timing.value().none;
    timingWarnings = timing.value().warnings;
    return {};
}

core::Error SurfaceSource::readTiming(const core::SubjectFiles &files)
{
    // After loadRegions on the same run the timing is already here, and nothing is opened.
    if (!runPath.isEmpty() && runPath == files.timeCourses)
        return {};
    // The opened run lives only for this call; its volume count and timing are what stays.
    core::Result<std::unique_ptr<core::surface::SurfaceRun>> run =
        core::surface::openSurfaceRun(files.timeCourses, files.timeCoursesRight);
    if (!run)
        return run.error();
    return takeTiming(files.timeCourses, *run.value());
}

core::Result<core::RegionTimeCourses> SurfaceSource::loadRegions(const core::SubjectFiles &files)
{
    // Opened on every call, because the values themselves are not kept between calls.
    core::Result<std::unique_ptr<core::surface::SurfaceRun>> run =
        core::surface::openSurfaceRun(files.timeCourses, files.timeCoursesRight);
    if (!run)
        return run.error();
    const core::Result<core::surface::SurfaceAtlas> atlas =
        core::surface::readSurfaceAtlas(files.regions, files.regionsRight);
    if (!atlas)
        return atlas.error();
    const core::Result<core::surface::SurfaceRegionMeans> read = core::surface::regionMeans(*run.value(), atlas.value());
    if (!read)
        return read.error();
    const core::surface::SurfaceRun &opened = *run.value();
    // Comes after the means, so a run or atlas refused above does not touch the kept timing.
    if (core::Error refused = takeTiming(files.timeCourses, opened); refused.isSet())
        return refused;

    const core::surface::SurfaceRegionMeans &means = read.value();
    core::RegionTimeCourses regions;
    // Rows are volumes and columns are regions, so each region's column is turned into a single
    // row.
    const int count = int(means.values.rows());
    for (int r = 0; r < means.names.size(); ++r) {
        const bool empty = means.emptyRegions.contains(r);
        regions.names.append(means.names.at(r) + (empty ? EmptySuffix : QString()));
        // An empty region still gets a row of zeros, so that entry r in the list belongs to region
        // r.
        regions.timeCourses.append(empty ? Eigen::MatrixXf::Zero(1, count)
                                         : Eigen::MatrixXf(means.values.col(r).transpose().cast<float>()));
    }
    // The same means in double precision, one row per region; the courses above are their
    // single-precision copies.
    regions.regionMeans = means.values.transpose();
    regions.emptyRegions = means.emptyRegions;
    regions.repetitionTime = repetitionTime;
    regions.repetitionTimeSource = repetitionTimeSource;
    regions.noRepetitionTime = noRepetitionTime;
    regions.warnings = timingWarnings + means.warnings;
    return regions;
}

core::Result<core::LoadedProtocol> SurfaceSource::loadProtocol(const core::SubjectFiles &files)
{
    // No events file is a valid case: the value returned has no file, and the run is not opened.
    if (files.protocol.isEmpty())
        return core::LoadedProtocol{};
    if (core::Error refused = readTiming(files); refused.isSet())
        return refused;
    // Here a missing repetition time becomes a refusal, with the reason takeTiming kept.
    if (repetitionTime <= 0)
        return noRepetitionTime;
    // The volume count goes along with the repetition time because the events are fitted to the
    // run's length.
    const core::Result<core::bids::EventProtocol> events =
        core::bids::readEvents(files.protocol, repetitionTime, int(volumes));
    if (!events)
        return events.error();
    core::LoadedProtocol loaded;
    loaded.protocol = core::protocolFromEvents(files.protocol, events.value());
    loaded.file = files.protocol;
    // Warnings about single events travel with the protocol and do not refuse it.
    loaded.warnings = events.value().warnings;
    loaded.noIntervals = events.value().noIntervals;
    return loaded;
}
