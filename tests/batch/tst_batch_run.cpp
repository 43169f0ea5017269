// The batch tool on small studies written by the test: its outputs, the
// study record, the split into --subject and group, and its errors.

#include "batchfixture.h"

#include "core/csvwriters.h"
#include "core/estimators/estimators.h"
#include "core/measures.h"
#include "tools/batch/studyfile.h"
#include "tools/batch/studyrun.h"

#include <tessela/tessela.h>

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace batchfixture;

namespace {

bool close(const Eigen::MatrixXf &a, const Eigen::MatrixXf &b)
{
    return a.rows() == b.rows() && a.cols() == b.cols()
           && (a.rows() == 0 || (a - b).cwiseAbs().maxCoeff() < 1e-4f);
}

// Gives lower-case hex, since toHex() writes a-f in small letters. The study record is compared
// with this text as it stands, so a record in capitals would fail.
QString sha256(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readBytes(path), QCryptographicHash::Sha256).toHex());
}

// Lets feature cells be compared as text, with no tolerance: the expected float goes through
// formatValue and must give the very characters of the cell in the file.
QString text(float value)
{
    return QString::fromStdString(tessela::csv::formatValue(value));
}

using Setup = std::function<void(const QString &root, QJsonObject &bad)>;

} // namespace

// QtTest stores the cells of a data table as meta-type values, so addColumn<Setup> and
// QFETCH(Setup, ...) need this declaration. It has to stand at global scope, which is why it comes
// after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Setup)

class TestBatchRun : public QObject
{
    Q_OBJECT

private slots:
    // QtTest recognises this slot by its name and runs it before each test function, and again
    // before each row of a data-driven one. Tests may therefore change study and the files on disk
    // without affecting the next row.
    void init();

    void outputsOfAStudy();
    // QtTest pairs a slot with its _data partner by name. The partner fills the table, then the
    // test runs once per row and reads its cells with QFETCH by column name. Renaming one of the
    // two without the other leaves the test without its rows.
    void subjectThenGroupEqualsRun_data();
    void subjectThenGroupEqualsRun();
    void windowsAndEmptySegmentWarnings();
    void rerunReplacesTheSubjectWhole();
    void listAndSubjectIndex();
    void progressOnATerminal();
    void regionsOutsideTheBox();
    void usableCpus_data();
    void usableCpus();
    void subjectErrors_data();
    void subjectErrors();
    void failFastStopsLoading();
    void nonLatinConditionNames();
    void studyFileErrors_data();
    void studyFileErrors();
    void groupErrors();
    void commandLines_data();
    void commandLines();
    void help_data();
    void help();
    void csvCells_data();
    void csvCells();

private:
    // Builds the path from dir on each call, so it follows the folder that init() made for the
    // current test. It must not be called before init().
    QString studyPath() const { return dir->filePath(QStringLiteral("study.json")); }
    // Names an output folder without creating it. Tests that check that a refused command wrote
    // nothing rely on this: the folder exists only if the tool made it. A second name, such as
    // out("again"), keeps two runs of one test apart.
    QString out(const char *name = "out") const { return dir->filePath(QLatin1String(name)); }

    // Held by pointer so that init() can replace it. Assigning a new QTemporaryDir destroys the
    // old one, which deletes its folder with all the files the previous test left there.
    std::unique_ptr<QTemporaryDir> dir;
    // The description from which the files of s1 were written. Tests hand it to expectedSeries()
    // to work out the expected time courses, so it must keep matching the files on disk; a test
    // that writes other files for s1 uses its own SubjectFiles.
    SubjectFiles first;
    SubjectFiles second;
    // The study as JSON in memory. The tool reads the file at studyPath(), so a change made here
    // has no effect until writeJson() stores it again.
    QJsonObject study;
};

// Prepares two subjects that differ in nearly every choice: s1 follows the study-wide settings, s2
// overrides them in its own entry. A run of this study thus covers both the interval path and the
// whole-run path. A failed QVERIFY here makes QtTest skip the test function that would follow.
void TestBatchRun::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    first = SubjectFiles();
    second = SubjectFiles();
    second.phase = 1;
    second.volumes = 24;
    second.linkProtocol = false;
    // Three regions of one, two and three voxels. The name D belongs to index 2 here, whereas the
    // labels of s1 put it at index 3, so a name must be looked up in the subject's own regions.
    second.regions = {{0}, {1, 2}, {3, 4, 5}};
    second.regionNames = QStringList{"A", "B", "D"};
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s1"), first));
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s2"), second));

    QJsonObject s2 = subjectEntry(QStringLiteral("s2"));
    // The study asks for the protocol, and these files link none. Without this override s2 would
    // fail as the row "no linked protocol" of subjectErrors does.
    s2.insert("use_protocol", false);
    s2.insert("measure", "partial_correlation");
    s2.insert("values", "positive");
    s2.insert("mst", false);
    // Mixes names with an index, in an order other than that of the file. With the regions A, B, D
    // this means indexes 1, 0, 2, which is the order outputsOfAStudy expects in the matrix and in
    // the feature rows.
    s2.insert("seeds", QJsonArray{"B", 0, "D"});
    // Keys beside "subjects" hold for each subject that does not set them itself. Here s1 gets the
    // protocol from this level, while s2 has its own "use_protocol".
    study = QJsonObject{
        {"subjects", QJsonArray{subjectEntry(QStringLiteral("s1")), s2}},
        {"use_protocol", true},
        {"features", QJsonArray{"degree", "strength", "clustering_coeff", "local_efficiency",
                                "global_efficiency", "eigenvector_centrality", "nodal_ge"}},
        {"group", QJsonObject{{"distance", "spectral_euclidean"}, {"filtered", false}}}};
    QVERIFY(writeJson(studyPath(), study));
}

