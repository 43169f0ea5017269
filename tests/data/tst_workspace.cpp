// The workspace file on its own: what it writes reads back exactly, and a
// file that is not right is refused with its place named.

#include "data/workspace.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <functional>

// Two tests share sample(): one expects it back unchanged, the other spoils one place in it per
// row. The third works on a real file in a temporary directory.
class TestWorkspace : public QObject
{
    Q_OBJECT

private slots:
    void readsBackWhatItWrote();
    void refusesWhatDoesNotFit_data();
    void refusesWhatDoesNotFit();
    void filesThatChanged();

private:
    static workspace::Workspace sample();
};

// Must stay a valid workspace, since the refusal rows rely on their one change being the sole
// cause of the error. Values differ from what a careless reader would fall back to, so that a
// dropped field shows up in the round trip.
workspace::Workspace TestWorkspace::sample()
{
    workspace::Workspace w;
    w.useProtocol = true;
    w.defaults.choice.measure = core::Measure::Covariance;
    workspace::SubjectEntry s;
    s.name = QStringLiteral("sub-01");
    s.vmr = QStringLiteral("/data/sub-01/anat.vmr");
    s.vtc.path = QStringLiteral("/data/sub-01/run.vtc");
    s.vtc.size = 1234;
    // The odd 123 ms would be lost by a format that stores whole seconds.
    s.vtc.modified = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    s.voi.path = QStringLiteral("/data/sub-01/regions.voi");
    // Out of ascending order on purpose of the check: a reader or writer that sorted the seeds
    // would fail the comparison with {2, 0}.
    s.profile.choice.seeds = {2, 0};
    s.profile.voxelToVoxel = true;
    s.profile.choice.windows.taper = estimators::Taper::Hamming;
    s.profile.denoise.highPassHz = 0.01;
    s.profile.denoise.censoring.fdThreshold = 0.5;
    s.confounds.path = QStringLiteral("/data/sub-01/confounds.tsv");
    w.subjects.append(s);
    workspace::ResultEntry r;
    r.subject = s.name;
    r.choice.scope = core::Scope::PerInterval;
    r.choice.measure = core::Measure::PartialCorrelation;
    r.nodeLabels = QStringList{QStringLiteral("A"), QStringLiteral("B")};
    Eigen::MatrixXf m(2, 2);
    // Floats near 0.1 lie about 7.5e-9 apart, so adding 1e-8f gives the next float above 0.1f.
    // Text with too few digits would merge the two.
    m << 0.0f, 0.1f + 1e-8f, 0.1f + 1e-8f, 0.0f;
    Eigen::MatrixXf empty = Eigen::MatrixXf::Constant(2, 2, NAN);
    r.matrices = {m, empty};
    r.hasTrees = true;
    r.trees = {m, Eigen::MatrixXf::Zero(2, 2)};
    Eigen::MatrixXi edges(2, 2);
    edges << 0, 1, 1, 0;
    r.treeEdges = {edges, Eigen::MatrixXi::Zero(2, 2)};
    estimators::EmptySegment e;
    // Index 1 matches the second matrix, the one filled with NaN.
    e.index = 1;
    e.condition = QStringLiteral("Cue");
    e.volumes = 1;
    e.refusal = estimators::Refusal::TooFewVolumes;
    r.emptySegments = {e};
    r.filter.withinRange = true;
    r.filter.lowBound = 0.05;
    r.filter.upperBound = 0.9;
    r.includedNodes = {true, false};
    r.windowOpen = true;
    r.views = QStringList{QStringLiteral("circular_plot")};
    w.results.append(r);
    return w;
}

void TestWorkspace::readsBackWhatItWrote()
{
    const workspace::Workspace w = sample();
    // The name passed here is not opened; it serves as the start of error messages, as the refusal
    // rows show.
    const core::Result<workspace::Workspace> read = workspace::fromJson(workspace::toJson(w), QStringLiteral("w.json"));
    // The condition keeps error() from being called on a successful read, because QVERIFY2 may
    // evaluate its message even when the check holds.
    QVERIFY2(read.ok(), qPrintable(read.ok() ? QString() : read.error().toString()));
    const workspace::Workspace &back = read.value();
    QVERIFY(back.useProtocol);
    QCOMPARE(back.defaults.choice.measure, core::Measure::Covariance);
    QCOMPARE(back.subjects.size(), 1);
    const workspace::SubjectEntry &s = back.subjects.first();
    QCOMPARE(s.vtc.path, w.subjects.first().vtc.path);
    QCOMPARE(s.vtc.size, qint64(1234));
    QCOMPARE(s.vtc.modified.toMSecsSinceEpoch(), qint64(1700000000123));
    // The sample sets no prt file, and that absence must survive too.
    QVERIFY(!s.prt.isSet());
    QCOMPARE(s.profile.choice.seeds, (QVector<int>{2, 0}));
    QVERIFY(s.profile.voxelToVoxel);
    QCOMPARE(s.profile.choice.windows.taper, estimators::Taper::Hamming);
    QCOMPARE(s.profile.denoise.highPassHz, 0.01);
    QCOMPARE(s.profile.denoise.censoring.fdThreshold, 0.5);
    QCOMPARE(s.confounds.path, w.subjects.first().confounds.path);
    const workspace::ResultEntry &r = back.results.first();
    QCOMPARE(r.choice.scope, core::Scope::PerInterval);
    QCOMPARE(r.choice.measure, core::Measure::PartialCorrelation);
    QCOMPARE(r.matrices.size(), 2);
    // Bit for bit, NaN included.
    QVERIFY(std::memcmp(r.matrices.at(0).data(), w.results.first().matrices.at(0).data(), 4 * sizeof(float)) == 0);
    // NaN is unequal to itself, so an ordinary comparison with the sample would fail here.
    QVERIFY(r.matrices.at(1).array().isNaN().all());
    QCOMPARE(r.treeEdges.at(0), w.results.first().treeEdges.at(0));
    QCOMPARE(r.emptySegments.size(), 1);
    QCOMPARE(r.emptySegments.first().refusal, estimators::Refusal::TooFewVolumes);
    QCOMPARE(r.emptySegments.first().condition, QStringLiteral("Cue"));
    QCOMPARE(r.filter, w.results.first().filter);
    QCOMPARE(r.includedNodes, (QVector<bool>{true, false}));
    QVERIFY(r.windowOpen);
    QCOMPARE(r.views, QStringList{QStringLiteral("circular_plot")});
}

