// Group statistics through the batch tool: two groups of generated subjects
// with and without a planted difference, the study file's group keys and
// their errors, and the split into --subject jobs and group.

#include "groupstudy.h"

#include "core/groupstatistics.h"
#include "tools/batch/studyfile.h"

#include <tessela/tessela.h>

#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

#include <random>

using namespace batchfixture;
using namespace groupstudy;

namespace {

// Returns the first record of "group_statistics"."segments" whose "segment" matches. With no
// match, or no such block at all, the result is an empty object, and value() on that gives empty
// arrays in turn. A test that expects an empty list therefore proves more if it first checks that
// the record itself is there.
QJsonObject segmentRecord(const QJsonObject &results, const QString &segment)
{
    for (const QJsonValue &value : results.value("group_statistics").toObject().value("segments").toArray()) {
        if (value.toObject().value("segment").toString() == segment)
            return value.toObject();
    }
    return QJsonObject();
}

// Goes through a real file because readStudy takes a path. The errors are the result; parsed is
// filled for the caller, who looks at it when no error is expected. The file is gone once this
// returns, so only values already held in parsed can be used afterwards.
QStringList studyErrors(const QJsonObject &study, batch::Study *parsed)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("study.json");
    writeJson(path, study);
    QStringList errors;
    batch::readStudy(path, parsed, &errors);
    // Each error begins with the path of the study file, which changes with every temporary
    // folder. Cutting it out leaves text that the data rows can spell in full.
    for (QString &line : errors)
        line.remove(path + QStringLiteral(": "));
    return errors;
}

QJsonArray names(std::initializer_list<const char *> list)
{
    QJsonArray array;
    for (const char *name : list)
        array.append(QLatin1String(name));
    return array;
}

} // namespace

// Qt Test runs the slots in the order they are declared, and the first two depend on it:
// findsThePlantedComponentInItsSegment leaves the tool's output in planted/out, and
// theCoreGivesTheToolsTables reads it there. Keep that order, and run the second only together
// with the first. The other tests make folders of their own and can run alone.
class TestBatchGroupStats : public QObject
{
    Q_OBJECT

private slots:
    void findsThePlantedComponentInItsSegment();
    void theCoreGivesTheToolsTables();
    void findsNothingInExchangeableGroups();
    void segmentLeftEmptyTakesNoPart();
    void groupKeys_data();
    void groupKeys();
    void subjectsMustMatch_data();
    void subjectsMustMatch();

private:
    // A member and not a local, so that the study and its output outlive the first test. The
    // folder is removed with the test object.
    QTemporaryDir planted;
};