void TestBatchRun::windowsAndEmptySegmentWarnings()
{
    // s1: 4 seeds, 30 volumes, protocol Rest 1-10, Task 11-20, Rest 21-30.
    // Windows of 4 volumes every 13: 1-4, 14-17, 27-30, too short for partial
    // correlation of 4 seeds; correlation gives Hamming-weighted numbers.
    QJsonArray subjects = study.value("subjects").toArray();
    // toObject() and toArray() return copies. An edit therefore goes back in two steps, s1 into
    // the array and the array into study; leaving out either one would write the old study again.
    QJsonObject s1 = subjects.at(0).toObject();
    s1.insert("dynamic", QJsonObject{{"window", 4}, {"step", 13}, {"taper", "hamming"}});
    s1.insert("measure", "partial_correlation");
    subjects[0] = s1;
    study.insert("subjects", subjects);
    study.remove("group");
    QVERIFY(writeJson(studyPath(), study));

    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    // The whole line is compared, since QStringList::contains() looks for an equal element and not
    // for a part of one. Segments are numbered from 0, and all three fail for the same reason: 4
    // volumes are not more than 4 seeds. The run still exits with 0, so empty segments are a
    // warning and not an error.
    const QString warning = QStringLiteral(
        "weftmap-batch: warning: s1: 3 of 3 segments left empty (NaN): index 0 \"Rest\" (4 volumes, 4 seeds): "
        "not more volumes than seeds; index 1 \"Task\" (4 volumes, 4 seeds): not more volumes than seeds; "
        "index 2 \"Rest\" (4 volumes, 4 seeds): not more volumes than seeds.");
    QVERIFY2(run.lines.contains(warning), qPrintable(run.all()));
    const QJsonObject results = readJson(out() + "/study-results.json");
    const QJsonArray records = results.value("subjects").toArray();
    // The record keeps the bare message. mid() cuts off the prefix with the tool, the word
    // "warning" and the subject, which belongs to the printed line alone.
    QCOMPARE(records.at(0).toObject().value("warnings").toArray(), QJsonArray{warning.mid(QStringLiteral("weftmap-batch: warning: s1: ").size())});
    QVERIFY(!records.at(1).toObject().contains("warnings"));
    // A segment without numbers still gets its file, so three files are expected. Sorting by name
    // puts them in segment order, because the index follows "connectivity_"; files.at(1) is the
    // second window.
    const QStringList files = QDir(out() + "/s1").entryList({"connectivity_*.csv"}, QDir::Files, QDir::Name);
    QCOMPARE(files.size(), 3);
    const Eigen::MatrixXf m = readMatrix(QDir(out() + "/s1").filePath(files.at(1)));
    // Looks at a cell off the diagonal, which stands for a pair of different seeds. The NaN has to
    // survive the writing and reading of the CSV file.
    QVERIFY(std::isnan(m(0, 1)));

    // The same windows with correlation: numbers, the Hamming-weighted correlation.
    s1.insert("measure", "correlation");
    // s1 is still the local copy from above, with the windows set, so only the measure changes. It
    // has to be put back into the array and the study once more before the file is written.
    subjects[0] = s1;
    study.insert("subjects", subjects);
    QVERIFY(writeJson(studyPath(), study));
    // Writes to a folder of its own, so the files listed below cannot be the NaN matrices of the
    // first run.
    const ToolRun again = runTool({"run", studyPath(), out("again")});
    QVERIFY2(again.exitCode == 0, qPrintable(again.all()));
    QVERIFY(!again.all().contains("warning"));
    const Eigen::MatrixXf series = expectedSeries(first, {0, 1, 2, 3});
    // The second window covers volumes 14 to 17, which are columns 13 to 16 counted from 0, hence
    // middleCols(13, 4). The order of steps matters: weighted correlation, then absolute values,
    // then treatment(), which changes the matrix in place.
    Eigen::MatrixXf expected = estimators::correlation(series.middleCols(13, 4), estimators::hammingWeights(4)).cwiseAbs();
    tessela::treatment(expected);
    const QStringList windows = QDir(out("again") + "/s1").entryList({"connectivity_*.csv"}, QDir::Files, QDir::Name);
    QVERIFY(close(readMatrix(QDir(out("again") + "/s1").filePath(windows.at(1))), expected));
}

void TestBatchRun::outputsOfAStudy()
{
    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    // The pattern accepts [1/2] as well as [2/2] for either subject, because two subjects may be
    // computed at once and finish in either order.
    for (const char *name : {"s1", "s2"})
        QVERIFY2(run.all().contains(QRegularExpression(QStringLiteral("\\[[12]/2\\] %1: done").arg(name))),
                 qPrintable(run.all()));

    // Per interval, every region, the linked protocol: three intervals in time order.
    const QDir s1(out() + "/s1");
    // The segment names used in file names and in table headers: the position in time, then the
    // condition. Rest occurs twice, so the number is what keeps 0_Rest and 2_Rest apart.
    const QStringList intervals{"0_Rest", "1_Task", "2_Rest"};
    const Eigen::MatrixXf series = expectedSeries(first, {0, 1, 2, 3});
    QVERIFY(close(readMatrix(s1.filePath("timeseries.csv")), series));
    QVector<Eigen::MatrixXf> matrices;
    for (int i = 0; i < 3; ++i) {
        // Each interval is 10 volumes long and follows the one before. For i = 1 the block starts
        // at column 10 and covers volumes 11 to 20, the Task interval.
        Eigen::MatrixXf expected = computeCorrelation(series.middleCols(10 * i, 10)).cwiseAbs();
        tessela::treatment(expected);
        const Eigen::MatrixXf m = readMatrix(s1.filePath(QStringLiteral("connectivity_%1.csv").arg(intervals.at(i))));
        QVERIFY2(close(m, expected), qPrintable(intervals.at(i)));
        // Keeps the matrix as read from the file, not the one computed here. The trees, the
        // features and the group distance below are worked out from these stored values, which
        // allows exact comparison instead of a tolerance.
        matrices.append(m);
        const Eigen::MatrixXf tree = readMatrix(s1.filePath(QStringLiteral("mst_%1.csv").arg(intervals.at(i))));
        // An exact comparison: the tree computed from the stored matrix must equal the stored tree
        // in each cell. This holds only while the CSV text of a float reads back as the same
        // float.
        QCOMPARE(tree, tessela::mst::minimum_spanning_tree(m, false, true).first);
    }

    // Feature files: the graph library's values on the stored matrices, exactly.
    const QStringList header = QStringList{"node"} + intervals;
    const QStringList labels{"A", "B", "C", "D"};
    // Maps the feature's name, which is also its file name, to the library function that gives one
    // value per node. global_efficiency is left out because it gives a single number per matrix,
    // and its file is laid out differently.
    const QMap<QString, std::function<Eigen::VectorXf(const Eigen::MatrixXf &)>> nodeWise{
        {"degree", &tessela::degree},
        {"strength", &tessela::strength},
        {"clustering_coeff", &tessela::clustering_coeff},
        {"local_efficiency", &tessela::local_efficiency},
        {"eigenvector_centrality", &tessela::eigenvector_centrality},
        {"nodal_ge", &tessela::nodal_global_efficiency}};
    for (auto it = nodeWise.cbegin(); it != nodeWise.cend(); ++it) {
        const QList<QStringList> rows = csvRows(s1.filePath("features/" + it.key() + ".csv"));
        // One header row and one row for each of the four regions. Checking the size first also
        // keeps the rows.at() calls below within range.
        QCOMPARE(rows.size(), 1 + 4);
        QCOMPARE(rows.first(), header);
        for (int column = 0; column < 3; ++column) {
            const Eigen::VectorXf values = it.value()(matrices.at(column));
            for (int node = 0; node < 4; ++node) {
                QCOMPARE(rows.at(1 + node).first(), labels.at(node));
                // Row 0 is the header and column 0 the label, so node n of interval c stands at
                // row 1 + n, cell 1 + c. Node 2 of 1_Task, for instance, is the third cell of the
                // fourth row.
                QCOMPARE(rows.at(1 + node).at(1 + column), text(values(node)));
            }
        }
    }
    // This table runs the other way from the node-wise ones: intervals are rows, with one value
    // column. Four rows are the header and the three intervals.
    const QList<QStringList> global = csvRows(s1.filePath("features/global_efficiency.csv"));
    QCOMPARE(global.size(), 4);
    QCOMPARE(global.first(), (QStringList{"interval", "global_efficiency"}));
    for (int i = 0; i < 3; ++i)
        QCOMPARE(global.at(1 + i), (QStringList{intervals.at(i), text(tessela::global_efficiency(matrices.at(i)))}));

    // Whole run, chosen seeds by name and index, partial correlation, positive values, no tree.
    const QDir s2(out() + "/s2");
    // QDir::Files leaves out folders, so features/ is not in this list although it exists. The
    // missing mst.csv is the point: s2 sets "mst" to false.
    QStringList s2Files = s2.entryList(QDir::Files);
    s2Files.sort();
    QCOMPARE(s2Files, (QStringList{"connectivity.csv", "subject.json", "timeseries.csv"}));
    // The columns follow the seeds as the study lists them, B, A, D, which are regions 1, 0 and 2.
    // "positive" turns each negative coefficient into 0 rather than taking its absolute value, so
    // -0.3 becomes 0 and not 0.3. This has to happen before treatment().
    Eigen::MatrixXf expected =
        computePartialCorrelation(expectedSeries(second, {1, 0, 2})).unaryExpr([](float v) { return v >= 0 ? v : 0.0f; });
    tessela::treatment(expected);
    const Eigen::MatrixXf s2Matrix = readMatrix(s2.filePath("connectivity.csv"));
    QVERIFY(close(s2Matrix, expected));
    // Without intervals the single value column is called "run". The next check reads the first
    // node label, which must be B, the first seed, and not A, the first region of the file.
    QCOMPARE(csvRows(s2.filePath("features/degree.csv")).first(), (QStringList{"node", "run"}));
    QCOMPARE(csvRows(s2.filePath("features/degree.csv")).at(1).first(), QStringLiteral("B"));

    // The group table: subject names as header, the spectral distance of the first matrices.
    const QList<QStringList> table = csvRows(out() + "/group-distances.csv");
    QCOMPARE(table.size(), 3);
    QCOMPARE(table.at(0), (QStringList{"s1", "s2"}));
    // Of several matrices of a subject the first one enters the comparison: 0_Rest for s1, and the
    // single matrix for s2. They have 4 and 3 nodes, a difference in size that the spectral
    // distance accepts.
    const float d = tessela::distances::spectral_euclidean(matrices.first(), s2Matrix, 4);
    QCOMPARE(table.at(1), (QStringList{QString::number(double(tessela::distances::spectral_euclidean(
                                           matrices.first(), matrices.first(), 4)), 'g', 6),
                                       QString::number(double(d), 'g', 6)}));
    // The row of s2 shows 0 in the column of s1, although the distance between the two is in the
    // row above. The table carries the distance above the diagonal and does not mirror it below.
    QCOMPARE(table.at(2).first(), QStringLiteral("0"));

    // The study record: version, the study file and every input with size and SHA-256.
    const QJsonObject record = readJson(out() + "/study-results.json");
    QCOMPARE(record.value("tool").toString(), QStringLiteral("weftmap-batch"));
    QVERIFY(!record.value("version").toString().isEmpty());
    QCOMPARE(record.value("study").toObject().value("sha256").toString(), sha256(studyPath()));
    const QJsonArray subjects = record.value("subjects").toArray();
    QCOMPARE(subjects.size(), 2);
    const QJsonObject inputs = subjects.at(0).toObject().value("inputs").toObject();
    // QJsonObject returns its keys in sorted order, so this list does not depend on the order in
    // which the tool inserted them.
    QCOMPARE(inputs.keys(), (QStringList{"prt", "vmr", "voi", "vtc"}));
    for (const QString &key : inputs.keys()) {
        const QJsonObject file = inputs.value(key).toObject();
        // Paths are recorded relative to the folder of the study file, as in "s1/task.prt". They
        // are joined to that folder here before the size and the hash are taken from the file
        // itself.
        const QString path = dir->filePath(file.value("path").toString());
        QCOMPARE(file.value("size").toDouble(), double(QFileInfo(path).size()));
        QCOMPARE(file.value("sha256").toString(), sha256(path));
    }
    QCOMPARE(inputs.value("prt").toObject().value("path").toString(), QStringLiteral("s1/task.prt"));
    // s2 does not use the protocol, so no protocol file may be listed among its inputs.
    QVERIFY(!subjects.at(1).toObject().value("inputs").toObject().contains("prt"));
    const QJsonObject settings = subjects.at(1).toObject().value("settings").toObject();
    QCOMPARE(settings.value("measure").toString(), QStringLiteral("partial_correlation"));
    // The settings repeat the seeds as the study wrote them, names and index mixed. The separate
    // "seeds" list holds what they were resolved to: "B" became index 1.
    QCOMPARE(settings.value("seeds").toArray(), (QJsonArray{"B", 0, "D"}));
    QCOMPARE(subjects.at(1).toObject().value("seeds").toArray().at(0).toObject().value("index").toInt(), 1);
}

