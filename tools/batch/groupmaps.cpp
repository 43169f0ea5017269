/*
 * Computes group statistics over the subjects' seed maps and writes them as one folder of images
 * and tables. runGroupMaps sorts the files named in the subjects' records by seed and segment,
 * loads them, asks mapModels which designs to test, and writes each design's results to a staging
 * folder that is published at the end. The JSON it returns describes what was published. The
 * loaded values stay in runGroupMaps and the models point into them, so they have to outlive the
 * tests. removeGroupMaps deletes an earlier folder, provided its content looks like the tool's
 * own.
 */
#include "tools/batch/groupmaps.h"

#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/modelchoice.h"
#include "tools/batch/studyfile.h"

#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/modeldesign.h"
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

// The subjects that have one map. subjects and files are filled together and share their index, so
// files.at(i) belongs to the study subject subjects.at(i), whose map may be several files for a
// surface.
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
    // The volume passes through doubles but is returned as floats, half the size, which counts
    // because runGroupMaps holds one such vector per subject at a time.
    std::vector<char> raw(size_t(header.volumeBytes()));
    if (core::Error failed = image.readVolume(raw.data()); failed.isSet())
        return failed;
    std::vector<double> values(size_t(header.grid.voxels()));
    core::nifti::volumeToDoubles(header, raw.data(), values.data());
    return std::vector<float>(values.begin(), values.end());
}

// The models of one map's subjects: the one-sample model over every
// subject ("all") and the study's between-subject model: two groups, or the
// contrasts of its "model" with the design of the subjects that have the map.
struct MapModels
{
    // designs and maps share their index: maps.at(d) lists the data that designs.at(d) is tested
    // on. The pointers lead into the caller's vectors, so this struct must not outlive them.
    QVector<core::maps::GroupDesign> designs;
    QVector<std::vector<const std::vector<float> *>> maps; // per design, its subjects' maps
    QString design;                                        // design.csv of a model, or empty
};

