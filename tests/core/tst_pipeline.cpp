/*
 * Tests the way from a subject's region time courses to finished connectivity matrices. Subjects
 * are made up in memory, prepare() turns them into one mean series per seed and a table of
 * intervals, a measure gives one matrix per interval, and finish() applies the treatments and
 * builds the spanning trees. The results are compared with direct calls of the underlying
 * functions, or with the same steps done by hand. Input that does not fit together must be refused
 * in prepare(), with a reason and the file to blame. The dump tests write into temporary folders.
 */
#include "core/dumpwriter.h"
#include "core/measures.h"
#include "core/pipeline.h"
#include "core/protocol.h"

#include <tessela/tessela.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <vector>

using core::Interval;
using core::MeasureInput;
using core::MatrixValues;

// QTest carries the values of a data row in QVariants, so the types used with addColumn and QFETCH
// have to be known to the meta-type system. The macro must stand outside any namespace.
Q_DECLARE_METATYPE(Eigen::MatrixXf)
Q_DECLARE_METATYPE(Protocol)
Q_DECLARE_METATYPE(QVector<int>)

namespace {

// Region r has `voxels[r]` voxels; voxel v of region r at volume t holds a
// value that differs per region, voxel and volume, so every mean is distinct.
core::SubjectData subjectWithRegions(const QVector<int> &voxels, int volumes)
{
    core::SubjectData subject;
    QVector<Eigen::MatrixXf> series;
    QStringList names;
    // An empty voxels list leaves the subject without any time courses, which one of the refusal
    // rows relies on. Otherwise voxel 1 of region 1 at volume 0, for example, holds sin(1) * 2 +
    // 1, about 2.68.
    for (int r = 0; r < voxels.size(); ++r) {
        Eigen::MatrixXf m(voxels.at(r), volumes);
        for (int v = 0; v < voxels.at(r); ++v)
            for (int t = 0; t < volumes; ++t)
                m(v, t) = float(std::sin(0.7 * t * (r + 1) + v) * (v + 1) + r);
        series.append(m);
        names.append(QStringLiteral("VOI %1").arg(r));
    }
    subject.timeCourses = series;
    subject.regionNames = names;
    subject.name = QStringLiteral("Subject 1");
    // The three file names are only labels here, as nothing is read from them. A refusal has to
    // name the right one, and refusals() compares against these same strings.
    subject.timeCoursesFile = QStringLiteral("run.vtc");
    subject.regionsFile = QStringLiteral("regions.voi");
    subject.protocolFile = QStringLiteral("task.prt");
    return subject;
}

// Builds a condition whose intervals are pairs of first and last volume, counted from 1 with both
// ends included. The count is derived from the list so that the two agree. The index should be the
// position at which the condition is added to its protocol.
Condition condition(int index, const QString &name, const QVector<QPair<int, int>> &intervals)
{
    Condition c;
    c.name = name;
    c.index = index;
    c.intervalCount = intervals.size();
    c.intervals = intervals;
    return c;
}

// Rest (1-10, 21-30) and Task (11-20): the walk must follow time, not conditions.
Protocol threeIntervals()
{
    Protocol p;
    // Rest is added with both of its intervals before Task, so a walk over the conditions would
    // give 1, 21, 11 as first volumes instead of 1, 11, 21.
    p.addCondition(condition(0, QStringLiteral("Rest"), {{1, 10}, {21, 30}}));
    p.addCondition(condition(1, QStringLiteral("Task"), {{11, 20}}));
    return p;
}

// Exact comparison that also accepts NaN against NaN, which == alone would reject. There is no
// tolerance, so it suits only matrices that come from the same calculation on the same input.
bool equalOrBothNan(const Eigen::MatrixXf &a, const Eigen::MatrixXf &b)
{
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return false;
    // Runs over the storage as one array. Both matrices have the same shape and the same storage
    // order, so index i is the same element in each.
    for (Eigen::Index i = 0; i < a.size(); ++i) {
        const float x = a.data()[i], y = b.data()[i];
        if (!(x == y || (std::isnan(x) && std::isnan(y))))
            return false;
    }
    return true;
}

// Counts the lines that are not blank. A file that cannot be opened gives -1, which no expected
// count equals, so it cannot pass for an empty file.
int lineCount(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    int lines = 0;
    while (!file.atEnd()) {
        if (!file.readLine().trimmed().isEmpty())
            ++lines;
    }
    return lines;
}

// Prepares a subject with the default choice except for seeds and scope. No seeds stands for all
// regions, and perInterval decides whether the protocol's intervals are used or the whole run.
core::Result<MeasureInput> prepare(const core::SubjectData &subject, const QVector<int> &seeds = {},
                                   bool perInterval = false)
{
    core::AnalysisChoice choice;
    choice.seeds = seeds;
    choice.scope = core::scopeFor(perInterval);
    return core::Pipeline(subject, choice).prepare();
}

// Runs the bare measure on prepared input, without value treatment or trees, so that a test can
// look at the raw matrices or hand them to finish() itself.
QVector<Eigen::MatrixXf> estimate(const MeasureInput &input, core::Measure measure)
{
    return core::estimateConnectivity(input.intervals.intervals(), core::measureFunction(measure), input.series);
}

} // namespace

