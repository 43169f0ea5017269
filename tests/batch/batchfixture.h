#pragma once

// Small studies for the batch tool: subjects written with the host's writers
// into a temporary folder, a study file, and a way to run the built tool.

#include "corvana/formats.h"
#include "support/boxrun.h"
#include "corvana/writers.h"
#include "tessela/csv.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <cmath>

namespace batchfixture {

// The VTC box: 4 x 2 x 1 voxels of 1 mm (support/boxrun.h); voxel k sits at
// x = 100 + k % 4, y = 50 + k / 4.
constexpr int BoxX = 4;
constexpr int BoxY = 2;

inline float voxelValue(int phase, int k, int t)
{
    return float(std::sin(0.37 * (k + 1) * (t + 1) + k + phase) + 0.05 * k * t - 0.3 * phase * (k % 3));
}

struct SubjectFiles
{
    int phase = 0;
    int volumes = 30;
    bool linkProtocol = true;         // the VTC names task.prt
    QVector<QVector<int>> regions{{0, 1}, {2, 3, 4}, {5}, {6, 7}};
    QStringList regionNames{"A", "B", "C", "D"};
    // Conditions as (name, intervals); a Rest/Task/Rest run by default.
    QVector<QPair<QString, QVector<QPair<int, int>>>> conditions{
        {"Rest", {{1, 10}, {21, 30}}}, {"Task", {{11, 20}}}};
    float voxelSizeZ = 1.0f;
};

// Writes anat.vmr, func.vtc, regions.voi and task.prt into root/name.
inline bool writeSubject(const QString &root, const QString &name, const SubjectFiles &s)
{
    QDir dir(root);
    if (!dir.mkpath(name))
        return false;
    const QString folder = dir.filePath(name) + QLatin1Char('/');

    boxrun::Box box;
    box.X = BoxX;
    box.Y = BoxY;
    box.volumes = s.volumes;
    if (s.linkProtocol)
        box.linkedProtocol = QStringLiteral("task.prt");
    const corvana::VtcData vtc = boxrun::vtc(box, [&s](int k, int t) { return voxelValue(s.phase, k, t); });
    const corvana::VoiSet set = boxrun::regions(box, s.regions, s.regionNames, s.voxelSizeZ);

    corvana::ProtocolData protocol;
    protocol.experiment = QStringLiteral("Fixture");
    for (const auto &c : s.conditions) {
        corvana::ProtocolCondition condition;
        condition.name = c.first;
        for (const auto &interval : c.second) {
            condition.starts.push_back(interval.first);
            condition.ends.push_back(interval.second);
        }
        protocol.conditions.append(condition);
    }

    return corvana::writeVmr(folder + "anat.vmr", 256, 256, 256) && corvana::writeVtc(folder + "func.vtc", vtc)
           && corvana::writeVoi(folder + "regions.voi", set) && corvana::writePrt(folder + "task.prt", protocol);
}

// Per seed the voxel mean of its region, as the computation must see it.
inline Eigen::MatrixXf expectedSeries(const SubjectFiles &s, const QVector<int> &seeds)
{
    Eigen::MatrixXf m(seeds.size(), s.volumes);
    for (int r = 0; r < seeds.size(); ++r) {
        const QVector<int> &voxels = s.regions.at(seeds.at(r));
        for (int t = 0; t < s.volumes; ++t) {
            float sum = 0;
            for (const int k : voxels)
                sum += voxelValue(s.phase, k, t);
            m(r, t) = sum / float(voxels.size());
        }
    }
    return m;
}

// The study entry of a subject written by writeSubject.
inline QJsonObject subjectEntry(const QString &name)
{
    return QJsonObject{{"name", name},
                       {"vmr", name + "/anat.vmr"},
                       {"vtc", name + "/func.vtc"},
                       {"voi", name + "/regions.voi"}};
}

inline bool writeJson(const QString &path, const QJsonObject &object)
{
    return corvana::writeBytes(path, QJsonDocument(object).toJson());
}

struct ToolRun
{
    int exitCode = -1;
    QStringList lines; // standard error, one entry per line
    QByteArray out;    // standard output
    QString all() const { return lines.join(QLatin1Char('\n')); }
};

inline QString toolPath()
{
    return QStringLiteral(WEFTMAP_BINARY_DIR "/bin/weftmap-batch");
}

// Runs the tool, in `environment` when one is given.
inline ToolRun runTool(const QStringList &arguments, const QProcessEnvironment &environment = QProcessEnvironment())
{
    QProcess process;
    process.setProgram(toolPath());
    process.setArguments(arguments);
    if (!environment.isEmpty())
        process.setProcessEnvironment(environment);
    process.start();
    ToolRun run;
    if (!process.waitForFinished(240000)) {
        process.kill();
        process.waitForFinished();
        run.lines << QStringLiteral("(the tool did not finish)");
        return run;
    }
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.lines = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    run.out = process.readAllStandardOutput();
    return run;
}

// Every file below root, relative path -> bytes.
inline QMap<QString, QByteArray> tree(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(root).relativeFilePath(path), file.readAll());
    }
    return files;
}

inline QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The non-empty lines of a CSV file, split at commas (no quoting).
inline QList<QStringList> csvRows(const QString &path)
{
    QList<QStringList> rows;
    for (const QByteArray &line : readBytes(path).split('\n')) {
        if (!line.isEmpty())
            rows.append(QString::fromUtf8(line).split(QLatin1Char(',')));
    }
    return rows;
}

inline Eigen::MatrixXf readMatrix(const QString &path)
{
    const QByteArray bytes = readBytes(path);
    Eigen::MatrixXf m;
    int line = 0;
    std::string error;
    if (!tessela::csv::parse(bytes.toStdString(), m, line, error))
        return Eigen::MatrixXf();
    return m;
}

inline QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readBytes(path)).object();
}

} // namespace batchfixture