void TestBatchRun::subjectThenGroupEqualsRun_data()
{
    // Each row is a function that edits the study in memory and may add files. The test calls it
    // after init() and then writes the study again.
    QTest::addColumn<Setup>("setup");
    QTest::newRow("intervals and whole run") << Setup([](const QString &, QJsonObject &) {});
    // The windows' files are listed as segments though no protocol is used.
    QTest::newRow("windows without protocol") << Setup([](const QString &, QJsonObject &study) {
        // Only s1 is affected by the first line, since s2 already has its own false. The windows
        // apply to both: with 8 volumes every 5, whole windows start at volumes 1, 6, 11, 16 and
        // 21 of the 30 volumes of s1, and at 1, 6, 11 and 16 of the 24 of s2.
        study.insert("use_protocol", false);
        study.insert("dynamic", QJsonObject{{"window", 8}, {"step", 5}});
    });
    // s1 and s3 form the tangent space; s2 keeps its own measure.
    QTest::newRow("tangent beside another measure") << Setup([](const QString &root, QJsonObject &study) {
        SubjectFiles third;
        third.phase = 2;
        // QVERIFY returns from the enclosing function, which here is the lambda. The failure is
        // still recorded, but the test goes on after setup(). The macro needs a function that
        // returns void, as Setup does.
        QVERIFY(writeSubject(root, QStringLiteral("s3"), third));
        QJsonArray subjects = study.value("subjects").toArray();
        subjects.append(subjectEntry(QStringLiteral("s3")));
        study.insert("subjects", subjects);
        study.insert("measure", "tangent");
    });
}

// Computes the study twice, once in a single process and once as separate jobs followed by the
// group command, and requires the same files with the same bytes. Anything that varies between
// runs, such as a time of day, would break this if it were written into one of the compared files.
void TestBatchRun::subjectThenGroupEqualsRun()
{
    QFETCH(Setup, setup);
    setup(dir->path(), study);
    QVERIFY(writeJson(studyPath(), study));
    const ToolRun whole = runTool({"run", studyPath(), out("whole")});
    QVERIFY2(whole.exitCode == 0, qPrintable(whole.all()));

    // One job per subject, as an array job gives them, in reverse order.
    for (int k = study.value("subjects").toArray().size() - 1; k >= 0; --k) {
        const ToolRun one = runTool({"run", studyPath(), out("split"), "--subject-index", QString::number(k)});
        QVERIFY2(one.exitCode == 0, qPrintable(one.all()));
        // Exactly one subject may report that it is done. This catches a job that also computes
        // its neighbours, which the final comparison of files would not show.
        QCOMPARE(one.lines.filter("done").size(), 1);
    }
    // Jobs for single subjects do not write the study's summary; the group command does so
    // afterwards. The comparison of file names below confirms that it is there in the end.
    QVERIFY(!QFileInfo::exists(out("split") + "/study-results.json"));
    const ToolRun group = runTool({"group", studyPath(), out("split")});
    QVERIFY2(group.exitCode == 0, qPrintable(group.all()));
    QVERIFY2(group.lines.contains("weftmap-batch: group: Will use the full-weighted connectivity matrices."),
             qPrintable(group.all()));

    const QMap<QString, QByteArray> a = tree(out("whole"));
    const QMap<QString, QByteArray> b = tree(out("split"));
    // Names first: a file missing on either side shows up here. The loop then needs to walk
    // through one map only, and it names the first file whose bytes differ.
    QCOMPARE(a.keys(), b.keys());
    for (auto it = a.cbegin(); it != a.cend(); ++it)
        QVERIFY2(it.value() == b.value(it.key()), qPrintable(it.key()));
    // Guards against an empty success. Two trees without any files would also be equal, so two
    // files that must exist are looked up by name.
    QVERIFY(a.contains("group-distances.csv"));
    QVERIFY(a.contains("s1/features/degree.csv"));
}