void TestWorkspace::refusesWhatDoesNotFit_data()
{
    QTest::addColumn<QString>("key");     // a JSON pointer-like place to change: "results/0/node_labels"
    QTest::addColumn<QByteArray>("value"); // JSON
    QTest::addColumn<QString>("message");
    // The matrices stay 2 x 2, which makes two nodes, while one label is left.
    QTest::newRow("labels for other nodes") << "results/0/node_labels" << QByteArray("[\"A\"]")
                                            << "w.json: results[0].node_labels: 1 labels for 2 nodes";
    // Four base64 characters hold 3 bytes, where 2 x 2 floats of 4 bytes need 16.
    QTest::newRow("a matrix's bytes cut") << "results/0/matrices" << QByteArray("[{\"rows\": 2, \"cols\": 2, \"float32\": \"AAAA\"}]")
                                          << "w.json: results[0].matrices[0]: 3 bytes of values for 2 x 2";
    // The expected text stops before the list of measures, so the list can grow without touching
    // this row.
    QTest::newRow("a measure it does not know") << "subjects/0/profile/measure" << QByteArray("\"coherence\"")
                                                << "w.json: subjects[0].profile.measure: expected one of";
    QTest::newRow("a percentage past 100") << "results/0/filter/percent" << QByteArray("250")
                                           << "w.json: results[0].filter.percent: expected a whole number from 0 to 100";
    QTest::newRow("node flags of the wrong kind") << "results/0/included_nodes" << QByteArray("[1, 0]")
                                                  << "w.json: results[0].included_nodes[0]: expected true or false";
    // This place does not exist in the sample; the setter below adds the key to the denoise
    // object.
    QTest::newRow("a denoising key it does not know") << "subjects/0/profile/denoise/despike" << QByteArray("true")
                                                      << "w.json: subjects[0].profile.denoise.despike: ";
    QTest::newRow("subjects not a list") << "subjects" << QByteArray("{}") << "w.json: subjects: expected a list";
}

void TestWorkspace::refusesWhatDoesNotFit()
{
    QFETCH(QString, key);
    QFETCH(QByteArray, value);
    QFETCH(QString, message);
    QJsonObject root = QJsonDocument::fromJson(workspace::toJson(sample())).object();
    // A JSON document holds an array or an object at its top level, so a bare value such as 250 is
    // wrapped in brackets to be parsed and then taken out again.
    const QJsonValue replacement = QJsonDocument::fromJson("[" + value + "]").array().first();
    // Sets the value at the path, rebuilding the containers on the way.
    std::function<QJsonValue(const QJsonValue &, QStringList)> set = [&](const QJsonValue &at, QStringList path) {
        // The end of the path: whatever stood here gives way to the replacement.
        if (path.isEmpty())
            return replacement;
        // The path is passed by value, so shortening it here leaves the caller's copy alone.
        const QString head = path.takeFirst();
        if (at.isArray()) {
            QJsonArray a = at.toArray();
            // Qt's JSON containers are values, so the changed element has to be stored back at
            // each level. The index must already exist, as this operator does not lengthen the
            // array.
            a[head.toInt()] = set(a.at(head.toInt()), path);
            return QJsonValue(a);
        }
        QJsonObject o = at.toObject();
        // An absent key is inserted by the assignment.
        o[head] = set(o.value(head), path);
        return QJsonValue(o);
    };
    // "results/0/filter/percent" descends through the object, the array element 0 and the filter
    // object, then replaces percent.
    root = set(root, key.split(QLatin1Char('/'))).toObject();
    const core::Result<workspace::Workspace> read =
        workspace::fromJson(QJsonDocument(root).toJson(), QStringLiteral("w.json"));
    QVERIFY(!read.ok());
    // Reached after a refusal only, since a failed QVERIFY returns from the test. Comparing the
    // start lets a row leave out the tail of a message.
    QVERIFY2(read.error().toString().startsWith(message), qPrintable(read.error().toString()));
}

void TestWorkspace::filesThatChanged()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("run.vtc"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("1234");
    // Closing writes out the buffer, so that the record below sees all 4 bytes.
    file.close();
    const workspace::FileRecord record = workspace::FileRecord::of(path);
    QCOMPARE(record.size, qint64(4));
    // An empty text stands for no change.
    QCOMPARE(record.change(), QString());
    // Appending takes the size from 4 to 5 bytes, so the change shows even if the file system's
    // clock is too coarse to move the modification time.
    QVERIFY(file.open(QIODevice::Append));
    file.write("5");
    file.close();
    QCOMPARE(record.change(), QStringLiteral("has changed since the workspace was saved"));
    QVERIFY(QFile::remove(path));
    QCOMPARE(record.change(), QStringLiteral("is missing"));
    // A record that names no file has nothing to miss and reports no change.
    QCOMPARE(workspace::FileRecord().change(), QString());
}

QTEST_MAIN(TestWorkspace)
#include "tst_workspace.moc"
