// The tangent measure through the batch tool: the subjects' jobs store
// covariances, the group step maps them into one tangent space; the matrices
// against a double-precision computation written here.

#include "batchfixture.h"

#include <tessela/tessela.h>

#include <QTemporaryDir>
#include <QtTest>

#include <functional>

using namespace batchfixture;

namespace {

// f(A) = V f(L) V^T for a symmetric A.
Eigen::MatrixXd symmetricFunction(const Eigen::MatrixXd &A, const std::function<double(double)> &f)
{
    // The solver reads only the lower triangle of A, so the tiny asymmetry that rounding leaves in
    // a product such as W C W does no harm. Passing a matrix that is truly unsymmetric would
    // silently ignore its upper half.
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> eigen(A);
    const Eigen::VectorXd values = eigen.eigenvalues().unaryExpr(f);
    return eigen.eigenvectors() * values.asDiagonal() * eigen.eigenvectors().transpose();
}

// Needs a positive definite A, since an eigenvalue of 0 gives minus infinity and a negative one
// NaN. Ten volumes for four seeds leave enough degrees of freedom for a covariance of full rank.
Eigen::MatrixXd logm(const Eigen::MatrixXd &A)
{
    return symmetricFunction(A, [](double v) { return std::log(v); });
}

// Rows are seeds and columns are volumes. The divisor is the number of volumes less one, so a
// ten-volume segment divides by 9; a single column would give 0/0, that is NaN.
Eigen::MatrixXd covariance(const Eigen::MatrixXf &series)
{
    // Widened before the mean is taken off, so that the centring and the products are already done
    // in double precision.
    const Eigen::MatrixXd x = series.cast<double>();
    const Eigen::MatrixXd c = x.colwise() - x.rowwise().mean();
    return c * c.transpose() / double(x.cols() - 1);
}

// The affine-invariant mean by the fixed-point iteration
// M <- M^1/2 expm(mean_s logm(M^-1/2 C_s M^-1/2)) M^1/2, from the arithmetic mean.
Eigen::MatrixXd geometricMean(const std::vector<Eigen::MatrixXd> &C)
{
    // The sizes come from the first matrix, so the list must hold at least one, and the others
    // must have its size. The arithmetic mean of positive definite matrices is positive definite
    // too, which makes the roots in the first round well defined.
    Eigen::MatrixXd M = Eigen::MatrixXd::Zero(C.front().rows(), C.front().cols());
    for (const Eigen::MatrixXd &c : C)
        M += c / double(C.size());
    for (int k = 0; k < 200; ++k) {
        const Eigen::MatrixXd root = symmetricFunction(M, [](double v) { return std::sqrt(v); });
        // root and whitening are inverse to each other and must come from the same M. Whitening
        // takes M to the identity, and root carries the step back at the end of the round.
        const Eigen::MatrixXd whitening = symmetricFunction(M, [](double v) { return 1.0 / std::sqrt(v); });
        // G is the mean of the matrix logarithms seen from M. It is zero exactly when M is the
        // geometric mean, so it serves both as the step and as the measure of what is still
        // missing.
        Eigen::MatrixXd G = Eigen::MatrixXd::Zero(M.rows(), M.cols());
        for (const Eigen::MatrixXd &c : C)
            G += logm(whitening * c * whitening) / double(C.size());
        M = root * symmetricFunction(G, [](double v) { return std::exp(v); }) * root;
        // Tested after the update, so the last small step is kept. The bound lies far below the
        // 1e-5 tolerances of the comparisons, so the reference adds no error that they could
        // notice.
        if (G.norm() < 1e-13)
            break;
    }
    return M;
}

// Matrices of different shape count as infinitely far apart, so a check of the form "less than a
// tolerance" fails on them instead of Eigen being asked to subtract them.
float largestDifference(const Eigen::MatrixXf &a, const Eigen::MatrixXf &b)
{
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return INFINITY;
    return (a - b).cwiseAbs().maxCoeff();
}

} // namespace

// Every test writes a study file, runs the batch tool on it and reads back what the tool left in
// the output folder. The tests share no results: init() gives each one a new folder with subjects
// s1 to s3, and the study is written by the test itself before the first run.
class TestBatchTangent : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again before each data row, so the rows of
    // groupErrors() do not see each other's output.
    void init();
    void againstDoublePrecision();
    void emptySegmentStaysOutOfTheReference();
    void groupErrors_data();
    void groupErrors();

