/*
 * Describes which vertex or voxel each grayordinate stands for, and carries an atlas's regions
 * over to a run. A layout is a list of models, each owning a stretch of grayordinates that begins
 * at its `first`; the lookups here scan that list in order. regionsOnRun first holds every
 * structure of the atlas against the run, and only then matches grayordinates by vertex or voxel,
 * so the matching can rely on both sides sharing a mesh or a volume. The path tests at the end go
 * by file name alone.
 */
#include "core/surface/grayordinates.h"

#include <cmath>
#include <map>

namespace core::surface {

qint64 Grayordinates::count() const
{
    qint64 total = 0;
    for (const BrainModel &model : models)
        total += model.count();
    return total;
}

// Decided by the models, not by volumeSize, so a layout without models has no volume.
bool Grayordinates::hasVolume() const
{
    for (const BrainModel &model : models) {
        if (!model.surface)
            return true;
    }
    return false;
}

// The name must match exactly, case included, and the first of several equal names wins. The
// pointer leads into `models`, so it holds only while that list is left unchanged; null means the
// structure is absent.
const BrainModel *Grayordinates::find(const QString &structure) const
{
    for (const BrainModel &model : models) {
        if (model.structure == structure)
            return &model;
    }
    return nullptr;
}

QString Grayordinates::describe() const
{
    QStringList parts;
    for (const BrainModel &model : models) {
        // The number with data is given only when it differs from the mesh's, so a surface with
        // data at every vertex reads shorter.
        if (model.surface)
            parts.append(model.count() == model.meshVertices
                             ? QStringLiteral("%1 (%2 vertices)").arg(model.structure).arg(model.meshVertices)
                             : QStringLiteral("%1 (%2 vertices, %3 with data)")
                                   .arg(model.structure)
                                   .arg(model.meshVertices)
                                   .arg(model.count()));
        else
            parts.append(QStringLiteral("%1 (%2 voxels)").arg(model.structure).arg(model.count()));
    }
    return parts.join(QStringLiteral(", "));
}

namespace {

// The sizes must be equal, while each sform entry may differ by up to 1e-3, which lets rounding in
// the files pass.
bool sameVolume(const Grayordinates &a, const Grayordinates &b)
{
    if (a.volumeSize != b.volumeSize)
        return false;
    for (size_t r = 0; r < 3; ++r)
        for (size_t c = 0; c < 4; ++c)
            if (!(std::abs(a.volumeAffine[r][c] - b.volumeAffine[r][c]) <= 1e-3))
                return false;
    return true;
}

// Of a hemisphere pair, the file of the structure's side.
QString fileOf(const QStringList &files, const QString &structure)
{
    // With a single file, every structure is in it. In a pair, whatever is not CORTEX_RIGHT falls
    // to the first file, and value(0) gives an empty name for an empty list where at(0) would not
    // be allowed.
    return files.size() == 2 && structure == QLatin1String("CORTEX_RIGHT") ? files.at(1) : files.value(0);
}

} // namespace

core::Result<std::vector<int>> regionsOnRun(const Grayordinates &run, const QStringList &runFiles,
                                            const SurfaceAtlas &atlas, QVector<core::Error> *warnings)
{
    // The first mismatch ends the call, before any warning is added or any region assigned.
    for (const BrainModel &wanted : atlas.layout.models) {
        const QString runFile = fileOf(runFiles, wanted.structure);
        const QString atlasFile = fileOf(atlas.files, wanted.structure);
        const BrainModel *model = run.find(wanted.structure);
        if (!model)
            return core::Error::inFile(runFile, QStringLiteral("has no %1, which the atlas %2 labels; the run's "
                                                               "structures are %3")
                                                    .arg(wanted.structure, atlasFile, run.describe()));
        // The matching below picks vertices or voxels by the run's model and reads the same list
        // from the atlas's, so both must be of one kind.
        if (model->surface != wanted.surface)
            return core::Error::inFile(runFile, QStringLiteral("holds %1 as %2, the atlas %3 as %4")
                                                    .arg(wanted.structure,
                                                         model->surface ? QStringLiteral("a surface") : QStringLiteral("voxels"),
                                                         atlasFile,
                                                         wanted.surface ? QStringLiteral("a surface") : QStringLiteral("voxels")));
        // Compares the sizes of the meshes, not the numbers of vertices with data: a run with
        // 29696 of 32492 vertices fits an atlas that labels all 32492.
        if (model->surface && model->meshVertices != wanted.meshVertices)
            return core::Error::inFile(runFile, QStringLiteral("its %1 is a mesh of %2 vertices, the atlas %3's of %4; "
                                                               "the atlas must lie on the run's mesh (fsaverage5, "
                                                               "fsLR 32k, ...)")
                                                    .arg(wanted.structure)
                                                    .arg(model->meshVertices)
                                                    .arg(atlasFile)
                                                    .arg(wanted.meshVertices));
        if (!model->surface && !sameVolume(run, atlas.layout))
            return core::Error::inFile(runFile, QStringLiteral("its voxels lie in another volume than the atlas %1's "
                                                               "(%2 x %3 x %4 against %5 x %6 x %7, or another sform)")
                                                    .arg(atlasFile)
                                                    .arg(run.volumeSize[0]).arg(run.volumeSize[1]).arg(run.volumeSize[2])
                                                    .arg(atlas.layout.volumeSize[0]).arg(atlas.layout.volumeSize[1])
                                                    .arg(atlas.layout.volumeSize[2]));
    }

    // Everything starts in no region, so whatever is not matched below stays -1. Each model's
    // `first` plus its count must stay within run.count(), as they index this vector.
    std::vector<int> regionOf(size_t(run.count()), -1);
    for (const BrainModel &model : run.models) {
        const BrainModel *labelled = atlas.layout.find(model.structure);
        if (!labelled) {
            warnings->append(core::Error::inFile(fileOf(runFiles, model.structure), QStringLiteral("%1 (%2 grayordinates) is in no region: the "
                                                                         "atlas %3 does not label it")
                                                              .arg(model.structure)
                                                              .arg(model.count())
                                                              .arg(atlas.files.join(QStringLiteral(" and ")))));
            continue;
        }
        if (model.surface) {
            // Run and atlas may carry data at different vertices, so their positions can't be
            // compared directly; this table over the whole mesh links them. If the atlas has
            // vertices 0, 2, 5 in regions 4, -1, 7 and the run has vertices 2, 5, 6, the run's
            // regions become -1, 7, -1.
            std::vector<int> byVertex(size_t(model.meshVertices), -1);
            for (qint64 g = 0; g < labelled->count(); ++g) {
                const qint64 vertex = labelled->vertices[size_t(g)];
                // A vertex number outside the mesh is passed over here and in the loop below,
                // leaving its grayordinate without a region.
                if (vertex >= 0 && vertex < model.meshVertices)
                    byVertex[size_t(vertex)] = atlas.region[size_t(labelled->first + g)];
            }
            for (qint64 g = 0; g < model.count(); ++g) {
                const qint64 vertex = model.vertices[size_t(g)];
                if (vertex >= 0 && vertex < model.meshVertices)
                    regionOf[size_t(model.first + g)] = byVertex[size_t(vertex)];
            }
        } else {
            // Voxels are looked up by (i, j, k), which means the same place on both sides only
            // because the volumes were found equal above. A map holds just the labelled voxels
            // instead of a table over the whole volume; a voxel listed twice keeps its last
            // region.
            std::map<std::array<qint64, 3>, int> byVoxel;
            for (qint64 g = 0; g < labelled->count(); ++g)
                byVoxel[labelled->voxels[size_t(g)]] = atlas.region[size_t(labelled->first + g)];
            for (qint64 g = 0; g < model.count(); ++g) {
                const auto found = byVoxel.find(model.voxels[size_t(g)]);
                if (found != byVoxel.end())
                    regionOf[size_t(model.first + g)] = found->second;
            }
        }
    }
    return regionOf;
}

bool isGiftiPath(const QString &path)
{
    return path.endsWith(QLatin1String(".gii"), Qt::CaseInsensitive);
}

bool isCiftiPath(const QString &path)
{
    // The whole double suffix is needed, so a plain ".nii" volume is not taken for a CIFTI file.
    for (const char *suffix : {".dtseries.nii", ".dlabel.nii", ".dscalar.nii"}) {
        if (path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace core::surface
