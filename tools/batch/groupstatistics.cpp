#include "tools/batch/groupstatistics.h"

#include "tools/batch/groupfigure.h"
#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"

#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/graphfeatures.h"
#include "tessela/csv.h"
#include "tessela/groupstats.h"
#include "tessela/threads.h"

#include <QDir>
#include <QHash>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <vector>

namespace batch {
namespace {

using tessela::groupstats::Component;

const QString Folder = QStringLiteral("group-statistics");
const QString EdgesFile = QStringLiteral("edges.csv");
const QString ComponentsFile = QStringLiteral("components.csv");
const QString FeaturesFile = QStringLiteral("features.csv");

// A subject taking part, with its matrices in segment order.
struct Member
{
    QString name;
    bool first = false;
    QVector<Eigen::MatrixXf> matrices;
};

// What every member shares: the regions, the segments and the features.
struct Design
{
    QVector<Member> members;
    QStringList labels;   // the seeds' labels
    QStringList segments; // "run", or "<index>_<condition>" per interval, as the matrix files are named
    QStringList features; // computed for every member, in the first member's order
    tessela::FeatureParameters parameters; // the study's, the same for every member
};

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

bool gather(const Study &study, const QString &outDir, const QVector<QJsonObject> &records, Design *design,
            QStringList *errors)
{
    const GroupStatisticsChoice &choice = study.statistics;
    if (!study.subjects.isEmpty())
        design->parameters = study.subjects.first().analysis.featureParameters;
    QString firstName;
    for (int s = 0; s < study.subjects.size(); ++s) {
        if (choice.membership.value(s, -1) < 0)
            continue;
        const StudySubject &plan = study.subjects.at(s);
        const QJsonObject &record = records.at(s);
        const QJsonObject outputs = record.value(QLatin1String("outputs")).toObject();
        QStringList segments;
        Member member{plan.name, choice.membership.at(s) == 0, {}};
        for (const QJsonValue &file : outputs.value(QLatin1String("connectivity")).toArray()) {
            segments.append(segmentOf(file.toString()));
            Eigen::MatrixXf matrix;
            QString error;
            if (!readMatrixFile(QDir(outDir).filePath(plan.folder + QLatin1Char('/') + file.toString()), &matrix,
                                &error)) {
                errors->append(QStringLiteral("%1: %2").arg(plan.name, error));
                return false;
            }
            member.matrices.append(matrix);
        }
        QStringList features;
        for (const QJsonValue &key : record.value(QLatin1String("settings")).toObject().value(QLatin1String("features")).toArray())
            features.append(key.toString());
        const QStringList labels = seedLabels(record);
        if (design->members.isEmpty()) {
            firstName = plan.name;
            design->labels = labels;
            design->segments = segments;
            design->features = features;
        } else if (labels != design->labels) {
            errors->append(QStringLiteral("group statistics: %1 has the seeds %2, %3 has %4; the tests compare the "
                                          "same regions in every subject")
                               .arg(plan.name, labels.join(QStringLiteral(", ")), firstName,
                                    design->labels.join(QStringLiteral(", "))));
            return false;
        } else if (segments != design->segments) {
            errors->append(QStringLiteral("group statistics: %1 has the segments %2, %3 has %4; the tests compare "
                                          "segment by segment, so every subject needs the same ones")
                               .arg(plan.name, segments.join(QStringLiteral(", ")), firstName,
                                    design->segments.join(QStringLiteral(", "))));
            return false;
        } else {
            for (int k = design->features.size() - 1; k >= 0; --k) {
                if (!features.contains(design->features.at(k)))
                    design->features.removeAt(k);
            }
        }
        design->members.append(member);
    }
    return true;
}

// The rows of one segment's feature tests, and the significant ones for the record.
struct FeatureTests
{
    QString rows;
    QJsonArray significant;
};

FeatureTests testFeatures(const Design &design, int segment, const GroupStatisticsChoice &choice)
{
    FeatureTests out;
    const auto members = Eigen::Index(design.members.size());
    std::vector<bool> first;
    for (const Member &member : design.members)
        first.push_back(member.first);
    const auto add = [&](const QString &feature, const QString &node, const Eigen::VectorXd &values,
                         const tessela::groupstats::PermutationTest &test, size_t column) {
        // The means of the subjects that have the value; a subject without
        // it (a segment left empty) leaves the test itself NaN.
        double sum[2] = {0, 0};
        double count[2] = {0, 0};
        for (Eigen::Index m = 0; m < values.size(); ++m) {
            if (std::isnan(values[m]))
                continue;
            sum[first[size_t(m)] ? 0 : 1] += values[m];
            ++count[first[size_t(m)] ? 0 : 1];
        }
        const bool significant = test.q[column] < choice.fdrQ;
        out.rows += row({design.segments.at(segment), feature, node, cell(sum[0] / count[0]), cell(sum[1] / count[1]),
                         cell(test.difference[column]), cell(test.p[column]), cell(test.q[column]),
                         significant ? QStringLiteral("true") : QStringLiteral("false")});
        if (significant) {
            QJsonObject entry{{"feature", feature}, {"difference", test.difference[column]}, {"p", test.p[column]},
                              {"q", test.q[column]}};
            if (!node.isEmpty())
                entry.insert(QStringLiteral("node"), node);
            out.significant.append(entry);
        }
    };

    // The features of the graph form one family (each of the named values of
    // one with several, such as small_world:sigma, a test of its own); each
    // feature per node another. Per-level features are not tested: their
    // levels differ from subject to subject.
    struct GlobalValue
    {
        QString key;
        int index;
    };
    QVector<GlobalValue> parts;
    QStringList globals;
    for (const QString &key : design.features) {
        const tessela::Feature *feature = graphfeatures::featureOf(key);
        if (!feature || feature->kind != tessela::FeatureKind::Global)
            continue;
        const QStringList names = graphfeatures::valueNames(key);
        for (int v = 0; v < std::max(1, int(names.size())); ++v) {
            parts.append(GlobalValue{key, v});
            globals.append(names.isEmpty() ? key : key + QLatin1Char(':') + names.at(v));
        }
    }
    Eigen::MatrixXd global(members, Eigen::Index(globals.size()));
    for (Eigen::Index m = 0; m < members; ++m) {
        const QVector<Eigen::MatrixXf> one{design.members.at(int(m)).matrices.at(segment)};
        QHash<QString, QVector<float>> computed;
        for (int g = 0; g < parts.size(); ++g) {
            const QString &key = parts.at(g).key;
            if (!computed.contains(key))
                computed.insert(key, graphfeatures::values(key, one, {}, design.parameters).value(0));
            global(m, g) = double(computed.value(key).value(parts.at(g).index, NAN));
        }
    }
    if (!globals.isEmpty()) {
        const auto test = tessela::groupstats::permutation_test(global, first, choice.permutations,
                                                                std::uint64_t(choice.seed));
        for (int g = 0; g < globals.size(); ++g)
            add(globals.at(g), QString(), global.col(g), test, size_t(g));
    }
    for (const QString &key : design.features) {
        const tessela::Feature *feature = graphfeatures::featureOf(key);
        if (!feature || feature->kind != tessela::FeatureKind::PerNode)
            continue;
        const auto n = Eigen::Index(design.labels.size());
        Eigen::MatrixXd values(members, n);
        for (Eigen::Index m = 0; m < members; ++m) {
            const FeatureValues computed =
                graphfeatures::values(key, {design.members.at(int(m)).matrices.at(segment)}, {}, design.parameters);
            const QVector<float> nodes = computed.value(0);
            for (Eigen::Index k = 0; k < n; ++k)
                values(m, k) = k < nodes.size() ? double(nodes.at(int(k))) : NAN;
        }
        const auto test = tessela::groupstats::permutation_test(values, first, choice.permutations,
                                                                std::uint64_t(choice.seed));
        for (Eigen::Index k = 0; k < n; ++k)
            add(key, design.labels.at(int(k)), values.col(k), test, size_t(k));
    }
    return out;
}

// The component's edges with their t, 0 elsewhere.
Eigen::MatrixXf componentMatrix(const Component &component, const Eigen::MatrixXf &t)
{
    Eigen::MatrixXf matrix = Eigen::MatrixXf::Zero(t.rows(), t.cols());
    for (const auto &[i, j] : component.edges)
        matrix(i, j) = matrix(j, i) = t(i, j);
    return matrix;
}

bool writeText(const QDir &folder, const QString &name, const QByteArray &bytes, QStringList *errors)
{
    QString error;
    if (writeFileAtomically(folder.filePath(name), bytes, &error))
        return true;
    errors->append(QStringLiteral("group statistics: ") + error);
    return false;
}

} // namespace

QString groupStatisticsFolder()
{
    return Folder;
}

bool removeGroupStatistics(const QString &outDir, QString *error)
{
    const QString path = QDir(outDir).filePath(Folder);
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return true;
    const auto refuse = [&](const QString &why) {
        *error = QStringLiteral("%1: %2; it is left as it is (move it away, or choose another output folder)")
                     .arg(QDir::toNativeSeparators(path), why);
        return false;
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
    if (!QDir(path).removeRecursively()) {
        *error = QStringLiteral("%1: cannot be removed").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

bool runGroupStatistics(const Study &study, const QString &outDir, const QVector<QJsonObject> &records, int threads,
                        QJsonObject *summary, QStringList *errors)
{
    const GroupStatisticsChoice &choice = study.statistics;
    Design design;
    if (!gather(study, outDir, records, &design, errors))
        return false;
    const int n = int(design.labels.size());
    std::vector<Eigen::MatrixXf> matrices;
    std::vector<bool> first;
    QStringList names;
    for (const Member &member : qAsConst(design.members)) {
        first.push_back(member.first);
        names.append(member.name);
    }

    StagingFolder staging(outDir, Folder);
    if (!staging.isValid()) {
        errors->append(QStringLiteral("group statistics: ") + staging.errorString());
        return false;
    }
    const QDir stage(staging.path());

    // The permutations run on this thread and the budget's others; the
    // subjects' jobs are done by now.
    threads = qMax(1, threads);
    tessela::setExtraThreadBudget(threads - 1);
    struct BudgetReset
    {
        ~BudgetReset() { tessela::setExtraThreadBudget(-1); }
    } budgetReset;
    tessela::groupstats::NbsOptions options;
    options.threshold = choice.threshold;
    options.permutations = choice.permutations;
    options.alpha = choice.alpha;
    options.tail = choice.tail;
    options.seed = std::uint64_t(choice.seed);
    options.threads = threads;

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

    for (int s = 0; s < design.segments.size(); ++s) {
        const QString segment = design.segments.at(s);
        matrices.clear();
        for (const Member &member : qAsConst(design.members))
            matrices.push_back(member.matrices.at(s));
        const tessela::groupstats::NbsResult result = tessela::groupstats::nbs(matrices, first, options);
        if (!result.error.empty()) {
            errors->append(QStringLiteral("group statistics: segment %1: %2")
                               .arg(segment, QString::fromStdString(result.error)));
            return false;
        }

        std::vector<double> edgeP;
        for (int j = 1; j < n; ++j)
            for (int i = 0; i < j; ++i)
                edgeP.push_back(double(result.p(i, j)));
        const std::vector<double> edgeQ = tessela::groupstats::fdr(edgeP);
        int supra = 0;
        size_t e = 0;
        for (int j = 1; j < n; ++j) {
            for (int i = 0; i < j; ++i, ++e) {
                const float t = result.t(i, j);
                supra += std::abs(t) > choice.threshold;
                edges += row({segment, QString::number(i), QString::number(j), design.labels.at(i), design.labels.at(j),
                              cell(double(t)), cell(edgeP[e]), cell(edgeQ[e])});
            }
        }

        CircularFigure figure;
        figure.title = QStringLiteral("%1 vs %2, %3: components with p < %4")
                           .arg(choice.groups.value(0), choice.groups.value(1), segment)
                           .arg(choice.alpha);
        figure.labels = design.labels;
        figure.groups = choice.groups;
        figure.threshold = choice.threshold;
        figure.alpha = choice.alpha;
        figure.t = result.t;
        QJsonArray found;
        for (size_t c = 0; c < result.components.size(); ++c) {
            const Component &component = result.components[c];
            const bool significant = component.p < choice.alpha;
            QStringList nodes;
            for (const int node : component.nodes)
                nodes.append(design.labels.at(node));
            QString matrixFile;
            if (significant) {
                matrixFile = QStringLiteral("component_%1_%2.csv").arg(exportnames::safePart(segment)).arg(c + 1);
                const std::string text = tessela::csv::format(componentMatrix(component, result.t));
                if (!writeText(stage, matrixFile, QByteArray::fromStdString(text), errors))
                    return false;
                files.append(matrixFile);
                figure.components.push_back(component);
                found.append(QJsonObject{{"component", int(c + 1)},
                                         {"direction", directionName(component.direction)},
                                         {"edges", int(component.edges.size())},
                                         {"nodes", QJsonArray::fromStringList(nodes)},
                                         {"p", component.p},
                                         {"matrix", Folder + QLatin1Char('/') + matrixFile}});
            }
            components += row({segment, QString::number(c + 1), directionName(component.direction),
                               QString::number(component.edges.size()), nodes.join(QLatin1Char(';')), cell(component.p),
                               significant ? QStringLiteral("true") : QStringLiteral("false"), matrixFile});
        }
        const QString figureFile = QStringLiteral("components_%1.svg").arg(exportnames::safePart(segment));
        if (!writeText(stage, figureFile, circularFigureSvg(figure), errors))
            return false;
        files.append(figureFile);

        const FeatureTests tests = testFeatures(design, s, choice);
        features += tests.rows;
        segments.append(QJsonObject{{"segment", segment},
                                    {"supra_threshold_edges", supra},
                                    {"components", int(result.components.size())},
                                    {"significant_components", found},
                                    {"figure", Folder + QLatin1Char('/') + figureFile},
                                    {"significant_features", tests.significant}});
    }

    if (!writeText(stage, EdgesFile, edges.toUtf8(), errors) || !writeText(stage, ComponentsFile, components.toUtf8(), errors)
        || !writeText(stage, FeaturesFile, features.toUtf8(), errors))
        return false;
    QString error;
    if (!staging.publish(&error)) {
        errors->append(QStringLiteral("group statistics: ") + error);
        return false;
    }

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
    record.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(names));
    record.insert(QStringLiteral("features"), QJsonArray::fromStringList(design.features));
    record.insert(QStringLiteral("t"), QStringLiteral("Student's two-sample t, pooled variance"));
    record.insert(QStringLiteral("component_size"), QStringLiteral("edges"));
    record.insert(QStringLiteral("segments"), segments);
    *summary = record;
    return true;
}

} // namespace batch
