// Seed-to-voxel maps of a NIfTI run, NIfTI maps written on a run's grid, and
// group maps (the linear model at every voxel, with cluster-level inference).

#include "python/src/bindings.h"
#include "python/src/confounds.h"
#include "python/src/convert.h"
#include "python/src/statsargs.h"

#include "core/bids/sidecar.h"
#include "core/denoise/denoiser.h"
#include "core/maps/mapdesign.h"
#include "core/maps/mapstatistics.h"
#include "core/maps/surfacemaps.h"
#include "core/maps/volumemaps.h"
#include "core/nifti/labelatlas.h"
#include "core/nifti/repetitiontime.h"
#include "core/protocol.h"
#include "core/surface/surfaceregions.h"
#include "sources/surface/surfacesource.h"

#include <pybind11/stl.h>
#include <tessela/threads.h>

#include <QFileInfo>

#include <cmath>

namespace pyweft {
namespace {

// The core's refusal, with the keyword arguments that turn off what stands in the way.
core::Error refusedForMaps(core::Error refused, const core::denoise::Plan &plan)
{
    // A plan that censored any volume gets only the censoring advice, even if it filters too; the
    // filter hint is for plans with none censored. The text is appended, so the core's own reason
    // still comes first.
    refused.reason += plan.censored > 0 ? QStringLiteral("; give non_steady_state=False and no threshold")
                                        : QStringLiteral("; give filter=\"cosine\"");
    return refused;
}

// The grid's shape as numpy indexes it, [x, y, z], over values stored x
// fastest (the core's order): Fortran strides, no copy.
py::array_t<float> gridArray(std::vector<float> values, const std::array<qint64, 3> &grid)
{
    // The values move to the heap because the array returned below points straight at them and
    // outlives this call.
    auto *owned = new std::vector<float>(std::move(values));
    // The capsule becomes the array's base object: numpy holds a reference to it, and the vector
    // is deleted when the last array or view on the data goes. Without a base, pybind11 would copy
    // the data instead of sharing it.
    py::capsule keeper(owned, [](void *p) { delete static_cast<std::vector<float> *>(p); });
    const py::ssize_t f = sizeof(float);
    const std::vector<py::ssize_t> shape{py::ssize_t(grid[0]), py::ssize_t(grid[1]), py::ssize_t(grid[2])};
    // Strides are in bytes. For a 2 x 3 x 4 grid they are 4, 8 and 24, so [1, 2, 3] lies 4 + 16 +
    // 72 = 92 bytes in, which is float 23, the same as 1 + 2 * (2 + 3 * 3) in the core's order.
    const std::vector<py::ssize_t> strides{f, f * py::ssize_t(grid[0]), f * py::ssize_t(grid[0] * grid[1])};
    return py::array_t<float>(shape, strides, owned->data(), keeper);
}

// The conditions of read_events ({name: [(first, last), ...]}) as a protocol.
Protocol protocolOf(const py::dict &conditions)
{
    Protocol protocol;
    int index = 0;
    for (const auto &[key, intervals] : conditions) {
        Condition condition;
        condition.name = toQString(py::str(key));
        // Conditions are numbered from 1 in the dict's own order, so the last index is also the
        // condition count stored after the loop.
        condition.index = ++index;
        for (const py::handle &interval : intervals) {
            // The borrow does not test the type, so a tuple and a list both serve as a pair. Only
            // the length is checked here; the order and range of the two volumes are left to
            // IntervalTable::forRun, which is also told the run's length.
            const py::sequence pair = py::reinterpret_borrow<py::sequence>(interval);
            if (pair.size() != 2)
                throw InputError("segments: expected (first, last) volume pairs, got " + std::string(py::repr(interval)));
            condition.intervals.append(qMakePair(py::cast<int>(pair[0]), py::cast<int>(pair[1])));
        }
        condition.intervalCount = condition.intervals.size();
        protocol.addCondition(condition);
    }
    protocol.conditionCount = index;
    return protocol;
}

// The segments of `volumes` volumes: the whole run, or the intervals of
// read_events' conditions.
core::IntervalTable segmentTable(const py::object &segments, int volumes)
{
    // The whole run is the default and stays in place when segments is None; a dict replaces the
    // table entirely, and anything else is refused.
    core::IntervalTable table = core::IntervalTable::wholeRun(volumes);
    if (!segments.is_none()) {
        if (!py::isinstance<py::dict>(segments))
            throw DtypeError("segments: expected the conditions of read_events ({condition: [(first, last), ...]}), "
                             "volumes counted from 1");
        core::Result<core::IntervalTable> intervals = core::IntervalTable::forRun(protocolOf(segments), volumes);
        if (!intervals)
            throw InputError("segments: " + toStd(intervals.error().toString()));
        table = std::move(intervals).value();
    }
    return table;
}

// Checks the arguments, reads the run's header, the atlas and the mask, and resolves seed names to
// region indices. The denoising plan and the maps are then computed without the GIL, and the
// result is copied into a [seed, segment, x, y, z] array. Everything that touches a Python object
// has to come before the GIL is released.
py::dict seedMaps(const py::object &boldObject, const py::object &atlasObject, const std::vector<std::string> &seeds,
                  const py::object &labelsObject, const py::object &maskObject, const py::object &confounds,
                  const py::object &names, const std::string &keysJson, const py::object &repetitionTimeObject,
                  const py::object &segments, bool fisherZ)
{
    const QString bold = pathArgument(boldObject, "bold");
    const QString atlasPath = pathArgument(atlasObject, "atlas");
    // No labels file travels on as an empty path, both to readLabels and to readAtlasRegions.
    const QString labelsPath = labelsObject.is_none() ? QString() : pathArgument(labelsObject, "labels");
    checkReadable(bold, "bold");
    checkReadable(atlasPath, "atlas");
    checkReadable(labelsPath, "labels");
    if (seeds.empty())
        throw InputError("seeds: name one region or more of the atlas");

    core::Result<std::unique_ptr<core::nifti::NiftiReader>> run = core::nifti::NiftiReader::open(bold);
    if (!run)
        raise(run.error());
    // This has to be a copy: the reader is destroyed on the next statement, while grid below
    // refers into this header and is used to the end of the function.
    const core::nifti::NiftiHeader header = run.value()->header();
    run.value().reset();
    const core::nifti::ImageGrid &grid = header.grid;
    const int volumes = int(header.volumes);

    // The run's own repetition time where none is given, as the batch tool
    // takes it; a run without one is refused only when a filter needs it.
    py::object repetitionTime = repetitionTimeObject;
    if (repetitionTime.is_none()) {
        const core::Result<core::nifti::RepetitionTime> timing =
            core::nifti::runRepetitionTime(bold, header, core::bids::sidecarPath(bold));
        if (timing)
            repetitionTime = py::float_(timing.value().seconds);
    }
    // Keep this object alive through the computation: the plan is given a pointer into its
    // confounds table, not a copy of it.
    const DenoiseArguments chosen = denoiseArguments(confounds, names, keysJson, repetitionTime, volumes);

    const core::Result<QVector<core::nifti::RegionLabel>> labels = core::nifti::readLabels(labelsPath);
    if (!labels)
        raise(labels.error());
    const core::Result<core::nifti::AtlasRegions> atlas =
        core::nifti::readAtlasRegions(atlasPath, labelsPath, labels.value(), grid, bold);
    if (!atlas)
        raise(atlas.error());
    QVector<int> seedRegions;
    core::maps::MapRequest request;
    for (const std::string &seed : seeds) {
        const QString name = toQString(seed);
        int found = -1;
        QStringList names;
        for (int r = 0; r < atlas.value().regions.size(); ++r) {
            names.append(atlas.value().regions.at(r).name);
            if (atlas.value().regions.at(r).name == name)
                found = found < 0 ? r : -2;
        }
        if (found == -1)
            throw InputError("seeds: \"" + seed + "\" is no region of the labels; the regions are " +
                             toStd(names.join(QStringLiteral(", "))));
        if (found == -2)
            throw InputError("seeds: \"" + seed + "\" names two regions of the labels");
        // value() gives a default for an entry that is not there, so a region without a count is
        // refused just like one whose count is zero.
        if (atlas.value().voxelCounts.value(found) == 0)
            throw InputError("seeds: the region \"" + seed + "\" has no voxel in the atlas");
        if (request.seedNames.contains(name))
            throw InputError("seeds: \"" + seed + "\" is given twice");
        // The two lists grow together, so entry k of both is the same seed, in the order the
        // caller gave. Appending to one without the other would put a map under the wrong name.
        seedRegions.append(found);
        request.seedNames.append(name);
    }

    // Holds an empty error only until one of the two branches assigns it. With no mask given, the
    // atlas itself determines which voxels are mapped.
    core::Result<core::maps::VoxelMask> mask = core::Error();
    if (maskObject.is_none()) {
        mask = core::maps::atlasMask(atlas.value());
    } else {
        const QString maskPath = pathArgument(maskObject, "mask");
        checkReadable(maskPath, "mask");
        mask = core::maps::readMask(maskPath, grid, bold);
    }
    if (!mask)
        raise(mask.error());

    // Built here and not inside the block below, because it walks a Python dict and so needs the
    // GIL.
    const core::IntervalTable table = segmentTable(segments, volumes);
    request.segments = table;
    request.fisherZ = fisherZ;

    core::Result<core::maps::SeedMaps> computed = core::Error();
    {
        // From here to the end of the block only C++ values may be used. Failures are stored in
        // computed and raised after the block, when the GIL is held again.
        py::gil_scoped_release release;
        // A null table pointer means that no confounds table was given.
        core::Result<core::denoise::Plan> plan = core::denoise::planDenoising(
            chosen.table ? &*chosen.table : nullptr, chosen.options, volumes, chosen.repetitionTime);
        if (!plan) {
            computed = plan.error();
        } else if (core::Result<Eigen::MatrixXd> design = core::maps::mapDesign(plan.value()); !design) {
            // Only a refusal by mapDesign gets the advice on arguments; an error from
            // planDenoising is passed on as it is, since there is no plan to take the advice from.
            computed = refusedForMaps(design.error(), plan.value());
        } else {
            // design was declared in the condition of the else-if above and is still in scope in
            // this last branch, where it is known to hold a value.
            request.design = std::move(design).value();
            computed = core::maps::volumeSeedMaps(bold, atlas.value(), seedRegions, mask.value(), request);
        }
    }
    if (!computed)
        raise(computed.error());
    core::maps::SeedMaps &result = computed.value();

    const int seedCount = result.seedNames.size(), segmentCount = result.segmentNames.size();
    const qint64 points = grid.voxels();
    // Explicit strides let each map keep the core's x-fastest order while the array is indexed
    // [seed, segment, x, y, z]. With 2 segments on a 2 x 3 x 4 grid, a map is 24 floats and the
    // strides are 192, 96, 4, 8 and 24 bytes.
    py::array_t<float> maps({py::ssize_t(seedCount), py::ssize_t(segmentCount), py::ssize_t(grid.size[0]),
                             py::ssize_t(grid.size[1]), py::ssize_t(grid.size[2])},
                            {py::ssize_t(sizeof(float) * points * segmentCount), py::ssize_t(sizeof(float) * points),
                             py::ssize_t(sizeof(float)), py::ssize_t(sizeof(float) * grid.size[0]),
                             py::ssize_t(sizeof(float) * grid.size[0] * grid.size[1])});
    // The buffer is written linearly, one whole map after another, which is right only because of
    // the strides above. With 2 segments, seed 1 and segment 0 start at (1 * 2 + 0) * points; the
    // qint64 cast keeps that product from being computed in int.
    float *data = maps.mutable_data();
    for (int s = 0; s < seedCount; ++s)
        for (int j = 0; j < segmentCount; ++j)
            std::copy(result.map(s, j).begin(), result.map(s, j).end(), data + (qint64(s) * segmentCount + j) * points);
    py::list warnings;
    for (const core::Error &w : result.warnings)
        warnings.append(toStd(w.toString()));
    py::dict out;
    out["maps"] = maps;
    out["seeds"] = toList(result.seedNames);
    out["segments"] = toList(result.segmentNames);
    // toArray is handed a matrix to move from, so a copy is made and the result keeps its own.
    Eigen::MatrixXd seriesMatrix = result.seeds;
    out["seed_series"] = toArray(std::move(seriesMatrix));
    out["mask_voxels"] = result.maskPoints;
    out["warnings"] = warnings;
    return out;
}

// Opens like for its grid alone, checks the map against it, reorders the values to x fastest and
// hands them to the core together with the path of like. The shape is checked before anything is
// written.
void writeMap(const py::object &pathObject, const py::object &valuesObject, const py::object &likeObject,
              const std::string &intent, const std::string &description)
{
    const QString path = pathArgument(pathObject, "path");
    const QString like = pathArgument(likeObject, "like");
    checkReadable(like, "like");
    const py::array given = realArray(valuesObject, "values");
    if (given.ndim() != 3)
        throw InputError("values: expected a 3-D map [x, y, z], got shape " + shapeText(given));
    core::Result<std::unique_ptr<core::nifti::NiftiReader>> run = core::nifti::NiftiReader::open(like);
    if (!run)
        raise(run.error());
    const std::array<qint64, 3> grid = run.value()->header().grid.size;
    run.value().reset();
    // Every axis is compared, not just the voxel count, so a transposed map is caught wherever the
    // sizes differ: on a 64 x 64 x 30 grid, a [z, y, x] array has shape (30, 64, 64) and is
    // refused.
    if (given.shape(0) != grid[0] || given.shape(1) != grid[1] || given.shape(2) != grid[2])
        throw InputError("values: shape " + shapeText(given) + ", but the grid of like is (" + std::to_string(grid[0]) +
                         ", " + std::to_string(grid[1]) + ", " + std::to_string(grid[2]) + ")");
    // Converts whatever real type was given to float, so float64 input is rounded to single
    // precision here.
    const py::array_t<float> values = py::array_t<float, py::array::forcecast>::ensure(given);
    // This accessor does no bounds checks of its own; the loops below stay in range because the
    // shape was just compared with the grid.
    const auto v = values.unchecked<3>();
    // Copied element by element because the input may have any memory layout, and numpy's default
    // has z fastest. On a 2 x 3 x 4 grid, [1, 0, 2] goes to 1 + 2 * (0 + 3 * 2) = 13.
    std::vector<float> flat(size_t(grid[0] * grid[1] * grid[2]));
    for (qint64 z = 0; z < grid[2]; ++z)
        for (qint64 y = 0; y < grid[1]; ++y)
            for (qint64 x = 0; x < grid[0]; ++x)
                flat[size_t(x + grid[0] * (y + grid[1] * z))] = v(x, y, z);
    // Stays unset when the write succeeds. It is declared outside the block so that it can be
    // raised after the GIL is taken back.
    core::Error failed;
    {
        py::gil_scoped_release release;
        failed = core::maps::writeVolumeMap(path, like, flat, toQString(intent), toQString(description));
    }
    if (failed.isSet())
        raise(failed);
}

// Takes one map per subject, either as flat points or on a grid, turns them into separate
// x-fastest vectors, builds the model, and runs the test without the GIL. The output maps take the
// form of the input: flat for 2-D, [x, y, z] for 4-D.
py::dict groupMap(const py::object &mapsObject, const py::object &designObject, const py::object &contrastObject,
                  const std::string &exchange, double threshold, long long permutations, long long seed)
{
    const py::array given = realArray(mapsObject, "maps");
    if (given.ndim() != 2 && given.ndim() != 4)
        throw InputError("maps: expected subjects x points (2-D) or subjects x X x Y x Z (4-D), got shape " +
                         shapeText(given));
    // isfinite is needed beside the comparison, because infinity is above 0 and would otherwise
    // pass.
    if (!std::isfinite(threshold) || !(threshold > 0))
        throw InputError("cluster_threshold: expected a number above 0, got " + std::to_string(threshold));
    // The upper bound also makes the later narrowing to int lossless. The parameter is a long long
    // so that a number too big for int still reaches this check and its message.
    if (permutations < 0 || permutations > 1000000)
        throw InputError("permutations: expected a whole number from 0 to 1000000, got " + std::to_string(permutations));
    // Negative seeds must be stopped here, since the cast to std::uint64_t further down would wrap
    // -1 to a huge value.
    if (seed < 0 || seed > 4294967295LL)
        throw InputError("seed: expected a whole number from 0 to 4294967295, got " + std::to_string(seed));
    const py::array_t<float> values = py::array_t<float, py::array::forcecast>::ensure(given);
    const py::ssize_t subjects = values.shape(0);
    // Stays all zeros for 2-D input, and is passed to the core that way.
    std::array<qint64, 3> grid{};
    if (values.ndim() == 4)
        grid = {qint64(values.shape(1)), qint64(values.shape(2)), qint64(values.shape(3))};
    // Points per subject: maps of shape (20, 2, 3, 4) and of shape (20, 24) both give 24. An axis
    // of length zero makes this 0, which the next check refuses.
    const qint64 points = values.ndim() == 4 ? grid[0] * grid[1] * grid[2] : qint64(values.shape(1));
    if (subjects < 2 || points < 1)
        throw InputError("maps: expected two subjects' maps or more, got shape " + shapeText(given));
    // These vectors must neither be resized nor go out of scope until the group map is computed,
    // as members below holds plain pointers to them.
    std::vector<std::vector<float>> flat(static_cast<size_t>(subjects), std::vector<float>(static_cast<size_t>(points)));
    for (py::ssize_t s = 0; s < subjects; ++s) {
        if (values.ndim() == 2) {
            // Flat points are taken in the order given; no reordering applies because there is no
            // grid.
            for (qint64 v = 0; v < points; ++v)
                flat[size_t(s)][size_t(v)] = *values.data(s, v);
            continue;
        }
        // Reached only for 4-D input: unchecked<4> throws for an array with any other number of
        // dimensions.
        const auto m = values.unchecked<4>();
        for (qint64 z = 0; z < grid[2]; ++z)
            for (qint64 y = 0; y < grid[1]; ++y)
                for (qint64 x = 0; x < grid[0]; ++x)
                    flat[size_t(s)][size_t(x + grid[0] * (y + grid[1] * z))] = m(s, x, y, z);
    }
    std::vector<const std::vector<float> *> members;
    for (const std::vector<float> &map : flat)
        members.push_back(&map);

    core::maps::GroupDesign design;
    if (designObject.is_none()) {
        design = core::maps::GroupDesign::oneSample(int(subjects));
        // A contrast without a design is refused rather than ignored, so that a caller who forgot
        // the design does not get a one-sample test instead.
        if (!contrastObject.is_none())
            throw InputError("contrast: given without a design; the one-sample model has none to choose");
    } else {
        const py::array d = realArray(designObject, "design");
        if (d.ndim() != 2)
            throw InputError("design: expected a 2-D array (subjects x columns), got shape " + shapeText(d));
        const py::array_t<double> dd = py::array_t<double, py::array::forcecast>::ensure(d);
        Eigen::MatrixXd X(dd.shape(0), dd.shape(1));
        // Elements are read by index, so the design may be in any memory layout, transposed views
        // included.
        for (py::ssize_t i = 0; i < dd.shape(0); ++i)
            for (py::ssize_t j = 0; j < dd.shape(1); ++j)
                X(i, j) = *dd.data(i, j);
        if (contrastObject.is_none())
            throw InputError("contrast: a design needs its contrast (weights per column; rows of them for an F test)");
        const py::array c = realArray(contrastObject, "contrast");
        if (c.ndim() != 1 && c.ndim() != 2)
            throw InputError("contrast: expected a 1-D (t) or 2-D (F) array of weights, got shape " + shapeText(c));
        const py::array_t<double> cc = py::array_t<double, py::array::forcecast>::ensure(c);
        core::ModelContrast contrast;
        contrast.name = QStringLiteral("contrast");
        // The number of dimensions picks the test, not the number of rows: [[0, 1]] is an F test
        // with one row, while [0, 1] is a t test.
        contrast.f = c.ndim() == 2;
        // Weights are stored as a matrix in both cases. Three weights in 1-D become 1 x 3, and a 2
        // x 3 array stays 2 x 3.
        contrast.weights.resize(c.ndim() == 2 ? cc.shape(0) : 1, c.ndim() == 2 ? cc.shape(1) : cc.shape(0));
        for (Eigen::Index i = 0; i < contrast.weights.rows(); ++i)
            for (Eigen::Index j = 0; j < contrast.weights.cols(); ++j)
                contrast.weights(i, j) = c.ndim() == 2 ? *cc.data(i, j) : *cc.data(j);
        // The exchange name is read only when a design is given; for the one-sample model the
        // argument is not looked at, and the scheme reported in the output is the one oneSample
        // set.
        const core::ModelExchange chosen = exchangeNamed(exchange);
        design = core::maps::GroupDesign::ofModel(QStringList(), X, contrast, chosen);
    }
    core::maps::ClusterOptions options;
    options.threshold = threshold;
    options.permutations = int(permutations);
    options.seed = std::uint64_t(seed);
    options.threads = tessela::thread_count(); // set_num_threads's setting
    core::Result<core::maps::GroupMap> tested = core::Error();
    {
        py::gil_scoped_release release;
        tested = core::maps::groupMap(members, design, grid, options);
    }
    // Any failure of the core is raised as an InputError here, unlike the other functions, which
    // hand the core's error to raise.
    if (!tested)
        throw InputError(toStd(tested.error().toString()));
    core::maps::GroupMap &result = tested.value();
    // For 4-D input the vector is moved out and left empty, so each map of the result may be
    // passed only once and not read afterwards. For 2-D input pybind11 copies it, as no base
    // object is given.
    const auto shaped = [&](std::vector<float> &v) -> py::object {
        if (values.ndim() == 4)
            return gridArray(std::move(v), grid);
        return py::array_t<float>(py::ssize_t(v.size()), v.data());
    };
    py::list clusters;
    // Python gets a plain tuple, so the order is the interface: sign, points, mass, peak, peak
    // voxel as (x, y, z), family-wise p. Adding or moving an entry changes what callers unpack.
    for (const core::maps::Cluster &c : result.clusters)
        clusters.append(py::make_tuple(c.sign, c.points, c.mass, c.peak,
                                       py::make_tuple(c.peakVoxel[0], c.peakVoxel[1], c.peakVoxel[2]), c.pFwe));
    py::dict out;
    out["statistic"] = shaped(result.t);
    out["p"] = shaped(result.p);
    out["q"] = shaped(result.q);
    // Flat points carry no positions to lay a cluster map on, so 2-D input gets None; the clusters
    // list is present either way.
    out["cluster_p"] = values.ndim() == 4 ? shaped(result.clusterP) : py::object(py::none());
    out["clusters"] = clusters;
    out["f"] = result.f;
    out["degrees_of_freedom"] = py::make_tuple(result.effectDegrees, result.degreesOfFreedom);
    // Read back from the design rather than from the argument, so it names the scheme actually
    // used.
    out["exchange"] = design.exchange == tessela::glm::Exchange::SignFlips ? "sign_flips" : "permutations";
    out["tested"] = result.tested;
    return out;
}

// Seed-to-vertex maps of a surface run: the seeds' region means and every
// grayordinate of the atlas's regions denoised by the plan's one
// projection, as a study's maps of surface runs.
py::dict surfaceSeedMaps(const py::object &boldObject, const py::object &boldRightObject,
                         const py::object &atlasObject, const py::object &atlasRightObject,
                         const std::vector<std::string> &seeds, const py::object &confounds, const py::object &names,
                         const std::string &keysJson, const py::object &repetitionTimeObject,
                         const py::object &segments, bool fisherZ)
{
    const QString bold = pathArgument(boldObject, "bold");
    // A missing right-hand file becomes an empty path, which the loop below skips and the open and
    // read calls receive as it is.
    const QString boldRight = boldRightObject.is_none() ? QString() : pathArgument(boldRightObject, "bold (right)");
    const QString atlasPath = pathArgument(atlasObject, "atlas");
    const QString atlasRight = atlasRightObject.is_none() ? QString() : pathArgument(atlasRightObject, "atlas (right)");
    for (const auto &[path, what] : {std::make_pair(bold, "bold"), std::make_pair(boldRight, "bold (right)"),
                                     std::make_pair(atlasPath, "atlas"), std::make_pair(atlasRight, "atlas (right)")})
        if (!path.isEmpty())
            checkReadable(path, what);
    if (seeds.empty())
        throw InputError("seeds: name one region or more of the atlas");

    core::Result<std::unique_ptr<core::surface::SurfaceRun>> run = core::surface::openSurfaceRun(bold, boldRight);
    if (!run)
        raise(run.error());
    // The run stays open for the whole function, since its data are read during the computation
    // and its layout sizes the output. run must therefore outlive this reference.
    const core::surface::SurfaceRun &opened = *run.value();
    const core::Result<core::surface::SurfaceAtlas> atlas = core::surface::readSurfaceAtlas(atlasPath, atlasRight);
    if (!atlas)
        raise(atlas.error());
    QVector<core::Error> warnings;
    // Gives the region of the atlas for the run's grayordinates. Remarks collected on the way go
    // into warnings and are reported together with those of the computation.
    const core::Result<std::vector<int>> regionOf =
        core::surface::regionsOnRun(opened.layout(), opened.files(), atlas.value(), &warnings);
    if (!regionOf)
        raise(regionOf.error());
    const int volumes = int(opened.volumes());

    py::object repetitionTime = repetitionTimeObject;
    if (repetitionTime.is_none()) {
        const core::Result<SurfaceTiming> timing = surfaceTiming(bold, opened.fileRepetitionTime(),
                                                                 opened.repetitionTimeSource(), opened.noRepetitionTime());
        // A time of zero is treated like none at all: repetitionTime stays None and
        // denoiseArguments sees it that way.
        if (timing && timing.value().seconds > 0)
            repetitionTime = py::float_(timing.value().seconds);
    }
    const DenoiseArguments chosen = denoiseArguments(confounds, names, keysJson, repetitionTime, volumes);

    core::maps::MapRequest request;
    QVector<int> seedRegions;
    for (const std::string &seed : seeds) {
        const QString name = toQString(seed);
        // The index does double duty: it finds the name here and later picks the column of the
        // region means, so names and means must stay in the same order.
        const int found = atlas.value().names.indexOf(name);
        if (found < 0)
            throw InputError("seeds: \"" + seed + "\" is no region of the atlas; the regions are " +
                             toStd(atlas.value().names.join(QStringLiteral(", "))));
        if (request.seedNames.contains(name))
            throw InputError("seeds: \"" + seed + "\" is given twice");
        seedRegions.append(found);
        request.seedNames.append(name);
    }
    request.segments = segmentTable(segments, volumes);
    request.fisherZ = fisherZ;

    core::Result<core::maps::SeedMaps> computed = core::Error();
    {
        py::gil_scoped_release release;
        // The means of all regions are computed and the seeds' columns picked out afterwards.
        // Means and plan are both computed before either is checked, and if both fail, the error
        // of the means is the one raised.
        const core::Result<core::surface::SurfaceRegionMeans> means = core::surface::regionMeans(opened, atlas.value());
        core::Result<core::denoise::Plan> plan = core::denoise::planDenoising(
            chosen.table ? &*chosen.table : nullptr, chosen.options, volumes, chosen.repetitionTime);
        if (!means) {
            computed = means.error();
        } else if (!plan) {
            computed = plan.error();
        } else if (core::Result<Eigen::MatrixXd> design = core::maps::mapDesign(plan.value()); !design) {
            computed = refusedForMaps(design.error(), plan.value());
        } else {
            const core::denoise::Plan &p = plan.value();
            // One column per seed, in the caller's order: seeds found at regions 7 and 2 fill
            // columns 0 and 1 from columns 7 and 2 of the means.
            Eigen::MatrixXd seedSeries(volumes, seedRegions.size());
            for (int k = 0; k < seedRegions.size(); ++k)
                seedSeries.col(k) = means.value().values.col(seedRegions.at(k));
            request.design = std::move(design).value();
            // The seed series go in already denoised by the plan, whereas the run is passed as
            // opened, with the design in the request. In seedMaps the core gets the region indices
            // instead and forms the seed series itself.
            computed = core::maps::surfaceSeedMaps(opened, regionOf.value(), core::denoise::applyPlan(p, seedSeries),
                                                   request);
        }
    }
    if (!computed)
        raise(computed.error());
    const core::maps::SeedMaps &result = computed.value();
    const int seedCount = result.seedNames.size(), segmentCount = result.segmentNames.size();
    const qint64 points = opened.layout().count();
    // No strides are needed here: grayordinates are the last axis, so the default row-major layout
    // already keeps each map contiguous and the copy below can run straight through it.
    py::array_t<float> maps({py::ssize_t(seedCount), py::ssize_t(segmentCount), py::ssize_t(points)});
    float *data = maps.mutable_data();
    for (int s = 0; s < seedCount; ++s)
        for (int j = 0; j < segmentCount; ++j)
            std::copy(result.map(s, j).begin(), result.map(s, j).end(), data + (qint64(s) * segmentCount + j) * points);
    py::list warningLines;
    // Remarks from matching the atlas to the run come first, then those of the computation.
    for (const core::Error &w : warnings + result.warnings)
        warningLines.append(toStd(w.toString()));
    py::dict out;
    out["maps"] = maps;
    out["seeds"] = toList(result.seedNames);
    out["segments"] = toList(result.segmentNames);
    Eigen::MatrixXd seriesMatrix = result.seeds;
    out["seed_series"] = toArray(std::move(seriesMatrix));
    // Counts grayordinates here; the key is the same as in seedMaps, so both results can be read
    // alike.
    out["mask_voxels"] = result.maskPoints;
    out["warnings"] = warningLines;
    return out;
}

// A map of a surface run written in the run's own form: a func.gii per
// hemisphere (stem + "_hemi-L.func.gii", ...) or one dscalar.nii; returns
// the files written.
py::list writeSurfaceMap(const py::object &stemObject, const py::object &valuesObject, const py::object &likeObject,
                         const py::object &likeRightObject, const std::string &name)
{
    const QString stem = pathArgument(stemObject, "path");
    const QString like = pathArgument(likeObject, "like");
    const QString likeRight = likeRightObject.is_none() ? QString() : pathArgument(likeRightObject, "like (right)");
    checkReadable(like, "like");
    if (!likeRight.isEmpty())
        checkReadable(likeRight, "like (right)");
    const py::array given = realArray(valuesObject, "values");
    // Unlike writeMap, which closes like after reading its grid, this keeps the run open, because
    // the run itself writes the map.
    core::Result<std::unique_ptr<core::surface::SurfaceRun>> run = core::surface::openSurfaceRun(like, likeRight);
    if (!run)
        raise(run.error());
    const qint64 points = run.value()->layout().count();
    // The dimension test comes first, so a 0-d array is refused before shape(0) is asked for.
    if (given.ndim() != 1 || given.shape(0) != points)
        throw InputError("values: shape " + shapeText(given) + ", but the run of like has " + std::to_string(points) +
                         " grayordinates; give one value per grayordinate");
    const py::array_t<float> values = py::array_t<float, py::array::forcecast>::ensure(given);
    std::vector<float> flat(static_cast<size_t>(points));
    for (qint64 g = 0; g < points; ++g)
        flat[size_t(g)] = values.at(g);
    // Filled by writeMap while the GIL is released, so it is a Qt list; it becomes a Python list
    // only after success, and on failure the error is raised instead.
    QStringList written;
    core::Error failed;
    {
        py::gil_scoped_release release;
        failed = run.value()->writeMap(stem, flat, toQString(name), &written);
    }
    if (failed.isSet())
        raise(failed);
    return toList(written);
}

} // namespace

// None of the arguments has a default, so the Python side must pass every one, None included.
// Names are tied to the C++ parameters by position alone: reordering a signature without its
// py::arg list would silently swap arguments of the same type.
void bindMaps(py::module_ &m)
{
    m.def("seed_maps", &seedMaps, py::arg("bold"), py::arg("atlas"), py::arg("seeds"), py::arg("labels"),
          py::arg("mask"), py::arg("confounds"), py::arg("names"), py::arg("keys"), py::arg("repetition_time"),
          py::arg("segments"), py::arg("fisher_z"));
    m.def("surface_seed_maps", &surfaceSeedMaps, py::arg("bold"), py::arg("bold_right"), py::arg("atlas"),
          py::arg("atlas_right"), py::arg("seeds"), py::arg("confounds"), py::arg("names"), py::arg("keys"),
          py::arg("repetition_time"), py::arg("segments"), py::arg("fisher_z"));
    m.def("write_surface_map", &writeSurfaceMap, py::arg("path"), py::arg("values"), py::arg("like"),
          py::arg("like_right"), py::arg("name"));
    m.def("write_map", &writeMap, py::arg("path"), py::arg("values"), py::arg("like"), py::arg("intent"),
          py::arg("description"));
    // cluster_threshold is the function's threshold parameter; the error messages use the Python
    // names, so a renamed argument needs its message changed too.
    m.def("group_map", &groupMap, py::arg("maps"), py::arg("design"), py::arg("contrast"), py::arg("exchange"),
          py::arg("cluster_threshold"), py::arg("permutations"), py::arg("seed"));
}

} // namespace pyweft
