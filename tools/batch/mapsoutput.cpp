/*
 * Computes one subject's seed maps and writes them as files under its folder. writeSubjectMaps
 * turns seed names into region indices, prepares the time courses, segments and confound design,
 * and then takes one of two ways: surface and volume runs have their own readers and map
 * functions, but both yield a SeedMaps that a shared loop writes out. Seed names and indices are
 * matched by position, so their order must stay the same between steps. The first error ends the
 * work and is returned.
 */
#include "tools/batch/mapsoutput.h"

#include "tools/batch/subjectjob.h"

#include "core/exportnames.h"
#include "core/maps/mapdesign.h"
#include "core/maps/surfacemaps.h"
#include "core/maps/volumemaps.h"
#include "core/nifti/labelatlas.h"
#include "core/surface/surfaceregions.h"

#include <QDir>
#include <QJsonObject>

namespace batch {
namespace {

// Stripped from the loaded names before a seed is looked up, so "PCC (empty)" is found as "PCC".
const QString EmptySuffix = QStringLiteral(" (empty)");

// The seeds' region indices, by the names the atlas gives them.
core::Error resolveMapSeeds(const LoadedSubject &loaded, QVector<int> *seeds)
{
    // A copy, since the suffix is chopped off in place. With it gone, a seed naming an empty
    // region is found and refused for having no voxel, not as an unknown name.
    QStringList names = loaded.data.regionNames;
    for (QString &name : names) {
        if (name.endsWith(EmptySuffix))
            name.chop(EmptySuffix.size());
    }
    for (const QString &seed : loaded.plan.analysis.maps.seeds) {
        const int first = names.indexOf(seed);
        const QString file = QDir::toNativeSeparators(loaded.plan.regionNamesFile());
        if (first < 0)
            return core::Error::inFile(file, QStringLiteral("\"maps\" names the seed \"%1\", which is no region; the "
                                                            "regions are %2").arg(seed, names.join(QStringLiteral(", "))));
        if (names.indexOf(seed, first + 1) >= 0)
            return core::Error::inFile(file, QStringLiteral("\"%1\" names two regions; a seed of \"maps\" must be one").arg(seed));
        if (loaded.data.emptyRegions.contains(first))
            return core::Error::inFile(file, QStringLiteral("the seed \"%1\" of \"maps\" has no voxel of the run").arg(seed));
        // The indices keep the order of maps.seeds, so seeds[i] belongs to the i-th name in the
        // map request.
        seeds->append(first);
    }
    return core::Error();
}

core::Error shown(core::Error failure)
{
    failure.file = QDir::toNativeSeparators(failure.file);
    return failure;
}

} // namespace

QString mapsFolder()
{
    return QStringLiteral("maps");
}

// The seed is made safe for a file name here but the segment is used as given, so the caller
// passes it already safe. The three-argument arg() fills the places in one pass, so a "%2" inside
// a seed name is not expanded.
QString mapStem(const QString &seed, const QString &segment)
{
    return QStringLiteral("%1/seed-%2_%3").arg(mapsFolder(), exportnames::safePart(seed), segment);
}

core::Result<QJsonArray> writeSubjectMaps(const LoadedSubject &loaded, const QString &folder)
{
    QJsonArray list;
    QJsonArray *files = &list;
    const StudySubject &plan = loaded.plan;
    const MapsChoice &maps = plan.analysis.maps;
    QVector<int> seeds;
    if (const core::Error refused = resolveMapSeeds(loaded, &seeds); refused.isSet())
        return refused;
    // The seeds' denoised time courses and the segments, as the pipeline
    // prepares them for the matrices (any number of seeds: a map needs one).
    const core::AnalysisChoice &choice = loaded.choice;
    // One row per seed, one column per volume. The surface branch computes its maps from these
    // values, transposed; the volume branch is given the region indices and the run's path
    // instead.
    Eigen::MatrixXd series = core::seedTimeSeries(loaded.data, seeds);
    if (const core::Error refused = core::removeConfounds(loaded.data, series); refused.isSet())
        return shown(refused);
    const int volumes = int(series.cols());
    core::IntervalTable segments = core::IntervalTable::wholeRun(volumes);
    if (choice.scope == core::Scope::PerInterval) {
        core::Result<core::IntervalTable> intervals = core::IntervalTable::forRun(loaded.data.protocol, volumes);
        if (!intervals) {
            core::Error refused = intervals.error();
            // The error is placed at the protocol file, whatever file it carried before.
            refused.file = loaded.data.protocolFile;
            return shown(refused);
        }
        segments = std::move(intervals).value();
    }

    core::maps::MapRequest request;
    request.seedNames = maps.seeds;
    // Stands when there is no denoising plan; with one, the matrix from mapDesign replaces it
    // below.
    request.design = loaded.data.confoundDesign;
    if (const core::denoise::Plan *denoising = loaded.data.denoising.get()) {
        // The study file refuses filters and censoring beside "maps"; a
        // strategy may still censor the non-steady-state volumes its table marks.
        core::Result<Eigen::MatrixXd> design = core::maps::mapDesign(*denoising);
        if (!design) {
            core::Error refused = design.error();
            // The advice depends on the plan: censored = 2 leads to the "non_steady_state" hint,
            // censored = 0 to the "filter" one.
            refused.reason = QStringLiteral("\"maps\": ") + refused.reason +
                             (denoising->censored > 0 ? QStringLiteral("; give \"non_steady_state\": false and no threshold")
                                                      : QStringLiteral("; give \"filter\": \"cosine\""));
            if (denoising->censored > 0 && denoising->sections.empty())
                refused.file = loaded.data.confoundsFile;
            return shown(refused);
        }
        request.design = std::move(design).value();
    }
    request.segments = segments;
    request.fisherZ = maps.fisherZ;

    // Declared outside the branch because the writing loop needs the open run again; null there
    // means a volume run.
    std::unique_ptr<core::surface::SurfaceRun> surfaceRun;
    // A placeholder error, which both branches either replace or leave behind by returning.
    core::Result<core::maps::SeedMaps> computed = core::Error::plain(QStringLiteral("no maps"));
    if (plan.kind == InputKind::Surface) {
        core::Result<std::unique_ptr<core::surface::SurfaceRun>> run = core::surface::openSurfaceRun(plan.bold, plan.boldRight);
        if (!run)
            return shown(run.error());
        surfaceRun = std::move(run).value();
        const core::Result<core::surface::SurfaceAtlas> atlas = core::surface::readSurfaceAtlas(plan.atlas, plan.atlasRight);
        if (!atlas)
            return shown(atlas.error());
        QVector<core::Error> ignored; // reported when the regions were read
        const core::Result<std::vector<int>> regionOf =
            core::surface::regionsOnRun(surfaceRun->layout(), surfaceRun->files(), atlas.value(), &ignored);
        if (!regionOf)
            return shown(regionOf.error());
        computed = core::maps::surfaceSeedMaps(*surfaceRun, regionOf.value(), series.transpose(), request);
    } else {
        const core::Result<QVector<core::nifti::RegionLabel>> labels = core::nifti::readLabels(plan.labels);
        if (!labels)
            return shown(labels.error());
        core::Result<std::unique_ptr<core::nifti::NiftiReader>> run = core::nifti::NiftiReader::open(plan.bold);
        if (!run)
            return shown(run.error());
        // The reader is opened for its grid alone. The grid is copied out before reset() destroys
        // the reader, since a reference into the header would then dangle; the later calls take
        // the run by path.
        const core::nifti::ImageGrid grid = run.value()->header().grid;
        run.value().reset();
        const core::Result<core::nifti::AtlasRegions> atlas =
            core::nifti::readAtlasRegions(plan.atlas, plan.labels, labels.value(), grid, plan.bold);
        if (!atlas)
            return shown(atlas.error());
        core::Result<core::maps::VoxelMask> mask = maps.atlasMask ? core::maps::atlasMask(atlas.value())
                                                                  : core::maps::readMask(maps.mask, grid, plan.bold);
        if (!mask)
            return shown(mask.error());
        computed = core::maps::volumeSeedMaps(plan.bold, atlas.value(), seeds, mask.value(), request);
    }
    if (!computed)
        return shown(computed.error());
    const core::maps::SeedMaps &result = computed.value();

    // mkpath also succeeds when the folder exists. It comes after the computation, so a failed
    // computation does not leave a new, empty folder behind.
    if (!QDir(folder).mkpath(mapsFolder()))
        return core::Error::inFile(QDir::toNativeSeparators(QDir(folder).filePath(mapsFolder())), QStringLiteral("cannot be made"));
    const bool wholeRun = choice.scope == core::Scope::WholeRun;
    const QString intent = maps.fisherZ ? QStringLiteral("fisher_z") : QStringLiteral("correlation");
    // The list runs seed by seed, then segment by segment: 2 seeds and 3 segments give 6 entries,
    // the first three for the first seed.
    for (int s = 0; s < result.seedNames.size(); ++s) {
        for (int j = 0; j < result.segmentNames.size(); ++j) {
            // The position keeps segments of the same name apart: two named "rest" at 0 and 2
            // become "0_rest" and "2_rest".
            const QString segment = wholeRun ? QStringLiteral("run")
                                             : QStringLiteral("%1_%2").arg(j).arg(exportnames::safePart(result.segmentNames.at(j)));
            const QString stem = mapStem(result.seedNames.at(s), segment);
            const QString description = QStringLiteral("%1 of seed %2, %3").arg(intent, result.seedNames.at(s), segment);
            QStringList written;
            core::Error failed;
            // writeMap gets the stem without an extension and fills written itself, as a surface
            // map can take more than one file. A volume map is one file, named here.
            if (surfaceRun) {
                failed = surfaceRun->writeMap(QDir(folder).filePath(stem), result.map(s, j), description, &written);
            } else {
                written.append(QDir(folder).filePath(stem + QStringLiteral(".nii.gz")));
                failed = core::maps::writeVolumeMap(written.first(), plan.bold, result.map(s, j), intent, description);
            }
            if (failed.isSet())
                return shown(failed);
            QJsonArray names;
            // Paths are recorded relative to the subject's folder, such as
            // maps/seed-PCC_run.nii.gz, so they still hold when that folder is moved.
            for (const QString &file : qAsConst(written))
                names.append(QDir(folder).relativeFilePath(file));
            files->append(QJsonObject{{QStringLiteral("seed"), result.seedNames.at(s)},
                                      {QStringLiteral("segment"), segment},
                                      {QStringLiteral("files"), names}});
        }
    }
    return list;
}

} // namespace batch
