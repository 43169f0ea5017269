/*
 * Tests a study's connectivity matrices and graph features across subjects, then writes the
 * results as CSV tables, SVG figures and a JSON record. runGroupStatistics picks one of three
 * tests: two-group or one-group comparison, a model between subjects, or a model within
 * participants. Each reads the subjects' matrix files from their output folders, hands them to the
 * core library and returns a Tested. One shared loop then turns that into files in a staging
 * folder, which is published only once they are all written. The records must stand in the order
 * of the study's subjects, since both are read by the same index. removeGroupStatistics clears an
 * earlier run's folder and is a separate step that runGroupStatistics does not take itself.
 */
#include "tools/batch/groupstatistics.h"

#include "tools/batch/digest.h"
#include "tools/batch/groupfigure.h"
#include "tools/batch/messagetext.h"
#include "tools/batch/outputfolder.h"
#include "tools/batch/outputs.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/subjectjob.h"

#include "core/csvwriters.h"
#include "core/exportnames.h"
#include "core/groupmodel.h"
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

// Serves both as the folder's name under OUT and as the prefix of the paths in the JSON record, so
// the two cannot drift apart.
const QString Folder = QStringLiteral("group-statistics");
const QString EdgesFile = QStringLiteral("edges.csv");
const QString ComponentsFile = QStringLiteral("components.csv");
const QString FeaturesFile = QStringLiteral("features.csv");
const QString DesignFile = QStringLiteral("design.csv");
const QString Reference = QStringLiteral("Winkler, Ridgway, Webster, Smith and Nichols (2014), Permutation inference "
                                         "for the general linear model, NeuroImage 92:381-397; Freedman and Lane "
                                         "(1983), J Bus Econ Stat 1:292-298");

// Formats a number for a table with six significant digits: 0.0123456789 becomes 0.0123457 and
// 1234567 becomes 1.23457e+06. Values that are not finite get fixed spellings, so a test without a
// result still fills its column.
QString cell(double value)
{
    if (std::isnan(value))
        return QStringLiteral("nan");
    if (std::isinf(value))
        return value > 0 ? QStringLiteral("inf") : QStringLiteral("-inf");
    return QString::number(value, 'g', 6);
}

// Joins the cells into one CSV line. The line feed is part of the result, so tables are built by
// plain appending, header first.
QString row(const QStringList &cells)
{
    QStringList fields;
    for (const QString &text : cells)
        fields.append(core::csvField(text));
    return fields.join(QLatin1Char(',')) + QLatin1Char('\n');
}

// Zero counts as negative here; only values above zero are named positive.
QString directionName(int direction)
{
    return direction > 0 ? QStringLiteral("positive") : QStringLiteral("negative");
}

// "connectivity.csv" -> "run", "connectivity_2_Task.csv" -> "2_Task".
QString segmentOf(const QString &file)
{
    // completeBaseName drops only the last suffix, so a dot inside a segment's name survives:
    // "connectivity_1.5_Task.csv" gives "1.5_Task". A name without the prefix falls back to "run".
    QString base = QFileInfo(file).completeBaseName();
    const QString prefix = QStringLiteral("connectivity_");
    return base.startsWith(prefix) ? base.mid(prefix.size()) : QStringLiteral("run");
}

// The labels keep the order of the record's seeds. A seed without a label yields an empty string
// rather than being dropped, so positions still match the seeds; a record without seeds gives an
// empty list.
QStringList seedLabels(const QJsonObject &record)
{
    QStringList labels;
    for (const QJsonValue &seed : record.value(QLatin1String("seeds")).toArray())
        labels.append(seed.toObject().value(QLatin1String("label")).toString());
    return labels;
}

// Reads settings.features from the record. Missing keys read as empty JSON values, so such a
// record gives an empty list and, through commonFeatures, leaves no feature to test.
QStringList featuresOf(const QJsonObject &record)
{
    QStringList features;
    for (const QJsonValue &key :
         record.value(QLatin1String("settings")).toObject().value(QLatin1String("features")).toArray())
        features.append(key.toString());
    return features;
}