void TestBatchGroupStats::findsThePlantedComponentInItsSegment()
{
    // 8 patients and 8 controls; R0-R4 correlated in the patients' Task only.
    QVERIFY(planted.isValid());
    const QString studyPath = planted.filePath("study.json");
    const QJsonObject study = generatedStudy(planted.path(), 8, true, 100);
    QVERIFY(!study.isEmpty());
    // With "use_protocol" each subject gives two segments, 0_Rest and 1_Task, instead of a single
    // one named run. The planted difference can then be looked for in one and ruled out in the
    // other.
    QJsonObject perInterval = study;
    perInterval.insert("use_protocol", true);
    QVERIFY(writeJson(studyPath, perInterval));
    const QString out = planted.filePath("out");
    const ToolRun run = runTool({"run", studyPath, out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));

    const QJsonObject results = readJson(QDir(out).filePath("study-results.json"));
    const QJsonObject task = segmentRecord(results, "1_Task");
    const QJsonArray found = task.value("significant_components").toArray();
    // Exactly one: a second component would be a false find. The check also guards at(0) below,
    // since a failed QCOMPARE leaves the test.
    QCOMPARE(found.size(), 1);
    const QJsonObject component = found.at(0).toObject();
    // The contrast is patients minus controls, so correlation added to the patients must come out
    // positive.
    QCOMPARE(component.value("direction").toString(), QString("positive"));
    QCOMPARE(component.value("nodes").toArray(), names({"R0", "R1", "R2", "R3", "R4"}));
    QVERIFY(component.value("p").toDouble() < 0.05);
    QVERIFY(segmentRecord(results, "0_Rest").value("significant_components").toArray().isEmpty());

    // The component as a matrix: t on the planted edges, 0 elsewhere.
    const Eigen::MatrixXf matrix = readMatrix(QDir(out).filePath(component.value("matrix").toString()));
    QCOMPARE(matrix.rows(), Eigen::Index(Regions));
    int edges = 0;
    // Walks the upper triangle, which meets each undirected edge once and skips the diagonal. With
    // 12 regions that is 12 * 11 / 2 = 66 pairs.
    for (int j = 1; j < Regions; ++j) {
        for (int i = 0; i < j; ++i) {
            if (matrix(i, j) != 0.0f) {
                ++edges;
                // As i < j, testing j against Planted bounds both ends of the edge. The limit of 3
                // is the primary threshold: an edge enters a component only with a t beyond it.
                QVERIFY2(j < Planted && matrix(i, j) > 3.0f, qPrintable(QString("%1-%2").arg(i).arg(j)));
            }
        }
    }
    QCOMPARE(edges, component.value("edges").toInt());
    // Five regions have 5 * 4 / 2 = 10 edges among them. Asking for 8 lets sampling noise keep two
    // below the threshold, but no more.
    QVERIFY(edges >= 8);

    // The edge table has every edge of both segments; its t agrees with the matrix.
    const QList<QStringList> rows = csvRows(QDir(out).filePath("group-statistics/edges.csv"));
    // A header and the 66 edges of each of the two segments: 1 + 2 * 66 = 133 rows. Edges outside
    // any component are listed too.
    QCOMPARE(rows.size(), 1 + 2 * Regions * (Regions - 1) / 2);
    QCOMPARE(rows.first(), QStringList({"contrast", "segment", "i", "j", "node_i", "node_j", "statistic", "p", "q"}));
    for (const QStringList &r : rows.mid(1)) {
        QCOMPARE(r.at(0), QString("patients-controls"));
        // The matrix holds 0 for an edge outside the component, so R0-R1 is compared only when it
        // belongs to it. The tolerance is relative, one part in ten thousand of t, because both
        // values have been through text.
        if (r.at(1) == "1_Task" && r.at(2) == "0" && r.at(3) == "1" && matrix(0, 1) != 0.0f)
            QVERIFY(std::abs(r.at(6).toFloat() - matrix(0, 1)) < 1e-4f * std::abs(matrix(0, 1)));
    }

    // Strength is higher for the planted regions in Task and only there.
    QStringList strongerInTask;
    for (const QStringList &r : csvRows(QDir(out).filePath("group-statistics/features.csv")).mid(1)) {
        // Columns 2 to 8 are feature, node, estimate, statistic, p, q and the significance flag.
        // Significant rows alone are looked at, so the QCOMPARE on the segment fails as soon as
        // one turns up in 0_Rest.
        if (r.at(2) == "strength" && r.at(8) == "true") {
            QCOMPARE(r.at(1), QString("1_Task"));
            QVERIFY(r.at(4).toDouble() > 0 && r.at(5).toDouble() > 0);
            strongerInTask.append(r.at(3));
        }
    }
    // Compares the whole list, so a missing region, an extra one or another node order fails
    // alike.
    QCOMPARE(strongerInTask, QStringList({"R0", "R1", "R2", "R3", "R4"}));

    // The figure is SVG with one curve per component edge, each naming its t.
    QXmlStreamReader svg(readBytes(QDir(out).filePath(task.value("figure").toString())));
    int curves = 0, labels = 0;
    // A title counts as a curve's only inside a path element, so a title elsewhere in the drawing
    // is not taken for an edge. The flag goes up at the path's start tag and down at its end tag.
    bool inPath = false;
    while (!svg.atEnd()) {
        const QXmlStreamReader::TokenType token = svg.readNext();
        if (token == QXmlStreamReader::StartElement) {
            inPath = inPath || svg.name() == QLatin1String("path");
            labels += svg.name() == QLatin1String("text");
            // readElementText reads on through the title's end tag, so the next readNext continues
            // behind it, still inside the path. The bool adds 1 when the text names a t.
            if (inPath && svg.name() == QLatin1String("title"))
                curves += svg.readElementText().contains(QLatin1String(": t = "));
        } else if (token == QXmlStreamReader::EndElement && svg.name() == QLatin1String("path")) {
            inPath = false;
        }
    }
    // atEnd() is also true after a parse error, so the loop ends early on a broken file. Checking
    // the error first tells that case from a wrong number of curves.
    QVERIFY2(!svg.hasError(), qPrintable(svg.errorString()));
    QCOMPARE(curves, edges);
    // At least one label per region; other text in the figure may raise the count, so no exact
    // number is asked for.
    QVERIFY(labels >= Regions);

    // The report draws the component with its edges' t, p and q, as edges.csv has them.
    const QString reportData = QDir(out).filePath("report/study/component_patients-controls_1_Task_1.csv");
    QVERIFY(QFileInfo(QDir(out).filePath("report/study/component_patients-controls_1_Task_1.svg")).isFile());
    const QList<QStringList> drawn = csvRows(reportData);
    QCOMPARE(drawn.size(), 1 + edges);
    QCOMPARE(drawn.first(), QStringList({"i", "j", "node_i", "node_j", "network_i", "network_j", "t", "p", "q"}));
    for (const QStringList &r : drawn.mid(1)) {
        // The drawn table has the component's edges alone, while edges.csv has every edge of both
        // segments, so rows are matched by segment, i and j and not by position.
        const auto listed = std::find_if(rows.begin(), rows.end(), [&](const QStringList &e) {
            return e.at(1) == "1_Task" && e.at(2) == r.at(0) && e.at(3) == r.at(1);
        });
        QVERIFY(listed != rows.end());
        // Both tables have six leading columns, different ones, and then t, p and q. mid(6) takes
        // those three from each and compares them as text, so rounding that differed between the
        // two files would show.
        QCOMPARE(r.mid(6), listed->mid(6));
    }
    QVERIFY(readBytes(QDir(out).filePath("report/index.html")).contains("patients-controls / 1_Task, component 1: the "));

    // One job per subject, then group: the same files.
    const QString split = planted.filePath("split");
    // Indexes count from 0, so 0 to 15 are the subjects sub-01 to sub-16. All must have finished
    // before the group step, which compares every subject's result.
    for (int s = 0; s < 16; ++s) {
        const ToolRun job = runTool({"run", studyPath, split, "--subject-index", QString::number(s)});
        QVERIFY2(job.exitCode == 0, qPrintable(job.all()));
    }
    // A job for one subject cannot compare groups, so this folder must not exist until the group
    // command has run.
    QVERIFY(!QFileInfo::exists(QDir(split).filePath("group-statistics")));
    const ToolRun group = runTool({"group", studyPath, split});
    QVERIFY2(group.exitCode == 0, qPrintable(group.all()));
    const QMap<QString, QByteArray> whole = tree(QDir(out).filePath("group-statistics"));
    // These names must be in the tree before the two trees are compared; two empty trees would be
    // equal as well.
    QVERIFY(whole.contains("components_patients-controls_1_Task.svg"));
    QVERIFY(whole.contains("design.csv"));
    QCOMPARE(tree(QDir(split).filePath("group-statistics")), whole);
    // Equal to the byte, so the results file can hold nothing that depends on the output folder or
    // on how the work was split.
    QCOMPARE(readBytes(QDir(split).filePath("study-results.json")), readBytes(QDir(out).filePath("study-results.json")));
}

