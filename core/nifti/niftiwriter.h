#pragma once

#include "core/base/error.h"
#include "core/nifti/niftiimage.h"

#include <QString>

#include <array>
#include <vector>

namespace core::nifti {

// An image to write: the tests' fixtures and generated example datasets.
struct NiftiImageLayout
{
    std::array<qint64, 4> size{1, 1, 1, 0}; // x, y, z, volumes; 0 volumes writes a 3-D image
    int datatype = 16;                        // DT_FLOAT32
    int version = 1;                          // NIfTI-1 or NIfTI-2
    std::array<double, 3> voxelSize{1, 1, 1};
    // Where voxel (i, j, k) lies; a scaled identity at the origin when unset.
    bool hasAffine = false;
    Affine affine{};
    int sformCode = 1;                        // 0 leaves the sform unset
    int qformCode = 1;                        // 0 leaves the qform unset
    double slope = 0;
    double intercept = 0;
    double timeStep = 0;                      // pixdim[4]
    int timeUnit = 8;                         // NIFTI_UNITS_SEC
};

// Writes `stored` (values as stored, before scaling; x fastest, volumes
// slowest) with the NIfTI library; a name ending in .gz is compressed.
core::Error writeNifti(const QString &path, const NiftiImageLayout &layout, const std::vector<double> &stored);

} // namespace core::nifti
