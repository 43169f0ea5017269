#pragma once

// A generated subject of the group tests: regions of one voxel each, a run
// with Rest then Task, and optionally a common signal in R0 .. R4 during Task.

#include "batchfixture.h"

#include <QDir>

#include <random>
#include <vector>

namespace batchfixture {

// Twelve one-voxel regions R0 .. R11 in a 4 x 3 box and a run of 120
// volumes, Rest (1-60) then Task (61-120). Every voxel is independent noise;
// with `planted`, R0 .. R4 share a common signal during Task, which raises
// their correlations there. A `constant` region has the same value in every
// volume, which leaves a partial correlation empty (NaN).
inline constexpr int Regions = 12;
inline constexpr int Volumes = 120;
inline constexpr int Planted = 5;

inline bool writeGeneratedSubject(const QString &root, const QString &name, unsigned seed, bool planted, int constant = -1)
{
    QDir dir(root);
    if (!dir.mkpath(name))
        return false;
    const QString folder = dir.filePath(name) + QLatin1Char('/');
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);

    corvana::VtcData vtc;
    vtc.dataType = corvana::VtcDataType::Float32;
    vtc.volumes = Volumes;
    vtc.xFirst = 100;
    vtc.xEnd = 104;
    vtc.yFirst = 50;
    vtc.yEnd = 53;
    vtc.zFirst = 20;
    vtc.zEnd = 21;
    vtc.linkedProtocol = QStringLiteral("task.prt");
    vtc.values.resize(size_t(vtc.valueCount()));
    std::vector<float> shared(Volumes);
    for (float &v : shared)
        v = noise(rng);
    for (int k = 0; k < Regions; ++k) {
        for (int t = 0; t < Volumes; ++t) {
            const bool common = planted && k < Planted && t >= Volumes / 2;
            const float value = 100.0f + noise(rng) + (common ? 1.2f * shared[size_t(t)] : 0.0f);
            vtc.values[size_t(t + Volumes * k)] = k == constant ? 100.0f : value;
        }
    }

    corvana::VoiSet set;
    set.space = corvana::VoiSpace::Native;
    set.voxelSize = {{1.0f, 1.0f, 1.0f}};
    for (int k = 0; k < Regions; ++k) {
        corvana::VoiRegion region;
        region.name = QStringLiteral("R%1").arg(k);
        region.voxels.push_back({{100 + k % 4, 50 + k / 4, 20}});
        set.regions.append(region);
    }

    corvana::ProtocolData protocol;
    protocol.experiment = QStringLiteral("Generated");
    corvana::ProtocolCondition rest;
    rest.name = QStringLiteral("Rest");
    rest.starts = {1};
    rest.ends = {Volumes / 2};
    corvana::ProtocolCondition task;
    task.name = QStringLiteral("Task");
    task.starts = {Volumes / 2 + 1};
    task.ends = {Volumes};
    protocol.conditions = {rest, task};

    return corvana::writeVmr(folder + "anat.vmr", 256, 256, 256) && corvana::writeVtc(folder + "func.vtc", vtc)
           && corvana::writeVoi(folder + "regions.voi", set) && corvana::writePrt(folder + "task.prt", protocol);
}

} // namespace batchfixture
