// Real data in: region time courses of a NIfTI run with a label atlas, BIDS
// events, and confound regression.

#include "python/src/bindings.h"
#include "python/src/confounds.h"
#include "python/src/convert.h"

#include "core/bids/events.h"
#include "core/bids/sidecar.h"
#include "core/denoise/confounds.h"
#include "core/denoise/regression.h"
#include "core/nifti/regiontimecourses.h"
#include "core/nifti/repetitiontime.h"

#include <pybind11/stl.h>

#include <QFileInfo>

#include <cmath>

namespace pyweft {
namespace {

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
            break;
        }
    }
    return base + QStringLiteral(".tsv");
}

py::dict readRegions(const py::object &boldObject, const py::object &atlasObject, const py::object &labelsObject)
{
    const QString bold = pathArgument(boldObject, "bold");
    const QString atlas = pathArgument(atlasObject, "atlas");
    QString labels;
    if (labelsObject.is_none()) {
        labels = labelsBeside(atlas);
        if (!QFileInfo(labels).isFile())
            checkReadable(labels, "labels (none given; looked beside the atlas)");
    } else {
        labels = pathArgument(labelsObject, "labels");
    }
    checkReadable(bold, "bold");
    checkReadable(atlas, "atlas");
    checkReadable(labels, "labels");

    core::Result<core::nifti::RegionTimeCourses> read = core::Error();
    core::Result<std::optional<double>> sidecar = core::Error();
    std::optional<core::Result<core::nifti::RepetitionTime>> timing;
    {
        py::gil_scoped_release release;
        read = core::nifti::readRegionTimeCourses(bold, atlas, labels);
        if (read) {
            sidecar = core::bids::sidecarRepetitionTime(core::bids::sidecarPath(bold));
            if (sidecar)
                timing = core::nifti::runRepetitionTime(bold, read.value().run);
        }
    }
    if (!read)
        raise(read.error());
    if (!sidecar)
        raise(sidecar.error());
    core::nifti::RegionTimeCourses &means = read.value();

    // Double precision, volumes x regions in C order: what the estimators
    // read in place, as the batch pipeline keeps the means.
    const py::ssize_t volumes = py::ssize_t(means.values.rows());
    const py::ssize_t regions = py::ssize_t(means.values.cols());
    py::array_t<double> series({volumes, regions});
    Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(series.mutable_data(), volumes,
                                                                                      regions) = means.values;

    py::dict out;
    out["series"] = series;
    out["names"] = toList(means.names);
    out["labels"] = py::cast(std::vector<qint64>(means.indices.cbegin(), means.indices.cend()));
    out["voxel_counts"] = py::cast(std::vector<qint64>(means.voxelCounts.cbegin(), means.voxelCounts.cend()));
    out["empty"] = py::cast(std::vector<int>(means.emptyRegions.cbegin(), means.emptyRegions.cend()));
    out["nan_values"] = means.nanValues;
    py::array_t<double> centroids({py::ssize_t(means.centroids.size()), py::ssize_t(3)});
    for (int i = 0; i < means.centroids.size(); ++i)
        for (int k = 0; k < 3; ++k)
            centroids.mutable_at(i, k) = means.centroids.at(i)[std::size_t(k)];
    out["centroids"] = centroids;
    QVector<core::Error> warnings = means.warnings;
    if (timing && timing->ok()) {
        out["repetition_time"] = timing->value().seconds;
        out["repetition_time_source"] = toStd(timing->value().source);
        warnings = timing->value().warnings + warnings;
    } else {
        out["repetition_time"] = py::none();
        out["repetition_time_source"] = timing ? toStd(timing->error().toString()) : std::string();
    }
    out["warnings"] = warningLines(warnings);
    out["file"] = toStd(bold);
    return out;
}

py::dict readEvents(const py::object &eventsObject, double repetitionTime, long long volumes)
{
    const QString events = pathArgument(eventsObject, "events");
    if (!std::isfinite(repetitionTime) || !(repetitionTime > 0))
        throw InputError("repetition_time: expected seconds above 0, got " + std::to_string(repetitionTime));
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
    for (const core::bids::EventCondition &condition : read.value().conditions) {
        py::list intervals;
        for (const core::bids::VolumeInterval &v : condition.intervals)
            intervals.append(py::make_tuple(v.first, v.last));
        conditions.append(py::make_tuple(toStd(condition.name), intervals));
    }
    py::dict out;
    out["conditions"] = conditions;
    out["warnings"] = warningLines(read.value().warnings);
    out["no_intervals"] = read.value().noIntervals.isSet() ? py::object(py::str(toStd(read.value().noIntervals.toString())))
                                                           : py::object(py::none());
    return out;
}