// The core's API on the subjects' matrices in memory gives every row of the
// tool's tables: what a dialog or a binding calling it would show.
void TestBatchGroupStats::theCoreGivesTheToolsTables()
{
    const QString out = planted.filePath("out");
    // Stops here with a plain failure when the planted study has not been run, before any matrix
    // is read.
    QVERIFY(QFileInfo(QDir(out).filePath("group-statistics/edges.csv")).isFile());
    core::GroupComparison comparison;
    comparison.groups = QStringList{"patients", "controls"};
    comparison.features = QStringList{"strength", "global_efficiency"};
    // Threshold, permutations and seed have to be those of the generated study. The p values come
    // from seeded permutations, so another seed or count would give other tables from the same
    // matrices.
    comparison.parameters.threshold = 3.0;
    comparison.parameters.permutations = 199;
    comparison.parameters.seed = 7;
    comparison.threads = 3; // the tool ran on another number: the seed alone decides
    for (int s = 0; s < 16; ++s) {
        core::GroupSubject subject;
        // Pads the number to two digits: s = 0 gives sub-01 and s = 9 gives sub-10. These names
        // are also the tool's folder names, from which the matrices are read below.
        subject.name = QStringLiteral("sub-%1").arg(s + 1, 2, 10, QLatin1Char('0'));
        // An index into comparison.groups: even subjects are patients, odd ones controls, as in
        // the generated study.
        subject.group = s % 2 == 0 ? 0 : 1;
        for (int r = 0; r < Regions; ++r)
            subject.nodeLabels.append(QStringLiteral("R%1").arg(r));
        // Some in the other order than the tool's (the first among them),
        // which matching the segments by name undoes.
        const QStringList order = s % 3 == 0 ? QStringList{"1_Task", "0_Rest"} : QStringList{"0_Rest", "1_Task"};
        // segments and matrices run in parallel, the matrix at an index belonging to the segment
        // at the same index, so both are appended in one pass.
        for (const QString &segment : order) {
            subject.segments.append(segment);
            subject.matrices.append(
                readMatrix(QDir(out).filePath(subject.name + QStringLiteral("/connectivity_%1.csv").arg(segment))));
            // Catches a matrix that is absent or cut short at the subject concerned, before the
            // comparison sees it.
            QCOMPARE(subject.matrices.last().rows(), Eigen::Index(Regions));
        }
        comparison.subjects.append(subject);
    }
    // The result holds either the statistics or an error with its reason, so it is tested before
    // value() is taken.
    const core::Result<core::GroupStatistics> compared = core::compareGroups(comparison);
    QVERIFY2(compared, qPrintable(compared.error().reason));
    const core::GroupStatistics &statistics = compared.value();
    QCOMPARE(statistics.subjects.size(), 16);

    const Tables tables = tablesOf(statistics);
    for (const core::SegmentStatistics &segment : statistics.segments) {
        for (int c = 0; c < segment.components.size(); ++c) {
            const core::ComponentTest &test = segment.components.at(c);
            // The matrix files are compared for significant components only. The index c is the
            // component's place in its segment, from which componentFile builds the file name.
            if (test.significant)
                QCOMPARE(core::componentMatrix(test.component, segment.statistic),
                         readMatrix(QDir(out).filePath(QStringLiteral("group-statistics/") + componentFile(segment, c))));
        }
    }
    // The first subject lists 1_Task before 0_Rest, so the core's rows need not come in the tool's
    // segment order; sorting by segment puts both in one order. mid(1) drops the header, which the
    // tables in memory do not have.
    QCOMPARE(sortedBySegment(tables.edges), csvRows(QDir(out).filePath("group-statistics/edges.csv")).mid(1));
    QCOMPARE(sortedBySegment(tables.components),
             csvRows(QDir(out).filePath("group-statistics/components.csv")).mid(1));
    QCOMPARE(sortedBySegment(tables.features), csvRows(QDir(out).filePath("group-statistics/features.csv")).mid(1));
    // Two empty tables would also compare equal, so there must be rows for the comparisons above
    // to mean anything.
    QVERIFY(!tables.components.isEmpty() && !tables.features.isEmpty());
}

