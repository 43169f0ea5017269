#pragma once

#include "core/base/error.h"
#include "core/nifti/niftiimage.h"

#include <QString>
#include <QVector>

#include <vector>

namespace core::nifti {

struct RegionLabel
{
    qint64 index = 0; // the atlas value
    QString name;
};

// A labels file: a TSV whose header has the columns "index" and "name", or
// plain lines "index name" (a line with tabs takes its first two cells, as
// colour tables write them; otherwise the name is the rest of the line).
// Blank lines and lines starting with # are skipped, label 0 is the
// background and never a region. One label given two names is an error.
core::Result<QVector<RegionLabel>> readLabels(const QString &path);

// The regions of a 3-D label atlas on a run's grid, as runs of voxels.
struct AtlasRegions
{
    QVector<RegionLabel> regions;  // in the order of the labels file
    QVector<qint64> voxelCounts;   // per region; 0 for a listed label the atlas lacks
    struct Span
    {
        qint64 start = 0;  // flat voxel index, x fastest
        qint32 length = 0;
        qint32 region = 0;
    };
    std::vector<Span> spans;       // consecutive voxels of one region
    QVector<core::Error> warnings; // names without voxels, voxels without names
};

// Reads the atlas, which must be one volume of whole numbers on `runGrid`
// (the same size and, by sform or qform, within 1e-3 mm of it).
core::Result<AtlasRegions> readAtlasRegions(const QString &atlasPath, const QString &labelsPath,
                                            const QVector<RegionLabel> &labels, const ImageGrid &runGrid,
                                            const QString &runPath, Inflater inflater = Inflater::Isal);

// How far two grids may lie apart and still be one grid.
constexpr double GridTolerance = 1e-3;

} // namespace core::nifti
