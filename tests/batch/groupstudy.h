#pragma once

// A two-group study of generated subjects for the group statistics, through
// the batch tool and the desktop alike, and the rows of the tool's tables
// made from the core's statistics.

#include "batchfixture.h"

#include "core/groupstatistics.h"

#include <QTemporaryDir>

#include <random>
#include <vector>

namespace groupstudy {

// Twelve one-voxel regions R0 .. R11 in a 4 x 3 box and a run of 120
// volumes, Rest (1-60) then Task (61-120). Every voxel is independent noise;
// with `planted`, R0 .. R4 share a common signal during Task, which raises
// their correlations there. A `constant` region has the same value in every
// volume, which leaves a partial correlation empty (NaN).
constexpr int Regions = 12;
constexpr int Volumes = 120;
constexpr int Planted = 5;

inline bool writeGeneratedSubject(const QString &root, const QString &name, unsigned seed, bool planted,
                                  int constant = -1)
{
    QDir dir(root);
    if (!dir.mkpath(name))
        return false;
    const QString folder = dir.filePath(name) + QLatin1Char('/');
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.0f, 1.0f);

    std::vector<float> shared(Volumes);
    for (float &v : shared)
        v = noise(rng);
    std::vector<float> values(size_t(Regions * Volumes));
    for (int k = 0; k < Regions; ++k) {
        for (int t = 0; t < Volumes; ++t) {
            const bool common = planted && k < Planted && t >= Volumes / 2;
            const float value = 100.0f + noise(rng) + (common ? 1.2f * shared[size_t(t)] : 0.0f);
            values[size_t(t + Volumes * k)] = k == constant ? 100.0f : value;
        }
    }
    boxrun::Box box;
    box.Y = 3;
    box.volumes = Volumes;
    box.linkedProtocol = QStringLiteral("task.prt");
    const corvana::VtcData vtc = boxrun::vtc(box, [&values](int k, int t) { return values[size_t(t + Volumes * k)]; });
    QVector<QVector<int>> regions;
    for (int k = 0; k < Regions; ++k)
        regions.append(QVector<int>{k});
    const corvana::VoiSet set = boxrun::regions(box, regions);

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

inline QString subjectName(int s)
{
    return QStringLiteral("sub-%1").arg(s + 1, 2, 10, QLatin1Char('0'));
}

// A study of `perGroup` patients (the first, planted when asked) and as many
// controls, in alternating order so that the groups do not follow the file;
// subject index `withConstant` gets a constant region.
inline QJsonObject generatedStudy(const QString &root, int perGroup, bool planted, unsigned seed,
                                  int withConstant = -1)
{
    QJsonArray subjects;
    QJsonArray patients, controls;
    for (int s = 0; s < 2 * perGroup; ++s) {
        const bool patient = s % 2 == 0;
        const QString name = subjectName(s);
        if (!writeGeneratedSubject(root, name, seed + unsigned(s), planted && patient, s == withConstant ? 3 : -1))
            return QJsonObject();
        subjects.append(batchfixture::subjectEntry(name));
        (patient ? patients : controls).append(name);
    }
    return QJsonObject{{"subjects", subjects},
                       {"measure", "correlation"},
                       {"values", "absolute"},
                       {"mst", false},
                       {"features", QJsonArray{"strength", "global_efficiency"}},
                       {"groups", QJsonObject{{"patients", patients}, {"controls", controls}}},
                       {"group_statistics", QJsonObject{{"threshold", 3.0},
                                                        {"permutations", 199},
                                                        {"seed", 7},
                                                        {"contrast", QJsonArray{"patients", "controls"}}}}};
}

// The file of a segment's k-th component (from 0) as the tool names it.
inline QString componentFile(const core::SegmentStatistics &segment, int k)
{
    return QStringLiteral("component_%1_%2_%3.csv").arg(segment.contrast, segment.segment).arg(k + 1);
}

// The rows of the tool's edges.csv, components.csv and features.csv (without
// their headers), from the core's statistics.
struct Tables
{
    QList<QStringList> edges, components, features;
};

inline Tables tablesOf(const core::GroupStatistics &statistics)
{
    const auto cell = [](double value) {
        return std::isnan(value) ? QStringLiteral("nan") : QString::number(value, 'g', 6);
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    const QStringList &labels = statistics.nodeLabels;
    Tables tables;
    for (const core::SegmentStatistics &segment : statistics.segments) {
        for (const core::EdgeTest &e : segment.edges)
            tables.edges.append({segment.contrast, segment.segment, QString::number(e.i), QString::number(e.j),
                                 labels.value(e.i), labels.value(e.j), cell(double(e.statistic)), cell(e.p), cell(e.q)});
        for (int c = 0; c < segment.components.size(); ++c) {
            const core::ComponentTest &test = segment.components.at(c);
            tables.components.append(
                {segment.contrast, segment.segment, QString::number(c + 1),
                 test.component.direction > 0 ? QStringLiteral("positive") : QStringLiteral("negative"),
                 QString::number(test.component.edges.size()), cell(test.component.intensity),
                 test.nodes.join(QLatin1Char(';')), cell(test.component.p), flag(test.significant),
                 test.significant ? componentFile(segment, c) : QString()});
        }
        for (const core::FeatureTest &f : segment.features)
            tables.features.append({segment.contrast, segment.segment, f.feature, f.node, cell(f.estimate),
                                    cell(f.statistic), cell(f.p), cell(f.q), flag(f.significant)});
    }
    return tables;
}

// The tool's tables list the segments in its subjects' order, Rest first
// (after the contrast, the first column).
inline QList<QStringList> sortedBySegment(QList<QStringList> rows)
{
    std::stable_sort(rows.begin(), rows.end(),
                     [](const QStringList &a, const QStringList &b) { return a.value(1) < b.value(1); });
    return rows;
}

} // namespace groupstudy