// A subject's result from its folder: its matrices, segment by segment.
core::Result<core::GroupSubject> readResult(const StudySubject &plan, const QJsonObject &record, const QString &outDir)
{
    core::GroupSubject result;
    result.name = plan.name;
    result.nodeLabels = seedLabels(record);
    const QJsonObject outputs = record.value(QLatin1String("outputs")).toObject();
    // The recorded file list drives the loop, so segments and matrices grow in step and the same
    // index in both means the same segment. The first unreadable file ends the reading, with the
    // subject's name put before the error.
    for (const QJsonValue &file : outputs.value(QLatin1String("connectivity")).toArray()) {
        result.segments.append(segmentOf(file.toString()));
        core::Result<Eigen::MatrixXf> matrix =
            readMatrixFile(QDir(outDir).filePath(plan.folder + QLatin1Char('/') + file.toString()));
        if (!matrix)
            return core::Error::plain(QStringLiteral("%1: %2").arg(plan.name, matrix.error().toString()));
        result.matrices.append(std::move(matrix).value());
    }
    return result;
}

// The features every one of the subjects computed, in the first one's order.
QStringList commonFeatures(const QVector<QJsonObject> &records, const QVector<int> &subjects)
{
    // The first subject's list is the starting point and each later subject can only shorten it:
    // A, B, C followed by C, A leaves A, C. No subjects at all leaves an empty list.
    QStringList features;
    for (int k = 0; k < subjects.size(); ++k) {
        const QStringList own = featuresOf(records.at(subjects.at(k)));
        if (k == 0) {
            features = own;
            continue;
        }
        // Walks backwards because removeAt shifts the later entries down; going forwards would
        // skip the entry after each one removed.
        for (int f = features.size() - 1; f >= 0; --f) {
            if (!own.contains(features.at(f)))
                features.removeAt(f);
        }
    }
    return features;
}

// What was tested, with what the record adds for its kind of design.
struct Tested
{
    // Holds the node labels, columns, contrasts and per-segment tests that runGroupStatistics
    // writes out, whichever of the three tests made them.
    core::GroupStatistics statistics;
    QString design;      // design.csv, for a design between subjects
    QJsonObject record;  // keys of study-results.json beyond the common ones
};

// The comparison without a model. Membership gives each subject a group number, and the design
// table is written here from those numbers, because the core call returns only the column names.
core::Result<Tested> testGroups(const Study &study, const QString &outDir, const QVector<QJsonObject> &records,
                                int threads)
{
    const GroupStatisticsChoice &choice = study.statistics;
    core::GroupComparison comparison;
    comparison.groups = choice.groups;
    comparison.parameters = choice.parameters;
    comparison.threads = threads;
    // The group call takes a single set of feature parameters, and the first subject's stands for
    // the whole study. The check for an empty list is needed because first() requires an element.
    if (!study.subjects.isEmpty())
        comparison.featureParameters = study.subjects.first().analysis.featureParameters;
    // Study indexes of the subjects that take part, so that the common features are sought among
    // them alone and a subject left out cannot remove a feature.
    QVector<int> members;
    for (int s = 0; s < study.subjects.size(); ++s) {
        // A negative number, or no entry for this subject, means it belongs to no compared group;
        // its files are not even read.
        if (choice.membership.value(s, -1) < 0)
            continue;
        core::Result<core::GroupSubject> result = readResult(study.subjects.at(s), records.at(s), outDir);
        if (!result)
            return result.error();
        result.value().group = choice.membership.at(s);
        comparison.subjects.append(std::move(result).value());
        members.append(s);
    }
    comparison.features = commonFeatures(records, members);
    core::Result<core::GroupStatistics> compared = core::compareGroups(comparison);
    if (!compared)
        return compared.error();
    Tested tested;
    tested.statistics = std::move(compared).value();
    tested.design = row(QStringList{QStringLiteral("subject")} + tested.statistics.columns);
    // Two cells follow the name: a constant 1 and an indicator of group 0. A subject of group 0
    // gets 1,1 and one of group 1 gets 1,0. They have to agree in number and order with the column
    // names in the header above.
    for (const core::GroupSubject &subject : qAsConst(comparison.subjects))
        tested.design += row({subject.name, QStringLiteral("1"), subject.group == 0 ? QStringLiteral("1") : QStringLiteral("0")});
    return tested;
}