void TestBatchRun::rerunReplacesTheSubjectWhole()
{
    QVERIFY(runTool({"run", studyPath(), out()}).exitCode == 0);
    // Establishes that the tree files are there before the second run. Otherwise their absence
    // afterwards would prove nothing.
    QVERIFY(QFileInfo::exists(out() + "/s1/mst_0_Rest.csv"));

    QJsonArray subjects = study.value("subjects").toArray();
    QJsonObject s1 = subjects.at(0).toObject();
    s1.insert("mst", false);
    s1.insert("use_protocol", false);
    subjects[0] = s1;
    study.insert("subjects", subjects);
    QVERIFY(writeJson(studyPath(), study));
    // Computes s1 alone, now without tree and protocol. Its folder must end up with what this run
    // makes and none of the mst_ or interval files of the first. The listing further down also has
    // no group-distances.csv, so the table based on the old s1 is gone as well.
    const ToolRun run = runTool({"run", studyPath(), out(), "--subject", "s1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QStringList files = QDir(out() + "/s1").entryList(QDir::Files);
    files.sort();
    QCOMPARE(files, (QStringList{"connectivity.csv", "subject.json", "timeseries.csv"}));
    // Nothing of the work in progress is left beside the results, and the
    // summary, which described the old s1, is gone.
    QCOMPARE(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".weftmap-batch.lock", "s1", "s2"}));
}

// What an array job needs: the names in study order, and a subject by index.
void TestBatchRun::listAndSubjectIndex()
{
    const ToolRun list = runTool({"list", studyPath()});
    QCOMPARE(list.exitCode, 0);
    // The exact bytes matter, because a job script reads this output line by line: one name per
    // line, a final line break, and nothing else on standard output.
    QCOMPARE(list.out, QByteArray("s1\ns2\n"));

    const ToolRun second = runTool({"run", studyPath(), out(), "--subject-index", "1"});
    QCOMPARE(second.exitCode, 0);
    QVERIFY(QFileInfo::exists(out() + "/s2/subject.json"));
    // The index counts from 0, so 1 is s2. The folder of s1 must not appear, neither now nor after
    // the skipped run below.
    QVERIFY(!QFileInfo::exists(out() + "/s1"));
    // Options may stand before the command and give their value after "="; "--" ends them.
    const ToolRun again = runTool({"--subject-index=1", "run", studyPath(), out(), "--skip-existing"});
    QVERIFY2(again.exitCode == 0 && again.all().contains("s2: up to date, skipped"), qPrintable(again.all()));
    QVERIFY(!QFileInfo::exists(out() + "/s1"));
    QCOMPARE(runTool({"list", "--", studyPath()}).out, QByteArray("s1\ns2\n"));

    const ToolRun beyond = runTool({"run", studyPath(), out(), "--subject-index", "2"});
    // Status 2 stands for a command or study that cannot be carried out as given; status 1 is used
    // when the computation of a subject or the group step fails. A job script can tell the two
    // apart.
    QCOMPARE(beyond.exitCode, 2);
    QVERIFY2(beyond.all().contains("--subject-index 2: the study has 2 subjects, indexed from 0 to 1"),
             qPrintable(beyond.all()));
    QCOMPARE(runTool({"run", studyPath(), out(), "--subject-index", "-1"}).exitCode, 2);
    QCOMPARE(runTool({"run", studyPath(), out(), "--subject-index", "0", "--subject", "s1"}).exitCode, 2);
}

// On a terminal the per-subject lines give way to one line redrawn in place;
// `script` gives the tool a terminal (and keeps its typescript in the test's folder).
void TestBatchRun::progressOnATerminal()
{
    QProcess shell;
    // In util-linux's script, -q drops its own messages, -e passes on the exit status of the
    // command and -c gives the command line. Without -e the check for status 0 would not see a
    // failure of the tool. A shell parses the command line, so the quotes keep paths with blanks
    // in one piece.
    shell.start(QStringLiteral("script"), {QStringLiteral("-qec"),
                                           QStringLiteral("'%1' run '%2' '%3'").arg(toolPath(), studyPath(), out()),
                                           dir->filePath(QStringLiteral("typescript"))});
    QVERIFY(shell.waitForFinished(120000));
    QCOMPARE(shell.exitCode(), 0);
    // The terminal joins the tool's standard output and standard error into one stream, which
    // script copies to its own standard output. Reading that one channel is therefore enough.
    const QByteArray shown = shell.readAllStandardOutput();
    // The carriage return goes back to the start of the line and ESC [K erases to its end, after
    // which the bar opens with a bracket. The second text shows that the line was redrawn after
    // the last subject.
    QVERIFY2(shown.contains("\r\033[K[") && shown.contains("] 2/2 subjects, 0 failed, "), shown.constData());
    QVERIFY2(!shown.contains("s1: done"), shown.constData());
}