QStringList stringList(const py::object &object, const char *what)
{
    QStringList list;
    if (object.is_none())
        return list;
    if (py::isinstance<py::str>(object))
        return {toQString(py::str(object))};
    if (!py::isinstance<py::sequence>(object))
        throw DtypeError(std::string(what) + ": expected a list of names or patterns");
    for (const py::handle &item : object) {
        if (!py::isinstance<py::str>(item))
            throw DtypeError(std::string(what) + ": expected names or patterns (str), got " +
                             std::string(py::repr(item)));
        list.append(toQString(py::str(item)));
    }
    return list;
}

} // namespace

ConfoundArguments confoundArguments(const py::object &confounds, const py::object &columns, bool detrend,
                                    double highPassHz, const py::object &repetitionTimeObject, int volumes,
                                    bool seriesFromArray)
{
    if (!std::isfinite(highPassHz) || highPassHz < 0)
        throw InputError("high_pass_hz: expected a cut-off in Hz from 0 (none), got " + std::to_string(highPassHz));
    double repetitionTime = 0;
    if (!repetitionTimeObject.is_none()) {
        repetitionTime = py::cast<double>(repetitionTimeObject);
        if (!std::isfinite(repetitionTime) || !(repetitionTime > 0))
            throw InputError("repetition_time: expected seconds above 0, got " + std::to_string(repetitionTime));
    }
    if (highPassHz > 0 && repetitionTime <= 0)
        throw InputError("high_pass_hz: the high-pass needs the run's repetition_time");

    core::denoise::DenoiseOptions options;
    options.detrend = detrend;
    options.highPassHz = highPassHz;
    std::optional<core::denoise::ConfoundTable> table;
    if (!confounds.is_none() && (py::isinstance<py::str>(confounds) || py::hasattr(confounds, "__fspath__"))) {
        const QString path = pathArgument(confounds, "confounds");
        options.confounds = stringList(columns, "columns");
        if (options.confounds.isEmpty())
            throw InputError("columns: name the confound columns or patterns to regress out (\"trans_*\", \"csf\"), "
                             "as the study file's \"denoise\": {\"confounds\": [...]}");
        checkReadable(path, "confounds");
        core::Result<core::denoise::ConfoundTable> read = core::denoise::readConfounds(path);
        if (!read)
            raise(read.error());
        table = std::move(read).value();
    } else if (!confounds.is_none()) {
        if (!columns.is_none())
            throw InputError("columns: chooses columns of a confounds file; an array's columns are all regressed out");
        const py::array array = realArray(confounds, "confounds");
        if (array.ndim() != 1 && array.ndim() != 2)
            throw InputError("confounds: expected a 2-D array (volumes x confounds), got shape " + shapeText(array));
        const py::array_t<double> c = py::array_t<double, py::array::forcecast>::ensure(array);
        core::denoise::ConfoundTable t;
        const py::ssize_t k = c.ndim() == 2 ? c.shape(1) : 1;
        t.values.resize(c.shape(0), k);
        for (py::ssize_t j = 0; j < k; ++j) {
            const QString name = QStringLiteral("column %1").arg(j);
            t.columns.append(name);
            options.confounds.append(name);
            for (py::ssize_t r = 0; r < c.shape(0); ++r) {
                const double v = c.ndim() == 2 ? *c.data(r, j) : *c.data(r);
                if (std::isinf(v))
                    throw InputError("confounds: the value at [" + std::to_string(r) + ", " + std::to_string(j) +
                                     "] is infinite");
                t.values(r, j) = v;
            }
        }
        if (t.values.rows() != volumes)
            throw InputError("confounds: " + std::to_string(t.values.rows()) + " rows, but the " + std::string(seriesFromArray ? "series has " : "run has ") +
                             std::to_string(volumes) + " volumes; give one row per volume");
        table = std::move(t);
    } else if (!columns.is_none()) {
        throw InputError("columns: given, but no confounds file");
    }

    ConfoundArguments out;
    out.options = options;
    out.table = std::move(table);
    out.repetitionTime = repetitionTime;
    return out;
}

void bindFiles(py::module_ &m)
{
    m.def("read_regions", &readRegions, py::arg("bold"), py::arg("atlas"), py::arg("labels") = py::none());
    m.def("read_events", &readEvents, py::arg("events"), py::arg("repetition_time"), py::arg("volumes"));
}

} // namespace pyweft
