// Real data in: region time courses of a NIfTI run with a label atlas, BIDS
// events, and confound regression.

#include "python/src/bindings.h"
#include "python/src/convert.h"

#include "core/bids/events.h"
#include "core/bids/sidecar.h"
#include "core/nifti/regiontimecourses.h"
#include "core/nifti/repetitiontime.h"
#include "core/surface/surfaceregions.h"
#include "sources/surface/surfacesource.h"

#include <pybind11/stl.h>

#include <QFileInfo>

#include <cmath>

namespace pyweft {
namespace {

// Turns each warning into its text, in the given order. It builds a Python list, so it is called
// with the GIL held.
py::list warningLines(const QVector<core::Error> &warnings)
{
    py::list lines;
    for (const core::Error &w : warnings)
        lines.append(toStd(w.toString()));
    return lines;
}

// The labels file a BIDS atlas keeps beside it: atlas-X_dseg.nii.gz -> atlas-X_dseg.tsv.
QString labelsBeside(const QString &atlas)
{
    QString base = atlas;
    for (const char *suffix : {".nii.gz", ".nii"}) {
        if (base.endsWith(QLatin1String(suffix))) {
            base.chop(int(qstrlen(suffix)));
            // Only one suffix is removed: without the break, "a.nii.nii.gz" would lose both and
            // end as "a.tsv". A name with neither suffix is kept whole and just gets ".tsv" added.
            break;
        }
    }
    return base + QStringLiteral(".tsv");
}

// Resolves and checks the paths, reads the files without the GIL, then raises the first failure or
// copies the results into a dict of Python objects.
py::dict readRegions(const py::object &boldObject, const py::object &atlasObject, const py::object &labelsObject)
{
    const QString bold = pathArgument(boldObject, "bold");
    const QString atlas = pathArgument(atlasObject, "atlas");
    QString labels;
    if (labelsObject.is_none()) {
        labels = labelsBeside(atlas);
        // When the guessed file is not there, the check runs under a longer label, so that the
        // error tells the caller where the labels were looked for. A guessed file that exists goes
        // through the ordinary check below.
        if (!QFileInfo(labels).isFile())
            checkReadable(labels, "labels (none given; looked beside the atlas)");
    } else {
        labels = pathArgument(labelsObject, "labels");
    }
    // The paths are checked before the long read, each under its argument's name, so an error
    // points at the argument to correct.
    checkReadable(bold, "bold");
    checkReadable(atlas, "atlas");
    checkReadable(labels, "labels");

    // Both results start as errors and are overwritten inside the block; they live outside it so
    // that errors can be raised once the GIL is back.
    core::Result<core::nifti::RegionTimeCourses> read = core::Error();
    core::Result<std::optional<double>> sidecar = core::Error();
    std::optional<core::Result<core::nifti::RepetitionTime>> timing;
    {
        py::gil_scoped_release release;
        read = core::nifti::readRegionTimeCourses(bold, atlas, labels);
        if (read) {
            // The sidecar's value is not used further down. Reading it here makes a failure in the
            // sidecar stop the call, whereas a failure of runRepetitionTime() only leaves the
            // repetition time as None.
            sidecar = core::bids::sidecarRepetitionTime(core::bids::sidecarPath(bold));
            if (sidecar)
                timing = core::nifti::runRepetitionTime(bold, read.value().run);
        }
    }
    // Errors are raised in the order of the steps. A failed read leaves sidecar at its
    // placeholder, so read has to be tested first.
    if (!read)
        raise(read.error());
    if (!sidecar)
        raise(sidecar.error());
    // A reference into read, not a copy, so read must stay alive and unmoved until the dict is
    // filled.
    core::nifti::RegionTimeCourses &means = read.value();

    // Double precision, volumes x regions in C order: what the estimators
    // read in place, as the batch pipeline keeps the means.
    const py::ssize_t volumes = py::ssize_t(means.values.rows());
    const py::ssize_t regions = py::ssize_t(means.values.cols());
    py::array_t<double> series({volumes, regions});
    // Writes straight into the numpy buffer. The row-major map makes Eigen reorder the values to C
    // order: with 5 regions, volume 2 of region 1 lands at element 2 * 5 + 1 = 11.
    Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(series.mutable_data(), volumes,
                                                                                      regions) = means.values;

    py::dict out;
    out["series"] = series;
    out["names"] = toList(means.names);
    // The Qt containers are copied to std::vector because pybind11's stl.h converts those to
    // Python lists.
    out["labels"] = py::cast(std::vector<qint64>(means.indices.cbegin(), means.indices.cend()));
    out["voxel_counts"] = py::cast(std::vector<qint64>(means.voxelCounts.cbegin(), means.voxelCounts.cend()));
    out["empty"] = py::cast(std::vector<int>(means.emptyRegions.cbegin(), means.emptyRegions.cend()));
    out["nan_values"] = means.nanValues;
    // One row per region with three coordinates, copied element by element.
    py::array_t<double> centroids({py::ssize_t(means.centroids.size()), py::ssize_t(3)});
    for (int i = 0; i < means.centroids.size(); ++i)
        for (int k = 0; k < 3; ++k)
            centroids.mutable_at(i, k) = means.centroids.at(i)[std::size_t(k)];
    out["centroids"] = centroids;
    QVector<core::Error> warnings = means.warnings;
    // A run without a usable repetition time is still returned: the value is None and the source
    // field carries the reason instead of the source.
    if (timing && timing->ok()) {
        out["repetition_time"] = timing->value().seconds;
        out["repetition_time_source"] = toStd(timing->value().source);
        // The timing's warnings go before those of the region means.
        warnings = timing->value().warnings + warnings;
    } else {
        out["repetition_time"] = py::none();
        out["repetition_time_source"] = timing ? toStd(timing->error().toString()) : std::string();
    }
    out["warnings"] = warningLines(warnings);
    out["file"] = toStd(bold);
    return out;
}

// A surface run's region means: a pair of hemisphere func.gii files or one
// dtseries.nii, with a label.gii pair or one dlabel.nii; the repetition
// time as the batch tool's surface source takes it (the sidecar's, else
// the file's).
py::dict readSurfaceRegions(const py::object &boldObject, const py::object &boldRightObject,
                            const py::object &atlasObject, const py::object &atlasRightObject)
{
    const QString bold = pathArgument(boldObject, "bold");
    // None becomes an empty path, which here means that there is no right-hand file; the check for
    // it below is then skipped.
    const QString boldRight = boldRightObject.is_none() ? QString() : pathArgument(boldRightObject, "bold (right)");
    const QString atlas = pathArgument(atlasObject, "atlas");
    const QString atlasRight = atlasRightObject.is_none() ? QString() : pathArgument(atlasRightObject, "atlas (right)");
    checkReadable(bold, "bold");
    if (!boldRight.isEmpty())
        checkReadable(boldRight, "bold (right)");
    checkReadable(atlas, "atlas");
    if (!atlasRight.isEmpty())
        checkReadable(atlasRight, "atlas (right)");

    // Three placeholders for three steps that depend on each other. Each step runs only if the one
    // before succeeded, and the tests after the block follow the same order, so the first real
    // error is the one raised.
    core::Result<std::unique_ptr<core::surface::SurfaceRun>> run = core::Error();
    core::Result<core::surface::SurfaceAtlas> regions = core::Error();
    core::Result<core::surface::SurfaceRegionMeans> read = core::Error();
    {
        py::gil_scoped_release release;
        run = core::surface::openSurfaceRun(bold, boldRight);
        if (run) {
            regions = core::surface::readSurfaceAtlas(atlas, atlasRight);
            if (regions)
                read = core::surface::regionMeans(*run.value(), regions.value());
        }
    }
    if (!run)
        raise(run.error());
    if (!regions)
        raise(regions.error());
    if (!read)
        raise(read.error());
    // The run is owned by the pointer inside run, so this reference is good only as long as run
    // is.
    const core::surface::SurfaceRun &opened = *run.value();
    // Two outcomes are kept apart: an error here stops the call, while a timing without positive
    // seconds is passed on below as None with its reason.
    const core::Result<SurfaceTiming> timing = surfaceTiming(bold, opened.fileRepetitionTime(),
                                                             opened.repetitionTimeSource(), opened.noRepetitionTime());
    if (!timing)
        raise(timing.error());
    const core::surface::SurfaceRegionMeans &means = read.value();
    const py::ssize_t volumes = py::ssize_t(means.values.rows());
    const py::ssize_t count = py::ssize_t(means.values.cols());
    py::array_t<double> series({volumes, count});
    // The same row-major copy as in readRegions(), giving volumes x regions in C order.
    Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(series.mutable_data(), volumes,
                                                                                      count) = means.values;
    py::dict out;
    out["series"] = series;
    out["names"] = toList(means.names);
    // The labels are made up from the position, counting from 1: three regions get 1, 2, 3.
    std::vector<int> labels(static_cast<std::size_t>(count));
    for (py::ssize_t r = 0; r < count; ++r)
        labels[std::size_t(r)] = int(r) + 1; // the regions' order in the label tables
    out["labels"] = py::cast(labels);
    out["voxel_counts"] = py::cast(std::vector<qint64>(means.counts.cbegin(), means.counts.cend()));
    out["empty"] = py::cast(std::vector<int>(means.emptyRegions.cbegin(), means.emptyRegions.cend()));
    out["nan_values"] = means.nanValues;
    out["centroids"] = py::none(); // a surface run carries no mesh coordinates
    if (timing.value().seconds > 0) {
        out["repetition_time"] = timing.value().seconds;
        out["repetition_time_source"] = toStd(timing.value().source);
    } else {
        out["repetition_time"] = py::none();
        out["repetition_time_source"] = toStd(timing.value().none.toString());
    }
    // Warnings are listed as timing, then atlas, then region means.
    out["warnings"] = warningLines(timing.value().warnings + regions.value().warnings + means.warnings);
    out["file"] = toStd(bold);
    return out;
}

// Checks the numbers, reads the events as volume intervals and returns the conditions with their
// (first, last) pairs.
py::dict readEvents(const py::object &eventsObject, double repetitionTime, long long volumes)
{
    const QString events = pathArgument(eventsObject, "events");
    // isfinite() turns away NaN and infinity, the comparison zero and negative values.
    if (!std::isfinite(repetitionTime) || !(repetitionTime > 0))
        throw InputError("repetition_time: expected seconds above 0, got " + std::to_string(repetitionTime));
    // The upper bound keeps the later cast to int from overflowing. The parameter is a long long
    // so that larger numbers reach this message.
    if (volumes < 1 || volumes > 100000000)
        throw InputError("volumes: expected the run's number of volumes (1 or more), got " + std::to_string(volumes));
    checkReadable(events, "events");
    core::Result<core::bids::EventProtocol> read = core::Error();
    {
        py::gil_scoped_release release;
        read = core::bids::readEvents(events, repetitionTime, int(volumes));
    }
    if (!read)
        raise(read.error());
    py::list conditions;
    // A condition without intervals still gets an entry, with an empty list.
    for (const core::bids::EventCondition &condition : read.value().conditions) {
        py::list intervals;
        for (const core::bids::VolumeInterval &v : condition.intervals)
            intervals.append(py::make_tuple(v.first, v.last));
        conditions.append(py::make_tuple(toStd(condition.name), intervals));
    }
    py::dict out;
    out["conditions"] = conditions;
    out["warnings"] = warningLines(read.value().warnings);
    // Both branches are wrapped in py::object because the conditional operator needs one common
    // type for a str and a None.
    out["no_intervals"] = read.value().noIntervals.isSet() ? py::object(py::str(toStd(read.value().noIntervals.toString())))
                                                           : py::object(py::none());
    return out;
}

} // namespace

// Leaving out labels gives None, which makes readRegions() look beside the atlas. The surface
// function has no such defaults, so None is passed for a right-hand file that does not exist.
void bindFiles(py::module_ &m)
{
    m.def("read_regions", &readRegions, py::arg("bold"), py::arg("atlas"), py::arg("labels") = py::none());
    m.def("read_surface_regions", &readSurfaceRegions, py::arg("bold"), py::arg("bold_right"), py::arg("atlas"),
          py::arg("atlas_right"));
    m.def("read_events", &readEvents, py::arg("events"), py::arg("repetition_time"), py::arg("volumes"));
}

} // namespace pyweft
