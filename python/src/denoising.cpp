// Denoising by the study file's "denoise" keys, through the core's plan as
// the batch tool applies it (strategies, filters, censoring), with the run's
// quality figures; and QC-FC across subjects.

#include "python/src/bindings.h"
#include "python/src/convert.h"

#include "core/denoise/confounds.h"
#include "core/denoise/quality.h"
#include "core/denoisekeys.h"
#include "core/denoising.h"

#include <pybind11/stl.h>

#include <QJsonArray>
#include <QJsonDocument>

#include <cmath>
#include <optional>

namespace pyweft {
namespace {

py::array_t<double> vectorArray(const Eigen::VectorXd &v)
{
    py::array_t<double> out(py::ssize_t(v.size()));
    std::copy(v.data(), v.data() + v.size(), out.mutable_data());
    return out;
}

// Volumes x columns in C order, in the caller's precision.
py::array rowMajor(const Eigen::MatrixXd &m, bool single)
{
    const py::ssize_t rows = m.rows(), cols = m.cols();
    if (!single) {
        py::array_t<double> out({rows, cols});
        Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(out.mutable_data(), rows,
                                                                                          cols) = m;
        return out;
    }
    py::array_t<float> out({rows, cols});
    Eigen::Map<Eigen::Matrix<float, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>>(out.mutable_data(), rows,
                                                                                     cols) = m.cast<float>();
    return out;
}

QJsonObject keysObject(const std::string &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    if (!document.isObject())
        throw InputError("denoise keys: not a mapping of the study file's keys (" + toStd(error.errorString()) + ")");
    return document.object();
}

// An array of confounds as a table: its columns named by `names`, or
// "column 0", ... when none are given; NaN cells are n/a.
core::denoise::ConfoundTable arrayTable(const py::object &confounds, const py::object &names, int volumes)
{
    const py::array array = realArray(confounds, "confounds");
    if (array.ndim() != 1 && array.ndim() != 2)
        throw InputError("confounds: expected a 2-D array (volumes x confounds), got shape " + shapeText(array));
    const py::array_t<double> c = py::array_t<double, py::array::forcecast>::ensure(array);
    const py::ssize_t k = c.ndim() == 2 ? c.shape(1) : 1;
    core::denoise::ConfoundTable t;
    if (!names.is_none()) {
        for (const py::handle name : names)
            t.columns.append(toQString(py::str(name)));
        if (t.columns.size() != k)
            throw InputError("confounds: " + std::to_string(t.columns.size()) + " column names for " +
                             std::to_string(k) + " columns");
    } else {
        for (py::ssize_t j = 0; j < k; ++j)
            t.columns.append(QStringLiteral("column %1").arg(j));
    }
    t.values.resize(c.shape(0), k);
    for (py::ssize_t j = 0; j < k; ++j) {
        for (py::ssize_t r = 0; r < c.shape(0); ++r) {
            const double v = c.ndim() == 2 ? *c.data(r, j) : *c.data(r);
            if (std::isinf(v))
                throw InputError("confounds: the value at [" + std::to_string(r) + ", " + std::to_string(j) +
                                 "] is infinite");
            t.values(r, j) = v;
        }
    }
    for (py::ssize_t r = 0; r < c.shape(0); ++r)
        t.lines.append(int(r) + 2); // as a file's lines under its header
    if (t.values.rows() != volumes)
        throw InputError("confounds: " + std::to_string(t.values.rows()) + " rows, but the series has " +
                         std::to_string(volumes) + " volumes; give one row per volume");
    return t;
}

py::dict denoise(const py::object &seriesObject, const py::object &confounds, const py::object &names,
                 const std::string &keysJson, const py::object &repetitionTimeObject)
{
    const py::array given = realArray(seriesObject, "series");
    if (given.ndim() != 2)
        throw InputError("series: expected a 2-D array (volumes x regions), got a " + std::to_string(given.ndim()) +
                         "-D array of shape " + shapeText(given));
    const bool single = given.dtype().is(py::dtype::of<float>());
    const py::array_t<double> values = py::array_t<double, py::array::forcecast>::ensure(given);
    const py::ssize_t volumes = values.shape(0), regions = values.shape(1);
    Eigen::MatrixXd series(volumes, regions);
    {
        const auto v = values.unchecked<2>();
        for (py::ssize_t j = 0; j < regions; ++j)
            for (py::ssize_t t = 0; t < volumes; ++t)
                series(t, j) = v(t, j);
    }
    if (!series.allFinite())
        throw InputError("series: holds NaN or infinite values; expected finite numbers");

    double repetitionTime = 0;
    if (!repetitionTimeObject.is_none()) {
        repetitionTime = py::cast<double>(repetitionTimeObject);
        if (!std::isfinite(repetitionTime) || !(repetitionTime > 0))
            throw InputError("repetition_time: expected seconds above 0, got " + std::to_string(repetitionTime));
    }

    QJsonObject keys = keysObject(keysJson);
    std::optional<core::denoise::ConfoundTable> table;
    const bool fromFile = !confounds.is_none() && (py::isinstance<py::str>(confounds) || py::hasattr(confounds, "__fspath__"));
    if (fromFile) {
        const QString path = pathArgument(confounds, "confounds");
        checkReadable(path, "confounds");
        core::Result<core::denoise::ConfoundTable> read = core::denoise::readConfounds(path);
        if (!read)
            raise(read.error());
        table = std::move(read).value();
    } else if (!confounds.is_none()) {
        table = arrayTable(confounds, names, int(volumes));
        // An array without names is regressed out whole: its columns have no
        // names a key could choose.
        if (names.is_none()) {
            if (keys.contains(QLatin1String("confounds")))
                throw InputError("columns: chooses columns of a confounds file or of named confounds (a DataFrame); "
                                 "an array's columns are all regressed out");
            keys.insert(QStringLiteral("confounds"), QJsonArray::fromStringList(table->columns));
        }
    }

    core::denoise::DenoiseOptions options;
    const QVector<core::denoise::KeyProblem> problems = core::denoise::readDenoiseKeys(keys, &options);
    if (!problems.isEmpty()) {
        const QString key = problems.first().key == QLatin1String("confounds") ? QStringLiteral("columns")
                                                                               : problems.first().key;
        throw InputError(toStd(key + QStringLiteral(": ") + problems.first().reason));
    }
    if (table && !core::denoise::readsConfounds(options))
        throw InputError("columns: name the confound columns or patterns to regress out (\"trans_*\", \"csf\"), "
                         "or a strategy, as the study file's \"denoise\": {\"confounds\": [...]}");
    if (!table && core::denoise::readsConfounds(options))
        throw InputError("confounds: the keys choose confound columns, a strategy or censoring, but no confounds "
                         "file or table is given");
    if (options.filters() && !(repetitionTime > 0))
        throw InputError(std::string(options.highPassHz > 0 ? "high_pass_hz" : "low_pass_hz") +
                         ": the filter needs the run's repetition_time");

    core::Result<core::denoise::Denoised> done = core::Error();
    core::denoise::RunQuality quality;
    {
        py::gil_scoped_release release;
        done = core::denoise::denoiseWithKeys(series, keys, table ? &*table : nullptr, repetitionTime);
        if (done)
            quality = core::denoise::runQuality(*done.value().plan, series, done.value().series);
    }
    if (!done)
        raise(done.error());
    const core::denoise::Denoised &d = done.value();
    const core::denoise::Plan &plan = *d.plan;

    py::array_t<bool> kept(py::ssize_t(d.kept.size()));
    for (std::size_t t = 0; t < d.kept.size(); ++t)
        kept.mutable_data()[t] = d.kept[t] != 0;
    py::list warnings;
    for (const core::Error &w : d.warnings)
        warnings.append(toStd(w.toString()));
    const auto figure = [](double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::object(py::none()); };

    py::dict qc;
    qc["fd_source"] = quality.hasFd ? py::object(py::str(toStd(plan.fdSource))) : py::object(py::none());
    qc["mean_fd"] = figure(quality.meanFd);
    qc["max_fd"] = figure(quality.maxFd);
    qc["censored"] = plan.censored;
    qc["censored_share"] = plan.censoredShare;
    qc["excluded"] = plan.excluded;
    qc["mean_tsnr"] = figure(quality.meanTsnr);
    qc["mean_dvars_before"] = figure(quality.meanDvarsBefore);
    qc["mean_dvars_after"] = figure(quality.meanDvarsAfter);
    qc["framewise_displacement"] = quality.hasFd ? py::object(vectorArray(plan.fd)) : py::object(py::none());
    qc["tsnr"] = vectorArray(quality.tsnr);
    qc["dvars_before"] = vectorArray(quality.dvarsBefore);
    qc["dvars_after"] = vectorArray(quality.dvarsAfter);

    py::dict out;
    out["series"] = rowMajor(d.series, single);
    out["kept"] = kept;
    out["record"] = toStd(QString::fromUtf8(QJsonDocument(d.record).toJson(QJsonDocument::Compact)));
    out["warnings"] = warnings;
    out["quality"] = qc;
    return out;
}

// QC-FC over `edges` (subjects x edges) with one mean FD per subject and the
// regions' centroids (regions x 3 mm, or None).
py::dict qcFc(const py::array_t<double, py::array::c_style | py::array::forcecast> &matrices,
              const py::array_t<double, py::array::c_style | py::array::forcecast> &meanFd,
              const py::object &centroidsObject)
{
    if (matrices.ndim() != 3 || matrices.shape(1) != matrices.shape(2))
        throw InputError("matrices: expected subjects x regions x regions, got shape " + shapeText(matrices));
    const py::ssize_t subjects = matrices.shape(0), n = matrices.shape(1);
    if (subjects < 3)
        throw InputError("matrices: QC-FC correlates across subjects and needs at least 3, got " +
                         std::to_string(subjects));
    if (n < 2)
        throw InputError("matrices: QC-FC needs at least 2 regions, got " + std::to_string(n));
    if (meanFd.ndim() != 1 || meanFd.shape(0) != subjects)
        throw InputError("mean_fd: expected one mean FD per subject (" + std::to_string(subjects) + "), got shape " +
                         shapeText(meanFd));
    Eigen::VectorXd fd(subjects);
    for (py::ssize_t s = 0; s < subjects; ++s) {
        fd(s) = meanFd.data()[s];
        if (!std::isfinite(fd(s)))
            throw InputError("mean_fd: the value of subject " + std::to_string(s) + " is not a finite number");
    }
    Eigen::VectorXd distances;
    if (!centroidsObject.is_none()) {
        const py::array_t<double, py::array::c_style | py::array::forcecast> c =
            py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(centroidsObject);
        if (!c || c.ndim() != 2 || c.shape(0) != n || c.shape(1) != 3)
            throw InputError("centroids: expected regions x 3 (" + std::to_string(n) + " x 3, millimetres)");
        distances.resize(n * (n - 1) / 2);
        Eigen::Index e = 0;
        for (py::ssize_t i = 0; i < n; ++i)
            for (py::ssize_t j = i + 1; j < n; ++j, ++e) {
                const Eigen::Vector3d a(c.at(i, 0), c.at(i, 1), c.at(i, 2)), b(c.at(j, 0), c.at(j, 1), c.at(j, 2));
                distances(e) = (a - b).norm();
            }
    }
    Eigen::MatrixXd edges(subjects, n * (n - 1) / 2);
    for (py::ssize_t s = 0; s < subjects; ++s) {
        const Eigen::Map<const Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> m(
            matrices.data() + s * n * n, n, n);
        edges.row(s) = core::denoise::upperTriangle(m).transpose();
    }
    core::denoise::QcFc q;
    {
        py::gil_scoped_release release;
        q = core::denoise::qcFc(edges, fd, distances);
    }
    const auto figure = [](double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::object(py::none()); };
    py::dict out;
    out["r"] = vectorArray(q.r);
    out["p"] = vectorArray(q.p);
    out["median_r"] = figure(q.medianR);
    out["median_abs_r"] = figure(q.medianAbsR);
    out["share_significant"] = figure(q.shareSignificant);
    out["distance_correlation"] = figure(q.distanceCorrelation);
    out["edges"] = q.edges;
    return out;
}

py::list strategies()
{
    return toList(core::denoise::strategyNames());
}

} // namespace

void bindDenoising(py::module_ &m)
{
    m.def("denoise", &denoise, py::arg("series"), py::arg("confounds"), py::arg("names"), py::arg("keys"),
          py::arg("repetition_time"));
    m.def("qc_fc", &qcFc, py::arg("matrices"), py::arg("mean_fd"), py::arg("centroids"));
    m.def("strategies", &strategies);
}

} // namespace pyweft