void TestBatchGroupStats::findsNothingInExchangeableGroups()
{
    // The same design without the planted signal: both groups are drawn alike.
    QTemporaryDir dir;
    const QString studyPath = dir.filePath("study.json");
    QVERIFY(writeJson(studyPath, generatedStudy(dir.path(), 8, false, 500)));
    const ToolRun run = runTool({"run", studyPath, dir.filePath("out")});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QJsonObject results = readJson(dir.filePath("out/study-results.json"));
    // Without "use_protocol" the whole run is one segment, named run.
    const QJsonObject whole = segmentRecord(results, "run");
    // A missing record would give empty arrays too and pass the next two checks, so its presence
    // is checked first.
    QVERIFY(!whole.isEmpty());
    QVERIFY(whole.value("significant_components").toArray().isEmpty());
    QVERIFY(whole.value("significant_features").toArray().isEmpty());
    // The figure is written even when no component is significant.
    QVERIFY(QFileInfo(dir.filePath("out/group-statistics/components_patients-controls_run.svg")).isFile());

    // A file of the user's in the folder: the next run leaves the folder as it is.
    const QString notes = dir.filePath("out/group-statistics/notes.txt");
    QVERIFY(corvana::writeBytes(notes, "mine\n"));
    // The subjects' results from the first run are still in out, so the group step alone is enough
    // to try the folder again.
    const ToolRun again = runTool({"group", studyPath, dir.filePath("out")});
    QCOMPARE(again.exitCode, 1);
    QVERIFY2(again.all().contains("group-statistics: holds notes.txt, which the tool did not write"), qPrintable(again.all()));
    QCOMPARE(readBytes(notes), QByteArray("mine\n"));
    // The refusal comes before anything is cleared: the earlier tables are still there beside the
    // user's file.
    QVERIFY(QFileInfo(dir.filePath("out/group-statistics/edges.csv")).isFile());
}

