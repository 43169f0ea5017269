#include "data/protocol.h"
#include "data/subject.h"
#include "engine/connectivitycomputation.h"
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"
#include "engine/measures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>

using connectivity::ComputationInput;
using connectivity::Segment;

Q_DECLARE_METATYPE(Eigen::MatrixXf)
Q_DECLARE_METATYPE(Protocol)
Q_DECLARE_METATYPE(QVector<int>)

namespace {

// Region r has `voxels[r]` voxels; voxel v of region r at volume t holds a
// value that differs per region, voxel and volume, so every mean is distinct.
Subject subjectWithRegions(const QVector<int> &voxels, int volumes)
{
    Subject subject;
    QVector<Eigen::MatrixXf> series;
    QStringList names;
    for (int r = 0; r < voxels.size(); ++r) {
        Eigen::MatrixXf m(voxels.at(r), volumes);
        for (int v = 0; v < voxels.at(r); ++v)
            for (int t = 0; t < volumes; ++t)
                m(v, t) = float(std::sin(0.7 * t * (r + 1) + v) * (v + 1) + r);
        series.append(m);
        names.append(QStringLiteral("VOI %1").arg(r));
    }
    subject.setTimeSeries(series);
    subject.setVoiNames(names);
    subject.setName(QStringLiteral("Subject 1"));
    return subject;
}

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
    p.addCondition(condition(0, QStringLiteral("Rest"), {{1, 10}, {21, 30}}));
    p.addCondition(condition(1, QStringLiteral("Task"), {{11, 20}}));
    return p;
}

bool equalOrBothNan(const Eigen::MatrixXf &a, const Eigen::MatrixXf &b)
{
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return false;
    for (Eigen::Index i = 0; i < a.size(); ++i) {
        const float x = a.data()[i], y = b.data()[i];
        if (!(x == y || (std::isnan(x) && std::isnan(y))))
            return false;
    }
    return true;
}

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

} // namespace

class TestConnectivityComputation : public QObject
{
    Q_OBJECT

private slots:
    void seedRowsAreVoxelMeans()
    {
        // Seeds in an order other than the file's, over regions of 2, 5 and 1 voxels.
        Subject subject = subjectWithRegions({2, 5, 1}, 12);
        subject.setSeeds({2, 0, 1});
        ComputationInput input;
        QString error;
        QVERIFY2(connectivity::prepareComputation(subject, &input, &error), qPrintable(error));

        QCOMPARE(input.series.rows(), Eigen::Index(3));
        QCOMPARE(input.series.cols(), Eigen::Index(12));
        const QVector<int> order{2, 0, 1};
        for (int r = 0; r < 3; ++r) {
            const Eigen::MatrixXf &voxels = subject.timeSeries().at(order.at(r));
            for (int t = 0; t < 12; ++t) {
                float sum = 0;
                for (int v = 0; v < voxels.rows(); ++v)
                    sum += voxels(v, t);
                QVERIFY(qAbs(input.series(r, t) - sum / float(voxels.rows())) < 1e-5f);
            }
        }
        QCOMPARE(input.seeds, order);
    }

    void noSeedsMeansAllRegionsInFileOrder()
    {
        Subject subject = subjectWithRegions({1, 3, 2, 4}, 20);
        ComputationInput input;
        QString error;
        QVERIFY2(connectivity::prepareComputation(subject, &input, &error), qPrintable(error));
        QCOMPARE(input.seeds, (QVector<int>{0, 1, 2, 3}));
        QCOMPARE(input.series.rows(), Eigen::Index(4));

        const QVector<Eigen::MatrixXf> result = connectivity::estimateConnectivity(
            input.segments, connectivity::measureForCode(1), input.series);
        QCOMPARE(result.size(), 1);
        QCOMPARE(result.first().rows(), Eigen::Index(subject.voiLabels(false).size()));
        QCOMPARE(result.first().cols(), Eigen::Index(4));
    }