// Regions wholly outside the VTC's box gave all-NaN results, "done" and no
// word of it; the voxels left out are now warnings, per region.
void TestBatchRun::regionsOutsideTheBox()
{
    SubjectFiles files;
    // Voxels 8 and up lie beyond the box's y end.
    files.regions = {{0, 1}, {8, 9}, {2, 10}, {3}};
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s1"), files));
    const ToolRun run = runTool({"run", studyPath(), out(), "--subject", "s1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    const QString voi = dir->filePath(QStringLiteral("s1/regions.voi"));
    const QStringList warnings = run.lines.filter(QStringLiteral("warning: s1: "));
    // Compares the whole list and not single lines, so a warning about A or D would fail too. The
    // order is that of the regions in the file.
    QCOMPARE(warnings, (QStringList{
        QStringLiteral("weftmap-batch: warning: s1: %1: region \"B\": all 2 voxels lie outside the VTC's box; its "
                       "time course is all zeros and its correlations are NaN").arg(voi),
        QStringLiteral("weftmap-batch: warning: s1: %1: region \"C\": 1 of 2 voxels lie outside the VTC's box and "
                       "were left out").arg(voi)}));
    const QJsonObject record = readJson(out() + "/s1/subject.json");
    // The same facts as numbers, for programs that read the record. Regions that lost nothing have
    // no entry, and "index" is the position in the file, counted from 0.
    QCOMPARE(record.value("voxels_left_out").toArray(),
             (QJsonArray{QJsonObject{{"region", "B"}, {"index", 1}, {"voxels", 2}, {"outside", 2}},
                         QJsonObject{{"region", "C"}, {"index", 2}, {"voxels", 2}, {"outside", 1}}}));
    QCOMPARE(record.value("warnings").toArray().size(), 2);
    // The printed line ends with the recorded text, because the record leaves out the tool and
    // subject prefix.
    QVERIFY(warnings.first().endsWith(record.value("warnings").toArray().first().toString()));
}

void TestBatchRun::usableCpus_data()
{
    QTest::addColumn<QString>("cpus");      // taskset's CPU list
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<QStringList>("options");
    // The rows show that the usable CPUs are the smallest of the limits given: a mask of 2 gives
    // 2, a mask of 2 with Slurm's 1 gives 1, a mask of 1 with 8 OpenMP threads gives 1. The number
    // of subjects at once is then held down by --jobs and by the number of subjects to compute.
    // The rows with "0,1" need a machine where both CPUs can be used.
    QTest::addColumn<QString>("line");
    QTest::newRow("affinity mask") << "0,1" << QStringList() << QStringList() << "2 usable CPUs: 2 subjects at once";
    QTest::newRow("Slurm's CPUs per task") << "0,1" << QStringList{"SLURM_CPUS_PER_TASK=1"} << QStringList()
                                           << "1 usable CPUs: 1 subject at once";
    QTest::newRow("OpenMP's threads, when lower") << "0" << QStringList{"OMP_NUM_THREADS=8"} << QStringList()
                                                  << "1 usable CPUs: 1 subject at once";
    QTest::newRow("--jobs overrides") << "0,1" << QStringList() << QStringList{"--jobs", "1"}
                                      << "2 usable CPUs: 1 subject at once";
    QTest::newRow("never more jobs than subjects") << "0,1" << QStringList() << QStringList{"--subject-index", "0"}
                                                   << "2 usable CPUs: 1 subject at once";
}

// Under taskset -c 0,1 the tool started one job per core of the machine.
void TestBatchRun::usableCpus()
{
    QFETCH(QString, cpus);
    QFETCH(QStringList, environment);
    QFETCH(QStringList, options);
    QFETCH(QString, line);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both variables are removed first, so that running the tests inside a Slurm job or with a
    // thread limit set does not change the expected numbers. A row then adds back what it needs.
    env.remove(QStringLiteral("SLURM_CPUS_PER_TASK"));
    env.remove(QStringLiteral("OMP_NUM_THREADS"));
    for (const QString &pair : environment)
        env.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("taskset"), QStringList{"-c", cpus, toolPath(), "run", studyPath(), out()} + options);
    QVERIFY(process.waitForFinished(120000));
    const QString err = QString::fromLocal8Bit(process.readAllStandardError());
    QVERIFY2(process.exitCode() == 0, qPrintable(err));
    // The text is anchored at both ends. With the prefix in front, "12 usable CPUs" cannot pass
    // for "2 usable CPUs", and the line break rules out further words after the expected ones.
    QVERIFY2(err.contains(QStringLiteral("weftmap-batch: ") + line + QLatin1Char('\n')), qPrintable(err));
}

void TestBatchRun::subjectErrors_data()
{
    // The function gets the folder and the entry of the subject "bad", whose files are valid at
    // that point. Each row spoils one thing, either in the entry or in a file, so the error can be
    // traced to that change.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QStringList>("mentions");

    QTest::newRow("missing VTC") << Setup([](const QString &, QJsonObject &bad) {
        bad.insert("vtc", "bad/none.vtc");
    }) << QStringList{"none.vtc", "no such file"};
    QTest::newRow("malformed VTC") << Setup([](const QString &root, QJsonObject &) {
        corvana::writeBytes(root + "/bad/func.vtc", QByteArray("not a time course"));
    }) << QStringList{"func.vtc"};
    QTest::newRow("malformed VOI") << Setup([](const QString &root, QJsonObject &) {
        corvana::writeBytes(root + "/bad/regions.voi", QByteArray("FileVersion: x\n"));
    }) << QStringList{"regions.voi"};
    QTest::newRow("malformed PRT given") << Setup([](const QString &root, QJsonObject &bad) {
        // The file goes under a new name and is named in the entry. The protocol that the VTC
        // links stays intact, so the error shows that a "prt" in the study is read and not passed
        // over in favour of the linked one.
        corvana::writeBytes(root + "/bad/other.prt", QByteArray("no protocol\n"));
        bad.insert("prt", "bad/other.prt");
    }) << QStringList{"other.prt"};
    QTest::newRow("unknown seed name") << Setup([](const QString &, QJsonObject &bad) {
        bad.insert("seeds", QJsonArray{"A", "Nope"});
    }) << QStringList{"regions.voi", "no region named \"Nope\""};
    QTest::newRow("seed index past the regions") << Setup([](const QString &, QJsonObject &bad) {
        // Index 0 is valid and 7 is not, since the subject has fewer than eight regions. This can
        // be found only after the VOI file is read, so it is an error of the subject and not of
        // the study file.
        bad.insert("seeds", QJsonArray{0, 7});
    }) << QStringList{"regions.voi", "seed index 7"};
    QTest::newRow("voxels not 1 mm") << Setup([](const QString &root, QJsonObject &) {
        SubjectFiles coarse;
        coarse.voxelSizeZ = 1.5f;
        writeSubject(root, "bad", coarse);
    }) << QStringList{"regions.voi", "1.0 mm"};
    QTest::newRow("no linked protocol") << Setup([](const QString &root, QJsonObject &) {
        SubjectFiles unlinked;
        // The study asks for the protocol and the entry does not turn it off, so a VTC that links
        // none is an error and not a silent change to the whole run.
        unlinked.linkProtocol = false;
        writeSubject(root, "bad", unlinked);
    }) << QStringList{"func.vtc", "links no protocol"};
    QTest::newRow("interval past the run") << Setup([](const QString &root, QJsonObject &) {
        SubjectFiles longer;
        // The second Rest interval ends at volume 35 while the run has 30. The interval is refused
        // as a whole; it is not cut to 21-30.
        longer.conditions = {{"Rest", {{1, 10}, {21, 35}}}, {"Task", {{11, 20}}}};
        writeSubject(root, "bad", longer);
    }) << QStringList{"task.prt", "outside volumes 1 to 30"};
}

void TestBatchRun::subjectErrors()
{
    QFETCH(Setup, setup);
    QFETCH(QStringList, mentions);

    QVERIFY(writeSubject(dir->path(), QStringLiteral("bad"), SubjectFiles()));
    QJsonObject bad = subjectEntry(QStringLiteral("bad"));
    setup(dir->path(), bad);
    // The bad subject comes first, so the check for s1 further down shows that the run continues
    // past a failure.
    study.insert("subjects", QJsonArray{bad, subjectEntry(QStringLiteral("s1"))});
    QVERIFY(writeJson(studyPath(), study));

    const ToolRun run = runTool({"run", studyPath(), out()});
    QCOMPARE(run.exitCode, 1);
    // A failed subject is reported in exactly one line, and that line must hold each of the row's
    // mentions. A second line for the same subject fails the test.
    const QStringList errors = run.lines.filter("error: bad: ");
    QVERIFY2(errors.size() == 1, qPrintable(run.all()));
    for (const QString &mention : mentions)
        QVERIFY2(errors.first().contains(mention), qPrintable(errors.first()));
    QVERIFY2(run.lines.filter("s1: done").size() == 1, qPrintable(run.all()));
    // The failed subject leaves nothing; the study's summary is not written. The
    // report shows the subject that was computed and names the one that failed, with why.
    QCOMPARE(QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{".weftmap-batch.lock", "report", "s1"}));
    const QString index = QString::fromUtf8(readBytes(out() + "/report/index.html"));
    QVERIFY(index.contains(QStringLiteral("OUT holds no study-results.json")));
    QVERIFY(index.contains(QStringLiteral("<td>bad</td><td><span class=\"bad\">excluded: no results in OUT")));
    // Takes the error text after the tool's prefix and escapes it as the report does.
    // toHtmlEscaped() handles <, >, & and the double quote but leaves the apostrophe alone, so
    // that one is replaced separately.
    QVERIFY(index.contains(errors.first().section(QStringLiteral("weftmap-batch: "), 1).toHtmlEscaped().replace('\'', QStringLiteral("&#39;"))));
    QVERIFY(QFileInfo(out() + "/report/subjects/s1.html").isFile());
    QVERIFY(!QFileInfo::exists(out() + "/report/subjects/bad.html"));
}