private:
    // Worked out on each call because init() replaces the folder; a stored path would point into
    // the one before.
    QString studyPath() const { return dir->filePath(QStringLiteral("study.json")); }
    QString out() const { return dir->filePath(QStringLiteral("out")); }
    void writeStudy(const QJsonArray &subjects);

    // Held by pointer so that init() can swap it; the replaced folder is removed from disk along
    // with its contents.
    std::unique_ptr<QTemporaryDir> dir;
    // Entry i describes subject s(i + 1) as written to disk. A test that changes an entry has to
    // write that subject again, because expected values are computed from these entries.
    QVector<SubjectFiles> files;
};

void TestBatchTangent::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    files.clear();
    for (int s = 0; s < 3; ++s) {
        SubjectFiles subject;
        // A different phase for each subject, 0, 1 and 2, so the three are not written from the
        // same settings.
        subject.phase = s;
        files.append(subject);
        QVERIFY(writeSubject(dir->path(), QStringLiteral("s%1").arg(s + 1), subject));
    }
}

void TestBatchTangent::writeStudy(const QJsonArray &subjects)
{
    // Only the subjects vary between tests. With the protocol in use each interval becomes a
    // matrix of its own, which is why file names carry an index and a condition.
    const QJsonObject study{{"subjects", subjects},
                            {"measure", "tangent"},
                            {"use_protocol", true},
                            {"features", QJsonArray{"strength"}}};
    QVERIFY(writeJson(studyPath(), study));
}

