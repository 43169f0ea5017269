/*
 * Copies the time courses of a region's voxels out of one flat value array into a voxels x volumes
 * matrix, and lists the distinct cells they fall into. Each coordinate triple becomes box indices,
 * then the offset of that cell's first value. Extraction and distinctVoxels() share this walk, so
 * for the same input a recorded row number matches the extracted row. Coordinates that share a
 * cell each get a row in the matrix but one entry in the list.
 */
#include "core/vtcextraction.h"

#include <QHash>
#include <QVector>

#include <algorithm>
#include <cmath>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#include <xmmintrin.h>
#endif

namespace vtcextraction {

namespace {

// Calls take(offset, ix, iy, iz) for each of the region's voxels that lies
// inside the box and the data, in order; returns how many did not.
template<typename Take>
int forVoxelsInBox(const VtcBox &box, const std::int32_t *coords, int voxels, bool talairach, Take take)
{
    int leftOut = 0;
    const std::int64_t valueCount = box.valueCount();
    for (int v = 0; v < voxels; ++v) {
        const std::int64_t c0 = coords[3 * v], c1 = coords[3 * v + 1], c2 = coords[3 * v + 2];
        // The Talairach branch also reorders the axes: (10, 20, 30) becomes x = 108, y = 98, z =
        // 118.
        const std::int64_t x = talairach ? 128 - c1 : c0;
        const std::int64_t y = talairach ? 128 - c2 : c1;
        const std::int64_t z = talairach ? 128 - c0 : c2;
        const std::int64_t ix = boxIndex(x, box.firstX, box.resolution);
        const std::int64_t iy = boxIndex(y, box.firstY, box.resolution);
        const std::int64_t iz = boxIndex(z, box.firstZ, box.resolution);
        if (ix < 0 || ix >= box.sizeX || iy < 0 || iy >= box.sizeY || iz < 0 || iz >= box.sizeZ) {
            ++leftOut;
            continue;
        }
        // Volumes vary fastest, then x, y and z: with 100 volumes and a 10 x 10 x 10 box, cell (2,
        // 1, 0) starts at 100 * (2 + 10) = 1200.
        const std::int64_t offset = box.volumes * (ix + iy * box.sizeX + iz * box.sizeX * box.sizeY);
        // The whole time course must fit, since gather() reads that many values from the offset
        // without a check.
        if (offset + box.volumes > valueCount) {
            ++leftOut;
            continue;
        }
        take(offset, ix, iy, iz);
    }
    return leftOut;
}

// Value offsets of the region's voxels that lie inside the box and the data.
QVector<std::int64_t> voxelOffsets(const VtcBox &box, const std::int32_t *coords, int voxels,
                                   bool talairach, int &leftOut)
{
    QVector<std::int64_t> offsets;
    offsets.reserve(voxels);
    leftOut = forVoxelsInBox(box, coords, voxels, talairach,
                             [&](std::int64_t offset, std::int64_t, std::int64_t, std::int64_t) {
                                 offsets.append(offset);
                             });
    return offsets;
}

#if defined(__SSE2__) || defined(_M_X64)
#define WEFTMAP_GATHER_SSE 1
inline __m128 load4(const float *p)
{
    return _mm_loadu_ps(p);
}

inline __m128 load4(const short *p)
{
    __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i *>(p));
    // Pairing v with itself puts each short in the upper half of a 32-bit lane; the arithmetic
    // shift brings it down with its sign.
    v = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16); // sign-extend to 32 bits
    return _mm_cvtepi32_ps(v);
}
#endif

