#pragma once

#include "core/base/error.h"
#include "core/nifti/labelatlas.h"
#include "core/nifti/niftiimage.h"

#include <Eigen/Core>

#include <QStringList>
#include <QVector>

namespace core::nifti {

struct RegionTimeCourses
{
    QStringList names;             // one per region, in the order of the labels file
    QVector<qint64> indices;       // the atlas label of each region
    Eigen::MatrixXd values;        // volumes x regions; an empty region's column is 0
    QVector<int> emptyRegions;     // regions without voxels (or only NaN voxels)
    QVector<qint64> voxelCounts;
    // The mean position of each region's voxels in millimetres (NaN for a
    // region without voxels).
    QVector<std::array<double, 3>> centroids;
    qint64 nanValues = 0;          // voxel values left out of the means as NaN
    NiftiHeader run;               // the run's header, for its repetition time
    QVector<core::Error> warnings;
};

// The mean time course of every region: per volume, the mean over the
// region's voxels of the scaled values, NaN voxels left out. The run is
// inflated on one thread and summed on the calling one, through a few volume
// buffers, so memory stays at the output plus a few volumes.
core::Result<RegionTimeCourses> regionTimeCourses(NiftiReader &run, const AtlasRegions &atlas);

// The whole road from files: run, labels, atlas on the run's grid, means.
core::Result<RegionTimeCourses> readRegionTimeCourses(const QString &boldPath, const QString &atlasPath,
                                                      const QString &labelsPath, Inflater inflater = Inflater::Isal);

} // namespace core::nifti