    void wholeRunGivesOneMatrixOfTheWholeSeries()
    {
        Subject subject = subjectWithRegions({2, 2, 3}, 30);
        subject.setProtocol(threeIntervals()); // present but not used
        ComputationInput input;
        QString error;
        QVERIFY(connectivity::prepareComputation(subject, &input, &error));
        QCOMPARE(input.segments.size(), 1);

        const QVector<Eigen::MatrixXf> result = connectivity::estimateConnectivity(
            input.segments, connectivity::measureForCode(2), input.series);
        QCOMPARE(result.size(), 1);
        QVERIFY(equalOrBothNan(result.first(), computePartialCorrelation(input.series)));
    }

    void perIntervalFollowsTimeOrder()
    {
        Subject subject = subjectWithRegions({2, 2, 3}, 30);
        subject.setProtocol(threeIntervals());
        subject.setUseProtocol(true);
        ComputationInput input;
        QString error;
        QVERIFY2(connectivity::prepareComputation(subject, &input, &error), qPrintable(error));

        const QVector<QPair<int, int>> expected{{1, 10}, {11, 20}, {21, 30}};
        const QStringList names{QStringLiteral("Rest"), QStringLiteral("Task"), QStringLiteral("Rest")};
        QCOMPARE(input.segments.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(qMakePair(input.segments.at(i).first, input.segments.at(i).last), expected.at(i));
            QCOMPARE(input.segments.at(i).condition, names.at(i));
        }

        const QVector<Eigen::MatrixXf> result = connectivity::estimateConnectivity(
            input.segments, connectivity::measureForCode(1), input.series);
        QCOMPARE(result.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const Eigen::MatrixXf block = input.series.middleCols(expected.at(i).first - 1, 10);
            QVERIFY(equalOrBothNan(result.at(i), computeCorrelation(block)));
        }
        QVERIFY(!equalOrBothNan(result.at(0), result.at(2)));
    }

    void refusals_data()
    {
        QTest::addColumn<QVector<int>>("voxels");
        QTest::addColumn<QVector<int>>("seeds");
        QTest::addColumn<bool>("useProtocol");
        QTest::addColumn<Protocol>("protocol");
        QTest::addColumn<QStringList>("mentions");

        const QVector<int> three{2, 3, 1};
        Protocol none;
        QTest::newRow("protocol without intervals")
            << three << QVector<int>() << true << none << QStringList{"no intervals", "30 volumes"};

        Protocol late;
        late.addCondition(condition(0, "Rest", {{1, 10}, {21, 35}}));
        QTest::newRow("interval past the last volume")
            << three << QVector<int>() << true << late << QStringList{"21-35", "Rest", "1 to 30"};

        Protocol early;
        early.addCondition(condition(0, "Rest", {{0, 10}, {11, 20}}));
        QTest::newRow("interval starting at volume 0")
            << three << QVector<int>() << true << early << QStringList{"0-10", "1 to 30"};

        Protocol reversed;
        reversed.addCondition(condition(0, "Rest", {{12, 11}}));
        QTest::newRow("interval ending before it starts")
            << three << QVector<int>() << true << reversed << QStringList{"12-11", "1 to 30"};

        // Both conditions start an interval at 11; the index keeps the later one,
        // whose own interval list does not start there.
        Protocol orphan;
        orphan.addCondition(condition(0, "Rest", {{1, 10}, {11, 20}}));
        orphan.addCondition(condition(1, "Task", {{21, 30}}));
        orphan.startToCondition[11] = 1;
        QTest::newRow("index entry without its interval")
            << three << QVector<int>() << true << orphan
            << QStringList{"\"Task\"", "volume 11", "30 volumes"};

        Protocol missing;
        missing.addCondition(condition(0, "Rest", {{1, 10}}));
        missing.startToCondition[11] = 4;
        QTest::newRow("index entry naming no condition")
            << three << QVector<int>() << true << missing
            << QStringList{"condition 4", "volume 11", "30 volumes"};

        QTest::newRow("seed beyond the regions")
            << three << QVector<int>{0, 3} << false << none << QStringList{"Seed region 3", "3 regions"};
        QTest::newRow("negative seed")
            << three << QVector<int>{-1, 1} << false << none << QStringList{"Seed region -1"};
        QTest::newRow("no time courses")
            << QVector<int>() << QVector<int>() << false << none << QStringList{"no region time courses"};
    }