// Reads each voxel's values in place and writes them once into the matrix.
// Blocks of rows are filled column by column, so that the writes stay within a
// few cache lines while every voxel's values are read in order; inside a block,
// 4 x 4 tiles are turned around in registers.
template<typename Value>
void gather(const Value *values, const QVector<std::int64_t> &offsets, int volumes, Eigen::MatrixXf &m)
{
    constexpr int Block = 32;
    const int rows = offsets.size();
    m.resize(rows, volumes);
    float *out = m.data();
    // Eigen stores MatrixXf by columns, so volume t starts t * rows floats in; the cast keeps that
    // product out of int range limits.
    const auto column = [out, rows](int t) { return out + static_cast<std::ptrdiff_t>(t) * rows; };
    for (int r0 = 0; r0 < rows; r0 += Block) {
        const int n = std::min(Block, rows - r0);
        const Value *src[Block];
        for (int i = 0; i < n; ++i)
            src[i] = values + offsets[r0 + i];
        int t = 0;
#ifdef WEFTMAP_GATHER_SSE
        // Rows that fill whole tiles: 70 voxels make blocks of 32, 32 and 6 rows, and the last has
        // 4 tiled rows and 2 for the scalar loop.
        const int tiled = n - n % 4;
        for (; t + 4 <= volumes; t += 4) {
            for (int i = 0; i < tiled; i += 4) {
                __m128 a = load4(src[i] + t), b = load4(src[i + 1] + t);
                __m128 c = load4(src[i + 2] + t), d = load4(src[i + 3] + t);
                // Before this each register holds four volumes of one voxel, afterwards one volume
                // of four voxels, which lie side by side in a matrix column.
                _MM_TRANSPOSE4_PS(a, b, c, d);
                _mm_storeu_ps(column(t) + r0 + i, a);
                _mm_storeu_ps(column(t + 1) + r0 + i, b);
                _mm_storeu_ps(column(t + 2) + r0 + i, c);
                _mm_storeu_ps(column(t + 3) + r0 + i, d);
            }
            for (int k = 0; k < 4; ++k)
                for (int i = tiled; i < n; ++i)
                    column(t + k)[r0 + i] = static_cast<float>(src[i][t + k]);
        }
#endif
        // Takes the volumes left after the last group of four, or all of them without SSE2.
        for (; t < volumes; ++t) {
            float *target = column(t) + r0;
            for (int i = 0; i < n; ++i)
                target[i] = static_cast<float>(src[i][t]);
        }
    }
}

template<typename Value>
void extract(const VtcBox &box, const Value *values, const std::int32_t *coords, int voxels,
             bool talairach, int &leftOut, Eigen::MatrixXf &out)
{
    leftOut = 0;
    if (!values || !coords || voxels <= 0 || box.volumes < 0) {
        // The matrix has no rows but keeps the volume count as its columns; a negative count
        // becomes 0.
        out.resize(0, std::max(0, box.volumes));
        return;
    }
    gather(values, voxelOffsets(box, coords, voxels, talairach, leftOut), box.volumes, out);
}

} // namespace

QVector<core::RunVoxel> distinctVoxels(const VtcBox &box, const std::int32_t *coords, int voxels, bool talairach)
{
    QVector<core::RunVoxel> distinct;
    if (!coords || voxels <= 0 || box.volumes <= 0)
        return distinct;
    // The offset identifies a cell only while volumes is above zero, which the check above
    // ensures; otherwise every offset would be 0.
    QHash<std::int64_t, int> seen;
    int row = 0;
    forVoxelsInBox(box, coords, voxels, talairach,
                   [&](std::int64_t offset, std::int64_t ix, std::int64_t iy, std::int64_t iz) {
                       if (!seen.contains(offset)) {
                           seen.insert(offset, row);
                           distinct.append({row, int(box.firstX + ix * box.resolution),
                                            int(box.firstY + iy * box.resolution),
                                            int(box.firstZ + iz * box.resolution)});
                       }
                       // Repeats advance the row too, because extraction writes a row for them:
                       // cells A, A, B give rows 0 and 2.
                       ++row;
                   });
    return distinct;
}

std::int64_t boxIndex(std::int64_t position, int first, int resolution)
{
    const float scaled = static_cast<float>(position - first) / static_cast<float>(resolution);
    // Rounds to the nearest index, halves upward: with first 57 and resolution 3, position 58
    // gives 0 and 59 gives 1. floor() keeps positions before the box negative: 55 gives -1, where
    // a plain cast would give 0 and pass the range check.
    return static_cast<std::int64_t>(std::floor(static_cast<double>(scaled) + 0.5));
}

Eigen::MatrixXf extractRegion(const VtcBox &box, const short *values, const std::int32_t *coords,
                              int voxels, bool talairach, int &leftOut)
{
    Eigen::MatrixXf m;
    extract(box, values, coords, voxels, talairach, leftOut, m);
    return m;
}

Eigen::MatrixXf extractRegion(const VtcBox &box, const float *values, const std::int32_t *coords,
                              int voxels, bool talairach, int &leftOut)
{
    Eigen::MatrixXf m;
    extract(box, values, coords, voxels, talairach, leftOut, m);
    return m;
}

// Resizes the caller's matrix instead of returning a new one; Eigen keeps the storage when the
// number of elements stays the same.
void extractRegionInto(const VtcBox &box, const short *values, const std::int32_t *coords, int voxels,
                       bool talairach, int &leftOut, Eigen::MatrixXf &out)
{
    extract(box, values, coords, voxels, talairach, leftOut, out);
}

void extractRegionInto(const VtcBox &box, const float *values, const std::int32_t *coords, int voxels,
                       bool talairach, int &leftOut, Eigen::MatrixXf &out)
{
    extract(box, values, coords, voxels, talairach, leftOut, out);
}

} // namespace vtcextraction
