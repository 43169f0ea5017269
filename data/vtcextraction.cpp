/*
 * Cuts a region's time courses out of one flat array of values and returns them as a voxels x
 * volumes matrix. Both extractRegion overloads share one template, which first turns the
 * coordinates into offsets and then copies each voxel's run of values from there. A voxel outside
 * the box or the data gets no row and is counted in leftOut, so the matrix can have fewer rows
 * than there were voxels; the rest keep their input order.
 */
#include "data/vtcextraction.h"

#include <QVector>

#include <algorithm>
#include <cmath>

namespace vtcextraction {

namespace {

// Value offsets of the region's voxels that lie inside the box and the data.
QVector<std::int64_t> voxelOffsets(const VtcBox &box, const std::int32_t *coords, int voxels,
                                   bool talairach, int &leftOut)
{
    QVector<std::int64_t> offsets;
    offsets.reserve(voxels);
    leftOut = 0;
    const std::int64_t valueCount = box.valueCount();
    for (int v = 0; v < voxels; ++v) {
        const std::int64_t c0 = coords[3 * v], c1 = coords[3 * v + 1], c2 = coords[3 * v + 2];
        // Talairach coordinates are mirrored about 128 and also change axes: (10, 20, -30) becomes
        // x = 108, y = 158, z = 118.
        const std::int64_t x = talairach ? 128 - c1 : c0;
        const std::int64_t y = talairach ? 128 - c2 : c1;
        const std::int64_t z = talairach ? 128 - c0 : c2;
        const std::int64_t ix = boxIndex(x, box.firstX, box.resolution);
        const std::int64_t iy = boxIndex(y, box.firstY, box.resolution);
        const std::int64_t iz = boxIndex(z, box.firstZ, box.resolution);
        // Each axis is checked by itself, because an index past the end of x would still give a
        // valid offset, but that of a voxel in the next row.
        if (ix < 0 || ix >= box.sizeX || iy < 0 || iy >= box.sizeY || iz < 0 || iz >= box.sizeZ) {
            ++leftOut;
            continue;
        }
        // A voxel's volumes lie next to each other, then x, y and z follow. With 100 volumes and a
        // 10 x 10 plane, voxel (2, 1, 0) starts at 100 * (2 + 10) = 1200.
        const std::int64_t offset = box.volumes * (ix + iy * box.sizeX + iz * box.sizeX * box.sizeY);
        if (offset + box.volumes > valueCount) {
            ++leftOut;
            continue;
        }
        // Coordinates that round to the same box voxel each add an offset, so rows can repeat.
        offsets.append(offset);
    }
    return offsets;
}

// Reads each voxel's values in place and writes them once into the matrix.
// Blocks of rows are filled column by column, so that the writes stay within a
// few cache lines while every voxel's values are read in order.
template<typename Value>
Eigen::MatrixXf gather(const Value *values, const QVector<std::int64_t> &offsets, int volumes)
{
    constexpr int Block = 16;
    const int rows = offsets.size();
    Eigen::MatrixXf m(rows, volumes);
    float *out = m.data();
    // The last block may be short: 40 rows are done as 16, 16 and 8.
    for (int r0 = 0; r0 < rows; r0 += Block) {
        const int n = std::min(Block, rows - r0);
        const Value *src[Block];
        for (int i = 0; i < n; ++i)
            src[i] = values + offsets[r0 + i];
        for (int t = 0; t < volumes; ++t) {
            // Eigen stores the matrix by columns, so volume t starts at t * rows. The cast keeps
            // that product from overflowing an int.
            float *column = out + static_cast<std::ptrdiff_t>(t) * rows + r0;
            for (int i = 0; i < n; ++i)
                column[i] = static_cast<float>(src[i][t]);
        }
    }
    return m;
}

template<typename Value>
Eigen::MatrixXf extract(const VtcBox &box, const Value *values, const std::int32_t *coords, int voxels,
                        bool talairach, int &leftOut)
{
    leftOut = 0;
    // The empty result still has one column per volume, so its width fits that of other regions.
    if (!values || !coords || voxels <= 0 || box.volumes < 0)
        return Eigen::MatrixXf(0, std::max(0, box.volumes));
    return gather(values, voxelOffsets(box, coords, voxels, talairach, leftOut), box.volumes);
}

} // namespace

std::int64_t boxIndex(std::int64_t position, int first, int resolution)
{
    // Rounds to the nearest voxel, halves upwards. With first = 57 and resolution 3, position 58
    // gives 0, 59 gives 1, 56 still gives 0 and 55 gives -1. The resolution must not be 0.
    const float scaled = static_cast<float>(position - first) / static_cast<float>(resolution);
    return static_cast<std::int64_t>(std::floor(static_cast<double>(scaled) + 0.5));
}

Eigen::MatrixXf extractRegion(const VtcBox &box, const short *values, const std::int32_t *coords,
                              int voxels, bool talairach, int &leftOut)
{
    return extract(box, values, coords, voxels, talairach, leftOut);
}

Eigen::MatrixXf extractRegion(const VtcBox &box, const float *values, const std::int32_t *coords,
                              int voxels, bool talairach, int &leftOut)
{
    return extract(box, values, coords, voxels, talairach, leftOut);
}

} // namespace vtcextraction
