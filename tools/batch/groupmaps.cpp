#include "tools/batch/groupmaps.h"

#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/studyfile.h"

#include "core/exportnames.h"
#include "core/maps/mapstatistics.h"
#include "core/maps/volumemaps.h"
#include "core/nifti/niftiimage.h"
#include "core/surface/surfacerun.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

#include <map>

namespace batch {
namespace {

const QString Folder = QStringLiteral("group-maps");

struct MapFiles
{
    QString seed, segment;
    QVector<int> subjects;       // study indices
    QVector<QStringList> files;  // per subject its map's files, absolute
};

core::Result<std::vector<float>> readVolume(const QString &path, std::array<qint64, 3> *grid)
{
    core::Result<std::unique_ptr<core::nifti::NiftiReader>> opened = core::nifti::NiftiReader::open(path);
    if (!opened)
        return opened.error();
    core::nifti::NiftiReader &image = *opened.value();
    const core::nifti::NiftiHeader &header = image.header();
    *grid = header.grid.size;
    std::vector<char> raw(size_t(header.volumeBytes()));
    if (core::Error failed = image.readVolume(raw.data()); failed.isSet())
        return failed;
    std::vector<double> values(size_t(header.grid.voxels()));
    core::nifti::volumeToDoubles(header, raw.data(), values.data());
    return std::vector<float>(values.begin(), values.end());
}

QString number(double value)
{
    return std::isnan(value) ? QStringLiteral("nan") : QString::number(value, 'g', 9);
}

} // namespace

QString groupMapsFolder()
{
    return Folder;
}

core::Error removeGroupMaps(const QString &outDir)
{
    const QString path = QDir(outDir).filePath(Folder);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return core::Error();
    const auto refuse = [&](const QString &why) {
        return core::Error::inFile(QDir::toNativeSeparators(path),
                                   QStringLiteral("%1; it is left as it is (move it away, or choose another output folder)").arg(why));
    };
    if (info.isSymLink() || !info.isDir())
        return refuse(QStringLiteral("a link or file stands where the tool writes its group maps"));
    if (!QFileInfo(QDir(path).filePath(folderMarker())).isFile())
        return refuse(QStringLiteral("a folder the tool did not write (it holds no %1)").arg(folderMarker()));
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const QString name = entry.fileName();
        const bool own = !entry.isSymLink() && entry.isFile()
                         && (name == folderMarker() || name.endsWith(QLatin1String(".nii.gz")) || name.endsWith(QLatin1String(".csv"))
                             || name.endsWith(QLatin1String(".func.gii")) || name.endsWith(QLatin1String(".dscalar.nii")));
        if (!own)
            return refuse(QStringLiteral("holds %1, which the tool did not write").arg(name));
    }
    if (!QDir(path).removeRecursively())
        return core::Error::inFile(QDir::toNativeSeparators(path), QStringLiteral("cannot be removed"));
    return core::Error();
}