// Partial correlation with "positive" values, one control's run left empty
// by a constant region: its matrix, tree and features stay NaN (they were
// zeros), so no edge and no feature test takes its fake values.
void TestBatchGroupStats::segmentLeftEmptyTakesNoPart()
{
    QTemporaryDir dir;
    // Three subjects per group, six in all. The last argument picks the subject with the constant
    // region: index 1 is sub-02, and an odd index is a control.
    QJsonObject study = generatedStudy(dir.path(), 3, false, 300, 1);
    QVERIFY(!study.isEmpty());
    study.insert("measure", "partial_correlation");
    study.insert("values", "positive");
    study.insert("mst", true);
    study.insert("features", QJsonArray{"global_efficiency", "strength", "module"});
    const QString studyPath = dir.filePath("study.json");
    QVERIFY(writeJson(studyPath, study));
    const QString out = dir.filePath("out");
    const ToolRun run = runTool({"run", studyPath, out});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    // No protocol is used, so the subject has one segment and that one is empty. The run still
    // ends with exit code 0: an empty segment is a warning, not an error.
    QVERIFY2(run.all().contains("warning: sub-02: 1 of 1 segments left empty (NaN)"), qPrintable(run.all()));

    // True when every cell off the diagonal is NaN; the identity's ones let the diagonal hold
    // anything. The row count is tested first, because a matrix of another size must not be
    // combined with the identity.
    const auto offDiagonalNan = [](const Eigen::MatrixXf &m) {
        return m.rows() == Regions
               && (m.array().isNaN() || Eigen::MatrixXf::Identity(Regions, Regions).array() == 1).all();
    };
    QVERIFY(offDiagonalNan(readMatrix(out + "/sub-02/connectivity.csv")));
    QVERIFY(offDiagonalNan(readMatrix(out + "/sub-02/mst.csv")));
    for (const char *feature : {"global_efficiency", "strength", "module"}) {
        const QList<QStringList> rows = csvRows(out + "/sub-02/features/" + feature + ".csv");
        // A header and at least one row, or the loop below would check nothing.
        QVERIFY(rows.size() >= 2);
        for (const QStringList &row : rows.mid(1))
            QVERIFY2(row.value(1) == "nan", qPrintable(QString(feature) + ": " + row.join(',')));
    }

    // Every edge is NaN in one subject: no t, p or q.
    const QList<QStringList> edges = csvRows(out + "/group-statistics/edges.csv");
    // The edges stay listed without a result: 1 + 66 = 67 rows. One NaN among the six subjects is
    // enough to leave an edge without a test.
    QCOMPARE(edges.size(), 1 + Regions * (Regions - 1) / 2);
    for (const QStringList &row : edges.mid(1))
        QVERIFY2(row.mid(6) == QStringList({"nan", "nan", "nan"}), qPrintable(row.join(',')));

    // No feature test: no estimate, statistic, p or q.
    int tests = 0;
    for (const QStringList &row : csvRows(out + "/group-statistics/features.csv").mid(1)) {
        ++tests;
        QVERIFY2(row.mid(4) == QStringList({"nan", "nan", "nan", "nan", "false"}), qPrintable(row.join(',')));
    }
    // With 12 regions this is 1 + 2 * 12 = 25 rows. The count also shows that the loop above did
    // run.
    QCOMPARE(tests, 1 + 2 * Regions); // global efficiency, and strength and module per node
}

