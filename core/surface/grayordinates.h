#pragma once

#include "core/base/error.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <vector>

// Data on the cortical surface and in grayordinates: which vertex or voxel
// each row of a surface run, a surface atlas or a surface map stands for.
namespace core::surface {

// One part of the brain in grayordinates, as CIFTI-2 brain models name them:
// a surface (those of its mesh's vertices that carry data) or voxels.
struct BrainModel
{
    QString structure;                       // "CORTEX_LEFT", "CORTEX_RIGHT", "THALAMUS_LEFT", ...
    bool surface = true;
    qint64 meshVertices = 0;                 // the surface's number of vertices
    std::vector<qint64> vertices;            // surface: each grayordinate's vertex
    std::vector<std::array<qint64, 3>> voxels; // voxels: each grayordinate's voxel (i, j, k)
    qint64 first = 0;                        // its first grayordinate

    qint64 count() const { return surface ? qint64(vertices.size()) : qint64(voxels.size()); }
};

// The grayordinates of a file, in its order: a pair of hemisphere GIFTI
// files gives CORTEX_LEFT and CORTEX_RIGHT with every vertex of their
// meshes, a CIFTI file its brain models.
struct Grayordinates
{
    QVector<BrainModel> models;
    // The volume the voxel models lie in (CIFTI), when any.
    std::array<qint64, 3> volumeSize{};
    std::array<std::array<double, 4>, 3> volumeAffine{};

    qint64 count() const;
    bool hasVolume() const;
    const BrainModel *find(const QString &structure) const;
    // "CORTEX_LEFT (32492 vertices, 29696 with data), THALAMUS_LEFT (1288 voxels)".
    QString describe() const;
};

// A surface atlas: per grayordinate its region, and the regions' names from
// the file's label table.
struct SurfaceAtlas
{
    QStringList files;       // a dlabel.nii, or the left and right label.gii
    Grayordinates layout;
    QStringList names;       // the regions, in the order of the label tables (left, then right)
    std::vector<int> region; // per grayordinate of layout, -1 for none (label 0)
    QVector<core::Error> warnings;
};

// For every grayordinate of a run, its region of the atlas (-1 for none).
// The atlas's structures must all be in the run, a surface on the same mesh
// (the same number of vertices) and voxels in the same volume; the run's
// grayordinates are matched by vertex and by voxel. Structures the run has
// and the atlas lacks belong to no region, with a warning.
// Messages name the file that holds the structure (of a pair, the
// hemisphere's own).
core::Result<std::vector<int>> regionsOnRun(const Grayordinates &run, const QStringList &runFiles,
                                            const SurfaceAtlas &atlas, QVector<core::Error> *warnings);

// Whether a path names a surface or grayordinate file the readers take.
bool isGiftiPath(const QString &path);
bool isCiftiPath(const QString &path);

} // namespace core::surface