core::Result<QJsonObject> runGroupMaps(const Study &study, const QString &outDir, const QVector<QJsonObject> &records,
                                       int threads)
{
    QJsonObject record;
    QJsonObject *summary = &record;
    const auto failed = [](core::Error error) {
        error.reason = QStringLiteral("group maps: ") + error.reason;
        return error;
    };
    if (study.subjects.isEmpty())
        return record;
    const MapsChoice &choice = study.subjects.first().analysis.maps;
    // The maps of every subject, by seed and segment, in study order.
    std::map<std::pair<QString, QString>, MapFiles> byMap;
    int volumeSubjects = 0, surfaceSubjects = 0;
    for (int s = 0; s < study.subjects.size(); ++s) {
        const StudySubject &plan = study.subjects.at(s);
        (plan.kind == InputKind::Nifti ? volumeSubjects : surfaceSubjects) += 1;
        const QJsonArray maps = records.at(s).value(QLatin1String("outputs")).toObject().value(QLatin1String("maps")).toArray();
        for (const QJsonValue &entry : maps) {
            const QJsonObject map = entry.toObject();
            const auto key = std::make_pair(map.value(QLatin1String("seed")).toString(), map.value(QLatin1String("segment")).toString());
            MapFiles &files = byMap[key];
            files.seed = key.first;
            files.segment = key.second;
            files.subjects.append(s);
            QStringList paths;
            for (const QJsonValue &file : map.value(QLatin1String("files")).toArray())
                paths.append(QDir(outDir).filePath(plan.folder + QLatin1Char('/') + file.toString()));
            files.files.append(paths);
        }
    }
    if (volumeSubjects > 0 && surfaceSubjects > 0)
        return failed(core::Error::plain(QStringLiteral("the study maps %1 NIfTI runs and %2 surface runs; group maps "
                                                        "compare maps of one kind")
                                             .arg(volumeSubjects)
                                             .arg(surfaceSubjects)));
    const bool volumes = surfaceSubjects == 0;

    StagingFolder staging(outDir, Folder);
    if (!staging.isValid())
        return failed(staging.error());
    const QDir stage(staging.path());
    core::maps::ClusterOptions options;
    options.threshold = choice.clusterThreshold;
    options.permutations = choice.permutations;
    options.seed = std::uint64_t(choice.seed);
    options.threads = threads;
    QJsonArray written;
    for (const auto &[key, files] : byMap) {
        std::vector<std::vector<float>> values;
        std::array<qint64, 3> grid{};   // stays 0 for surfaces: no clusters
        std::unique_ptr<core::surface::SurfaceMap> surfaceForm; // how a surface map is written
        for (const QStringList &paths : files.files) {
            if (volumes) {
                core::Result<std::vector<float>> read = readVolume(paths.first(), &grid);
                if (!read)
                    return failed(read.error());
                values.push_back(std::move(read).value());
            } else {
                core::Result<std::unique_ptr<core::surface::SurfaceMap>> read = core::surface::readSurfaceMap(paths);
                if (!read)
                    return failed(read.error());
                values.push_back(read.value()->values());
                if (!surfaceForm)
                    surfaceForm = std::move(read).value();
            }
        }
        std::vector<const std::vector<float> *> maps;
        for (const std::vector<float> &v : values)
            maps.push_back(&v);
        // Every subject's map in the one-sample model; those of the two
        // groups in the two-sample model.
        QVector<core::maps::GroupDesign> designs{core::maps::GroupDesign::oneSample(int(maps.size()))};
        QVector<std::vector<const std::vector<float> *>> memberMaps{maps};
        if (study.statistics.requested) {
            std::vector<const std::vector<float> *> members;
            std::vector<bool> first;
            for (int i = 0; i < files.subjects.size(); ++i) {
                const int group = study.statistics.membership.value(files.subjects.at(i), -1);
                if (group < 0)
                    continue;
                members.push_back(maps[size_t(i)]);
                first.push_back(group == 0);
            }
            designs.append(core::maps::GroupDesign::twoSample(
                first, QStringLiteral("%1-minus-%2").arg(exportnames::safePart(study.statistics.groups.value(0)),
                                                         exportnames::safePart(study.statistics.groups.value(1)))));
            memberMaps.append(members);
        }
        for (int d = 0; d < designs.size(); ++d) {
            const core::maps::GroupDesign &design = designs.at(d);
            const std::vector<const std::vector<float> *> &members = memberMaps.at(d);
            const core::Result<core::maps::GroupMap> tested = core::maps::groupMap(members, design, grid, options);
            if (!tested)
                return failed(core::Error::plain(QStringLiteral("seed %1, %2, %3: %4").arg(files.seed, files.segment, design.name, tested.error().reason)));
            const core::maps::GroupMap &result = tested.value();
            const QString base = QStringLiteral("seed-%1_%2_%3").arg(exportnames::safePart(files.seed), files.segment, design.name);
            std::vector<std::pair<const char *, const std::vector<float> *>> outputs{
                {"t", &result.t}, {"p", &result.p}, {"q", &result.q}};
            if (volumes)
                outputs.push_back({"clusterp", &result.clusterP});
            QJsonArray names;
            for (const auto &[suffix, data] : outputs) {
                const QString description = QStringLiteral("%1 of %2, seed %3, %4, %5 dof").arg(QLatin1String(suffix), design.name, files.seed, files.segment).arg(result.degreesOfFreedom);
                const QString stem = QStringLiteral("%1_%2").arg(base, QLatin1String(suffix));
                QStringList written;
                core::Error unwritten;
                if (volumes) {
                    written.append(stage.filePath(stem + QStringLiteral(".nii.gz")));
                    unwritten = core::maps::writeVolumeMap(written.first(), files.files.first().first(), *data,
                                                           QLatin1String(suffix), description);
                } else {
                    unwritten = surfaceForm->writeLike(stage.filePath(stem), *data, description, &written);
                }
                if (unwritten.isSet())
                    return failed(unwritten);
                for (const QString &file : qAsConst(written))
                    names.append(QFileInfo(file).fileName());
            }
            if (!volumes) {
                written.append(QJsonObject{{QStringLiteral("seed"), files.seed},
                                           {QStringLiteral("segment"), files.segment},
                                           {QStringLiteral("model"), design.name},
                                           {QStringLiteral("subjects"), int(members.size())},
                                           {QStringLiteral("degrees_of_freedom"), result.degreesOfFreedom},
                                           {QStringLiteral("points"), double(result.tested)},
                                           {QStringLiteral("files"), names}});
                continue;
            }
            QString table = QStringLiteral("cluster,sign,voxels,mass,peak_t,peak_i,peak_j,peak_k,p_fwe\n");
            for (int c = 0; c < result.clusters.size(); ++c) {
                const core::maps::Cluster &cluster = result.clusters.at(c);
                table += QStringLiteral("%1,%2,%3,%4,%5,%6,%7,%8,%9\n")
                             .arg(c + 1).arg(cluster.sign).arg(cluster.points)
                             .arg(number(cluster.mass), number(cluster.peak))
                             .arg(cluster.peakVoxel[0]).arg(cluster.peakVoxel[1]).arg(cluster.peakVoxel[2])
                             .arg(number(cluster.pFwe));
            }
            const QString tableName = base + QStringLiteral("_clusters.csv");
            if (const core::Error unwritten = writeFileAtomically(stage.filePath(tableName), table.toUtf8()); unwritten.isSet())
                return failed(unwritten);
            names.append(tableName);
            written.append(QJsonObject{{QStringLiteral("seed"), files.seed},
                                       {QStringLiteral("segment"), files.segment},
                                       {QStringLiteral("model"), design.name},
                                       {QStringLiteral("subjects"), int(members.size())},
                                       {QStringLiteral("degrees_of_freedom"), result.degreesOfFreedom},
                                       {QStringLiteral("voxels"), double(result.tested)},
                                       {QStringLiteral("files"), names}});
        }
    }
    if (const core::Error unpublished = staging.publish(); unpublished.isSet())
        return failed(unpublished);
    summary->insert(QStringLiteral("folder"), Folder);
    if (!volumes) {
        summary->insert(QStringLiteral("clusters"), QStringLiteral("none: surface maps carry no mesh to connect their vertices"));
        summary->insert(QStringLiteral("maps"), written);
        return record;
    }
    summary->insert(QStringLiteral("cluster_forming_threshold"), choice.clusterThreshold);
    summary->insert(QStringLiteral("connectivity"), QStringLiteral("26 (faces, edges and corners)"));
    summary->insert(QStringLiteral("cluster_mass"), QStringLiteral("sum over the cluster's voxels of |t| minus the threshold"));
    summary->insert(QStringLiteral("permutations"), choice.permutations);
    summary->insert(QStringLiteral("seed"), double(choice.seed));
    summary->insert(QStringLiteral("maps"), written);
    return record;
}

} // namespace batch