// Every subject of the study takes part, and row s of the design matrix belongs to subject s. The
// design is built before any matrix is read, so a faulty table or recipe is reported early.
core::Result<Tested> testBetween(const Study &study, const QString &outDir, const QVector<QJsonObject> &records,
                                 int threads)
{
    const ModelChoice &model = study.statistics.model;
    QVector<int> all;
    QStringList names;
    for (int s = 0; s < study.subjects.size(); ++s) {
        all.append(s);
        names.append(study.subjects.at(s).name);
    }
    // Put before errors about the model so that they name the participants file; it stays empty
    // when the model uses none.
    const QString place = model.participantsPath.isEmpty()
                              ? QString()
                              : QDir::toNativeSeparators(model.participantsPath) + QStringLiteral(": ");
    const core::Result<QVector<core::ColumnValues>> values = modelValues(model, all, names, records);
    if (!values)
        return values.error();
    const core::Result<core::Design> design = core::buildDesign(model.recipe, values.value(), all.size());
    if (!design) {
        const QString why = design.error().toString();
        // An error that already names the participants file is passed on as it is, so the path
        // does not appear twice.
        return core::Error::plain(!place.isEmpty() && why.contains(model.participantsPath) ? why : place + why);
    }

    core::ModelTest test;
    test.columns = design.value().columns;
    test.design = design.value().matrix;
    test.contrasts = model.contrasts;
    test.exchange = model.exchange;
    test.parameters = study.statistics.parameters;
    test.threads = threads;
    if (!study.subjects.isEmpty())
        test.featureParameters = study.subjects.first().analysis.featureParameters;
    // Subjects are appended in study order with none skipped. Skipping one would pair the later
    // matrices with the wrong rows of the design.
    for (int s = 0; s < study.subjects.size(); ++s) {
        core::Result<core::GroupSubject> result = readResult(study.subjects.at(s), records.at(s), outDir);
        if (!result)
            return result.error();
        test.subjects.append(std::move(result).value());
    }
    test.features = commonFeatures(records, all);
    core::Result<core::GroupStatistics> statistics = core::testModel(test);
    if (!statistics)
        return core::Error::plain(place + statistics.error().toString());
    Tested tested;
    tested.statistics = std::move(statistics).value();
    tested.design = row(QStringList{QStringLiteral("subject")} + test.columns);
    for (int s = 0; s < test.subjects.size(); ++s) {
        QStringList cells{test.subjects.at(s).name};
        // Fifteen significant digits instead of the six used for results, so that the written
        // design stays close to the one fitted.
        for (Eigen::Index c = 0; c < test.design.cols(); ++c)
            cells.append(QString::number(test.design(s, c), 'g', 15));
        tested.design += row(cells);
    }
    return tested;
}