// The host's files carry names in UTF-8; the file names and the record keep them.
void TestBatchRun::nonLatinConditionNames()
{
    SubjectFiles files;
    const QString rest = QStringLiteral("\u041f\u043e\u043a\u043e\u0439"); // Cyrillic
    // The conditions are listed by name, but the segments are numbered by time: volumes 1-10
    // become 0, 11-20 become 1 and 21-30 become 2. The second condition mixes a Chinese character
    // with an umlaut.
    files.conditions = {{rest, {{1, 10}, {21, 30}}}, {QStringLiteral("\u8111-\u00e4"), {{11, 20}}}};
    QVERIFY(writeSubject(dir->path(), QStringLiteral("u"), files));
    study.insert("subjects", QJsonArray{subjectEntry(QStringLiteral("u"))});
    // A study with "group" needs at least two subjects, as the row "group of one" in
    // studyFileErrors shows. With one subject left, the key has to go.
    study.remove("group");
    QVERIFY(writeJson(studyPath(), study));

    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QStringList matrices = QDir(out() + "/u").entryList({"connectivity_*"}, QDir::Files, QDir::Name);
    QCOMPARE(matrices, (QStringList{"connectivity_0_" + rest + ".csv", QStringLiteral("connectivity_1_\u8111-\u00e4.csv"),
                                    "connectivity_2_" + rest + ".csv"}));
    const QJsonArray intervals = readJson(out() + "/u/subject.json").value("intervals").toArray();
    QCOMPARE(intervals.at(0).toObject().value("condition").toString(), rest);
}

void TestBatchRun::failFastStopsLoading()
{
    // None of the files named for "bad" exists, so it fails on loading. It stands before s1, which
    // must then never start.
    study.insert("subjects", QJsonArray{QJsonObject{{"name", "bad"}, {"vmr", "x.vmr"}, {"vtc", "x.vtc"}, {"voi", "x.voi"}},
                                        subjectEntry(QStringLiteral("s1"))});
    QVERIFY(writeJson(studyPath(), study));
    const ToolRun run = runTool({"run", studyPath(), out(), "--fail-fast"});
    QCOMPARE(run.exitCode, 1);
    QVERIFY(run.lines.filter("error: bad: ").size() == 1);
    // No line may mention s1 at all, not as done, failed or warned about. The missing output
    // folder confirms it.
    QVERIFY2(run.lines.filter("s1").isEmpty(), qPrintable(run.all()));
    QVERIFY(!QFileInfo::exists(out() + "/s1"));
}

void TestBatchRun::studyFileErrors_data()
{
    // The study as raw bytes and not as a JSON object, because one row needs text that is not
    // valid JSON.
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QStringList>("mentions");

    // Makes a study with one subject in which a single key is set to the given value, replacing
    // the one that subjectEntry() put there. A default QJsonValue() is null and is stored as such:
    // the key is then present with the value null, not absent.
    const auto with = [](const char *key, const QJsonValue &value) {
        QJsonObject subject = subjectEntry("s1");
        subject.insert(QLatin1String(key), value);
        return QJsonDocument(QJsonObject{{"subjects", QJsonArray{subject}}}).toJson();
    };
    QTest::newRow("not JSON") << QByteArray("{\"subjects\": [") << QStringList{"not valid JSON"};
    QTest::newRow("no subjects") << QByteArray("{\"measure\": \"correlation\"}") << QStringList{"\"subjects\""};
    QTest::newRow("unknown key") << with("mesure", "correlation") << QStringList{"subjects[0] (s1)", "\"mesure\""};
    QTest::newRow("unknown measure") << with("measure", "precision") << QStringList{"\"measure\"", "tangent"};
    QTest::newRow("unknown shrinkage") << with("shrinkage", "oas") << QStringList{"\"shrinkage\"", "ledoit_wolf"};
    QTest::newRow("window too short") << with("dynamic", QJsonObject{{"window", 2}, {"step", 1}})
                                      << QStringList{"\"dynamic\".\"window\"", "from 3"};
    QTest::newRow("window without step") << with("dynamic", QJsonObject{{"window", 30}})
                                         << QStringList{"\"dynamic\".\"step\"", "from 1"};
    QTest::newRow("unknown taper") << with("dynamic", QJsonObject{{"window", 30}, {"step", 2}, {"taper", "hann"}})
                                   << QStringList{"\"taper\"", "hamming"};
    QTest::newRow("unknown values") << with("values", "all") << QStringList{"\"values\"", "negative"};
    QTest::newRow("one seed") << with("seeds", QJsonArray{"A"}) << QStringList{"\"seeds\"", "2 to 10"};
    QTest::newRow("eleven seeds") << with("seeds", QJsonArray{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10})
                                  << QStringList{"\"seeds\"", "2 to 10"};
    QTest::newRow("negative seed") << with("seeds", QJsonArray{0, -1}) << QStringList{"\"seeds\"[1]"};
    QTest::newRow("unknown feature") << with("features", QJsonArray{"betweenness"})
                                     << QStringList{"\"features\"[0]", "unknown feature"};
    QTest::newRow("mst not a bool") << with("mst", "yes") << QStringList{"\"mst\"", "true or false"};
    QTest::newRow("missing VOI") << with("voi", QJsonValue()) << QStringList{"\"voi\"", "file path"};
    QTest::newRow("name climbs up") << with("name", "..") << QStringList{"\"name\"", "output folder"};
    QJsonObject twice{{"subjects", QJsonArray{subjectEntry("s1"), subjectEntry("s1")}}};
    QTest::newRow("duplicate names") << QJsonDocument(twice).toJson() << QStringList{"subjects[1]", "duplicate"};
    // Two different names, but the slash cannot stay in a folder name and "a/b" ends up where
    // "a_b" goes. The second subject is the one reported.
    QJsonObject clash{{"subjects", QJsonArray{subjectEntry("a/b"), subjectEntry("a_b")}}};
    QTest::newRow("same folder") << QJsonDocument(clash).toJson() << QStringList{"subjects[1]", "same output folder"};
    QJsonObject group{{"subjects", QJsonArray{subjectEntry("s1"), subjectEntry("s2")}},
                      {"group", QJsonObject{{"distance", "hamming"}}}};
    QJsonObject alone{{"subjects", QJsonArray{subjectEntry("s1")}}, {"group", QJsonObject()}};
    QTest::newRow("group of one") << QJsonDocument(alone).toJson() << QStringList{"\"group\"", "two subjects"};
    QTest::newRow("unknown distance") << QJsonDocument(group).toJson() << QStringList{"\"group\"", "spectral_euclidean"};
    // A value of the wrong type is an error, never the default.
    const auto grouped = [](const QJsonValue &value) {
        return QJsonDocument(QJsonObject{{"subjects", QJsonArray{subjectEntry("s1"), subjectEntry("s2")}},
                                         {"group", value}})
            .toJson();
    };
    QTest::newRow("distance a number") << grouped(QJsonObject{{"distance", 5}})
                                       << QStringList{"\"group\": \"distance\"", "spectral_euclidean"};
    QTest::newRow("distance null") << grouped(QJsonObject{{"distance", QJsonValue()}})
                                   << QStringList{"\"group\": \"distance\"", "spectral_euclidean"};
    QTest::newRow("group null") << grouped(QJsonValue()) << QStringList{"\"group\"", "expected an object"};
    QTest::newRow("filtered a text") << grouped(QJsonObject{{"filtered", "yes"}})
                                     << QStringList{"\"filtered\"", "true or false"};
    QTest::newRow("measure a number") << with("measure", 1) << QStringList{"\"measure\"", "expected one of"};
    QTest::newRow("mst null") << with("mst", QJsonValue()) << QStringList{"\"mst\"", "true or false"};
    QTest::newRow("name a number") << with("name", 5) << QStringList{"\"name\"", "non-empty text"};
    QTest::newRow("feature a number") << with("features", QJsonArray{5}) << QStringList{"\"features\"[0]"};
    QTest::newRow("seeds a text") << with("seeds", "A") << QStringList{"\"seeds\"", "list"};
    // Names that cannot become a subject folder are refused before computing.
    QTest::newRow("name of the summary") << with("name", "study-results.json")
                                         << QStringList{"\"name\"", "file the tool writes"};
    // Written with capitals, unlike the file of the tool, and refused all the same: on a file
    // system that ignores case the two would be one file.
    QTest::newRow("name of the group table") << with("name", "Group-Distances.csv")
                                             << QStringList{"\"name\"", "file the tool writes"};
    QTest::newRow("hidden name") << with("name", ".weftmap-staging-x") << QStringList{"\"name\"", "hidden files"};
    QTest::newRow("name too long") << with("name", QString(201, QLatin1Char('n')))
                                   << QStringList{"\"name\"", "201 bytes long"};
    // `list` prints one name per line for a job array: one name, one line.
    QTest::newRow("line break in a name") << with("name", "s1\nbis")
                                          << QStringList{"subjects[0] (s1\\nbis): \"name\": \"s1\\nbis\" holds a line "
                                                         "break (\\n); a subject's name is one line of `list`"};
    QTest::newRow("carriage return in a name") << with("name", "s1\r") << QStringList{"holds a line break (\\r)"};
    QTest::newRow("tab in a name") << with("name", "s\t1") << QStringList{"\"s\\t1\" holds a tab (\\t)"};
    // The control character is added as a QChar and not typed into the literal. The error must
    // show it in escaped form, so that printing the message does not send a bell to the terminal.
    QTest::newRow("bell in a name") << with("name", QStringLiteral("s1") + QChar(0x07)) << QStringList{"\"s1\\u0007\" holds U+0007"};
    QTest::newRow("C1 control in a name") << with("name", QStringLiteral("s") + QChar(0x85) + QStringLiteral("1"))
                                          << QStringList{"holds U+0085"};
    // The second name listed in "b" belongs to no subject and holds a line break. The message has
    // to escape it, or the error would take up two lines.
    QJsonObject twoGroups{{"subjects", QJsonArray{subjectEntry("s1"), subjectEntry("s2")}},
                        {"groups", QJsonObject{{"a", QJsonArray{"s1"}}, {"b", QJsonArray{"s2", "s\n3"}}}}};
    QTest::newRow("line break in a listed name") << QJsonDocument(twoGroups).toJson()
                                                 << QStringList{"\"groups\".\"b\"[1]: no subject named \"s\\n3\""};
}

