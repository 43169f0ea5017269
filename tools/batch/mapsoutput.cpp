#include "tools/batch/mapsoutput.h"

#include "tools/batch/subjectjob.h"

#include "core/exportnames.h"
#include "core/maps/surfacemaps.h"
#include "core/maps/volumemaps.h"
#include "core/nifti/labelatlas.h"
#include "core/surface/surfaceregions.h"

#include <QDir>
#include <QJsonObject>

namespace batch {
namespace {

const QString EmptySuffix = QStringLiteral(" (empty)");

// The seeds' region indices, by the names the atlas gives them.
bool resolveMapSeeds(const LoadedSubject &loaded, QVector<int> *seeds, QString *error)
{
    QStringList names = loaded.data.regionNames;
    for (QString &name : names) {
        if (name.endsWith(EmptySuffix))
            name.chop(EmptySuffix.size());
    }
    for (const QString &seed : loaded.plan.analysis.maps.seeds) {
        const int first = names.indexOf(seed);
        if (first < 0) {
            *error = QStringLiteral("%1: \"maps\" names the seed \"%2\", which is no region; the regions are %3")
                         .arg(QDir::toNativeSeparators(loaded.plan.regionNamesFile()), seed, names.join(QStringLiteral(", ")));
            return false;
        }
        if (names.indexOf(seed, first + 1) >= 0) {
            *error = QStringLiteral("%1: \"%2\" names two regions; a seed of \"maps\" must be one")
                         .arg(QDir::toNativeSeparators(loaded.plan.regionNamesFile()), seed);
            return false;
        }
        if (loaded.data.emptyRegions.contains(first)) {
            *error = QStringLiteral("%1: the seed \"%2\" of \"maps\" has no voxel of the run")
                         .arg(QDir::toNativeSeparators(loaded.plan.regionNamesFile()), seed);
            return false;
        }
        seeds->append(first);
    }
    return true;
}

bool failWith(const core::Error &failure, QString *error)
{
    core::Error shown = failure;
    shown.file = QDir::toNativeSeparators(shown.file);
    *error = shown.toString();
    return false;
}

} // namespace

QString mapsFolder()
{
    return QStringLiteral("maps");
}

QString mapStem(const QString &seed, const QString &segment)
{
    return QStringLiteral("%1/seed-%2_%3").arg(mapsFolder(), exportnames::safePart(seed), segment);
}

bool writeSubjectMaps(const LoadedSubject &loaded, const QString &folder, QJsonArray *files, QString *error)
{
    const StudySubject &plan = loaded.plan;
    const MapsChoice &maps = plan.analysis.maps;
    QVector<int> seeds;
    if (!resolveMapSeeds(loaded, &seeds, error))
        return false;
    // The seeds' denoised time courses and the segments, as the matrices have them.
    core::AnalysisChoice choice = loaded.choice;
    choice.seeds = seeds;
    choice.measure = core::Measure::Correlation;
    const core::Result<core::MeasureInput> prepared = core::Pipeline(loaded.data, choice).prepare();
    if (!prepared)
        return failWith(prepared.error(), error);
    const core::MeasureInput &input = prepared.value();

    core::maps::MapRequest request;
    request.seedNames = maps.seeds;
    request.design = loaded.data.confoundDesign;
    request.segments = input.intervals;
    request.fisherZ = maps.fisherZ;

    std::unique_ptr<core::surface::SurfaceRun> surfaceRun;
    core::Result<core::maps::SeedMaps> computed = core::Error::plain(QStringLiteral("no maps"));
    if (plan.kind == InputKind::Surface) {
        core::Result<std::unique_ptr<core::surface::SurfaceRun>> run = core::surface::openSurfaceRun(plan.bold, plan.boldRight);
        if (!run)
            return failWith(run.error(), error);
        surfaceRun = std::move(run).value();
        const core::Result<core::surface::SurfaceAtlas> atlas = core::surface::readSurfaceAtlas(plan.atlas, plan.atlasRight);
        if (!atlas)
            return failWith(atlas.error(), error);
        QVector<core::Error> ignored; // reported when the regions were read
        const core::Result<std::vector<int>> regionOf =
            core::surface::regionsOnRun(surfaceRun->layout(), surfaceRun->files(), atlas.value(), &ignored);
        if (!regionOf)
            return failWith(regionOf.error(), error);
        computed = core::maps::surfaceSeedMaps(*surfaceRun, regionOf.value(), input.series.transpose(), request);
    } else {
        const core::Result<QVector<core::nifti::RegionLabel>> labels = core::nifti::readLabels(plan.labels);
        if (!labels)
            return failWith(labels.error(), error);
        core::Result<std::unique_ptr<core::nifti::NiftiReader>> run = core::nifti::NiftiReader::open(plan.bold);
        if (!run)
            return failWith(run.error(), error);
        const core::nifti::ImageGrid grid = run.value()->header().grid;
        run.value().reset();
        const core::Result<core::nifti::AtlasRegions> atlas =
            core::nifti::readAtlasRegions(plan.atlas, plan.labels, labels.value(), grid, plan.bold);
        if (!atlas)
            return failWith(atlas.error(), error);
        core::Result<core::maps::VoxelMask> mask = maps.atlasMask ? core::maps::atlasMask(atlas.value())
                                                                  : core::maps::readMask(maps.mask, grid, plan.bold);
        if (!mask)
            return failWith(mask.error(), error);
        computed = core::maps::volumeSeedMaps(plan.bold, atlas.value(), seeds, mask.value(), request);
    }
    if (!computed)
        return failWith(computed.error(), error);
    const core::maps::SeedMaps &result = computed.value();

    if (!QDir(folder).mkpath(mapsFolder())) {
        *error = QStringLiteral("%1: cannot be made").arg(QDir::toNativeSeparators(QDir(folder).filePath(mapsFolder())));
        return false;
    }
    const bool wholeRun = input.intervals.size() == 1 && choice.scope == core::Scope::WholeRun;
    const QString intent = maps.fisherZ ? QStringLiteral("fisher_z") : QStringLiteral("correlation");
    for (int s = 0; s < result.seedNames.size(); ++s) {
        for (int j = 0; j < result.segmentNames.size(); ++j) {
            const QString segment = wholeRun ? QStringLiteral("run")
                                             : QStringLiteral("%1_%2").arg(j).arg(exportnames::safePart(result.segmentNames.at(j)));
            const QString stem = mapStem(result.seedNames.at(s), segment);
            const QString description = QStringLiteral("%1 of seed %2, %3").arg(intent, result.seedNames.at(s), segment);
            QStringList written;
            core::Error failed;
            if (surfaceRun) {
                failed = surfaceRun->writeMap(QDir(folder).filePath(stem), result.map(s, j), description, &written);
            } else {
                written.append(QDir(folder).filePath(stem + QStringLiteral(".nii.gz")));
                failed = core::maps::writeVolumeMap(written.first(), plan.bold, result.map(s, j), intent, description);
            }
            if (failed.isSet())
                return failWith(failed, error);
            QJsonArray names;
            for (const QString &file : qAsConst(written))
                names.append(QDir(folder).relativeFilePath(file));
            files->append(QJsonObject{{QStringLiteral("seed"), result.seedNames.at(s)},
                                      {QStringLiteral("segment"), segment},
                                      {QStringLiteral("files"), names}});
        }
    }
    return true;
}

} // namespace batch