void TestBatchGroupStats::groupKeys_data()
{
    QTest::addColumn<QJsonObject>("extra");       // top-level keys added
    QTest::addColumn<QJsonObject>("subjectGroups"); // a "group" key for these subjects
    QTest::addColumn<QString>("error");          // empty: accepted

    const QJsonObject none;
    const auto groups = [](const QJsonObject &lists) { return QJsonObject{{"groups", lists}}; };
    QTest::newRow("lists") << groups({{"a", names({"s1", "s2"})}, {"b", names({"s3", "s4"})}}) << none << "";
    QTest::newRow("per subject") << none << QJsonObject{{"s1", "a"}, {"s2", "a"}, {"s3", "b"}, {"s4", "b"}} << "";
    // A QJsonObject keeps its keys sorted, so "a" is read before "b", and the second mention of s2
    // is reported at the first entry of "b".
    QTest::newRow("in two groups") << groups({{"a", names({"s1", "s2"})}, {"b", names({"s2", "s3", "s4"})}}) << none
                                   << "\"groups\".\"b\"[0]: \"s2\" is already in group \"a\"; a subject belongs to one group";
    QTest::newRow("unknown subject") << groups({{"a", names({"s1", "s2"})}, {"b", names({"s3", "s9"})}}) << none
                                     << "\"groups\".\"b\"[1]: no subject named \"s9\" in \"subjects\"";
    QTest::newRow("one in a group") << groups({{"a", names({"s1"})}, {"b", names({"s3", "s4"})}}) << none
                                    << "\"groups\": group \"a\" has 1 subject; each group needs at least two";
    // Groups a and b have one subject each here, which may bring errors of its own; the test asks
    // only that the expected line is among those reported.
    QTest::newRow("three groups")
        << none << QJsonObject{{"s1", "a"}, {"s2", "b"}, {"s3", "c"}, {"s4", "c"}}
        << "\"subjects\": 3 groups (a, b, c); the two-sample tests compare exactly two groups";
    QTest::newRow("both ways") << groups({{"a", names({"s1", "s2"})}, {"b", names({"s3", "s4"})}})
                               << QJsonObject{{"s1", "a"}}
                               << "\"groups\": the subjects also have \"group\" keys; give the groups in one place or "
                                  "the other";
    // The permutation count is a valid one, so the missing groups are all that is wrong.
    QTest::newRow("statistics without groups")
        << QJsonObject{{"group_statistics", QJsonObject{{"permutations", 100}}}} << none
        << "\"group_statistics\": no groups to compare and no model: give \"groups\": {\"GROUP\": [subject names], "
           "...}, a \"group\" key per subject or a \"model\"";
    // Adds the parameters to two valid groups, so an error in these rows comes from the parameter
    // under test.
    const auto withParameters = [](const QJsonObject &parameters) {
        return QJsonObject{{"groups", QJsonObject{{"a", names({"s1", "s2"})}, {"b", names({"s3", "s4"})}}},
                           {"group_statistics", parameters}};
    };
    QTest::newRow("threshold") << withParameters({{"threshold", -1}}) << none
                               << "\"group_statistics\".\"threshold\": expected a primary threshold above 0 (on |t|, "
                                  "or on F for an F contrast), such as 3";
    QTest::newRow("permutations") << withParameters({{"permutations", 2.5}}) << none
                                  << "\"group_statistics\".\"permutations\": expected a whole number of permutations "
                                     "from 1 to 10000000, such as 5000";
    // 1 is the bound itself, which is excluded.
    QTest::newRow("fdr") << withParameters({{"fdr_q", 1}}) << none
                         << "\"group_statistics\".\"fdr_q\": expected a false-discovery level between 0 and 1, such as "
                            "0.05";
    QTest::newRow("contrast") << withParameters({{"contrast", names({"a", "c"})}}) << none
                              << "\"group_statistics\".\"contrast\": no group named \"c\"; the groups are a, b";
    // A misspelt key has to be an error; if it were ignored, the study would run with a threshold
    // its writer did not choose.
    QTest::newRow("unknown parameter") << withParameters({{"threshhold", 3}}) << none
                                       << "\"group_statistics\": unknown key \"threshhold\"; known are threshold, "
                                          "permutations, seed, alpha, fdr_q, tail, component_size, contrast";
}