void TestBatchTangent::againstDoublePrecision()
{
    // Three subjects of four seeds, each Rest 1-10, Task 11-20, Rest 21-30: nine
    // covariances in one tangent space. Positive values for s1 and negative
    // for s2 keep the signs of the tangent matrices apart.
    QJsonArray subjects;
    // The position matters: entry s belongs to subject s(s + 1), and the branches that build the
    // expected matrix below follow the same order.
    const QStringList values{"positive", "negative", "absolute"};
    for (int s = 0; s < 3; ++s) {
        QJsonObject entry = subjectEntry(QStringLiteral("s%1").arg(s + 1));
        entry.insert("values", values.at(s));
        subjects.append(entry);
    }
    writeStudy(subjects);

    // Each subject is a job of its own, all writing into one output folder, as when the jobs are
    // spread over several machines.
    for (int s = 0; s < 3; ++s) {
        const ToolRun one = runTool({"run", studyPath(), out(), "--subject", QStringLiteral("s%1").arg(s + 1)});
        QVERIFY2(one.exitCode == 0, qPrintable(one.all()));
        QVERIFY2(one.all().contains("`group` makes the tangent matrices, trees and features"), qPrintable(one.all()));
    }
    // Before the group step a subject holds its covariances and no matrix yet.
    const QDir first(out() + "/s1");
    // The number in the name is the zero-based place of the interval in the run, which keeps the
    // two Rest segments apart. Sorting by name makes the list comparable.
    QCOMPARE(first.entryList({"covariance_*.csv"}, QDir::Files, QDir::Name),
             (QStringList{"covariance_0_Rest.csv", "covariance_1_Task.csv", "covariance_2_Rest.csv"}));
    QVERIFY(first.entryList({"connectivity*"}, QDir::Files).isEmpty());
    QVERIFY(!QFileInfo::exists(out() + "/study-results.json"));

    const ToolRun group = runTool({"group", studyPath(), out()});
    QVERIFY2(group.exitCode == 0, qPrintable(group.all()));
    QVERIFY2(group.all().contains("tangent: Tangent space at the geometric mean of 9 covariance matrices of s1, s2, s3"),
             qPrintable(group.all()));

    // Filled subject by subject, three segments each, so segment i of subject s sits at 3 * s + i;
    // the Task of s3 is at 3 * 2 + 1 = 7.
    std::vector<Eigen::MatrixXd> covariances;
    for (int s = 0; s < 3; ++s) {
        const Eigen::MatrixXf series = expectedSeries(files.at(s), {0, 1, 2, 3});
        // Segment i takes ten columns from column 10 * i; for i = 1 these are columns 10 to 19,
        // which are volumes 11 to 20.
        for (int i = 0; i < 3; ++i)
            covariances.push_back(covariance(series.middleCols(10 * i, 10)));
    }
    // One whitening for all nine matrices: the reference is shared by the whole group, so it can
    // only be computed once every covariance is known.
    const Eigen::MatrixXd whitening =
        symmetricFunction(geometricMean(covariances), [](double v) { return 1.0 / std::sqrt(v); });
    const QStringList segments{"0_Rest", "1_Task", "2_Rest"};
    for (int s = 0; s < 3; ++s) {
        const QDir folder(out() + QStringLiteral("/s%1").arg(s + 1));
        for (int i = 0; i < 3; ++i) {
            const Eigen::MatrixXd &C = covariances.at(size_t(3 * s + i));
            const QString where = QStringLiteral("s%1 %2").arg(s + 1).arg(segments.at(i));
            const Eigen::MatrixXf stored = readMatrix(folder.filePath("covariance_" + segments.at(i) + ".csv"));
            // The tolerance grows with the largest entry because covariances carry the scale of
            // the signal: a largest entry of 400 allows a difference of 0.004.
            QVERIFY2(largestDifference(stored, C.cast<float>()) < 1e-5f * float(C.cwiseAbs().maxCoeff()),
                     qPrintable(where));

            Eigen::MatrixXf expected = logm(whitening * C * whitening).cast<float>();
            // Far from the mean: a fault in the mapping shows.
            QVERIFY2((expected - Eigen::MatrixXf(expected.diagonal().asDiagonal())).cwiseAbs().maxCoeff() > 0.01f,
                     qPrintable(where));
            // Entries 0.3 and -0.2 become 0.3 and 0 for s1, 0 and 0.2 for s2, and 0.3 and 0.2 for
            // s3. The choice has to be made on the signed tangent matrix, before the treatment.
            if (s == 0)
                expected = expected.unaryExpr([](float v) { return v >= 0 ? v : 0.0f; });
            else if (s == 1)
                expected = expected.unaryExpr([](float v) { return v < 0 ? -v : 0.0f; });
            else
                expected = expected.cwiseAbs();
            // Works on the matrix itself, as the tool's output is compared with the treated values
            // and not with the plain logarithm.
            tessela::treatment(expected);
            const Eigen::MatrixXf matrix = readMatrix(folder.filePath("connectivity_" + segments.at(i) + ".csv"));
            QVERIFY2(largestDifference(matrix, expected) < 1e-5f,
                     qPrintable(where + ": " + QString::number(double(largestDifference(matrix, expected)))));
            // The tree is computed from the matrix just read back and not from the expected one.
            // Both sides then start from the same floats, so an exact comparison is possible.
            QCOMPARE(readMatrix(folder.filePath("mst_" + segments.at(i) + ".csv")),
                     tessela::mst::minimum_spanning_tree(matrix, false, true).first);
        }
        QVERIFY(QFileInfo::exists(folder.filePath("features/strength.csv")));
    }

    const QJsonObject results = readJson(out() + "/study-results.json");
    const QJsonObject tangent = results.value("tangent").toObject();
    QCOMPARE(tangent.value("subjects").toArray(), (QJsonArray{"s1", "s2", "s3"}));
    QCOMPARE(tangent.value("matrices").toInt(), 9);
    // The tool reports how close its own iteration came to the mean, in the sense of the G used
    // above.
    QVERIFY(tangent.value("gradient_norm").toDouble() <= 1e-9);
    // Index 1 is s2. Its output paths are relative to the subject's folder, as the last check of
    // this test shows.
    const QJsonObject outputs = results.value("subjects").toArray().at(1).toObject().value("outputs").toObject();
    QCOMPARE(outputs.value("connectivity").toArray().size(), 3);
    QCOMPARE(outputs.value("covariance").toArray().size(), 3);
    QCOMPARE(outputs.value("features").toObject().value("strength").toString(), QStringLiteral("features/strength.csv"));
}

