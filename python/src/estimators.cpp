// The connectivity estimators on numpy time courses: per subject, per
// sliding window, and the tangent space of a group.

#include "python/src/bindings.h"
#include "python/src/choices.h"
#include "python/src/convert.h"

#include "tessela/threads.h"
#include "core/estimators/tangent.h"
#include "core/estimators/windows.h"

#include <pybind11/stl.h>

#include <chrono>
#include <cmath>
#include <limits>

namespace pyweft {
namespace {

// Pairs the position of a series or window with the reason its matrix holds NaN. These entries
// travel back beside the matrices, through refusedList(), while input the caller must correct
// leaves as an InputError and ends the call.
struct Refused
{
    int index;
    std::string reason;
};

// True as soon as one entry is NaN. Infinities do not count, and a matrix without entries gives
// false.
bool hasNaN(const Eigen::MatrixXf &matrix)
{
    return matrix.array().isNaN().any();
}

// What a computed estimate says about its input: refusals the shape explains
// and non-finite values are the caller's fault (ValueError); a matrix that is
// not positive definite, or NaN from a constant region, is the data's answer
// (a NaN matrix or NaN entries, reported back).
void judge(const estimators::SegmentEstimate &estimate, const SeriesArgument &series, const std::string &what,
           std::vector<Refused> *refused, int index)
{
    using estimators::Refusal;
    // Built up front because several of the messages below start with it, for example "series 2
    // (100 volumes x 90 regions)".
    const std::string shape =
        what + " (" + std::to_string(series.volumes()) + " volumes x " + std::to_string(series.regions()) + " regions)";
    // These two refusals follow from the shape alone, so they are thrown before the values are
    // looked at.
    if (estimate.refusal == Refusal::TooFewVolumes || estimate.refusal == Refusal::NotMoreVolumesThanSeeds)
        throw InputError(shape + ": " + toStd(estimators::refusalReason(estimate.refusal)));
    // The good case ends here, so series.finite() is asked only about estimates that were refused
    // or hold NaN.
    if (estimate.refusal == Refusal::None && !hasNaN(estimate.matrix))
        return;
    // NaN in the input can also lead to NaN in the matrix. This has to come before the branches
    // below, which would otherwise blame a constant region or the matrix for bad input values.
    if (!series.finite())
        throw InputError(what + ": holds NaN or infinite values; expected finite numbers");
    // From here on the input is finite and long enough, so the result is recorded and the call
    // goes on. A refusal concerns the whole matrix; without one, the NaN entries are put down to a
    // constant region.
    if (estimate.refusal != Refusal::None)
        refused->push_back({index, shape + ": " + toStd(estimators::refusalReason(estimate.refusal))
                                       + "; its matrix is NaN"});
    else
        refused->push_back({index, shape + ": a region's time course is constant; its row and column are NaN"});
}

// Makes a list of (index, reason) tuples in the order the entries were recorded. It creates Python
// objects, so the GIL must be held; with nothing refused the list is empty.
py::list refusedList(const std::vector<Refused> &refused)
{
    py::list list;
    for (const Refused &r : refused)
        list.append(py::make_tuple(r.index, r.reason));
    return list;
}

// Converts and checks the arguments under the GIL, estimates every series in parallel without it,
// then judges the results one by one with the GIL held again.
py::tuple connectivity(const py::object &seriesObject, const std::string &kind, const py::object &shrinkage,
                       bool fisherZ)
{
    // The options are checked before any data is converted, so a bad choice is reported first.
    const EstimatorChoice choice = estimatorChoice(kind, shrinkage, fisherZ);
    const std::vector<SeriesArgument> series = seriesList(seriesObject, "series");
    // Sized before the parallel loop so that each task writes only its own slot and no lock is
    // needed. The vector must not grow while the loop runs.
    std::vector<estimators::SegmentEstimate> estimates(series.size());
    {
        // Other Python threads can run during the estimation. Nothing inside this block may create
        // or change Python objects.
        py::gil_scoped_release release;
        tessela::parallel_for(int(series.size()), [&](int s) {
            // The lambda is generic because apply() chooses the type of the view; the estimate is
            // compiled for each type it can pass.
            estimates[std::size_t(s)] = series[std::size_t(s)].apply(
                [&](const auto &view) { return estimators::estimate(view, choice.options); });
        });
    }
    std::vector<Refused> refused;
    std::vector<Eigen::MatrixXf> matrices;
    matrices.reserve(series.size());
    // Judging runs in order after the loop, so the refused indices ascend, and when several series
    // are bad the lowest index is the one whose error is thrown.
    for (std::size_t s = 0; s < series.size(); ++s) {
        judge(estimates[s], series[s], "series " + std::to_string(s), &refused, int(s));
        // The matrix is moved out only after judge() has looked for NaN in it.
        matrices.push_back(std::move(estimates[s].matrix));
    }
    return py::make_tuple(stacked(matrices, series.front().regions()), refusedList(refused));
}

// One bool per volume, true where the volume is kept.
std::vector<char> keptMask(const py::object &object, int volumes)
{
    const py::array given = realArray(object, "kept");
    // The mask must be flat and as long as the run, because it is indexed by volume from here on.
    if (given.ndim() != 1 || given.shape(0) != volumes)
        throw InputError("kept: expected one value per volume (" + std::to_string(volumes) + "), got shape " +
                         shapeText(given));
    const py::array_t<bool> mask = py::array_t<bool, py::array::forcecast>::ensure(given);
    // One char per volume, holding exactly 0 or 1, so that slidingWindows() can add the entries up
    // as counts.
    std::vector<char> kept(static_cast<std::size_t>(volumes));
    for (int t = 0; t < volumes; ++t)
        kept[std::size_t(t)] = mask.at(t) ? 1 : 0;
    return kept;
}

// Lays the windows over the whole run, estimates each of them and returns the matrices, the window
// starts and the refused windows. With a mask, each window is translated to a range of a matrix
// that holds only the kept volumes.
py::tuple slidingWindows(const py::object &seriesObject, int window, int step, const std::string &kind,
                         const py::object &shrinkage, bool fisherZ, const py::object &taperName,
                         const py::object &keptObject)
{
    const EstimatorChoice choice = estimatorChoice(kind, shrinkage, fisherZ);
    // The tangent space needs the covariances of a group, which the windows of one subject do not
    // supply here.
    if (choice.measure == core::Measure::Tangent)
        throw InputError("kind: tangent is a group measure; sliding windows take correlation, partial correlation "
                         "or covariance");
    const estimators::Taper taper = taperChoice(taperName);
    const SeriesArgument series(seriesObject, "series");
    // Window and step are checked against the length of the run before any range is built from
    // them.
    checkWindows(window, step, series.volumes());
    const std::vector<estimators::VolumeRange> ranges = estimators::slidingWindows(series.volumes(), window, step);
    // None means no censoring, in which case every window uses all of its volumes.
    const bool censored = !keptObject.is_none();
    const std::vector<char> kept = censored ? keptMask(keptObject, series.volumes()) : std::vector<char>();
    // With censoring, as the pipeline takes windows of a censored run: the
    // windows lie on every volume, each estimated from its kept volumes.
    std::vector<estimators::VolumeRange> keptRanges = ranges;
    // Entry t counts the kept volumes before volume t, so the last entry is the total. The extra
    // entry lets a window that ends with the run look up its end. For a mask of 1, 0, 1, 1 the
    // entries are 0, 1, 1, 2, 3.
    std::vector<int> keptBefore(std::size_t(series.volumes()) + 1, 0);
    if (censored) {
        for (int t = 0; t < series.volumes(); ++t)
            keptBefore[std::size_t(t) + 1] = keptBefore[std::size_t(t)] + kept[std::size_t(t)];
        // The start becomes the number of kept volumes before the window, the length the number
        // inside it. With the mask 1, 0, 1, 1, a window at volume 1 of length 3 becomes start 1,
        // length 3 - 1 = 2. A window without kept volumes gets length 0.
        for (estimators::VolumeRange &range : keptRanges)
            range = {keptBefore[std::size_t(range.start)],
                     keptBefore[std::size_t(range.start + range.length)] - keptBefore[std::size_t(range.start)]};
    }
    std::vector<estimators::SegmentEstimate> estimates;
    {
        py::gil_scoped_release release;
        // The windows read a matrix of their own: one copy of the run (its kept volumes).
        estimates = series.apply([&](const auto &view) {
            using Matrix = Eigen::Matrix<typename std::decay_t<decltype(view)>::Scalar, Eigen::Dynamic, Eigen::Dynamic>;
            if (!censored)
                return estimators::estimateRanges(Matrix(view), ranges, choice.options, taper);
            // Columns are volumes and rows are regions; keptBefore.back() is the number of kept
            // volumes.
            Matrix keptColumns(view.rows(), keptBefore.back());
            for (Eigen::Index t = 0; t < view.cols(); ++t)
                if (kept[std::size_t(t)])
                    keptColumns.col(keptBefore[std::size_t(t)]) = view.col(t);
            return estimators::estimateRanges(keptColumns, keptRanges, choice.options, taper);
        });
    }
    std::vector<Refused> refused;
    std::vector<Eigen::MatrixXf> matrices;
    py::list starts;
    for (std::size_t w = 0; w < estimates.size(); ++w) {
        const estimators::Refusal refusal = estimates[w].refusal;
        // Too few volumes after censoring is a result for this one window, so it is reported and
        // the other windows survive. Without censoring the same refusal goes to judge(), which
        // throws, since window length and region count then explain it.
        if (censored && (refusal == estimators::Refusal::TooFewVolumes ||
                         refusal == estimators::Refusal::NotMoreVolumesThanSeeds)) {
            refused.push_back({int(w), "window " + std::to_string(w) + " (" + std::to_string(keptRanges[w].length) +
                                           " kept of " + std::to_string(window) + " volumes): " +
                                           toStd(estimators::refusalReason(refusal)) + "; its matrix is NaN"});
            // Fills the matrix so that it agrees with the message, which says that it is NaN.
            estimates[w].matrix.setConstant(std::numeric_limits<float>::quiet_NaN());
        } else {
            judge(estimates[w], series, "window " + std::to_string(w), &refused, int(w));
        }
        matrices.push_back(std::move(estimates[w].matrix));
        // Starts come from ranges, not keptRanges, so they count volumes of the full run even
        // under censoring.
        starts.append(ranges[w].start);
    }
    return py::make_tuple(stacked(matrices, series.regions()), starts, refusedList(refused));
}

// Widens float matrices to double for the geometric mean; the order is kept and the inputs stay as
// they are.
std::vector<Eigen::MatrixXd> inDouble(const std::vector<Eigen::MatrixXf> &matrices)
{
    std::vector<Eigen::MatrixXd> out;
    out.reserve(matrices.size());
    for (const Eigen::MatrixXf &m : matrices)
        out.push_back(m.cast<double>());
    return out;
}

// Computes the group's geometric mean and its inverse square root, the whitening that
// tangentTransform() takes as its second argument.
py::tuple tangentFit(const py::object &covariances)
{
    const std::vector<Eigen::MatrixXd> matrices = inDouble(matrixList(covariances, "covariance", false));
    // A mean needs at least one matrix, so an empty group is refused here.
    if (matrices.empty())
        throw InputError("covariance: no matrix given");
    // Holds a placeholder error until the block below assigns the real result. It is declared
    // outside the block because it is read after the GIL is taken back.
    core::Result<estimators::GeometricMean> mean = core::Error::plain(QString());
    Eigen::MatrixXd whitening;
    bool whitened = false;
    {
        py::gil_scoped_release release;
        mean = estimators::geometricMean(matrices);
        // The inverse square root is tried only when the mean exists. Two separate outcomes, mean
        // and whitened, let the code below tell a failed mean from one that is not positive
        // definite.
        if (mean)
            whitened = estimators::matrixInverseSqrt(mean.value().mean, &whitening);
    }
    if (!mean)
        raise(mean.error());
    if (!whitened)
        throw InputError("the geometric mean is not positive definite");
    // Both numbers are copied out before the return statement moves from mean, because the order
    // in which function arguments are evaluated is not fixed.
    const int iterations = mean.value().iterations;
    const double gradient = mean.value().gradientNorm;
    return py::make_tuple(toArray(std::move(mean).value().mean), toArray(std::move(whitening)), iterations, gradient);
}

// Maps each covariance to its tangent vector at the fitted reference. Unlike connectivity(), one
// matrix that is not positive definite fails the whole call.
py::array_t<float> tangentTransform(const py::object &covariances, const py::array_t<double, py::array::f_style |
                                                                                              py::array::forcecast>
                                                                      &whitening)
{
    const std::vector<Eigen::MatrixXf> matrices = matrixList(covariances, "covariance", false);
    // With no covariances n is 0, so only a 0 x 0 whitening passes the check below.
    const Eigen::Index n = matrices.empty() ? 0 : matrices.front().rows();
    if (whitening.ndim() != 2 || whitening.shape(0) != n || whitening.shape(1) != n)
        throw InputError("the fitted reference is " + shapeText(whitening) + ", but the covariances are "
                         + std::to_string(n) + " x " + std::to_string(n) + "; fit the estimator on subjects of these regions");
    // The array is requested in column-major order, which is how Eigen lays out MatrixXd, so its
    // data can be mapped directly. The assignment copies it, so the loop does not read the Python
    // array.
    const Eigen::MatrixXd W = Eigen::Map<const Eigen::MatrixXd>(whitening.data(), n, n);
    std::vector<Eigen::MatrixXf> vectors(matrices.size());
    // Chars rather than bools: std::vector<bool> packs neighbours into shared words, and parallel
    // writes to them would race.
    std::vector<char> ok(matrices.size(), 0);
    {
        py::gil_scoped_release release;
        tessela::parallel_for(int(matrices.size()), [&](int s) {
            ok[std::size_t(s)] = estimators::tangentVector(matrices[std::size_t(s)].cast<double>(), W,
                                                           &vectors[std::size_t(s)]);
        });
    }
    // Failures are raised after the loop, with the GIL held, and the lowest failing index is the
    // one named.
    for (std::size_t s = 0; s < matrices.size(); ++s) {
        if (!ok[s])
            throw InputError("series " + std::to_string(s) + ": its covariance is not positive definite, so it has no "
                             "tangent vector; use shrinkage=\"ledoit_wolf\" or more volumes");
    }
    return stacked(vectors, int(n));
}

// The bare core call, timed in C++ on the same data and threads, for the
// benchmark's measure of what the Python call adds.
std::vector<double> coreSeconds(const py::object &seriesObject, const std::string &kind, const py::object &shrinkage,
                                bool fisherZ, int repeats)
{
    const EstimatorChoice choice = estimatorChoice(kind, shrinkage, fisherZ);
    const SeriesArgument series(seriesObject, "series");
    std::vector<double> seconds;
    // Declared after choice and series, so it is destroyed before them and the GIL is held again
    // when they are released.
    py::gil_scoped_release release;
    for (int r = 0; r < repeats; ++r) {
        // A steady clock does not jump when the system time is set, so the differences are true
        // durations.
        const auto start = std::chrono::steady_clock::now();
        const estimators::SegmentEstimate estimate =
            series.apply([&](const auto &view) { return estimators::estimate(view, choice.options); });
        seconds.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        // An estimate without entries ends the repeats early. Its time is already recorded, so the
        // list may be shorter than repeats; a repeats of 0 or less gives an empty list.
        if (estimate.matrix.size() == 0)
            break;
    }
    return seconds;
}

} // namespace

// Registers the functions on the module. No argument has a default here, so the Python side passes
// each one, with None where the C++ code tests for it.
void bindEstimators(py::module_ &m)
{
    // Runs the same check that the estimators run first and drops the result; only the exception
    // matters.
    m.def("check_choice", [](const std::string &kind, const py::object &shrinkage, bool fisherZ) {
        estimatorChoice(kind, shrinkage, fisherZ);
    }, py::arg("kind"), py::arg("shrinkage"), py::arg("fisher_z"), "ValueError unless the core takes the choice.");
    m.def("check_series", [](const py::object &series) {
        return seriesList(series, "series").front().regions();
    }, py::arg("series"), "The regions of subjects' time courses; ValueError or TypeError for bad ones.");
    m.def("connectivity", &connectivity, py::arg("series"), py::arg("kind"), py::arg("shrinkage"),
          py::arg("fisher_z"),
          "One matrix per subject (k x n x n, float32) and the subjects whose matrix the data left NaN, "
          "as (index, reason). Tangent gives the covariances it starts from.");
    m.def("sliding_windows", &slidingWindows, py::arg("series"), py::arg("window"), py::arg("step"),
          py::arg("kind"), py::arg("shrinkage"), py::arg("fisher_z"), py::arg("taper"), py::arg("kept"),
          "(matrices, window starts, refused windows) of one subject's series.");
    m.def("tangent_fit", &tangentFit, py::arg("covariances"),
          "(geometric mean, its inverse square root, iterations, gradient norm), in float64.");
    m.def("tangent_transform", &tangentTransform, py::arg("covariances"), py::arg("whitening"),
          "logm(M^-1/2 C M^-1/2) of every covariance C, M^-1/2 given.");
    m.def("core_seconds", &coreSeconds, py::arg("series"), py::arg("kind"), py::arg("shrinkage"),
          py::arg("fisher_z"), py::arg("repeats"), "Seconds of each of `repeats` bare core calls on one subject.");
}

} // namespace pyweft