QString csvRow(const QStringList &cells)
{
    QStringList fields;
    for (const QString &text : cells)
        fields.append(core::csvField(text));
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

core::Result<MapModels> mapModels(const Study &study, const QVector<int> &subjects,
                                  const std::vector<const std::vector<float> *> &maps, const QVector<QJsonObject> &records)
{
    MapModels models;
    // Put first whatever the study asks, so designs.first() below is the one-sample design.
    models.designs.append(core::maps::GroupDesign::oneSample(int(maps.size())));
    models.maps.append(maps);
    const GroupStatisticsChoice &statistics = study.statistics;
    // A model within subjects gets no between-subject design here; runGroupMaps notes that in its
    // summary.
    if (!statistics.requested || (statistics.model.given && statistics.model.within))
        return models;
    if (!statistics.model.given) {
        std::vector<const std::vector<float> *> members;
        std::vector<bool> first;
        // i counts this map's subjects, while subjects.at(i) is the position in the study. With
        // subjects 0, 2, 3 and membership 0, 1, -1, 1 study subject 2 is in neither group and
        // drops out, leaving maps 0 and 2 with first true, false. members and first have to grow
        // together.
        for (int i = 0; i < subjects.size(); ++i) {
            const int group = statistics.membership.value(subjects.at(i), -1);
            if (group < 0)
                continue;
            members.push_back(maps[size_t(i)]);
            first.push_back(group == 0);
        }
        models.designs.append(core::maps::GroupDesign::twoSample(
            first, QStringLiteral("%1-minus-%2").arg(exportnames::safePart(statistics.groups.value(0)),
                                                     exportnames::safePart(statistics.groups.value(1)))));
        models.maps.append(members);
        return models;
    }
    const ModelChoice &model = statistics.model;
    // Names of all study subjects, since they are looked up by study index, while the design has
    // one row per subject that has this map.
    QStringList names;
    for (const StudySubject &plan : study.subjects)
        names.append(plan.name);
    const core::Result<QVector<core::ColumnValues>> values = modelValues(model, subjects, names, records);
    if (!values)
        return values.error();
    const core::Result<core::Design> design = core::buildDesign(model.recipe, values.value(), subjects.size());
    if (!design)
        return design.error();
    models.design = csvRow(QStringList{QStringLiteral("subject")} + design.value().columns);
    // Row i of the matrix belongs to subjects.at(i), as entry i of maps does, so the table shows
    // which subject a row stands for.
    for (int i = 0; i < subjects.size(); ++i) {
        QStringList cells{names.value(subjects.at(i))};
        for (Eigen::Index c = 0; c < design.value().matrix.cols(); ++c)
            cells.append(QString::number(design.value().matrix(i, c), 'g', 15));
        models.design += csvRow(cells);
    }
    // The check has to wait until here, since the columns it compares with come out of
    // buildDesign. An empty text means no problem.
    if (const QString problem = core::contrastWidthProblem(model.contrasts, design.value().columns); !problem.isEmpty())
        return core::Error::plain(problem);
    for (const core::ModelContrast &contrast : model.contrasts) {
        // Compared in the form that goes into file names, because that is where a clash would do
        // harm: both designs would write the same seed, segment and name.
        if (exportnames::safePart(contrast.name) == models.designs.first().name)
            return core::Error::plain(QStringLiteral("contrast %1: its maps would take the names of the one-sample maps "
                                                     "of every subject (…_%2_t.nii.gz); give it another name")
                                          .arg(contrast.name, models.designs.first().name));
        core::maps::GroupDesign one = core::maps::GroupDesign::ofModel(design.value().columns, design.value().matrix,
                                                                      contrast, model.exchange);
        // Replaces the name so that files and records use the same form as the check above.
        one.name = exportnames::safePart(contrast.name);
        models.designs.append(one);
        models.maps.append(maps);
    }
    return models;
}

QString number(double value)
{
    // Nine significant digits are enough to read a float back unchanged.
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
    // exists() follows a link and is false for a dangling one, so the link is asked about as well;
    // otherwise it would pass for an absent folder.
    if (!info.exists() && !info.isSymLink())
        return core::Error();
    const auto refuse = [&](const QString &why) {
        return core::Error::inFile(QDir::toNativeSeparators(path),
                                   QStringLiteral("%1; it is left as it is (move it away, or choose another output folder)").arg(why));
    };
    // isDir() also follows links, so a link to a folder has to be refused by its own test: removal
    // is meant for a real folder, not a link's target.
    if (info.isSymLink() || !info.isDir())
        return refuse(QStringLiteral("a link or file stands where the tool writes its group maps"));
    if (!QFileInfo(QDir(path).filePath(folderMarker())).isFile())
        return refuse(QStringLiteral("a folder the tool did not write (it holds no %1)").arg(folderMarker()));
    // Hidden and System are included so that unusual entries, dangling links among them, are seen
    // too. The listing does not descend, and a subfolder is itself a reason to refuse, as it is
    // not a file.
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
    // Reached when the loop has passed every entry, so a refusal leaves the folder whole instead
    // of half deleted.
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
    // Returns an empty record without making a folder, and keeps first() below from running on an
    // empty list.
    if (study.subjects.isEmpty())
        return record;
    const MapsChoice &choice = study.subjects.first().analysis.maps;
    // The maps of every subject, by seed and segment, in study order.
    std::map<std::pair<QString, QString>, MapFiles> byMap;
    int volumeSubjects = 0, surfaceSubjects = 0;
    // records needs one entry per study subject in the same order. A record without maps adds no
    // files, yet its subject still counts towards the kind of the study.
    for (int s = 0; s < study.subjects.size(); ++s) {
        const StudySubject &plan = study.subjects.at(s);
        (plan.kind == InputKind::Nifti ? volumeSubjects : surfaceSubjects) += 1;
        const QJsonArray maps = records.at(s).value(QLatin1String("outputs")).toObject().value(QLatin1String("maps")).toArray();
        for (const QJsonValue &entry : maps) {
            const QJsonObject map = entry.toObject();
            const auto key = std::make_pair(map.value(QLatin1String("seed")).toString(), map.value(QLatin1String("segment")).toString());
            // byMap[key] makes the entry at the first subject that has the map. Subjects are
            // visited in study order, so their indices ascend, and std::map later yields the maps
            // sorted by seed and then segment.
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
    // The study has subjects and they are of one kind by now, so no surface subject means all are
    // NIfTI runs.
    const bool volumes = surfaceSubjects == 0;

    // The images and tables are written below the staging path first. publish() comes after the
    // last of them, and an error returns before it.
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
    QStringList designFiles;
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
                // The values are copied out before the first map is moved into surfaceForm, after
                // which read no longer holds it. That first map serves as the pattern for writing
                // the results.
                values.push_back(read.value()->values());
                if (!surfaceForm)
                    surfaceForm = std::move(read).value();
            }
        }
        // Taken after the loading loop has ended: a push_back that grows values moves its elements
        // and would leave earlier pointers dangling.
        std::vector<const std::vector<float> *> maps;
        for (const std::vector<float> &v : values)
            maps.push_back(&v);
        // Built anew for each seed and segment, because the subjects that have the map may differ,
        // and with them the groups and the design.
        core::Result<MapModels> models = mapModels(study, files.subjects, maps, records);
        if (!models)
            return failed(core::Error::plain(QStringLiteral("seed %1, %2: %3").arg(files.seed, files.segment, models.error().toString())));
        const QVector<core::maps::GroupDesign> &designs = models.value().designs;
        const QVector<std::vector<const std::vector<float> *>> &memberMaps = models.value().maps;
        if (!models.value().design.isEmpty()) {
            const QString designName = QStringLiteral("seed-%1_%2_design.csv").arg(exportnames::safePart(files.seed), files.segment);
            if (const core::Error unwritten = writeFileAtomically(stage.filePath(designName), models.value().design.toUtf8()); unwritten.isSet())
                return failed(unwritten);
            designFiles.append(designName);
        }
        for (int d = 0; d < designs.size(); ++d) {
            const core::maps::GroupDesign &design = designs.at(d);
            const std::vector<const std::vector<float> *> &members = memberMaps.at(d);
            const core::Result<core::maps::GroupMap> tested = core::maps::groupMap(members, design, grid, options);
            if (!tested)
                return failed(core::Error::plain(QStringLiteral("seed %1, %2, %3: %4").arg(files.seed, files.segment, design.name, tested.error().reason)));
            const core::maps::GroupMap &result = tested.value();
            // With seed PCC, segment rest and design all, the t map of a volume becomes
            // seed-PCC_rest_all_t.nii.gz, provided safePart leaves the seed as it is.
            const QString base = QStringLiteral("seed-%1_%2_%3").arg(exportnames::safePart(files.seed), files.segment, design.name);
            std::vector<std::pair<const char *, const std::vector<float> *>> outputs{
                {"t", &result.t}, {"p", &result.p}, {"q", &result.q}};
            // clusterP belongs to volumes, since surfaces are tested without a grid and form no
            // clusters.
            if (volumes)
                outputs.push_back({"clusterp", &result.clusterP});
            QJsonArray names;
            for (const auto &[suffix, data] : outputs) {
                const QString description = QStringLiteral("%1 of %2, seed %3, %4, %5 dof").arg(QLatin1String(suffix), design.name, files.seed, files.segment).arg(result.degreesOfFreedom);
                const QString stem = QStringLiteral("%1_%2").arg(base, QLatin1String(suffix));
                // Hides the outer written: in this loop it lists the files of one image, and a
                // surface image may come as more than one.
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
            QJsonObject entry{{QStringLiteral("seed"), files.seed},
                              {QStringLiteral("segment"), files.segment},
                              {QStringLiteral("model"), design.name},
                              {QStringLiteral("test"), result.f ? QStringLiteral("F") : QStringLiteral("t")},
                              {QStringLiteral("exchange"), design.exchange == tessela::glm::Exchange::SignFlips
                                                               ? QStringLiteral("sign_flips")
                                                               : QStringLiteral("permutations")},
                              {QStringLiteral("subjects"), int(members.size())},
                              {QStringLiteral("degrees_of_freedom"), result.degreesOfFreedom}};
            if (result.f)
                entry.insert(QStringLiteral("effect_degrees_of_freedom"), result.effectDegrees);
            // A surface entry is complete here; the continue skips the cluster table, which exists
            // for volumes.
            if (!volumes) {
                entry.insert(QStringLiteral("points"), double(result.tested));
                entry.insert(QStringLiteral("files"), names);
                written.append(entry);
                continue;
            }
            // The header is written even when no cluster was found, so a volume design has its
            // table either way. Clusters are numbered from 1, and the nine fields must keep the
            // order of the header.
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
            entry.insert(QStringLiteral("voxels"), double(result.tested));
            entry.insert(QStringLiteral("files"), names);
            written.append(entry);
        }
    }
    // Comes before the summary, so the returned record speaks of files that are in place.
    if (const core::Error unpublished = staging.publish(); unpublished.isSet())
        return failed(unpublished);
    summary->insert(QStringLiteral("folder"), Folder);
    const ModelChoice &model = study.statistics.model;
    if (model.given && !model.within) {
        // Ties a contrast's name as the study writes it to the form found in the entries' model
        // field and the file names.
        QJsonArray contrasts;
        for (const core::ModelContrast &contrast : model.contrasts)
            contrasts.append(QJsonObject{{QStringLiteral("name"), contrast.name},
                                         {QStringLiteral("model"), exportnames::safePart(contrast.name)},
                                         {QStringLiteral("weights"), weightsToJson(contrast)},
                                         {QStringLiteral("test"), contrast.f ? QStringLiteral("F") : QStringLiteral("t")}});
        summary->insert(QStringLiteral("contrasts"), contrasts);
        summary->insert(QStringLiteral("designs"), QJsonArray::fromStringList(designFiles));
        summary->insert(QStringLiteral("permutation_scheme"),
                        QStringLiteral("Freedman-Lane: the maps' residuals after the nuisance (the part of the design a "
                                       "contrast does not test) permuted, or sign-flipped, the nuisance fit added back "
                                       "and the whole design fitted again"));
    } else if (model.given) {
        summary->insert(QStringLiteral("model"), QStringLiteral("the study's model is within subjects; the group maps "
                                                                "are the one-sample maps of every subject"));
    }
    // The cluster threshold, connectivity, permutations and seed are left out for surfaces, where
    // no clusters are formed.
    if (!volumes) {
        summary->insert(QStringLiteral("clusters"), QStringLiteral("none: surface maps carry no mesh to connect their vertices"));
        summary->insert(QStringLiteral("maps"), written);
        return record;
    }
    summary->insert(QStringLiteral("cluster_forming_threshold"), choice.clusterThreshold);
    summary->insert(QStringLiteral("connectivity"), QStringLiteral("26 (faces, edges and corners)"));
    summary->insert(QStringLiteral("cluster_mass"), QStringLiteral("sum over the cluster's voxels of |t| (F for an F contrast) minus the threshold"));
    summary->insert(QStringLiteral("permutations"), choice.permutations);
    summary->insert(QStringLiteral("seed"), double(choice.seed));
    summary->insert(QStringLiteral("maps"), written);
    return record;
}

} // namespace batch
