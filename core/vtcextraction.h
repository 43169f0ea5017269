#pragma once

#include "core/subjectdata.h"

#include <Eigen/Dense>

#include <QVector>

#include <cstdint>

// Taking one region's time courses out of a VTC's values, as the host hands
// them out: time runs fastest, then x, then y, then z of the VTC box.
namespace vtcextraction {

struct VtcBox
{
    int volumes = 0;
    int firstX = 0;
    int firstY = 0;
    int firstZ = 0;
    int resolution = 1;
    std::int64_t sizeX = 0;
    std::int64_t sizeY = 0;
    std::int64_t sizeZ = 0;

    std::int64_t valueCount() const { return sizeX * sizeY * sizeZ * volumes; }
};

// Index along one axis of a VMR position: difference and division in single
// precision, the rounding in double precision (-0.5 goes to 0, 2.5 to 3).
std::int64_t boxIndex(std::int64_t position, int first, int resolution);

// Voxels x volumes matrix of the region whose VMR coordinates are the triples
// in coords (c0, c1, c2 each). With talairach set the triples are converted
// (x = 128 - c1, y = 128 - c2, z = 128 - c0). Voxels that fall outside the box
// or past the values are not read; their number goes to leftOut. The matrix
// has no rows when no voxel is left.
Eigen::MatrixXf extractRegion(const VtcBox &box, const short *values, const std::int32_t *coords,
                              int voxels, bool talairach, int &leftOut);
Eigen::MatrixXf extractRegion(const VtcBox &box, const float *values, const std::int32_t *coords,
                              int voxels, bool talairach, int &leftOut);

// The same into a given matrix, which keeps its storage when the shape fits.
void extractRegionInto(const VtcBox &box, const short *values, const std::int32_t *coords, int voxels,
                       bool talairach, int &leftOut, Eigen::MatrixXf &out);
void extractRegionInto(const VtcBox &box, const float *values, const std::int32_t *coords, int voxels,
                       bool talairach, int &leftOut, Eigen::MatrixXf &out);

// The run's voxels that the region's coordinates fall into, each once, in
// the order of their first appearance. A VTC voxel of 3 mm holds up to 27 of
// the region's 1 mm voxels; it is one voxel of the run all the same.
// Rows are those of extractRegion's matrix; positions are in the box's axes,
// after the talairach conversion when there is one.
QVector<core::RunVoxel> distinctVoxels(const VtcBox &box, const std::int32_t *coords, int voxels, bool talairach);

} // namespace vtcextraction
