#pragma once

#include "core/maps/seedmaps.h"
#include "core/nifti/labelatlas.h"
#include "core/nifti/niftiimage.h"

#include <QString>

#include <vector>

namespace core::maps {

// The voxels a map covers: flat indices into the run's grid, ascending.
using VoxelMask = std::vector<qint64>;

// The voxels that carry a label of the atlas.
VoxelMask atlasMask(const core::nifti::AtlasRegions &atlas);

// The voxels of a 3-D NIfTI mask on the run's grid (same size, within
// nifti::GridTolerance in space) whose value is not 0 and not NaN.
core::Result<VoxelMask> readMask(const QString &path, const core::nifti::ImageGrid &runGrid, const QString &runPath);

// Seed-to-voxel maps of a NIfTI run, in one pass over its volumes: the seeds
// are the voxel means of the atlas regions `seedRegions` (indices into
// atlas.regions), computed per volume as the pass goes, NaN values left
// out. What each voxel's correlation needs is summed as the volumes come
// (cross products with the seeds, the design's columns and the segments'
// indicators, in double precision, a block of volumes at a time as one
// matrix product), and the regression of the design from voxels and seeds
// is applied to these sums at the end: the same projection the region
// pipeline's least-squares fit is, without ever holding a voxel's whole time
// course. Memory: the sums, a few volumes and a block of masked voxels; the
// voxels are split into groups read in separate passes when the sums would
// exceed a quarter of the memory budget, the run opened anew for each. The
// pass applies the denoising as a projection, which regression, trends,
// cosine filters and dropping volumes are; a filter that is no projection
// (a Butterworth band-pass) would need each voxel's series, in such groups.
core::Result<SeedMaps> volumeSeedMaps(const QString &runPath, const core::nifti::AtlasRegions &atlas,
                                      const QVector<int> &seedRegions, const VoxelMask &mask,
                                      const MapRequest &request, core::nifti::Inflater inflater = core::nifti::Inflater::Isal);

// Writes one map as a 3-D float32 NIfTI (.nii or .nii.gz) with the run's
// header (grid, transforms, units and description) kept, intent name `intent`
// ("fisher_z", "correlation", "t", ...) and `description` in descrip.
core::Error writeVolumeMap(const QString &path, const QString &runPath, const std::vector<float> &values,
                           const QString &intent, const QString &description);

} // namespace core::maps
