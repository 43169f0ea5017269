// Denoising by the study file's "denoise" keys, through the core's plan as
// the batch tool applies it (strategies, filters, censoring), with the run's
// quality figures; and QC-FC across subjects.

#include "python/src/bindings.h"
#include "python/src/confounds.h"
#include "python/src/convert.h"

#include "core/denoise/confounds.h"
#include "core/denoise/quality.h"
#include "core/denoisekeys.h"
#include "core/denoising.h"

#include <pybind11/stl.h>

#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <optional>

namespace pyweft {
namespace {

// Copies, unlike toArray, so the vectors inside a plan or a quality result stay intact for whoever
// still reads them.
py::array_t<double> vectorArray(const Eigen::VectorXd &v)
{
    py::array_t<double> out(py::ssize_t(v.size()));
    std::copy(v.data(), v.data() + v.size(), out.mutable_data());
    return out;
}

// Volumes x columns in C order, in the caller's precision: every volume, or
// those `kept` marks (written straight into the array: a temporary of the
// run's size would be fresh memory to map).
template <typename T>
py::array rowsOf(const Eigen::MatrixXd &m, const std::vector<char> *kept)
{
    // Counted beforehand, since the array gets its final size when it is made. `kept`, when given,
    // needs one entry per row of m.
    py::ssize_t rows = m.rows();
    if (kept)
        rows = std::count_if(kept->begin(), kept->end(), [](char k) { return k != 0; });
    const py::ssize_t cols = m.cols();
    py::array_t<T> out({rows, cols});
    T *data = out.mutable_data();
    // t runs over the rows of m, k over the rows written. With kept = {1, 0, 1} the array has two
    // rows, and row t = 2 is written at k = 1.
    for (Eigen::Index t = 0, k = 0; t < m.rows(); ++t) {
        if (kept && !(*kept)[std::size_t(t)])
            continue;
        for (Eigen::Index j = 0; j < cols; ++j)
            data[k * cols + j] = T(m(t, j));
        ++k;
    }
    return out;
}

// Selects the output's precision at run time; `kept` null means every row.
py::array rowMajor(const Eigen::MatrixXd &m, bool single, const std::vector<char> *kept = nullptr)
{
    return single ? rowsOf<float>(m, kept) : rowsOf<double>(m, kept);
}

// Runs in three stages: the arguments are checked and copied into C++ objects, the core works on
// these without the GIL, and the results are turned into Python objects once the GIL is held
// again. Keep Python objects out of the middle stage.
py::dict denoise(const py::object &seriesObject, const py::object &confounds, const py::object &names,
                 const std::string &keysJson, const py::object &repetitionTimeObject, bool details)
{
    // Taken as a plain object and not as a typed array, so that the caller's dtype is still
    // visible.
    const py::array given = realArray(seriesObject, "series");
    if (given.ndim() != 2)
        throw InputError("series: expected a 2-D array (volumes x regions), got a " + std::to_string(given.ndim()) +
                         "-D array of shape " + shapeText(given));
    // Must be read from `given`, because `values` is double in any case. The work is done in
    // double, and only the returned series goes back to float32 for a float32 input.
    const bool single = given.dtype().is(py::dtype::of<float>());
    const py::array_t<double> values = py::array_t<double, py::array::forcecast>::ensure(given);
    const py::ssize_t volumes = values.shape(0), regions = values.shape(1);
    Eigen::MatrixXd series(volumes, regions);
    {
        // The columns are the outer loop because `series` is column-major, so it is written in
        // memory order.
        const auto v = values.unchecked<2>();
        for (py::ssize_t j = 0; j < regions; ++j)
            for (py::ssize_t t = 0; t < volumes; ++t)
                series(t, j) = v(t, j);
    }
    if (!series.allFinite())
        throw InputError("series: holds NaN or infinite values; expected finite numbers");

    // Comes after the series has been read, since the confounds are checked against its number of
    // volumes.
    const DenoiseArguments chosen = denoiseArguments(confounds, names, keysJson, repetitionTimeObject, int(volumes));
    const std::optional<core::denoise::ConfoundTable> &table = chosen.table;
    const QJsonObject &keys = chosen.keys;
    const double repetitionTime = chosen.repetitionTime;

    // Declared outside the block so that it outlives the release of the GIL. The error is only a
    // starting value, overwritten by the call.
    core::Result<core::denoise::Denoised> done = core::Error();
    core::denoise::RunQuality quality;
    {
        // Lets other Python threads run during the computation. The GIL is taken back at the end
        // of the block, before `raise` and the conversions below, which need it.
        py::gil_scoped_release release;
        done = core::denoise::denoiseWithKeys(series, keys, table ? &*table : nullptr, repetitionTime);
        // value() may be read only on success, so `done` is tested first. The quality figures
        // compare the series before and after denoising, which is why `series` is kept.
        if (done && details)
            quality = core::denoise::runQuality(*done.value().plan, series, done.value().series);
    }
    if (!done)
        raise(done.error());
    const core::denoise::Denoised &d = done.value();
    // d and plan refer into `done`, which therefore has to live until the dict is filled.
    const core::denoise::Plan &plan = *d.plan;

    py::array_t<bool> kept(py::ssize_t(d.kept.size()));
    for (std::size_t t = 0; t < d.kept.size(); ++t)
        kept.mutable_data()[t] = d.kept[t] != 0;
    py::list warnings;
    for (const core::Error &w : d.warnings)
        warnings.append(toStd(w.toString()));
    // A figure that could not be computed is not finite and reaches Python as None, so NaN does
    // not slip into later means.
    const auto figure = [](double v) { return std::isfinite(v) ? py::object(py::float_(v)) : py::object(py::none()); };

    py::object qcObject = py::none();
    if (details) {
        py::dict qc;
        // Without framewise displacement the source and the trace are None, not an empty text and
        // an empty array.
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
        qcObject = qc;
    }

    py::dict out;
    // Without details, the kept volumes only: what the estimators take.
    out["series"] = rowMajor(d.series, single, details || plan.censored == 0 ? nullptr : &d.kept);
    // One entry per volume of the run, whatever the series holds. If 12 of 200 volumes are
    // unmarked, the series has 188 rows without details and 200 with them, while `kept` has 200
    // entries in both cases.
    out["kept"] = kept;
    // Handed over as JSON text, the form in which the keys came in.
    out["record"] = toStd(QString::fromUtf8(QJsonDocument(d.record).toJson(QJsonDocument::Compact)));
    out["warnings"] = warnings;
    out["quality"] = qcObject; // None without details: the figures cost as much as a third of the call
    return out;
}

// QC-FC over `edges` (subjects x edges) with one mean FD per subject and the
// regions' centroids (regions x 3 mm, or None).
py::dict qcFc(const py::array_t<double, py::array::c_style | py::array::forcecast> &matrices,
              const py::array_t<double, py::array::c_style | py::array::forcecast> &meanFd,
              const py::object &centroidsObject)
{
    // The parameter type has already converted the input to C-ordered doubles, which the direct
    // indexing of data() below depends on.
    if (matrices.ndim() != 3 || matrices.shape(1) != matrices.shape(2))
        throw InputError("matrices: expected subjects x regions x regions, got shape " + shapeText(matrices));
    const py::ssize_t subjects = matrices.shape(0), n = matrices.shape(1);
    if (subjects < 3)
        throw InputError("matrices: QC-FC correlates across subjects and needs at least 3, got " +
                         std::to_string(subjects));
    if (n < 2)
        throw InputError("matrices: QC-FC needs at least 2 regions, got " + std::to_string(n));
    // Order matters: the shape is settled here before the loop reads one value per subject.
    if (meanFd.ndim() != 1 || meanFd.shape(0) != subjects)
        throw InputError("mean_fd: expected one mean FD per subject (" + std::to_string(subjects) + "), got shape " +
                         shapeText(meanFd));
    Eigen::VectorXd fd(subjects);
    for (py::ssize_t s = 0; s < subjects; ++s) {
        fd(s) = meanFd.data()[s];
        if (!std::isfinite(fd(s)))
            throw InputError("mean_fd: the value of subject " + std::to_string(s) + " is not a finite number");
    }
    // Stays empty when no centroids are given, and is passed on like that.
    Eigen::VectorXd distances;
    if (!centroidsObject.is_none()) {
        // Converted here and not in the signature, because the argument may be None. `c` is empty
        // if the conversion fails, so it is tested before its shape is read.
        const py::array_t<double, py::array::c_style | py::array::forcecast> c =
            py::array_t<double, py::array::c_style | py::array::forcecast>::ensure(centroidsObject);
        if (!c || c.ndim() != 2 || c.shape(0) != n || c.shape(1) != 3)
            throw InputError("centroids: expected regions x 3 (" + std::to_string(n) + " x 3, millimetres)");
        // One distance per pair i < j: 4 regions give 6, in the order 01, 02, 03, 12, 13, 23.
        // Entry e must belong to the same pair as column e of `edges`, so both loops have to walk
        // the pairs alike.
        distances.resize(n * (n - 1) / 2);
        Eigen::Index e = 0;
        for (py::ssize_t i = 0; i < n; ++i)
            for (py::ssize_t j = i + 1; j < n; ++j, ++e) {
                const Eigen::Vector3d a(c.at(i, 0), c.at(i, 1), c.at(i, 2)), b(c.at(j, 0), c.at(j, 1), c.at(j, 2));
                distances(e) = (a - b).norm();
            }
    }
    // The edges i < j row by row, as core::denoise::upperTriangle orders
    // them, read where the matrices lie; eight subjects at a time, so that
    // each write fills a cache line of the subjects x edges matrix.
    Eigen::MatrixXd edges(subjects, n * (n - 1) / 2);
    constexpr py::ssize_t Block = 8;
    for (py::ssize_t s0 = 0; s0 < subjects; s0 += Block) {
        // The last block may be shorter: 20 subjects are read as 0 to 7, 8 to 15 and 16 to 19.
        const py::ssize_t s1 = std::min(subjects, s0 + Block);
        // Starts again at 0 for each block, so that a column stands for the same edge in all of
        // them.
        Eigen::Index e = 0;
        // Element [s, i, j] lies at (s * n + i) * n + j: for n = 4, [1, 0, 2] is at 18. Only the
        // part above the diagonal is read, so the diagonal and the lower half have no influence.
        for (py::ssize_t i = 0; i < n; ++i)
            for (py::ssize_t j = i + 1; j < n; ++j, ++e)
                for (py::ssize_t s = s0; s < s1; ++s)
                    edges(s, e) = matrices.data()[(s * n + i) * n + j];
    }
    core::denoise::QcFc q;
    {
        // edges, fd and distances are Eigen copies, so no numpy memory is touched while the GIL is
        // released.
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

// No argument has a default, so a call must give each one, with None for confounds, names,
// repetition_time or centroids that are absent. `keys` is the JSON text, not a dict.
void bindDenoising(py::module_ &m)
{
    m.def("denoise", &denoise, py::arg("series"), py::arg("confounds"), py::arg("names"), py::arg("keys"),
          py::arg("repetition_time"), py::arg("details"));
    m.def("qc_fc", &qcFc, py::arg("matrices"), py::arg("mean_fd"), py::arg("centroids"));
    m.def("strategies", &strategies);
}

} // namespace pyweft