void TestBatchTangent::emptySegmentStaysOutOfTheReference()
{
    // s1's Task lasts 2 volumes: its covariance is left empty, and the
    // tangent space is built from the other eight.
    files[0].conditions = {{"Rest", {{1, 10}, {13, 30}}}, {"Task", {{11, 12}}}};
    // Replaces the s1 that init() wrote. In order of time the intervals are Rest 1-10, Task 11-12
    // and Rest 13-30, so there are still three segments and Task keeps index 1.
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s1"), files.at(0)));
    writeStudy({subjectEntry("s1"), subjectEntry("s2"), subjectEntry("s3")});

    // Without a subject option one call does the subjects' jobs and the group step together.
    const ToolRun run = runTool({"run", studyPath(), out()});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QVERIFY2(run.all().contains("s1: 1 of 3 segments left empty (NaN): index 1 \"Task\" (2 volumes, 4 seeds): fewer "
                                "than 3 volumes"),
             qPrintable(run.all()));
    QCOMPARE(readJson(out() + "/study-results.json").value("tangent").toObject().value("matrices").toInt(), 8);
    const Eigen::MatrixXf empty = readMatrix(out() + "/s1/connectivity_1_Task.csv");
    // The matrix file of the empty segment is still written, filled with NaN, so the segment
    // numbering has no gap. An off-diagonal cell is looked at because it stands for a connection.
    QVERIFY(std::isnan(empty(0, 1)));
    // A single NaN matrix let into the mean would spread to the whole group; the next segment of
    // the same subject being finite shows that it was kept out.
    QVERIFY(readMatrix(out() + "/s1/connectivity_2_Rest.csv").allFinite());
}

void TestBatchTangent::groupErrors_data()
{
    QTest::addColumn<QJsonArray>("subjects");
    QTest::addColumn<QString>("damagedFile"); // cut short after the subjects' jobs; empty for none
    QTest::addColumn<QString>("message");

    // The entry made by subjectEntry() has four seeds; three named ones give s2 a 3 x 3 covariance
    // against the 4 x 4 of s1.
    QJsonObject three = subjectEntry("s2");
    three.insert("seeds", QJsonArray{"A", "B", "C"});
    QTest::newRow("seed counts differ")
        << QJsonArray{subjectEntry("s1"), three} << QString()
        << "tangent: no tangent space of s1, s2. The covariance matrices differ in size (4 and 3 seeds).";
    // Both subjects fit together here; the fault lies only in a file damaged between the jobs and
    // the group step.
    QTest::newRow("covariance cut short")
        << QJsonArray{subjectEntry("s1"), subjectEntry("s2")} << "s2/covariance_1_Task.csv"
        << "s2/covariance_1_Task.csv: 2 rows, expected 4 (one per seed)";
}

void TestBatchTangent::groupErrors()
{
    QFETCH(QJsonArray, subjects);
    QFETCH(QString, damagedFile);
    QFETCH(QString, message);
    writeStudy(subjects);
    // Every job must succeed on its own, since neither fault is to be noticed before the group
    // step. The index counts from 0, unlike the subject names.
    for (int k = 0; k < subjects.size(); ++k)
        QVERIFY(runTool({"run", studyPath(), out(), "--subject-index", QString::number(k)}).exitCode == 0);
    if (!damagedFile.isEmpty()) {
        const QString path = QDir(out()).filePath(damagedFile);
        // The first two lines are kept whole, so the file stays readable and is only short: two
        // rows where four are expected.
        const QList<QByteArray> lines = readBytes(path).split('\n');
        QVERIFY(corvana::writeBytes(path, lines.at(0) + '\n' + lines.at(1) + '\n'));
    }
    // Taken after the damage, so that the cut file itself does not count as a change made by the
    // group step.
    const QMap<QString, QByteArray> before = tree(out());

    const ToolRun group = runTool({"group", studyPath(), out()});
    QCOMPARE(group.exitCode, 1);
    QVERIFY2(group.all().contains(message), qPrintable(group.all()));
    QVERIFY(!QFileInfo::exists(out() + "/study-results.json"));
    // The subject folders are left as the jobs wrote them.
    QMap<QString, QByteArray> after = tree(out());
    // Comparing the names first catches files added or removed; the loop then compares the
    // contents.
    QCOMPARE(after.keys(), before.keys());
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        QVERIFY2(it.value() == after.value(it.key()), qPrintable(it.key()));

    // A whole run refuses the same way.
    if (damagedFile.isEmpty()) {
        // Only for the mismatch in seeds: a whole run writes its covariances afresh and would
        // replace a damaged file. The separate folder keeps earlier output out of it.
        const ToolRun run = runTool({"run", studyPath(), dir->filePath("again")});
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.all().contains(message), qPrintable(run.all()));
    }
}

QTEST_GUILESS_MAIN(TestBatchTangent)
#include "tst_batch_tangent.moc"