void TestBatchRun::studyFileErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QStringList, mentions);
    QVERIFY(corvana::writeBytes(studyPath(), content));

    batch::Study parsed;
    QStringList errors;
    // Calls the reader directly first, to see the list of errors itself, and then goes through the
    // tool. The number of errors found here is later compared with the number of error lines
    // printed.
    QVERIFY(!batch::readStudy(studyPath(), &parsed, &errors));
    QVERIFY(!errors.isEmpty());
    for (const QString &mention : mentions)
        QVERIFY2(errors.first().contains(mention), qPrintable(errors.join('\n')));
    QVERIFY(errors.first().startsWith(QFileInfo(studyPath()).absoluteFilePath()));
    // One error must be one line. The count of "error: " lines further down depends on this, and
    // so does a reader who searches a log line by line.
    for (const QString &error : qAsConst(errors))
        QVERIFY2(!error.contains(QLatin1Char('\n')) && !error.contains(QLatin1Char('\r')), qPrintable(error));

    // `list` refuses the study too, naming nothing on standard output.
    const ToolRun list = runTool({"list", studyPath()});
    QCOMPARE(list.exitCode, 2);
    // Standard output must be empty, so that a script which reads names from it does not start a
    // job for a piece of an error message.
    QCOMPARE(list.out, QByteArray());

    // The tool stops before any subject: usage status, nothing written.
    const ToolRun run = runTool({"run", studyPath(), out()});
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.lines.filter("error: ").size(), errors.size());
    // The study is checked in full before the output folder is made, so a refused study leaves no
    // empty folder behind.
    QVERIFY(!QFileInfo::exists(out()));
}