// The slots share no state: each builds its own subject and choice, so they can run in any order
// or alone. Only refusals() and valueTreatment() are driven by data rows.
class TestPipeline : public QObject
{
    Q_OBJECT

private slots:
    void seedRowsAreVoxelMeans()
    {
        // Seeds in an order other than the file's, over regions of 2, 5 and 1 voxels.
        const core::SubjectData subject = subjectWithRegions({2, 5, 1}, 12);
        const auto prepared = prepare(subject, {2, 0, 1});
        QVERIFY2(prepared.ok(), qPrintable(prepared.error().reason));
        const MeasureInput &input = prepared.value();

        QCOMPARE(input.series.rows(), Eigen::Index(3));
        QCOMPARE(input.series.cols(), Eigen::Index(12));
        const QVector<int> order{2, 0, 1};
        for (int r = 0; r < 3; ++r) {
            // Row r of the series belongs to the r-th seed and not to region r. Here row 0 is the
            // mean over the single voxel of region 2, and row 1 that over the two voxels of region
            // 0.
            const Eigen::MatrixXf &voxels = subject.timeCourses.at(order.at(r));
            for (int t = 0; t < 12; ++t) {
                double sum = 0;
                for (int v = 0; v < voxels.rows(); ++v)
                    sum += double(voxels(v, t));
                // The bound of 1e-12 holds only if the mean is formed in double. Summing in float
                // would leave errors around 1e-7.
                QVERIFY(qAbs(input.series(r, t) - sum / double(voxels.rows())) < 1e-12);
            }
        }
        QCOMPARE(input.seeds, order);
    }