// Compares conditions within participants. The conditions are either segments of one result or
// whole results of the same participant; the core call averages per participant and condition and
// reports the counts through averages. The design text stays empty, so no design.csv is written.
core::Result<Tested> testWithinSubjects(const Study &study, const QString &outDir, const QVector<QJsonObject> &records,
                                        int threads)
{
    const ModelChoice &model = study.statistics.model;
    core::WithinTest test;
    // This one key decides the factor, which subjects are read and which averaging text goes into
    // the record. Any other key compares whole results.
    const bool bySegments = model.withinKey == QLatin1String("condition");
    test.factor = bySegments ? core::WithinFactor::Segments : core::WithinFactor::Subjects;
    test.conditions = model.conditions;
    test.contrasts = model.contrasts;
    test.parameters = study.statistics.parameters;
    test.threads = threads;
    if (!study.subjects.isEmpty())
        test.featureParameters = study.subjects.first().analysis.featureParameters;
    QVector<int> members;
    for (int s = 0; s < study.subjects.size(); ++s) {
        // Applies only when whole results are compared. With conditions by segment, a subject has
        // no condition of its own and must not be skipped for that.
        if (!bySegments && model.conditionOf.value(s).isEmpty())
            continue; // a visit the model does not compare
        core::Result<core::GroupSubject> result = readResult(study.subjects.at(s), records.at(s), outDir);
        if (!result)
            return result.error();
        core::WithinMember member;
        member.result = std::move(result).value();
        member.participant = model.participantOf.value(s);
        member.condition = model.conditionOf.value(s);
        // One entry per interval, in the record's order; an interval without a condition adds an
        // empty string, so the later ones keep their positions.
        for (const QJsonValue &interval : records.at(s).value(QLatin1String("intervals")).toArray())
            member.segmentConditions.append(interval.toObject().value(QLatin1String("condition")).toString());
        test.members.append(member);
        members.append(s);
    }
    test.features = commonFeatures(records, members);
    core::WithinAverages averages;
    core::Result<core::GroupStatistics> statistics = core::testWithin(test, &averages);
    if (!statistics)
        return statistics.error();
    Tested tested;
    tested.statistics = std::move(statistics).value();
    QJsonObject averaged;
    // Nested by participant, then condition, for example {"P1": {"rest": 2, "task": 3}}. The
    // counts are indexed in the order of test.conditions, which is why that list supplies the
    // keys.
    for (int p = 0; p < averages.participants.size(); ++p) {
        QJsonObject counts;
        for (int c = 0; c < test.conditions.size(); ++c)
            counts.insert(test.conditions.at(c), averages.segments.at(p).at(c));
        averaged.insert(averages.participants.at(p), counts);
    }
    tested.record.insert(QStringLiteral("averaged"), averaged);
    tested.record.insert(QStringLiteral("averaging"),
                         bySegments ? QStringLiteral("each participant's matrices (edge by edge) and graph features "
                                                     "averaged over its segments of each condition, segments left "
                                                     "empty aside; \"averaged\" counts the segments")
                                    : QStringLiteral("each participant's results of one condition averaged segment by "
                                                     "segment (matrices edge by edge, graph features value by value), "
                                                     "segments left empty aside; \"averaged\" counts the results of "
                                                     "the first segment"));
    return tested;
}