    void refusals()
    {
        QFETCH(QVector<int>, voxels);
        QFETCH(QVector<int>, seeds);
        QFETCH(bool, useProtocol);
        QFETCH(Protocol, protocol);
        QFETCH(QStringList, mentions);

        Subject subject = subjectWithRegions(voxels, 30);
        subject.setSeeds(seeds);
        subject.setProtocol(protocol);
        subject.setUseProtocol(useProtocol);

        ComputationInput input;
        input.seeds = {42};
        QString error;
        QVERIFY(!connectivity::prepareComputation(subject, &input, &error));
        for (const QString &mention : qAsConst(mentions))
            QVERIFY2(error.contains(mention), qPrintable(error));
        QCOMPARE(input.seeds, QVector<int>{42}); // untouched
    }

    void regionsMustCoverTheRun()
    {
        Subject subject = subjectWithRegions({2, 2}, 30);
        QVector<Eigen::MatrixXf> series = subject.timeSeries();
        series.append(Eigen::MatrixXf::Ones(3, 12));
        subject.setTimeSeries(series);
        subject.setVoiNames({"A", "B", "C"});

        subject.setSeeds({0, 2});
        ComputationInput input;
        QString error;
        QVERIFY(!connectivity::prepareComputation(subject, &input, &error));
        QVERIFY2(error.contains("12 volumes") && error.contains("30 volumes"), qPrintable(error));

        subject.setSeeds({0, 1}); // the short region is not used
        QVERIFY2(connectivity::prepareComputation(subject, &input, &error), qPrintable(error));
    }

    void namesMustMatchTimeCourses()
    {
        Subject subject = subjectWithRegions({2, 2, 2}, 10);
        subject.setVoiNames({"A", "B"});
        ComputationInput input;
        QString error;
        QVERIFY(!connectivity::prepareComputation(subject, &input, &error));
        QVERIFY2(error.contains("2 region names") && error.contains("3 region time courses"),
                 qPrintable(error));
    }

    void estimateRefusesSegmentsOutsideTheSeries()
    {
        const Eigen::MatrixXf series = Eigen::MatrixXf::Random(3, 10);
        const QVector<Segment> bad{{1, 5, {}}, {6, 11, {}}};
        QVERIFY(connectivity::estimateConnectivity(bad, connectivity::measureForCode(1), series).isEmpty());
        QVERIFY(connectivity::estimateConnectivity({{1, 10, {}}}, MeasureFunction(), series).isEmpty());
    }

    void measureCodes()
    {
        const Eigen::MatrixXf series = Eigen::MatrixXf::Random(3, 10);
        QVERIFY(equalOrBothNan(connectivity::measureForCode(1)(series), computeCorrelation(series)));
        QVERIFY(equalOrBothNan(connectivity::measureForCode(2)(series), computePartialCorrelation(series)));
        QVERIFY(!connectivity::measureForCode(0));
        QVERIFY(!connectivity::measureForCode(3));
    }

    void valueTreatment_data()
    {
        QTest::addColumn<int>("values");
        QTest::addColumn<Eigen::MatrixXf>("expected");

        Eigen::MatrixXf positive(2, 2), negative(2, 2), absolute(2, 2);
        positive << 1, 0, 0, 1;
        negative << 0, 0.5f, 0.5f, 0;
        absolute << 1, 0.5f, 0.5f, 1;
        QTest::newRow("absolute") << 0 << absolute;
        QTest::newRow("positive") << 1 << positive;
        QTest::newRow("negative") << 2 << negative;
    }

    void valueTreatment()
    {
        QFETCH(int, values);
        QFETCH(Eigen::MatrixXf, expected);
        Eigen::MatrixXf m(2, 2);
        m << 1, -0.5f, -0.5f, 1;
        connectivity::applyValueTreatment(m, values);
        QCOMPARE(m, expected);
    }

    void valueTreatmentOfNan()
    {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        Eigen::MatrixXf m = Eigen::MatrixXf::Constant(1, 1, nan);
        connectivity::applyValueTreatment(m, 0);
        QVERIFY(std::isnan(m(0, 0)));
        for (const int values : {1, 2}) {
            Eigen::MatrixXf n = Eigen::MatrixXf::Constant(1, 1, nan);
            connectivity::applyValueTreatment(n, values);
            QCOMPARE(n(0, 0), 0.0f);
        }
    }

    void dumpsNineFiles()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const connectivity::DumpWriter dumps(dir.path());

