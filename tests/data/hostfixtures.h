/*
 * Builds small VMR, VTC, VOI and PRT files for the tests and picks the plug-in's lines out of the
 * host log. The write functions let the corvana encoders turn a structure into bytes or text and
 * end in writeFile, which hands back the path. A VTC takes two steps, makeVtc and then writeVtc,
 * so a test can also encode the data without a file. Tests work out their expected rows with
 * testValue, the same function that fills the VTC.
 */
#pragma once

// Small host-side data sets written by the tests into a temporary folder and
// served by the substitute host.

#include "corvana/formats.h"
#include "corvana/host.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <array>
#include <functional>
#include <vector>

namespace fixtures {

// Returns an empty string if the file can't be opened or fully written. The QFile closes when it
// goes out of scope, so the data is flushed before the caller uses the path.
inline QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

// A header-only 256^3 VMR, as the plug-in needs no intensities.
inline QString writeVmr(const QTemporaryDir &dir, const QString &name = QStringLiteral("anat.vmr"))
{
    return writeFile(dir, name, corvana::vmrBytes(256, 256, 256));
}

// The value of volume t at VTC voxel (ix, iy, iz); exact in both data types.
inline float testValue(int t, int ix, int iy, int iz, bool integers)
{
    // Voxel (1, 2, 1) at t = 3 gives 1000 + 200 + 10 + 3 = 1213, or 1213.25 as float. Indices
    // below 10 keep their own decimal digit; from t = 10 on, values repeat those of the next ix.
    const float v = 1000.0f * iz + 100.0f * iy + 10.0f * ix + t;
    return integers ? v : v + 0.25f;
}

// Bounds in VMR voxels with an exclusive end: (108 - 100) / 2 gives the 4 VTC voxels along x.
struct Box
{
    int resolution = 2;
    int xFirst = 100, xEnd = 108; // X = 4
    int yFirst = 50, yEnd = 56;   // Y = 3
    int zFirst = 20, zEnd = 24;   // Z = 2
};

inline corvana::VtcData makeVtc(bool integers, int volumes, const Box &box,
                                const QString &linkedProtocol = QString())
{
    corvana::VtcData vtc;
    vtc.dataType = integers ? corvana::VtcDataType::Int16 : corvana::VtcDataType::Float32;
    vtc.volumes = volumes;
    vtc.resolution = box.resolution;
    vtc.xFirst = box.xFirst;
    vtc.xEnd = box.xEnd;
    vtc.yFirst = box.yFirst;
    vtc.yEnd = box.yEnd;
    vtc.zFirst = box.zFirst;
    vtc.zEnd = box.zEnd;
    vtc.linkedProtocol = linkedProtocol;
    const int X = vtc.sizeX(), Y = vtc.sizeY(), Z = vtc.sizeZ();
    // Time runs fastest, then x, y and z. With 10 volumes, X = 4 and Y = 3, voxel (1, 2, 1) at t =
    // 3 lands at 3 + 10 * (1 + 8 + 12) = 213 of 240 values.
    vtc.values.resize(size_t(vtc.valueCount()));
    for (int iz = 0; iz < Z; ++iz)
        for (int iy = 0; iy < Y; ++iy)
            for (int ix = 0; ix < X; ++ix)
                for (int t = 0; t < volumes; ++t)
                    vtc.values[size_t(t + volumes * (ix + iy * X + iz * X * Y))] =
                        testValue(t, ix, iy, iz, integers);
    return vtc;
}

inline QString writeVtc(const QTemporaryDir &dir, const QString &name, const corvana::VtcData &vtc)
{
    return writeFile(dir, name, corvana::vtcBytes(vtc));
}

using Voxel = std::array<int, 3>;

struct Region
{
    QString name;
    std::vector<Voxel> voxels;
};

inline QString writeVoi(const QTemporaryDir &dir, const QString &name, const QVector<Region> &regions,
                        corvana::VoiSpace space = corvana::VoiSpace::Native,
                        std::array<float, 3> voxelSize = {{1.0f, 1.0f, 1.0f}})
{
    corvana::VoiSet set;
    set.space = space;
    set.voxelSize = voxelSize;
    for (const Region &r : regions) {
        corvana::VoiRegion region;
        region.name = r.name;
        region.voxels = r.voxels;
        set.regions.append(region);
    }
    return writeFile(dir, name, corvana::voiText(set));
}

inline QString writeVoi(const QTemporaryDir &dir, const QString &name, const corvana::VoiSet &set)
{
    return writeFile(dir, name, corvana::voiText(set));
}

struct ConditionPlan
{
    QString name;
    std::vector<std::pair<int, int>> intervals;
};

inline QString writePrt(const QTemporaryDir &dir, const QString &name, const QVector<ConditionPlan> &conditions,
                        corvana::TimeUnit unit = corvana::TimeUnit::Volumes,
                        const QString &experiment = QStringLiteral("Demo run"))
{
    corvana::ProtocolData protocol;
    protocol.experiment = experiment;
    protocol.timeUnit = unit;
    for (const ConditionPlan &c : conditions) {
        corvana::ProtocolCondition condition;
        condition.name = c.name;
        // Starts and ends grow together, so entry i of both belongs to the same interval.
        for (const auto &interval : c.intervals) {
            condition.starts.push_back(interval.first);
            condition.ends.push_back(interval.second);
        }
        protocol.conditions.append(condition);
    }
    return writeFile(dir, name, corvana::prtText(protocol));
}

// Lines of the host log that the plug-in wrote ("Plugin> ...").
inline QStringList pluginLines()
{
    QStringList lines;
    const QStringList log = corvana::Host::instance().logLines();
    for (const QString &line : log)
        if (line.startsWith(QLatin1String("Plugin>")))
            lines.append(line);
    return lines;
}

} // namespace fixtures