    void noSeedsMeansAllRegionsInFileOrder()
    {
        const core::SubjectData subject = subjectWithRegions({1, 3, 2, 4}, 20);
        const auto prepared = prepare(subject);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error().reason));
        // The empty choice is filled in with the actual region numbers, so later steps can use the
        // seeds without a special case.
        QCOMPARE(prepared.value().seeds, (QVector<int>{0, 1, 2, 3}));
        QCOMPARE(prepared.value().series.rows(), Eigen::Index(4));

        const QVector<Eigen::MatrixXf> result = estimate(prepared.value(), core::Measure::Correlation);
        QCOMPARE(result.size(), 1);
        // seedLabels() reads an empty seed list the same way, as all regions, so labels and matrix
        // rows agree in number.
        QCOMPARE(result.first().rows(), Eigen::Index(core::seedLabels(subject.regionNames, {}).size()));
        QCOMPARE(result.first().cols(), Eigen::Index(4));
    }

    void wholeRunGivesOneMatrixOfTheWholeSeries()
    {
        core::SubjectData subject = subjectWithRegions({2, 2, 3}, 30);
        // The default scope is the whole run, and a protocol on the subject must not split it.
        subject.protocol = threeIntervals(); // present but not used
        const auto prepared = prepare(subject);
        QVERIFY(prepared.ok());
        QCOMPARE(prepared.value().intervals.size(), 1);

        const QVector<Eigen::MatrixXf> result = estimate(prepared.value(), core::Measure::PartialCorrelation);
        QCOMPARE(result.size(), 1);
        // Exact equality shows that the one interval covers all 30 volumes, with none cut off at
        // either end.
        QVERIFY(equalOrBothNan(result.first(), computePartialCorrelation(prepared.value().series)));
    }

    void perIntervalFollowsTimeOrder()
    {
        core::SubjectData subject = subjectWithRegions({2, 2, 3}, 30);
        subject.protocol = threeIntervals();
        const auto prepared = prepare(subject, {}, true);
        QVERIFY2(prepared.ok(), qPrintable(prepared.error().reason));
        const MeasureInput &input = prepared.value();

        // The order expected is that of time, so Rest appears twice with Task between.
        const QVector<QPair<int, int>> expected{{1, 10}, {11, 20}, {21, 30}};
        const QStringList names{QStringLiteral("Rest"), QStringLiteral("Task"), QStringLiteral("Rest")};
        QCOMPARE(input.intervals.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(qMakePair(input.intervals.at(i).firstVolume, input.intervals.at(i).lastVolume), expected.at(i));
            QCOMPARE(input.intervals.at(i).conditionName, names.at(i));
        }

        const QVector<Eigen::MatrixXf> result = estimate(input, core::Measure::Correlation);
        QCOMPARE(result.size(), 3);
        for (int i = 0; i < 3; ++i) {
            // Volumes count from 1 and matrix columns from 0, hence the - 1: volumes 11 to 20 are
            // the ten columns from 10 on.
            const Eigen::MatrixXd block = input.series.middleCols(expected.at(i).first - 1, 10);
            QVERIFY(equalOrBothNan(result.at(i), computeCorrelation(block)));
        }
        // The two Rest blocks hold different data. Equal matrices would mean that intervals of one
        // condition had been pooled or the same block taken twice.
        QVERIFY(!equalOrBothNan(result.at(0), result.at(2)));
    }

    // Every row is a subject of 30 volumes that prepare() must refuse. The mentions are pieces the
    // reason has to contain, in any order, so the rest of the wording is free to change.
    void refusals_data()
    {
        QTest::addColumn<QVector<int>>("voxels");
        QTest::addColumn<QVector<int>>("seeds");
        QTest::addColumn<bool>("useProtocol");
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QStringList>("mentions");
        QTest::addColumn<QString>("file"); // the file the refusal blames

        const QVector<int> three{2, 3, 1};
        const QString prt = QStringLiteral("task.prt");
        const QString voi = QStringLiteral("regions.voi");
        // A protocol without conditions. It is refused only when the intervals are asked for; the
        // seed rows further down also carry it, with useProtocol false.
        Protocol none;
        QTest::newRow("protocol without intervals")
            << three << QVector<int>() << true << none << QStringList{"no intervals", "30 volumes"} << prt;

        Protocol late;
        // The first interval fits and the second ends at 35, past volume 30, so the check has to
        // reach beyond the first interval.
        late.addCondition(condition(0, "Rest", {{1, 10}, {21, 35}}));
        QTest::newRow("interval past the last volume")
            << three << QVector<int>() << true << late << QStringList{"21-35", "Rest", "1 to 30"} << prt;

        Protocol early;
        // Volumes count from 1, so 0 lies before the run although 0-10 would be a plausible range
        // counted from zero.
        early.addCondition(condition(0, "Rest", {{0, 10}, {11, 20}}));
        QTest::newRow("interval starting at volume 0")
            << three << QVector<int>() << true << early << QStringList{"0-10", "1 to 30"} << prt;

        Protocol reversed;
        // Both ends lie within 1 to 30; only their order is wrong, which a check of the range
        // alone would let through.
        reversed.addCondition(condition(0, "Rest", {{12, 11}}));
        QTest::newRow("interval ending before it starts")
            << three << QVector<int>() << true << reversed << QStringList{"12-11", "1 to 30"} << prt;

        // Both conditions start an interval at 11; the index keeps the later one,
        // whose own interval list does not start there.
        Protocol orphan;
        orphan.addCondition(condition(0, "Rest", {{1, 10}, {11, 20}}));
        orphan.addCondition(condition(1, "Task", {{21, 30}}));
        orphan.startToCondition[11] = 1;
        QTest::newRow("index entry without its interval")
            << three << QVector<int>() << true << orphan
            << QStringList{"\"Task\"", "volume 11", "30 volumes"} << prt;

        Protocol missing;
        // Only condition 0 exists, so the entry for volume 11 points past the list and must be
        // caught before the condition is looked up.
        missing.addCondition(condition(0, "Rest", {{1, 10}}));
        missing.startToCondition[11] = 4;
        QTest::newRow("index entry naming no condition")
            << three << QVector<int>() << true << missing
            << QStringList{"condition 4", "volume 11", "30 volumes"} << prt;

        // Three regions are numbered 0 to 2, so 3 is the first number too high. The valid seed 0
        // before it must not hide it.
        QTest::newRow("seed beyond the regions")
            << three << QVector<int>{0, 3} << false << none << QStringList{"Seed region 3", "3 regions"} << voi;
        QTest::newRow("negative seed")
            << three << QVector<int>{-1, 1} << false << none << QStringList{"Seed region -1"} << voi;
        // Without voxels the helper makes no regions, and the refusal blames the regions file.
        QTest::newRow("no time courses")
            << QVector<int>() << QVector<int>() << false << none << QStringList{"no region time courses"} << voi;
    }

    void refusals()
    {
        QFETCH(QVector<int>, voxels);
        QFETCH(QVector<int>, seeds);
        QFETCH(bool, useProtocol);
        QFETCH(Protocol, protocol);
        QFETCH(QStringList, mentions);
        QFETCH(QString, file);

        core::SubjectData subject = subjectWithRegions(voxels, 30);
        // Set even where the protocol is not used. The rows about seeds and time courses run with
        // the whole-run scope, so their refusal cannot come from the intervals.
        subject.protocol = protocol;

        const auto prepared = prepare(subject, seeds, useProtocol);
        QVERIFY(!prepared.ok());
        const core::Error &error = prepared.error();
        // qAsConst keeps the loop from detaching the shared list.
        for (const QString &mention : qAsConst(mentions))
            QVERIFY2(error.reason.contains(mention), qPrintable(error.reason));
        QCOMPARE(error.file, file);
        QVERIFY(!error.toString().contains(QLatin1String("byte"))); // no place inside the file is claimed
    }

    void regionsMustCoverTheRun()
    {
        core::SubjectData subject = subjectWithRegions({2, 2}, 30);
        // The third region has 12 volumes against the 30 of the others. The names are replaced as
        // well, to three, since a count that differs from the time courses is refused on its own.
        subject.timeCourses.append(Eigen::MatrixXf::Ones(3, 12));
        subject.regionNames = QStringList{"A", "B", "C"};

        auto prepared = prepare(subject, {0, 2});
        QVERIFY(!prepared.ok());
        QVERIFY2(prepared.error().reason.contains("12 volumes") && prepared.error().reason.contains("30 volumes"),
                 qPrintable(prepared.error().reason));

        // Only the regions chosen as seeds have to agree in length, so the same subject is
        // accepted once region 2 is left out.
        prepared = prepare(subject, {0, 1}); // the short region is not used
        QVERIFY2(prepared.ok(), qPrintable(prepared.error().reason));
    }

    void namesMustMatchTimeCourses()
    {
        core::SubjectData subject = subjectWithRegions({2, 2, 2}, 10);
        // Two names for three time courses: labels could not be assigned with certainty, and the
        // reason has to give both counts.
        subject.regionNames = QStringList{"A", "B"};
        const auto prepared = prepare(subject);
        QVERIFY(!prepared.ok());
        QVERIFY2(prepared.error().reason.contains("2 region names")
                     && prepared.error().reason.contains("3 region time courses"),
                 qPrintable(prepared.error().reason));
    }

    void estimateRefusesIntervalsOutsideTheSeries()
    {
        const Eigen::MatrixXd series = Eigen::MatrixXd::Random(3, 10);
        // The first interval fits the ten columns and the second ends one past them. A single
        // interval outside the series empties the whole result; no partial list comes back that
        // could be mistaken for all intervals.
        const QVector<Interval> bad{{1, 5, {}, false}, {6, 11, {}, false}};
        QVERIFY(core::estimateConnectivity(bad, core::measureFunction(core::Measure::Correlation), series).isEmpty());
        // A valid interval with an empty function also gives an empty list, and the function is
        // not called.
        QVERIFY(core::estimateConnectivity({{1, 10, {}, false}}, MeasureFunction(), series).isEmpty());
    }

    void measureFunctions()
    {
        const Eigen::MatrixXd series = Eigen::MatrixXd::Random(3, 10);
        // Ties each enum value to its calculation: both sides get the same random series, so any
        // mix-up of the two measures would show.
        QVERIFY(equalOrBothNan(core::measureFunction(core::Measure::Correlation)(series), computeCorrelation(series)));
        QVERIFY(equalOrBothNan(core::measureFunction(core::Measure::PartialCorrelation)(series),
                               computePartialCorrelation(series)));
    }

    void valueTreatment_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<Eigen::MatrixXf>("expected");

        // All three start from 1 on the diagonal and -0.5 beside it. Positive sets the -0.5 to 0,
        // negative sets the 1 to 0 and turns -0.5 into 0.5, and absolute only drops the sign.
        Eigen::MatrixXf positive(2, 2), negative(2, 2), absolute(2, 2);
        positive << 1, 0, 0, 1;
        negative << 0, 0.5f, 0.5f, 0;
        absolute << 1, 0.5f, 0.5f, 1;
        // The enum travels as an int, since the column is declared as int, and is cast back in
        // valueTreatment().
        QTest::newRow("absolute") << int(MatrixValues::Absolute) << absolute;
        QTest::newRow("positive") << int(MatrixValues::Positive) << positive;
        QTest::newRow("negative") << int(MatrixValues::Negative) << negative;
    }

    void valueTreatment()
    {
        QFETCH(int, values);
        QFETCH(Eigen::MatrixXf, expected);
        Eigen::MatrixXf m(2, 2);
        m << 1, -0.5f, -0.5f, 1;
        core::applyValueTreatment(m, MatrixValues(values));
        // The exact comparison works because 0, 0.5 and 1 are represented exactly in float.
        QCOMPARE(m, expected);
    }

    // A value that is not known stays so under every treatment (positive
    // and negative used to make it 0, which group statistics then took for
    // a measured value).
    void valueTreatmentOfNan()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        for (const MatrixValues values : {MatrixValues::Absolute, MatrixValues::Positive, MatrixValues::Negative}) {
            Eigen::MatrixXf m(1, 3);
            m << nan, -0.5f, 0.5f;
            core::applyValueTreatment(m, values);
            QVERIFY(std::isnan(m(0, 0)));
            // The neighbours must remain numbers: the unknown value may not spread along the row.
            QVERIFY(!std::isnan(m(0, 1)) && !std::isnan(m(0, 2)));
        }
    }

    void dumpsNineFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The pipeline gets only a pointer to the writer, which therefore has to outlive it;
        // declared first, it is destroyed last.
        const core::DumpWriter dumps(dir.path());

        core::SubjectData subject = subjectWithRegions({2, 3, 1, 2}, 20);
        subject.protocol = [] {
            Protocol p;
            p.addCondition(condition(0, "A", {{1, 10}}));
            p.addCondition(condition(1, "B", {{11, 20}}));
            return p;
        }();
        core::AnalysisChoice choice;
        choice.scope = core::Scope::PerInterval;
        choice.values = MatrixValues::Positive;
        const core::Pipeline pipeline(subject, choice, &dumps);
        const auto prepared = pipeline.prepare();
        QVERIFY2(prepared.ok(), qPrintable(prepared.error().reason));
        // Estimated outside the pipeline and kept, so that the stored matrices can be recomputed
        // from the raw ones below.
        const QVector<Eigen::MatrixXf> raw = estimate(prepared.value(), core::Measure::Correlation);
        const core::AnalysisResult result = pipeline.finish(prepared.value(), raw);

        // One file for the series and four for each of the two intervals: 1 + 2 * 4 = 9. The
        // intervals are numbered from 0.
        QStringList expected{QStringLiteral("connectivity_ts.csv")};
        for (int i = 0; i < 2; ++i) {
            for (const char *suffix : {"", "_treatment_pass_1", "_treatment_pass_2", "_mst"})
                expected.append(QStringLiteral("correlation_mtx_%1%2.csv").arg(i).arg(QLatin1String(suffix)));
        }
        QStringList written = QDir(dir.path()).entryList(QDir::Files);
        // Both lists are sorted by the same rule, as the order of a directory listing may differ
        // from plain string order.
        written.sort();
        expected.sort();
        QCOMPARE(written, expected);
        // One line for each of the four regions and no header line, in the series as in the tree's
        // matrix.
        QCOMPARE(lineCount(dir.filePath("connectivity_ts.csv")), 4);
        QCOMPARE(lineCount(dir.filePath("correlation_mtx_1_mst.csv")), 4);

        // The stored matrices went through both treatments, in order.
        for (int i = 0; i < 2; ++i) {
            Eigen::MatrixXf expectedMatrix = raw.at(i);
            core::applyValueTreatment(expectedMatrix, MatrixValues::Positive);
            // The value treatment comes first and the library's treatment works on its result.
            // Swapping them could give other matrices than those finish() stores.
            tessela::treatment(expectedMatrix);
            QVERIFY(equalOrBothNan(result.matrices.at(i), expectedMatrix));
        }
        QCOMPARE(result.name, QStringLiteral("Subject 1"));
        QCOMPARE(result.trees.size(), 2);
        QCOMPARE(result.treeEdges.size(), 2);
        QVERIFY(result.hasTrees);
        QCOMPARE(dumps.lostFiles(), 0);
    }

    // run() is prepare, measure and finish in one, with the same numbers.
    void runEqualsTheSteps()
    {
        core::SubjectData subject = subjectWithRegions({2, 3, 1, 2}, 30);
        subject.protocol = threeIntervals();
        core::AnalysisChoice choice;
        // Three of the four regions, in an order other than the file's, so that a mix-up of seeds
        // and regions shows in the labels and the matrices.
        choice.seeds = {3, 1, 0};
        choice.scope = core::Scope::PerInterval;
        choice.measure = core::Measure::PartialCorrelation;
        choice.values = MatrixValues::Negative;
        const core::Pipeline pipeline(subject, choice);
        const auto prepared = pipeline.prepare();
        QVERIFY(prepared.ok());
        // finish() gets the very input that was measured, so intervals, seeds and matrices belong
        // together. The function comes from the pipeline, which takes it from the choice.
        const core::AnalysisResult stepped = pipeline.finish(
            prepared.value(), core::estimateConnectivity(prepared.value().intervals.intervals(),
                                                         pipeline.measureFunction(), prepared.value().series));
        const auto run = pipeline.run();
        QVERIFY(run.ok());
        QCOMPARE(run.value().matrices.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QVERIFY(equalOrBothNan(run.value().matrices.at(i), stepped.matrices.at(i)));
            QVERIFY(run.value().trees.at(i) == stepped.trees.at(i));
        }
        QCOMPARE(run.value().seeds, (QVector<int>{3, 1, 0}));
        QCOMPARE(run.value().seedLabels, (QStringList{"VOI 3", "VOI 1", "VOI 0"}));
        // The result keeps the series in float while the prepared one is double, so the cast is
        // needed before the exact comparison.
        QVERIFY(run.value().series == prepared.value().series.cast<float>());
        QCOMPARE(run.value().intervals.conditionNames(), (QStringList{"Rest", "Task", "Rest"}));
    }

    void noDumpsWithoutFolder()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        // Makes the empty temporary folder the current one, so a writer that fell back to relative
        // paths would leave its files where the last check looks.
        QDir::setCurrent(dir.path());
        const core::DumpWriter dumps;
        QVERIFY(!dumps.enabled());
        dumps.writeSeries(Eigen::MatrixXf::Ones(2, 2));
        dumps.writeMatrices({Eigen::MatrixXf::Ones(2, 2)}, QString());
        // The working directory belongs to the whole process, so it is set back for the tests that
        // follow and before the temporary folder is removed.
        QDir::setCurrent(before);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    void lostDumpsAreCounted()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // The folder "gone" is never created, so no file in it can be opened.
        const core::DumpWriter dumps(dir.filePath(QStringLiteral("gone")));
        dumps.writeSeries(Eigen::MatrixXf::Ones(2, 3));
        dumps.writeMatrices({Eigen::MatrixXf::Ones(2, 2), Eigen::MatrixXf::Ones(2, 2)}, QString());
        // One series and two matrices make three lost files. Reading the count leaves it as it is,
        // while takeLostFiles() hands it over and sets it back to 0.
        QCOMPARE(dumps.lostFiles(), 3);
        QCOMPARE(dumps.takeLostFiles(), 3);
        QCOMPARE(dumps.lostFiles(), 0);
    }

    // The tangent group ends in each member's own finish: its value
    // treatment and trees, as for any other measure.
    void tangentGroupEndsInEachPipelinesFinish()
    {
        core::AnalysisChoice choice;
        choice.measure = core::Measure::Tangent;
        choice.values = MatrixValues::Positive;
        std::vector<core::TangentMember> members;
        for (int s = 0; s < 3; ++s) {
            // The runs have 40, 45 and 50 volumes: members of a group need the same regions, not
            // the same length.
            core::SubjectData subject = subjectWithRegions({2, 3, 1, 2}, 40 + 5 * s);
            subject.name = QStringLiteral("S%1").arg(s);
            const core::Pipeline pipeline(subject, choice);
            const auto prepared = pipeline.prepare();
            QVERIFY(prepared.ok());
            // The estimates start out empty; computeTangentGroup() or the steps by hand below fill
            // them.
            members.push_back({pipeline, prepared.value(), {}});
        }
        // Copied before the group is computed, so the steps by hand begin from the same untouched
        // members.
        std::vector<core::TangentMember> byHand = members;
        QVector<core::Estimates *> covariances;
        for (core::TangentMember &member : byHand) {
            member.estimates = member.pipeline.estimate(member.input);
            // These pointers lead into the elements of byHand, so the vector must not grow or
            // shrink while covariances is in use.
            covariances.append(&member.estimates);
        }
        // Completes the estimates in place through the pointers. The finish() calls below
        // therefore already see the tangent values, and only the reference is returned.
        const auto reference = core::completeTangent(covariances);
        QVERIFY(reference.ok());

        const auto group = core::computeTangentGroup(members);
        QVERIFY2(group.ok(), qPrintable(group.error().reason));
        // All three members entered the reference, named by their positions in the group.
        QCOMPARE(group.value().reference.subjects, (QVector<int>{0, 1, 2}));
        QCOMPARE(group.value().reference.iterations, reference.value().iterations);
        QCOMPARE(group.value().results.size(), 3);
        for (int s = 0; s < 3; ++s) {
            const core::AnalysisResult expected = byHand[size_t(s)].pipeline.finish(byHand[size_t(s)].input,
                                                                                  byHand[size_t(s)].estimates);
            const core::AnalysisResult &result = group.value().results.at(s);
            QCOMPARE(result.name, QStringLiteral("S%1").arg(s));
            QVERIFY(result.hasTrees);
            // The whole-run scope gives one matrix and one tree for each subject, so first()
            // covers everything.
            QVERIFY(equalOrBothNan(result.matrices.first(), expected.matrices.first()));
            QVERIFY(result.trees.first() == expected.trees.first());
            QVERIFY((result.matrices.first().array() >= 0).all()); // positive values kept
        }

        // Stopped before the group step: nothing is finished.
        int asked = 0;
        // The callback answers false twice and true on the third call. Exactly three calls show
        // that it is not asked again once it has said to stop.
        const auto stopped = core::computeTangentGroup(members, [&asked] { return ++asked > 2; });
        QVERIFY(!stopped.ok());
        QCOMPARE(asked, 3);
    }

    void resultWithoutTreeWhenNotAsked()
    {
        core::AnalysisChoice choice;
        // With the trees switched off, hasTrees tells a reader of the result that the empty list
        // is intended, and the matrices are still computed.
        choice.spanningTrees = false;
        const auto run = core::Pipeline(subjectWithRegions({1, 1, 1}, 10), choice).run();
        QVERIFY(run.ok());
        QVERIFY(!run.value().hasTrees);
        QVERIFY(run.value().trees.isEmpty());
    }
};

// Runs with a QCoreApplication only, so the tests need no display.
QTEST_GUILESS_MAIN(TestPipeline)
#include "tst_pipeline.moc"