// Goes through three states of one output folder: nothing computed, computed with settings that no
// longer match, and computed without a tree that the comparison needs. The order matters, since
// the second and third steps use the results of the run in the middle.
void TestBatchRun::groupErrors()
{
    // Nothing computed yet.
    ToolRun run = runTool({"group", studyPath(), out()});
    QCOMPARE(run.exitCode, 1);
    QCOMPARE(run.lines.filter("error: ").size(), 2);
    QVERIFY2(run.lines.filter("error: s1: ").first().contains("subject.json"), qPrintable(run.all()));

    // Computed with other choices than the study now gives.
    QVERIFY(runTool({"run", studyPath(), out()}).exitCode == 0);
    // Set at study level, this reaches s1, whose results were computed with the former measure.
    // The results of s1 no longer answer to the study and may not enter the group table.
    study.insert("measure", "partial_correlation");
    QVERIFY(writeJson(studyPath(), study));
    run = runTool({"group", studyPath(), out()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.lines.filter("error: s1: ").first().contains("other settings"), qPrintable(run.all()));
    QCOMPARE(run.lines.filter("error: s2: ").size(), 0); // s2 sets its own measure

    // The filtered comparison needs every subject's tree.
    study.remove("measure");
    study.insert("group", QJsonObject{{"filtered", true}});
    QVERIFY(writeJson(studyPath(), study));
    run = runTool({"group", studyPath(), out()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.all().contains("error: group: Subject s2 was computed without its minimum spanning tree; compute it "
                                "again with the tree (\"compute Minimum Spanning Tree\", or \"mst\": true in a study "
                                "file), or compare the full-weighted matrices. Aborting comparison."),
             qPrintable(run.all()));
}

void TestBatchRun::commandLines_data()
{
    QTest::addColumn<QStringList>("arguments"); // STUDY and OUT stand for the study file and the output folder
    QTest::addColumn<QString>("message");       // the first line, after "weftmap-batch: "
    QTest::addColumn<QString>("usage");         // the second line begins with it, after "weftmap-batch: "

    const QString run = "usage: weftmap-batch run STUDY.json OUT/ [--subject NAME | --subject-index K] [--fail-fast] "
                        "[--skip-existing] [--jobs N] [--no-report] [--formats pdf,png] [--dpi N] [--strongest N] "
                        "[--threshold X]";
    const QString report = "usage: weftmap-batch report STUDY.json OUT/ [--formats pdf,png] [--dpi N] [--strongest N] "
                           "[--threshold X]";
    // Used where no valid command is known, so the usage covers the whole tool. The test compares
    // only the beginning of the line, and the start of the next command's usage is enough to tell
    // this from the usage of run alone.
    const QString all = run + "; weftmap-batch group ";
    QTest::newRow("no arguments") << QStringList{} << "no command given" << all;
    QTest::newRow("unknown command") << QStringList{"walk", "STUDY", "OUT"} << "unknown command 'walk'" << all;
    // Qt's parser printed "Unknown option 'verbose'." and exited with 1, as if the run had failed.
    QTest::newRow("unknown option") << QStringList{"run", "STUDY", "OUT", "--verbose"} << "unknown option --verbose"
                                    << run;
    QTest::newRow("value missing") << QStringList{"run", "STUDY", "OUT", "--jobs"} << "--jobs needs a value" << run;
    QTest::newRow("a switch given a value") << QStringList{"run", "STUDY", "OUT", "--fail-fast=yes"}
                                            << "--fail-fast takes no value" << run;
    QTest::newRow("no jobs") << QStringList{"run", "STUDY", "OUT", "--jobs", "0"}
                             << "--jobs: expected a whole number from 1" << run;
    QTest::newRow("index not a number") << QStringList{"run", "STUDY", "OUT", "--subject-index", "first"}
                                        << "--subject-index: expected a whole number from 0" << run;
    // The last one used to win: a job script that named two subjects computed one.
    QTest::newRow("repeated option") << QStringList{"run", "STUDY", "OUT", "--subject", "s1", "--subject", "s2"}
                                     << "--subject is given more than once; give it once" << run;
    QTest::newRow("subject by name and index") << QStringList{"run", "STUDY", "OUT", "--subject", "s1", "--subject-index", "0"}
                                               << "give --subject or --subject-index, not both" << run;
    QTest::newRow("list with an option") << QStringList{"list", "STUDY", "--jobs", "2"} << "list takes no options"
                                         << "usage: weftmap-batch list STUDY.json";
    QTest::newRow("group with an option of run") << QStringList{"group", "STUDY", "OUT", "--fail-fast"}
                                                 << "group takes no --fail-fast (it takes --no-report, --formats, --dpi, "
                                                    "--strongest, --threshold)"
                                                 << "usage: weftmap-batch group STUDY.json OUT/";
    QTest::newRow("run with an option of bids")
        << QStringList{"run", "STUDY", "OUT", "--force"}
        << "run takes no --force (it takes --subject, --subject-index, --fail-fast, --skip-existing, --jobs, "
           "--no-report, --formats, --dpi, --strongest, --threshold)"
        << run;
    QTest::newRow("report with an option of run") << QStringList{"report", "STUDY", "OUT", "--jobs", "2"}
                                                  << "report takes no --jobs (it takes --formats, --dpi, --strongest, "
                                                     "--threshold)"
                                                  << report;
    // The list is split at the comma and the blank stays part of the second format. The message
    // quotes it as " jpeg", which makes the stray blank visible.
    QTest::newRow("a format that is none") << QStringList{"report", "STUDY", "OUT", "--formats", "pdf, jpeg"}
                                           << "--formats: \" jpeg\" is not pdf, png or svg" << report;
    QTest::newRow("a resolution out of range") << QStringList{"run", "STUDY", "OUT", "--dpi", "5000"}
                                               << "--dpi: expected a whole number from 72 to 1200" << run;
    // Number parsers commonly accept "nan" as a floating-point value. It is refused here with the
    // same message as any other text that is not a number from 0.
    QTest::newRow("a threshold that is no number") << QStringList{"group", "STUDY", "OUT", "--threshold", "nan"}
                                                   << "--threshold: expected a number from 0"
                                                   << "usage: weftmap-batch group STUDY.json OUT/";
    QTest::newRow("an argument too many") << QStringList{"list", "STUDY", "OUT"} << "list takes STUDY.json"
                                          << "usage: weftmap-batch list STUDY.json";
    QTest::newRow("an argument too few") << QStringList{"run", "STUDY"} << "run takes STUDY.json OUT/" << run;
    // Gives the study file as the output of bids. The command must stop before writing, and the
    // test compares the bytes of the study before and after for this reason.
    QTest::newRow("bids without its files") << QStringList{"bids", "OUT", "-o", "STUDY"} << "bids needs --atlas"
                                            << "usage: weftmap-batch bids DIR --atlas FILE... [--labels FILE] [--task NAME]";
}

// Each refusal: one line naming the fault, the usage of the command (or of
// the tool), exit status 2, nothing written.
void TestBatchRun::commandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    QFETCH(QString, usage);
    // The anchors replace arguments that are exactly STUDY or OUT, and leave others that merely
    // contain the word as they are. The real paths are known only now, because init() makes a new
    // folder for each row.
    arguments.replaceInStrings(QRegularExpression("^STUDY$"), studyPath());
    arguments.replaceInStrings(QRegularExpression("^OUT$"), out());
    const QByteArray before = readBytes(studyPath());
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 2);
    // Two lines and no more: the fault, then the usage. The fault is compared in full, the usage
    // by its beginning, so rows may give a shortened usage.
    QCOMPARE(run.lines.size(), 2);
    QCOMPARE(run.lines.at(0), "weftmap-batch: " + message);
    QVERIFY2(run.lines.at(1).startsWith("weftmap-batch: " + usage), qPrintable(run.lines.at(1)));
    QCOMPARE(run.out, QByteArray());
    QVERIFY(!QFileInfo::exists(out()));
    QCOMPARE(readBytes(studyPath()), before);

    // A subject the study does not have is the study's fault, found after the command line.
    const ToolRun unknown = runTool({"run", studyPath(), out(), "--subject", "s9"});
    QCOMPARE(unknown.exitCode, 2);
    QVERIFY(unknown.all().contains("no subject named \"s9\""));
}

void TestBatchRun::help_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The first text must open the output and the others may stand anywhere in it. The line break
    // and the two blanks in front of an entry tie the match to the start of a line in the list,
    // not to a mention in running text.
    QTest::addColumn<QStringList>("shows"); // the first, at the start of standard output

    QTest::newRow("the tool's") << QStringList{"--help"}
                                << QStringList{"usage: weftmap-batch run STUDY.json OUT/", "\n       weftmap-batch bids DIR",
                                               "\n  list ", "\n  --skip-existing ", "\n  -o, --output STUDY.json "};
    QTest::newRow("a command's") << QStringList{"bids", "-h"}
                                 << QStringList{"usage: weftmap-batch bids DIR --atlas FILE... [--labels FILE]",
                                                "\n  DIR ", "\n  --denoise ITEMS "};
    // "--jobs 0" is refused when it stands alone, as commandLines shows. A request for help wins
    // over it, even when it comes later on the line.
    QTest::newRow("a command's, whatever follows") << QStringList{"run", "--jobs", "0", "--help"}
                                                   << QStringList{"usage: weftmap-batch run STUDY.json", "\n  --jobs N "};
    QTest::newRow("the version") << QStringList{"--version"} << QStringList{"weftmap-batch " + batch::toolVersion() + "\n"};
}

void TestBatchRun::help()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, shows);
    const ToolRun run = runTool(arguments);
    QCOMPARE(run.exitCode, 0);
    // Help was asked for, so it is no error: the status is 0, the text goes to standard output,
    // and no message lines accompany it.
    QCOMPARE(run.lines, QStringList());
    const QString text = QString::fromLocal8Bit(run.out);
    QVERIFY2(text.startsWith(shows.first()), qPrintable(text));
    for (const QString &part : shows)
        QVERIFY2(text.contains(part), qPrintable(part));
    // The help of one command must not list the options of another; --jobs belongs to run.
    if (arguments.first() == QLatin1String("bids"))
        QVERIFY2(!text.contains("--jobs"), qPrintable(text));
}

void TestBatchRun::csvCells_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("cell");
    QTest::newRow("plain") << "L-M1" << "L-M1";
    QTest::newRow("comma") << "left, motor" << "\"left, motor\"";
    // A quote inside a cell is doubled and the cell is then wrapped in quotes, so "big" becomes
    // ""big"" in the file. That is how CSV readers tell a quote in the text from the end of the
    // cell.
    QTest::newRow("quote") << "the \"big\" one" << "\"the \"\"big\"\" one\"";
    QTest::newRow("line break") << "a\nb" << "\"a\nb\"";
    // Blanks at the edge are legal without quotes, but some readers trim them. Quoting keeps " A"
    // distinct from "A".
    QTest::newRow("outer blank") << " A" << "\" A\"";
    QTest::newRow("empty") << "" << "";
}

// Region and condition names come from the user's files and land in CSV headers.
void TestBatchRun::csvCells()
{
    QFETCH(QString, text);
    QFETCH(QString, cell);
    QCOMPARE(core::csvField(text), cell);
}

// Starts the tests with a QCoreApplication, so they run without a display. The .moc file included
// after it holds the meta-object code of the class, which is needed here because a class with
// Q_OBJECT is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestBatchRun)
#include "tst_batch_run.moc"
