#pragma once

// The small run most tests of the dialogs and the batch tool compute on: a
// float VTC on a box of X x Y x Z voxels inside the 256^3 VMR, and regions
// given as lists of the box's voxel numbers. Voxel k is ix + X (iy + Y iz).

#include "corvana/formats.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <functional>

namespace boxrun {

struct Box
{
    int X = 4, Y = 2, Z = 1;
    int resolution = 1; // VMR voxels (1 mm) per voxel of the run along each axis
    int volumes = 20;
    int xFirst = 100, yFirst = 50, zFirst = 20;
    QString linkedProtocol; // as the VTC names it; empty for none
};

// Voxel k holds value(k, t) at volume t.
inline corvana::VtcData vtc(const Box &box, const std::function<float(int k, int t)> &value)
{
    corvana::VtcData run;
    run.dataType = corvana::VtcDataType::Float32;
    run.volumes = box.volumes;
    run.resolution = box.resolution;
    run.xFirst = box.xFirst;
    run.xEnd = box.xFirst + box.X * box.resolution;
    run.yFirst = box.yFirst;
    run.yEnd = box.yFirst + box.Y * box.resolution;
    run.zFirst = box.zFirst;
    run.zEnd = box.zFirst + box.Z * box.resolution;
    run.linkedProtocol = box.linkedProtocol;
    run.values.resize(size_t(run.valueCount()));
    for (int k = 0; k < box.X * box.Y * box.Z; ++k)
        for (int t = 0; t < box.volumes; ++t)
            run.values[size_t(t + box.volumes * k)] = value(k, t);
    return run;
}

// The 1 mm VMR voxel at the first corner of voxel k of the run.
inline std::array<int, 3> corner(const Box &box, int k)
{
    return {{box.xFirst + (k % box.X) * box.resolution, box.yFirst + (k / box.X % box.Y) * box.resolution,
             box.zFirst + (k / (box.X * box.Y)) * box.resolution}};
}

// Native space, 1 mm voxels (unless given); region r holds the corners of
// the voxels regions[r] and is named names[r], or "R<r>" when there is none.
inline corvana::VoiSet regions(const Box &box, const QVector<QVector<int>> &regions,
                               const QStringList &names = QStringList(), float voxelSizeZ = 1.0f)
{
    corvana::VoiSet set;
    set.space = corvana::VoiSpace::Native;
    set.voxelSize = {{1.0f, 1.0f, voxelSizeZ}};
    for (int r = 0; r < regions.size(); ++r) {
        corvana::VoiRegion region;
        region.name = names.value(r, QStringLiteral("R%1").arg(r));
        for (const int k : regions.at(r))
            region.voxels.push_back(corner(box, k));
        set.regions.append(region);
    }
    return set;
}

} // namespace boxrun