QString exchangeName(const core::ContrastTest &contrast)
{
    // Tested first because the restriction to blocks takes precedence over the kind of exchange in
    // the name that is recorded.
    if (contrast.withinBlocks)
        return QStringLiteral("permutations_within_participants");
    return contrast.exchange == tessela::glm::Exchange::SignFlips ? QStringLiteral("sign_flips")
                                                                   : QStringLiteral("permutations");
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

// Does nothing when there is no such folder. All entries are checked before anything is deleted,
// so a refusal leaves the folder exactly as it was.
core::Error removeGroupStatistics(const QString &outDir)
{
    const QString path = QDir(outDir).filePath(Folder);
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink is asked as well;
    // otherwise a broken link would pass for a free place.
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
    // The marker file identifies a folder as the tool's own. Without it even an empty folder is
    // refused.
    if (!QFileInfo(QDir(path).filePath(folderMarker())).isFile())
        return refuse(QStringLiteral("a folder the tool did not write (it holds no %1)").arg(folderMarker()));
    // Hidden and system entries are listed too, so that they also count as foreign files. The
    // iterator does not descend: a subfolder is itself an entry, fails the isFile test below and
    // causes a refusal.
    QDirIterator it(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        // Links are ruled out first because isFile is also true for a link to a file. The suffix
        // is compared with its case, so "notes.CSV" does not count as the tool's.
        const bool own = !entry.isSymLink() && entry.isFile()
                         && (entry.fileName() == folderMarker() || entry.suffix() == QLatin1String("csv")
                             || entry.suffix() == QLatin1String("svg"));
        if (!own)
            return refuse(QStringLiteral("holds %1, which the tool did not write").arg(entry.fileName()));
    }
    // Returns false if anything could not be deleted, and by then other files may already be gone.
    if (!QDir(path).removeRecursively())
        return core::Error::inFile(QDir::toNativeSeparators(path), QStringLiteral("cannot be removed"));
    return core::Error();
}

// Runs the chosen test, writes its files and returns the "group statistics" part of the results as
// JSON. An error before publish returns early, so a half-written set is not put in place.
core::Result<QJsonObject> runGroupStatistics(const Study &study, const QString &outDir,
                                             const QVector<QJsonObject> &records, int threads)
{
    const GroupStatisticsChoice &choice = study.statistics;
    // Adds the prefix to errors from the tests, staging and digest. Errors from writeText carry it
    // already and are returned unwrapped, or it would appear twice.
    const auto failed = [](const core::Error &why) {
        return core::Error::plain(QStringLiteral("group statistics: ") + why.toString());
    };

    // The permutations run on this thread and idle threads of the pool; the
    // subjects' jobs are done by now.
    threads = qMax(1, threads);
    // The within flag counts only when a model is given; without one the plain group comparison
    // runs whatever the flag says.
    const core::Result<Tested> done = !choice.model.given ? testGroups(study, outDir, records, threads)
                                      : choice.model.within ? testWithinSubjects(study, outDir, records, threads)
                                                            : testBetween(study, outDir, records, threads);
    if (!done)
        return failed(done.error());
    const Tested &tested = done.value();
    const core::GroupStatistics &statistics = tested.statistics;
    const core::GroupStatisticsParameters &parameters = choice.parameters;
    const QStringList &labels = statistics.nodeLabels;

    // The files are written to a folder aside, and the output folder gets its name only with
    // publish() below.
    StagingFolder staging(outDir, Folder);
    if (!staging.isValid())
        return failed(staging.error());
    const QDir stage(staging.path());

    // The header cells here and the cells appended in the loop match by position alone, so a
    // column added to one must be added to the other. The same holds for the two tables that
    // follow.
    QString edges = row({QStringLiteral("contrast"), QStringLiteral("segment"), QStringLiteral("i"), QStringLiteral("j"),
                         QStringLiteral("node_i"), QStringLiteral("node_j"), QStringLiteral("statistic"),
                         QStringLiteral("p"), QStringLiteral("q")});
    QString components = row({QStringLiteral("contrast"), QStringLiteral("segment"), QStringLiteral("component"),
                              QStringLiteral("direction"), QStringLiteral("edges"), QStringLiteral("intensity"),
                              QStringLiteral("nodes"), QStringLiteral("p"), QStringLiteral("significant"),
                              QStringLiteral("matrix")});
    QString features = row({QStringLiteral("contrast"), QStringLiteral("segment"), QStringLiteral("feature"),
                            QStringLiteral("node"), QStringLiteral("estimate"), QStringLiteral("statistic"),
                            QStringLiteral("p"), QStringLiteral("q"), QStringLiteral("significant")});
    QJsonArray segments;
    // Collects the names for the record's list of files; matrices and figures join as they are
    // written, so the order is tables first, then segment by segment.
    QStringList files{EdgesFile, ComponentsFile, FeaturesFile};
    if (!tested.design.isEmpty())
        files.append(DesignFile);

    // The segments know their contrast only by name, so this maps the name back to whether it is
    // an F contrast. A name not found reads as false, that is as t.
    QHash<QString, bool> isF;
    for (const core::ContrastTest &contrast : statistics.contrasts)
        isF.insert(contrast.contrast.name, contrast.contrast.f);
    for (const core::SegmentStatistics &segmentTests : statistics.segments) {
        const QString &contrast = segmentTests.contrast;
        const QString &segment = segmentTests.segment;
        // Used in file names only. The table cells and the record keep the contrast and segment
        // names unchanged.
        const QString part = exportnames::safePart(contrast) + QLatin1Char('_') + exportnames::safePart(segment);
        // edge.i and edge.j index the node labels directly and are written as they are, counted
        // from zero, unlike the component numbers, which start at one.
        for (const core::EdgeTest &edge : segmentTests.edges)
            edges += row({contrast, segment, QString::number(edge.i), QString::number(edge.j), labels.at(edge.i),
                          labels.at(edge.j), cell(double(edge.statistic)), cell(edge.p), cell(edge.q)});

        // The figure receives the significant components only, while its title, threshold and
        // labels are set in any case. It is written even when no component is significant.
        CircularFigure figure;
        figure.title = QStringLiteral("%1, %2: components with p < %3").arg(contrast, segment).arg(parameters.alpha);
        figure.labels = labels;
        figure.f = isF.value(contrast);
        figure.threshold = parameters.threshold;
        figure.alpha = parameters.alpha;
        figure.t = segmentTests.statistic;
        QJsonArray found;
        // Numbers count all components, not just the significant ones: if the first and third are
        // significant, the files end in _1 and _3 and agree with the component column of the
        // table.
        for (int c = 0; c < segmentTests.components.size(); ++c) {
            const core::ComponentTest &test = segmentTests.components.at(c);
            const tessela::groupstats::Component &component = test.component;
            // Stays empty for a component that is not significant, which leaves the last cell of
            // its row empty.
            QString matrixFile;
            if (test.significant) {
                matrixFile = QStringLiteral("component_%1_%2.csv").arg(part).arg(c + 1);
                const std::string text = tessela::csv::format(core::componentMatrix(component, segmentTests.statistic));
                if (const core::Error refused = writeText(stage, matrixFile, QByteArray::fromStdString(text));
                    refused.isSet())
                    return refused;
                files.append(matrixFile);
                figure.components.push_back(component);
                found.append(QJsonObject{{"component", c + 1},
                                         {"direction", directionName(component.direction)},
                                         {"edges", int(component.edges.size())},
                                         {"intensity", component.intensity},
                                         {"nodes", QJsonArray::fromStringList(test.nodes)},
                                         {"p", component.p},
                                         {"matrix", Folder + QLatin1Char('/') + matrixFile}});
            }
            // Each component gets a row, significant or not. Node names are joined by semicolons
            // so that they share one cell.
            components += row({contrast, segment, QString::number(c + 1), directionName(component.direction),
                               QString::number(component.edges.size()), cell(component.intensity),
                               test.nodes.join(QLatin1Char(';')), cell(component.p),
                               test.significant ? QStringLiteral("true") : QStringLiteral("false"), matrixFile});
        }
        const QString figureFile = QStringLiteral("components_%1.svg").arg(part);
        if (const core::Error refused = writeText(stage, figureFile, circularFigureSvg(figure)); refused.isSet())
            return refused;
        files.append(figureFile);

        QJsonArray significantFeatures;
        for (const core::FeatureTest &test : segmentTests.features) {
            features += row({contrast, segment, test.feature, test.node, cell(test.estimate), cell(test.statistic),
                             cell(test.p), cell(test.q),
                             test.significant ? QStringLiteral("true") : QStringLiteral("false")});
            if (test.significant) {
                QJsonObject entry{{"feature", test.feature}, {"statistic", test.statistic}, {"p", test.p},
                                  {"q", test.q}};
                // JSON has no notation for nan or infinity, so the key is left out instead; the
                // table still shows the value as text.
                if (std::isfinite(test.estimate))
                    entry.insert(QStringLiteral("estimate"), test.estimate);
                // A feature without a node leaves the key out here and has an empty cell in the
                // table.
                if (!test.node.isEmpty())
                    entry.insert(QStringLiteral("node"), test.node);
                significantFeatures.append(entry);
            }
        }
        // "components" counts them all, whereas "significant_components" lists just those with a
        // matrix file, so the two can differ in number.
        segments.append(QJsonObject{{"contrast", contrast},
                                    {"segment", segment},
                                    {"supra_threshold_edges", segmentTests.supraThreshold},
                                    {"components", int(segmentTests.components.size())},
                                    {"significant_components", found},
                                    {"figure", Folder + QLatin1Char('/') + figureFile},
                                    {"significant_features", significantFeatures}});
    }

    // The tables gather rows from all segments and can be written only after the loop.
    QVector<std::pair<QString, QString>> texts{{EdgesFile, edges}, {ComponentsFile, components}, {FeaturesFile, features}};
    if (!tested.design.isEmpty())
        texts.append({DesignFile, tested.design});
    for (const auto &[file, text] : qAsConst(texts)) {
        if (const core::Error refused = writeText(stage, file, text.toUtf8()); refused.isSet())
            return refused;
    }
    if (const core::Error refused = staging.publish(); refused.isSet())
        return failed(refused);

    // This part describes the choice and gets the names of all subjects in study order. The
    // "subjects" key inserted below instead lists those the statistics report as tested.
    QJsonObject record = groupStatisticsToJson(choice, [&] {
        QStringList all;
        for (const StudySubject &plan : study.subjects)
            all.append(plan.name);
        return all;
    }());
    record.insert(QStringLiteral("folder"), Folder);
    QJsonArray listed;
    // Paths are relative to the output folder and use forward slashes on every platform.
    for (const QString &file : qAsConst(files))
        listed.append(Folder + QLatin1Char('/') + file);
    record.insert(QStringLiteral("files"), listed);
    record.insert(QStringLiteral("subjects"), QJsonArray::fromStringList(statistics.subjects));
    record.insert(QStringLiteral("features"), QJsonArray::fromStringList(statistics.features));
    record.insert(QStringLiteral("columns"), QJsonArray::fromStringList(statistics.columns));
    QJsonArray contrasts;
    for (const core::ContrastTest &contrast : statistics.contrasts) {
        // The degrees of freedom are a pair, effect first and then error, for t contrasts as well
        // as F.
        contrasts.append(QJsonObject{{"name", contrast.contrast.name},
                                     {"weights", weightsToJson(contrast.contrast)},
                                     {"test", contrast.contrast.f ? QStringLiteral("F") : QStringLiteral("t")},
                                     {"exchange", exchangeName(contrast)},
                                     {"degrees_of_freedom", QJsonArray{contrast.effectDegrees, contrast.errorDegrees}}});
    }
    record.insert(QStringLiteral("contrasts"), contrasts);
    record.insert(QStringLiteral("permutation_scheme"),
                  QStringLiteral("Freedman-Lane: the residuals after the nuisance (the part of the design a contrast "
                                 "does not test) permuted, or sign-flipped, the nuisance fit added back and the whole "
                                 "design fitted again; the same permutations for every edge, feature and contrast"));
    record.insert(QStringLiteral("reference"), Reference);
    // Comes after the common keys because insert replaces an existing key: a value from the test
    // would win over a common one of the same name.
    for (auto it = tested.record.constBegin(); it != tested.record.constEnd(); ++it)
        record.insert(it.key(), it.value());
    if (choice.model.given && !choice.model.participantsPath.isEmpty()) {
        const core::Result<FileDigest> digest = sha256File(choice.model.participantsPath);
        if (!digest)
            return failed(digest.error());
        // The digest is taken from the resolved path, but the path recorded is the one given in
        // the study. The size becomes a double, JSON's number type here, exact up to 2^53 bytes.
        record.insert(QStringLiteral("participants"), QJsonObject{{"path", choice.model.participantsGiven},
                                                                  {"size", double(digest.value().size)},
                                                                  {"sha256", digest.value().sha256}});
    }
    record.insert(QStringLiteral("segments"), segments);
    return record;
}

} // namespace batch