        auto subject = std::make_shared<Subject>(subjectWithRegions({2, 3, 1, 2}, 20));
        subject->setProtocol([] {
            Protocol p;
            p.addCondition(condition(0, "A", {{1, 10}}));
            p.addCondition(condition(1, "B", {{11, 20}}));
            return p;
        }());
        subject->setUseProtocol(true);
        subject->setMatrixValues(1);
        ComputationInput input;
        QString error;
        QVERIFY2(connectivity::prepareComputation(*subject, &input, &error), qPrintable(error));

        dumps.writeSeries(input.series);
        QVector<Eigen::MatrixXf> matrices = connectivity::estimateConnectivity(
            input.segments, connectivity::measureForCode(1), input.series);
        const QVector<Eigen::MatrixXf> raw = matrices;
        connectivity::treatMatrices(matrices, subject->matrixValues(), dumps);
        std::unique_ptr<ConnectivityObject> result(
            connectivity::createResult(subject, matrices, nullptr, dumps));

        QStringList expected{QStringLiteral("connectivity_ts.csv")};
        for (int i = 0; i < 2; ++i) {
            for (const char *suffix : {"", "_treatment_pass_1", "_treatment_pass_2", "_mst"})
                expected.append(QStringLiteral("correlation_mtx_%1%2.csv").arg(i).arg(QLatin1String(suffix)));
        }
        QStringList written = QDir(dir.path()).entryList(QDir::Files);
        written.sort();
        expected.sort();
        QCOMPARE(written, expected);
        QCOMPARE(lineCount(dir.filePath("connectivity_ts.csv")), 4);
        QCOMPARE(lineCount(dir.filePath("correlation_mtx_1_mst.csv")), 4);

        // The stored matrices went through both treatments, in order.
        for (int i = 0; i < 2; ++i) {
            Eigen::MatrixXf expectedMatrix = raw.at(i);
            connectivity::applyValueTreatment(expectedMatrix, 1);
            tessela::treatment(expectedMatrix);
            QVERIFY(equalOrBothNan(result->matrices().at(i), expectedMatrix));
        }
        QCOMPARE(result->name(), QStringLiteral("Subject 1"));
        QCOMPARE(result->subject(), subject.get());
        QCOMPARE(result->mstMatrices().size(), 2);
    }

    void noDumpsWithoutFolder()
    {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const connectivity::DumpWriter dumps;
        QVERIFY(!dumps.enabled());
        dumps.writeSeries(Eigen::MatrixXf::Ones(2, 2));
        dumps.writeMatrices({Eigen::MatrixXf::Ones(2, 2)}, QString());
        QDir::setCurrent(before);
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }

    // Without a host the lost files become one warning naming the folder, once.
    void lostDumpsWarnedOnce()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.filePath(QStringLiteral("gone"));
        const connectivity::DumpWriter dumps(folder);
        dumps.writeSeries(Eigen::MatrixXf::Ones(2, 3));
        dumps.writeMatrices({Eigen::MatrixXf::Ones(2, 2), Eigen::MatrixXf::Ones(2, 2)}, QString());
        QCOMPARE(dumps.lostFiles(), 3);

        static QStringList warnings;
        warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext &, const QString &text) {
                if (type == QtWarningMsg)
                    warnings.append(text);
            });
        dumps.reportLostFiles();
        dumps.reportLostFiles();
        qInstallMessageHandler(previous);
        QCOMPARE(warnings, QStringList{QStringLiteral("Weftmap: could not write 3 dump file(s) into the dump "
                                                      "folder \"%1\".").arg(folder)});
        QCOMPARE(dumps.lostFiles(), 0);
        QVERIFY(!QFileInfo::exists(folder));
    }

    void resultWithoutTreeWhenNotAsked()
    {
        auto subject = std::make_shared<Subject>(subjectWithRegions({1, 1, 1}, 10));
        subject->setComputeMst(false);
        std::unique_ptr<ConnectivityObject> result(connectivity::createResult(
            subject, {Eigen::MatrixXf::Identity(3, 3)}, nullptr, connectivity::DumpWriter()));
        QVERIFY(!result->hasMst());
        QVERIFY(result->mstMatrices().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestConnectivityComputation)
#include "tst_connectivitycomputation.moc"
