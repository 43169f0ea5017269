#include "tools/batch/groupstatistics.h"

#include "tools/batch/groupfigure.h"
#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"

#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/groupstatistics.h"
#include "tessela/csv.h"
#include "tessela/threads.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

#include <cmath>
#include <utility>

namespace batch {
namespace {

const QString Folder = QStringLiteral("group-statistics");
const QString EdgesFile = QStringLiteral("edges.csv");
const QString ComponentsFile = QStringLiteral("components.csv");
const QString FeaturesFile = QStringLiteral("features.csv");

QString cell(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(value, 'g', 6);
}

QString row(const QStringList &cells)
{
    QStringList fields;
    for (const QString &text : cells)
        fields.append(core::csvField(text));
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

QString directionName(int direction)
{
    return direction > 0 ? QStringLiteral("first_greater") : QStringLiteral("second_greater");
}

// "connectivity.csv" -> "run", "connectivity_2_Task.csv" -> "2_Task".
QString segmentOf(const QString &file)
{
    QString base = QFileInfo(file).completeBaseName();
    const QString prefix = QStringLiteral("connectivity_");
    return base.startsWith(prefix) ? base.mid(prefix.size()) : QStringLiteral("run");
}

QStringList seedLabels(const QJsonObject &record)
{
    QStringList labels;
    for (const QJsonValue &seed : record.value(QLatin1String("seeds")).toArray())
        labels.append(seed.toObject().value(QLatin1String("label")).toString());
    return labels;
}

// The subjects of the two groups, in study order, with their matrices read
// from their folders; the features are those every one of them computed, in
// the first one's order.
core::Result<core::GroupComparison> gather(const Study &study, const QString &outDir,
                                           const QVector<QJsonObject> &records)
{
    core::GroupComparison comparison;
    const GroupStatisticsChoice &choice = study.statistics;
    comparison.groups = choice.groups;
    comparison.parameters = choice.parameters;
    if (!study.subjects.isEmpty())
        comparison.featureParameters = study.subjects.first().analysis.featureParameters;
    for (int s = 0; s < study.subjects.size(); ++s) {
        if (choice.membership.value(s, -1) < 0)
            continue;
        const StudySubject &plan = study.subjects.at(s);
        const QJsonObject &record = records.at(s);
        const QJsonObject outputs = record.value(QLatin1String("outputs")).toObject();
        core::GroupSubject member;
        member.name = plan.name;
        member.group = choice.membership.at(s);
        member.nodeLabels = seedLabels(record);
        for (const QJsonValue &file : outputs.value(QLatin1String("connectivity")).toArray()) {
            member.segments.append(segmentOf(file.toString()));
            core::Result<Eigen::MatrixXf> matrix =
                readMatrixFile(QDir(outDir).filePath(plan.folder + QLatin1Char('/') + file.toString()));
            if (!matrix)
                return core::Error::plain(QStringLiteral("%1: %2").arg(plan.name, matrix.error().toString()));
            member.matrices.append(std::move(matrix).value());
        }
        QStringList features;
        for (const QJsonValue &key : record.value(QLatin1String("settings")).toObject().value(QLatin1String("features")).toArray())
            features.append(key.toString());
        if (comparison.subjects.isEmpty()) {
            comparison.features = features;
        } else {
            for (int k = comparison.features.size() - 1; k >= 0; --k) {
                if (!features.contains(comparison.features.at(k)))
                    comparison.features.removeAt(k);
            }
        }
        comparison.subjects.append(member);
    }
    return comparison;
}

core::Error writeText(const QDir &folder, const QString &name, const QByteArray &bytes)
{
    const core::Error failed = writeFileAtomically(folder.filePath(name), bytes);
    return failed.isSet() ? core::Error::plain(QStringLiteral("group statistics: ") + failed.toString()) : failed;
}

} // namespace

QString groupStatisticsFolder()
{
    return Folder;
}

core::Error removeGroupStatistics(const QString &outDir)
{
    const QString path = QDir(outDir).filePath(Folder);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return core::Error();
    const auto refuse = [&](const QString &why) {
        return core::Error::inFile(QDir::toNativeSeparators(path),
                                   QStringLiteral("%1; it is left as it is (move it away, or choose another output "
                                                  "folder)")
                                       .arg(why));
    };
    if (info.isSymLink() || !info.isDir())
        return refuse(QStringLiteral("a link or file stands where the tool writes its group statistics"));
    if (!QFileInfo(QDir(path).filePath(folderMarker())).isFile())
        return refuse(QStringLiteral("a folder the tool did not write (it holds no %1)").arg(folderMarker()));
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        const bool own = !entry.isSymLink() && entry.isFile()
                         && (entry.fileName() == folderMarker() || entry.suffix() == QLatin1String("csv")
                             || entry.suffix() == QLatin1String("svg"));
        if (!own)
            return refuse(QStringLiteral("holds %1, which the tool did not write").arg(entry.fileName()));
    }
    if (!QDir(path).removeRecursively())
        return core::Error::inFile(QDir::toNativeSeparators(path), QStringLiteral("cannot be removed"));
    return core::Error();
}

core::Result<QJsonObject> runGroupStatistics(const Study &study, const QString &outDir,
                                             const QVector<QJsonObject> &records, int threads)
{
    const GroupStatisticsChoice &choice = study.statistics;
    core::Result<core::GroupComparison> gathered = gather(study, outDir, records);
    if (!gathered)
        return gathered.error();
    core::GroupComparison &comparison = gathered.value();
    const auto failed = [](const core::Error &why) {
        return core::Error::plain(QStringLiteral("group statistics: ") + why.toString());
    };

    StagingFolder staging(outDir, Folder);
    if (!staging.isValid())
        return failed(staging.error());
    const QDir stage(staging.path());

    // The permutations run on this thread and the budget's others; the
    // subjects' jobs are done by now.
    threads = qMax(1, threads);
    tessela::setExtraThreadBudget(threads - 1);
    struct BudgetReset
    {
        ~BudgetReset() { tessela::setExtraThreadBudget(-1); }
    } budgetReset;
    comparison.threads = threads;
    const core::Result<core::GroupStatistics> compared = core::compareGroups(comparison);
    if (!compared)
        return failed(compared.error());
    const core::GroupStatistics &statistics = compared.value();
    const core::GroupStatisticsParameters &parameters = choice.parameters;
    const QStringList &labels = statistics.nodeLabels;

    QString edges = row({QStringLiteral("segment"), QStringLiteral("i"), QStringLiteral("j"), QStringLiteral("node_i"),
                         QStringLiteral("node_j"), QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("q")});
    QString components = row({QStringLiteral("segment"), QStringLiteral("component"), QStringLiteral("direction"),
                              QStringLiteral("edges"), QStringLiteral("nodes"), QStringLiteral("p"),
                              QStringLiteral("significant"), QStringLiteral("matrix")});
    const QString meanFirst = QStringLiteral("mean_") + choice.groups.value(0);
    const QString meanSecond = QStringLiteral("mean_") + choice.groups.value(1);
    QString features = row({QStringLiteral("segment"), QStringLiteral("feature"), QStringLiteral("node"), meanFirst,
                            meanSecond, QStringLiteral("difference"), QStringLiteral("p"), QStringLiteral("q"),
                            QStringLiteral("significant")});
    QJsonArray segments;
    QStringList files{EdgesFile, ComponentsFile, FeaturesFile};

    for (const core::SegmentStatistics &tested : statistics.segments) {
        const QString &segment = tested.segment;
        for (const core::EdgeTest &edge : tested.edges)
            edges += row({segment, QString::number(edge.i), QString::number(edge.j), labels.at(edge.i),
                          labels.at(edge.j), cell(double(edge.t)), cell(edge.p), cell(edge.q)});

        CircularFigure figure;
        figure.title = QStringLiteral("%1 vs %2, %3: components with p < %4")
                           .arg(choice.groups.value(0), choice.groups.value(1), segment)
                           .arg(parameters.alpha);
        figure.labels = labels;
        figure.groups = choice.groups;
        figure.threshold = parameters.threshold;
        figure.alpha = parameters.alpha;
        figure.t = tested.t;
        QJsonArray found;
        for (int c = 0; c < tested.components.size(); ++c) {
            const core::ComponentTest &test = tested.components.at(c);
            const tessela::groupstats::Component &component = test.component;
            QString matrixFile;
            if (test.significant) {
                matrixFile = QStringLiteral("component_%1_%2.csv").arg(exportnames::safePart(segment)).arg(c + 1);
                const std::string text = tessela::csv::format(core::componentMatrix(component, tested.t));
                if (const core::Error refused = writeText(stage, matrixFile, QByteArray::fromStdString(text));
                    refused.isSet())
                    return refused;
                files.append(matrixFile);
                figure.components.push_back(component);
                found.append(QJsonObject{{"component", c + 1},
                                         {"direction", directionName(component.direction)},
                                         {"edges", int(component.edges.size())},
                                         {"nodes", QJsonArray::fromStringList(test.nodes)},
                                         {"p", component.p},
                                         {"matrix", Folder + QLatin1Char('/') + matrixFile}});
            }
            components += row({segment, QString::number(c + 1), directionName(component.direction),
                               QString::number(component.edges.size()), test.nodes.join(QLatin1Char(';')),
                               cell(component.p), test.significant ? QStringLiteral("true") : QStringLiteral("false"),
                               matrixFile});
        }
        const QString figureFile = QStringLiteral("components_%1.svg").arg(exportnames::safePart(segment));
        if (const core::Error refused = writeText(stage, figureFile, circularFigureSvg(figure)); refused.isSet())
            return refused;
        files.append(figureFile);

        QJsonArray significantFeatures;
        for (const core::FeatureTest &test : tested.features) {
            features += row({segment, test.feature, test.node, cell(test.meanFirst), cell(test.meanSecond),
                             cell(test.difference), cell(test.p), cell(test.q),
                             test.significant ? QStringLiteral("true") : QStringLiteral("false")});
            if (test.significant) {
                QJsonObject entry{{"feature", test.feature}, {"difference", test.difference}, {"p", test.p},
                                  {"q", test.q}};
                if (!test.node.isEmpty())
                    entry.insert(QStringLiteral("node"), test.node);
                significantFeatures.append(entry);
            }
        }
        segments.append(QJsonObject{{"segment", segment},
                                    {"supra_threshold_edges", tested.supraThreshold},
                                    {"components", int(tested.components.size())},
                                    {"significant_components", found},
                                    {"figure", Folder + QLatin1Char('/') + figureFile},
                                    {"significant_features", significantFeatures}});
    }

    for (const auto &[file, text] : {std::pair{EdgesFile, &edges}, {ComponentsFile, &components}, {FeaturesFile, &features}}) {
        if (const core::Error refused = writeText(stage, file, text->toUtf8()); refused.isSet())
            return refused;
    }
    if (const core::Error refused = staging.publish(); refused.isSet())
        return failed(refused);

    QJsonObject record = groupStatisticsToJson(choice, [&] {
        QStringList all;
        for (const StudySubject &plan : study.subjects)
            all.append(plan.name);
        return all;
    }());
    record.insert(QStringLiteral("folder"), Folder);
    QJsonArray listed;
    for (const QString &file : qAsConst(files))
        listed.append(Folder + QLatin1Char('/') + file);
    record.insert(QStringLiteral("files"), listed);
    record.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(statistics.subjects));
    record.insert(QStringLiteral("features"), QJsonArray::fromStringList(statistics.features));
    record.insert(QStringLiteral("t"), QStringLiteral("Student's two-sample t, pooled variance"));
    record.insert(QStringLiteral("component_size"), QStringLiteral("edges"));
    record.insert(QStringLiteral("segments"), segments);
    return record;
}

} // namespace batch