void TestBatchGroupStats::groupKeys()
{
    QFETCH(QJsonObject, extra);
    QFETCH(QJsonObject, subjectGroups);
    QFETCH(QString, error);
    QJsonArray subjects;
    for (const char *name : {"s1", "s2", "s3", "s4"}) {
        QJsonObject entry = subjectEntry(QLatin1String(name));
        // Only the subjects named in the row get a "group" key, so a row can also mix both ways of
        // giving groups, as "both ways" does.
        if (subjectGroups.contains(QLatin1String(name)))
            entry.insert("group", subjectGroups.value(QLatin1String(name)));
        subjects.append(entry);
    }
    QJsonObject study = extra;
    study.insert("subjects", subjects);
    batch::Study parsed;
    const QStringList errors = studyErrors(study, &parsed);
    if (error.isEmpty()) {
        QVERIFY2(errors.isEmpty(), qPrintable(errors.join("\n")));
        QVERIFY(parsed.statistics.requested);
        QCOMPARE(parsed.statistics.groups, QStringList({"a", "b"}));
        // One index into groups per subject, in the order of "subjects": s1 and s2 are in a, s3
        // and s4 in b. Both ways of giving groups must end in this same form.
        QCOMPARE(parsed.statistics.membership, QVector<int>({0, 0, 1, 1}));
    } else {
        // Looks for the exact line among the errors and allows others beside it.
        QVERIFY2(errors.contains(error), qPrintable(errors.join("\n")));
    }
}

void TestBatchGroupStats::subjectsMustMatch_data()
{
    QTest::addColumn<QJsonObject>("keys"); // given to the last subject only
    QTest::addColumn<QString>("error");
    // Seeds 0, 1 and 2 leave sub-04 with R0 to R2 while the others keep all twelve regions. Each
    // row is valid for the subject alone; it fails only in comparison with sub-01.
    QTest::newRow("other seeds") << QJsonObject{{"seeds", QJsonArray{0, 1, 2}}}
                                 << "error: group statistics: sub-04 has the seeds R0, R1, R2, sub-01 has R0, R1, R2, R3, "
                                    "R4, R5, R6, R7, R8, R9, R10, R11; the tests compare the same regions in every subject";
    QTest::newRow("other segments") << QJsonObject{{"use_protocol", true}}
                                    << "error: group statistics: sub-04 has the segments 0_Rest, 1_Task, sub-01 has run; "
                                       "the tests compare segment by segment, so every subject needs the same ones";
}

void TestBatchGroupStats::subjectsMustMatch()
{
    QFETCH(QJsonObject, keys);
    QFETCH(QString, error);
    QTemporaryDir dir;
    QJsonObject study = generatedStudy(dir.path(), 2, false, 900);
    QJsonArray subjects = study.value("subjects").toArray();
    QJsonObject last = subjects.last().toObject();
    for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
        last.insert(it.key(), it.value());
    // JSON values are copies, so the changed subject has to be put back into the array, and the
    // array into the study, before the file is written.
    subjects.replace(subjects.size() - 1, last);
    study.insert("subjects", subjects);
    const QString studyPath = dir.filePath("study.json");
    QVERIFY(writeJson(studyPath, study));
    const ToolRun run = runTool({"run", studyPath, dir.filePath("out")});
    QCOMPARE(run.exitCode, 1);
    // Matches a whole output line, prefix included, so text added to the message fails the test.
    QVERIFY2(run.lines.contains("weftmap-batch: " + error), qPrintable(run.all()));
    QVERIFY(!QFileInfo::exists(dir.filePath("out/study-results.json")));
    QVERIFY(!QFileInfo::exists(dir.filePath("out/group-statistics")));
}

// Runs on a QCoreApplication, so no display is needed.
QTEST_GUILESS_MAIN(TestBatchGroupStats)
#include "tst_batch_groupstats.moc"
