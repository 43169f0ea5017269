/*
 * Checks that a Subject reads the right time courses out of a VTC for the voxels of a VOI file,
 * and that its bookkeeping (names, seeds, completeness, defaults) holds up. The loadData tests
 * write both files, build a Subject with subjectWith, load, and compare each matrix row with the
 * formula that filled the VTC, so a wrong voxel or volume shows up as a wrong number. Failures are
 * judged by the return value, the log and the host's messages. Before each test, init resets the
 * host, opens a new VMR and stores its id, which subjectWith relies on.
 */
#include "data/hostfixtures.h"

#include "data/subject.h"
#include "plugin/module/weftmap_plugin.h"

#include <QtTest>

#include <limits>

using fixtures::Region;
using fixtures::Voxel;

// Lets Qt Test carry voxel lists in a data column. The Voxel alias also keeps the comma of
// std::array<int, 3> out of the macro argument, where it would split the argument in two.
Q_DECLARE_METATYPE(std::vector<Voxel>)

namespace {

const QString NoVmrMessage = QStringLiteral(
    "This plugin requires a VMR to operate. Make sure that a VMR is open and that its window is selected.");

// The expected row of a voxel at VTC index (ix, iy, iz).
Eigen::RowVectorXf expectedRow(int volumes, int ix, int iy, int iz, bool integers)
{
    // Uses the same function as makeVtc, so a change to the formula alters data and expectation
    // together.
    Eigen::RowVectorXf row(volumes);
    for (int t = 0; t < volumes; ++t)
        row(t) = fixtures::testValue(t, ix, iy, iz, integers);
    return row;
}

} // namespace

class TestSubject : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void loadData_readsEachVoxel_data();
    void loadData_readsEachVoxel();
    void loadData_emptyRegion();
    void loadData_roundsHalfUp();
    void loadData_talairachConversion();
    void loadData_leavesOutVoxelsOutsideTheBox_data();
    void loadData_leavesOutVoxelsOutsideTheBox();
    void loadData_regionWithNoVoxelLeft();
    void loadData_secondCallDoesNotDuplicate();
    void loadData_failures_data();
    void loadData_failures();

    void checkVoiFile_data();
    void checkVoiFile();
    void numberOfVois_namesAndSeeds();
    void voiLabels_followSeedOrder();
    void infoText_ofUnloadedSubject();
    void isComplete_data();
    void isComplete();
    void openVmrDocuments_listsEveryVmr();
    void seedTimeSeries_meansOverVoxels();
    void seedTimeSeries_guardsItsInput();
    void copiesAreIndependent();
    void defaultsProfile_hasTheDefaults();

private:
    // A subject whose files are set, with the fixture VMR as its document.
    Subject subjectWith(const QString &vtc, const QString &voi);
    QString writeStandardVtc(bool integers, int volumes = 10);

    // One plug-in serves all tests; it is bound in initTestCase and stays bound while init resets
    // the host.
    Weftmap_Plugin plugin;
    std::unique_ptr<QTemporaryDir> dir;
    // Id of the VMR opened by init for the current test. It goes stale once a test closes all
    // documents.
    int vmrId = 0;
};

void TestSubject::initTestCase()
{
    // Referencing the host makes sure its library is part of the process.
    corvana::Host::instance().reset();
    QVERIFY(plugin.bindHost());
}

// The order matters: the reset comes before the VMR is opened, the id can be read only once the
// document exists, and the log is cleared last so that tests start with an empty one.
void TestSubject::init()
{
    corvana::Host &host = corvana::Host::instance();
    host.reset();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    const QString vmr = fixtures::writeVmr(*dir);
    QVERIFY(host.openDocument(vmr));
    vmrId = host.documentId(0);
    host.clearLog();
}

// Sets everything loadData needs but doesn't load. The paths aren't checked here, so the failure
// tests can pass files that don't exist.
Subject TestSubject::subjectWith(const QString &vtc, const QString &voi)
{
    Subject s(&plugin);
    s.setName(QStringLiteral("S1"));
    s.setVtcPath(vtc);
    s.setVoiPath(voi);
    s.setVmrDocument(vmrId);
    return s;
}

QString TestSubject::writeStandardVtc(bool integers, int volumes)
{
    return fixtures::writeVtc(*dir, QStringLiteral("run.vtc"), fixtures::makeVtc(integers, volumes, fixtures::Box()));
}

// Float values carry an extra 0.25, so a reader that cut them to integers would fail the float32
// row.
void TestSubject::loadData_readsEachVoxel_data()
{
    QTest::addColumn<bool>("integers");
    QTest::newRow("int16") << true;
    QTest::newRow("float32") << false;
}

// A VOI coordinate maps to a VTC index by (coordinate - first) / resolution. (102, 54, 22) gives
// (1, 2, 1) and (106, 52, 20) gives (3, 1, 0), which are the indices passed to expectedRow below.
void TestSubject::loadData_readsEachVoxel()
{
    QFETCH(bool, integers);
    const QString vtc = writeStandardVtc(integers);
    // Box: first (100, 50, 20), resolution 2, 4 x 3 x 2 VTC voxels.
    const QString voi = fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                           {{QStringLiteral("A"), {{100, 50, 20}, {102, 54, 22}}},
                                            {QStringLiteral("B"), {{106, 52, 20}}}});
    Subject s = subjectWith(vtc, voi);
    QVERIFY(s.loadData());
    QVERIFY(s.loaded());
    QCOMPARE(fixtures::pluginLines(), QStringList());
    // The progress line has no "Plugin>" prefix and starts with a line break, so pluginLines
    // leaves it out and the raw log is read instead.
    QCOMPARE(corvana::Host::instance().logLines().value(0), QStringLiteral("\n** Loading subject data: S1..."));

    // One matrix per region in file order, with a row per voxel and a column per volume.
    const QVector<Eigen::MatrixXf> series = s.timeSeries();
    QCOMPARE(series.size(), 2);
    QCOMPARE(series[0].rows(), Eigen::Index(2));
    QCOMPARE(series[0].cols(), Eigen::Index(10));
    QVERIFY(series[0].row(0).isApprox(expectedRow(10, 0, 0, 0, integers)));
    QVERIFY(series[0].row(1).isApprox(expectedRow(10, 1, 2, 1, integers)));
    QCOMPARE(series[1].rows(), Eigen::Index(1));
    QVERIFY(series[1].row(0).isApprox(expectedRow(10, 3, 1, 0, integers)));
    QVERIFY(s.emptyVois().isEmpty());
}

// A region without voxels still gets a matrix, a single row of zeros, so that the regions after it
// keep their index: C remains number 2. emptyVois tells this placeholder from real data, and the
// name gains an " (empty)" suffix. Nothing is logged.
void TestSubject::loadData_emptyRegion()
{
    const QString vtc = writeStandardVtc(true);
    const QString voi = fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                           {{QStringLiteral("A"), {{100, 50, 20}}},
                                            {QStringLiteral("Nothing"), {}},
                                            {QStringLiteral("C"), {{102, 50, 20}}}});
    Subject s = subjectWith(vtc, voi);
    QVERIFY(s.loadData());
    const QVector<Eigen::MatrixXf> series = s.timeSeries();
    QCOMPARE(series.size(), 3);
    QCOMPARE(series[1].rows(), Eigen::Index(1));
    QCOMPARE(series[1].cols(), Eigen::Index(10));
    QVERIFY(series[1].isZero());
    QVERIFY(series[2].row(0).isApprox(expectedRow(10, 1, 0, 0, true)));
    QCOMPARE(s.emptyVois(), QVector<int>{1});
    QCOMPARE(fixtures::pluginLines(), QStringList());
    QCOMPARE(s.numberOfVois(true), 3);
    QCOMPARE(s.voiNames(), (QStringList{"A", "Nothing (empty)", "C"}));
}

void TestSubject::loadData_roundsHalfUp()
{
    // Resolution 2 from (100, 50, 20): 99 - 100 and 49 - 50 give -0.5, which rounds to 0;
    // 105 - 100 gives 2.5, which rounds to 3.
    const QString vtc = writeStandardVtc(false);
    // The z value 21 gives 0.5 and rounds up to 1, so the second voxel is (3, 0, 1). Rounding
    // halves away from zero would turn the -0.5 of the first voxel into -1 and drop it; rounding
    // halves to even would turn 2.5 into 2.
    const QString voi = fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                           {{QStringLiteral("R"), {{99, 49, 20}, {105, 50, 21}}}});
    Subject s = subjectWith(vtc, voi);
    QVERIFY(s.loadData());
    QCOMPARE(fixtures::pluginLines(), QStringList());
    const Eigen::MatrixXf m = s.timeSeries().value(0);
    QCOMPARE(m.rows(), Eigen::Index(2));
    QVERIFY(m.row(0).isApprox(expectedRow(10, 0, 0, 0, false)));
    QVERIFY(m.row(1).isApprox(expectedRow(10, 3, 0, 1, false)));
}

void TestSubject::loadData_talairachConversion()
{
    // Tal voxel (100, 90, 80) lies at VMR (38, 48, 28): VTC voxel (2, 2, 2) of a box from (36, 46, 26).
    fixtures::Box box;
    // At resolution 1 the box has 4 x 4 x 4 voxels, and each axis has its own range. Unconverted
    // or swapped coordinates would fall outside the box, for instance 48 on the x axis, so the
    // voxel would be dropped and not read from a wrong place.
    box.resolution = 1;
    box.xFirst = 36, box.xEnd = 40;
    box.yFirst = 46, box.yEnd = 50;
    box.zFirst = 26, box.zEnd = 30;
    const QString vtc = fixtures::writeVtc(*dir, QStringLiteral("tal.vtc"), fixtures::makeVtc(true, 8, box));
    const QString voi = fixtures::writeVoi(*dir, QStringLiteral("tal.voi"),
                                           {{QStringLiteral("T"), {{100, 90, 80}}}}, corvana::VoiSpace::Tal);
    // The subject is set up as for native coordinates; the space is stated in the VOI file alone.
    Subject s = subjectWith(vtc, voi);
    QVERIFY(s.loadData());
    QCOMPARE(fixtures::pluginLines(), QStringList());
    const Eigen::MatrixXf m = s.timeSeries().value(0);
    QCOMPARE(m.rows(), Eigen::Index(1));
    QVERIFY(m.row(0).isApprox(expectedRow(8, 2, 2, 2, true)));
}

// Each row lists voxels that must be dropped. 98 gives index -1, just below the box. The three end
// rows lie before the box's end in VMR voxels but round up to it: 107 gives 3.5 and so 4, 55 gives
// 2.5 and so 3, 23 gives 1.5 and so 2, each one past the last index.
void TestSubject::loadData_leavesOutVoxelsOutsideTheBox_data()
{
    QTest::addColumn<std::vector<Voxel>>("outside");
    // Box: x 100..108, y 50..56, z 20..24 at resolution 2 (4 x 3 x 2 voxels).
    QTest::newRow("below first x") << std::vector<Voxel>{{98, 50, 20}};
    QTest::newRow("at x end") << std::vector<Voxel>{{107, 50, 20}};
    QTest::newRow("at y end") << std::vector<Voxel>{{100, 55, 20}};
    QTest::newRow("at z end") << std::vector<Voxel>{{100, 50, 23}};
    QTest::newRow("far past the data") << std::vector<Voxel>{{100, 50, 2000}};
    // Subtracting the box start from the smallest int doesn't fit in an int, so the index has to
    // be computed in a wider type. This row holds two voxels, so the expected count in the log is
    // 2.
    QTest::newRow("extreme coordinates")
        << std::vector<Voxel>{{std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), 0},
                              {std::numeric_limits<int>::max(), 50, std::numeric_limits<int>::min()}};
}

void TestSubject::loadData_leavesOutVoxelsOutsideTheBox()
{
    QFETCH(std::vector<Voxel>, outside);
    // The dropped voxels sit between two valid ones, which shows that the rows close up: (106, 54,
    // 22) becomes row 1 whatever was left out before it.
    std::vector<Voxel> voxels{{100, 50, 20}};
    voxels.insert(voxels.end(), outside.begin(), outside.end());
    voxels.push_back({106, 54, 22});
    const QString vtc = writeStandardVtc(true);
    const QString voi = fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                           {{QStringLiteral("Inside"), {{102, 52, 20}}},
                                            {QStringLiteral("Mixed"), voxels}});
    Subject s = subjectWith(vtc, voi);
    QVERIFY(s.loadData());
    // One line per affected region with the number of dropped voxels. The region Inside loses none
    // and isn't mentioned.
    QCOMPARE(fixtures::pluginLines(),
             QStringList{QStringLiteral("Plugin> VOI Mixed: %1 voxels outside the VTC data were left out.")
                             .arg(outside.size())});
    const QVector<Eigen::MatrixXf> series = s.timeSeries();
    QCOMPARE(series.size(), 2);
    QCOMPARE(series[1].rows(), Eigen::Index(2));
    QVERIFY(series[1].row(0).isApprox(expectedRow(10, 0, 0, 0, true)));
    QVERIFY(series[1].row(1).isApprox(expectedRow(10, 3, 2, 1, true)));
    QVERIFY(s.emptyVois().isEmpty());
}

// When all voxels are dropped, the region ends up like one that was empty in the file: a zero row
// and an entry in emptyVois. The difference is the log line with the count. The region after it is
// read as usual.
void TestSubject::loadData_regionWithNoVoxelLeft()
{
    const QString vtc = writeStandardVtc(false);
    const QString voi = fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                           {{QStringLiteral("Gone"), {{0, 0, 0}, {255, 255, 255}}},
                                            {QStringLiteral("Kept"), {{100, 50, 20}}}});
    Subject s = subjectWith(vtc, voi);
    QVERIFY(s.loadData());
    QCOMPARE(fixtures::pluginLines(),
             QStringList{QStringLiteral("Plugin> VOI Gone: 2 voxels outside the VTC data were left out.")});
    const QVector<Eigen::MatrixXf> series = s.timeSeries();
    QCOMPARE(series.size(), 2);
    QCOMPARE(series[0].rows(), Eigen::Index(1));
    QCOMPARE(series[0].cols(), Eigen::Index(10));
    QVERIFY(series[0].isZero());
    QCOMPARE(s.emptyVois(), QVector<int>{0});
    QVERIFY(series[1].row(0).isApprox(expectedRow(10, 0, 0, 0, false)));
}

// Loading twice must leave two matrices and one entry in emptyVois, not four and two.
void TestSubject::loadData_secondCallDoesNotDuplicate()
{
    const QString vtc = writeStandardVtc(true);
    const QString voi = fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                           {{QStringLiteral("A"), {{100, 50, 20}}}, {QStringLiteral("E"), {}}});
    Subject s = subjectWith(vtc, voi);
    QVERIFY(s.loadData());
    QVERIFY(s.loadData());
    QCOMPARE(s.timeSeries().size(), 2);
    QCOMPARE(s.emptyVois(), QVector<int>{1});
}

void TestSubject::loadData_failures_data()
{
    // Empty vtcBytes stand for a VTC that isn't written at all. Empty logLine and message mean
    // that nothing of that kind is expected.
    QTest::addColumn<QByteArray>("vtcBytes");
    QTest::addColumn<bool>("voiExists");
    QTest::addColumn<bool>("vmrOpen");
    QTest::addColumn<QString>("logLine");
    QTest::addColumn<QString>("message");
    const QByteArray good = corvana::vtcBytes(fixtures::makeVtc(true, 10, fixtures::Box()));
    QByteArray badHeader = good;
    // Writing to the copy detaches it, so the bytes in good stay intact for the other rows.
    badHeader[12] = 0; // resolution 0
    const QString vtcFailed = QStringLiteral("Plugin> Failed to load VTC file. Please retry.");
    // A missing VMR is reported through a host message and not the log; the file errors below do
    // the reverse.
    QTest::newRow("no VMR") << good << true << false << QString() << NoVmrMessage;
    QTest::newRow("missing VTC") << QByteArray() << true << true << vtcFailed << QString();
    QTest::newRow("unreadable VTC header") << badHeader << true << true << vtcFailed << QString();
    QTest::newRow("missing VOI file") << good << false << true
                                      << QStringLiteral("Plugin> Could not load VOI file. Please retry.")
                                      << QString();
}

void TestSubject::loadData_failures()
{
    QFETCH(QByteArray, vtcBytes);
    QFETCH(bool, voiExists);
    QFETCH(bool, vmrOpen);
    QFETCH(QString, logLine);
    QFETCH(QString, message);
    const QString vtc = vtcBytes.isEmpty() ? dir->filePath(QStringLiteral("missing.vtc"))
                                           : fixtures::writeFile(*dir, QStringLiteral("run.vtc"), vtcBytes);
    const QString voi = voiExists ? fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                                       {{QStringLiteral("A"), {{100, 50, 20}}}})
                                  : dir->filePath(QStringLiteral("missing.voi"));
    // The documents are closed before loading, so the subject holds an id that no longer belongs
    // to an open document.
    if (!vmrOpen)
        corvana::Host::instance().closeAllDocuments();
    Subject s = subjectWith(vtc, voi);
    // After a failed load the subject must look unloaded, with no time courses from a partial
    // read.
    QVERIFY(!s.loadData());
    QVERIFY(!s.loaded());
    QVERIFY(s.timeSeries().isEmpty());
    QCOMPARE(fixtures::pluginLines(), logLine.isEmpty() ? QStringList() : QStringList{logLine});
    QCOMPARE(corvana::Host::instance().messages(), message.isEmpty() ? QStringList() : QStringList{message});
}

// The enum is passed as an int, which needs no metatype registration. A single axis that differs
// from 1 mm is enough for WrongResolution, and that result comes without a log line; the caller
// has to tell the user.
void TestSubject::checkVoiFile_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<float>("sizeZ");
    QTest::addColumn<int>("check");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("1 mm") << true << 1.0f << int(Subject::VoiFileCheck::Accepted) << QStringList();
    QTest::newRow("1 x 1 x 1.5 mm") << true << 1.5f << int(Subject::VoiFileCheck::WrongResolution)
                                    << QStringList();
    QTest::newRow("missing file")
        << false << 1.0f << int(Subject::VoiFileCheck::Unreadable)
        << QStringList{QStringLiteral("Plugin> Could not load VOI file. Please retry.")};
}

void TestSubject::checkVoiFile()
{
    QFETCH(bool, exists);
    QFETCH(float, sizeZ);
    QFETCH(int, check);
    QFETCH(QStringList, lines);
    const QString path = exists ? fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                                     {{QStringLiteral("A"), {{1, 2, 3}}}},
                                                     corvana::VoiSpace::Tal, {{1.0f, 1.0f, sizeZ}})
                                : dir->filePath(QStringLiteral("none.voi"));
    QCOMPARE(int(Subject::inspectVoiFile(&plugin, path)), check);
    QCOMPARE(fixtures::pluginLines(), lines);
    // The log is cleared so that the second call is judged by its own lines. checkVoiFile reduces
    // the three results to a bool that is true just for Accepted, and logs the same as
    // inspectVoiFile.
    corvana::Host::instance().clearLog();
    QCOMPARE(Subject::checkVoiFile(&plugin, path), check == int(Subject::VoiFileCheck::Accepted));
    QCOMPARE(fixtures::pluginLines(), lines);
}

// With false, chosen seeds determine the count; with true, or without seeds, the count comes from
// the VOI file. A missing file counts as 0 and is logged.
void TestSubject::numberOfVois_namesAndSeeds()
{
    Subject s(&plugin);
    QCOMPARE(s.numberOfVois(true), 0); // no VOI file yet

    // With seeds chosen and all false the host is not asked: a missing file goes unnoticed.
    s.setVoiPath(dir->filePath(QStringLiteral("none.voi")));
    // Three seeds give 3 without a look at the file, so the count says nothing about whether the
    // seeds exist in it.
    s.setSeeds({4, 1, 2});
    QCOMPARE(s.numberOfVois(false), 3);
    // The whole log is compared, so this also shows that the call without a VOI path above logged
    // nothing.
    QCOMPARE(corvana::Host::instance().logLines(), QStringList());
    QCOMPARE(s.numberOfVois(true), 0);
    QCOMPARE(fixtures::pluginLines(), QStringList{QStringLiteral("Plugin> Could not load VOI file. Please retry.")});

    s.setVoiPath(fixtures::writeVoi(*dir, QStringLiteral("r.voi"),
                                    {{QStringLiteral("L-M1"), {{1, 2, 3}}}, {QStringLiteral("Empty"), {}}}));
    // Clearing the seeds switches back to the count from the file, in which empty regions are
    // included.
    s.setSeeds({});
    QCOMPARE(s.numberOfVois(false), 2);
    QCOMPARE(s.voiNames(), (QStringList{"L-M1", "Empty (empty)"}));
}

// Seeds are indices into the names, so {3, 0, 2} picks d, a, c in that order. Passing true ignores
// the seeds and gives the names in file order. No plug-in is needed, as the names are set by hand.
void TestSubject::voiLabels_followSeedOrder()
{
    Subject s;
    s.setVoiNames({"a", "b", "c", "d"});
    QCOMPARE(s.voiLabels(false), (QStringList{"a", "b", "c", "d"}));
    s.setSeeds({3, 0, 2});
    QCOMPARE(s.voiLabels(false), (QStringList{"d", "a", "c"}));
    QCOMPARE(s.voiLabels(true), (QStringList{"a", "b", "c", "d"}));
}

void TestSubject::infoText_ofUnloadedSubject()
{
    Subject s;
    s.setName(QStringLiteral("Subject 1"));
    s.setVtcPath(QStringLiteral("/data/run.vtc"));
    // The text is compared to the character, including the aligned labels, the blank after an
    // empty VOI path and the final line break.
    QCOMPARE(s.infoText(), QStringLiteral("  Name: Subject 1\n   VTC: /data/run.vtc\n   VOI: \nLoaded: No\nNum TS: 0\n"));
}

void TestSubject::isComplete_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("vtc");
    QTest::addColumn<QString>("voi");
    QTest::addColumn<bool>("hasProtocol");
    QTest::addColumn<bool>("fromVtc");
    QTest::addColumn<bool>("withoutProtocol");
    QTest::addColumn<bool>("withProtocol");
    // The name and both paths must be filled in. Passing true also asks for a protocol, either
    // loaded or linked from the VTC. The three rows with a gap set hasProtocol, so the gap alone
    // explains the refusal. The paths name no real files: just their presence counts.
    QTest::newRow("all files") << "S" << "a.vtc" << "a.voi" << false << false << true << false;
    QTest::newRow("no name") << "" << "a.vtc" << "a.voi" << true << false << false << false;
    QTest::newRow("no VTC") << "S" << "" << "a.voi" << true << false << false << false;
    QTest::newRow("no VOI") << "S" << "a.vtc" << "" << true << false << false << false;
    QTest::newRow("protocol loaded") << "S" << "a.vtc" << "a.voi" << true << false << true << true;
    QTest::newRow("protocol linked") << "S" << "a.vtc" << "a.voi" << false << true << true << true;
}

void TestSubject::isComplete()
{
    QFETCH(QString, name);
    QFETCH(QString, vtc);
    QFETCH(QString, voi);
    QFETCH(bool, hasProtocol);
    QFETCH(bool, fromVtc);
    QFETCH(bool, withoutProtocol);
    QFETCH(bool, withProtocol);
    Subject s;
    s.setName(name);
    s.setVtcPath(vtc);
    s.setVoiPath(voi);
    s.setHasProtocol(hasProtocol);
    s.setProtocolFromVtc(fromVtc);
    QCOMPARE(s.isComplete(false), withoutProtocol);
    QCOMPARE(s.isComplete(true), withProtocol);
}

// Maps each document id to its file name without the folder.
void TestSubject::openVmrDocuments_listsEveryVmr()
{
    corvana::Host &host = corvana::Host::instance();
    QVERIFY(host.openDocument(fixtures::writeVmr(*dir, QStringLiteral("second.vmr"))));
    const int secondId = host.documentId(1);
    // Starts from the first document so that the check of the current index below shows a change.
    QVERIFY(host.setCurrentDocument(0));

    const QMap<int, QString> documents = Subject::openVmrDocuments(&plugin);
    QMap<int, QString> expected;
    expected.insert(vmrId, QStringLiteral("anat.vmr"));
    expected.insert(secondId, QStringLiteral("second.vmr"));
    QCOMPARE(documents, expected);
    // Listing moves the host's current document: it was 0 before the call and is 1, the last one,
    // afterwards. Code that relies on the current document has to select it again.
    QCOMPARE(host.currentDocumentIndex(), 1);

    host.closeAllDocuments();
    QVERIFY(Subject::openVmrDocuments(&plugin).isEmpty());
}

void TestSubject::seedTimeSeries_meansOverVoxels()
{
    // Regions of 2, 5 and 1 voxels; the seed rows are their voxel means.
    Eigen::MatrixXf a(2, 3), b(5, 3), c(1, 3);
    a << 1, 2, 3,
         3, 4, 5;
    // Column means of b: the first is 1, the second 10 / 5 = 2, the third 0. With 2, 5 and 1
    // voxels, dividing by another region's size would give other numbers.
    b.setZero();
    b.col(0).setConstant(1.0f);
    b(4, 1) = 10.0f;
    c << 7, 8, 9;
    Subject s;
    s.setTimeSeries({a, b, c});

    Eigen::MatrixXf expected(3, 3);
    expected << 7, 8, 9,
                2, 3, 4,
                1, 2, 0;
    // The rows follow the seed order, so region 2 comes first. The comparison is exact, which
    // works as all these means are whole numbers.
    QCOMPARE(s.seedTimeSeries({2, 0, 1}), expected);

    Eigen::MatrixXf all(3, 3);
    all << 2, 3, 4,
           1, 2, 0,
           7, 8, 9;
    // Without seeds, all regions are used in their own order.
    QCOMPARE(s.seedTimeSeries({}), all);
}

void TestSubject::seedTimeSeries_guardsItsInput()
{
    Subject s;
    QCOMPARE(s.seedTimeSeries({}).size(), Eigen::Index(0));
    // Out-of-range seeds and shorter regions never lead outside the time courses.
    Eigen::MatrixXf a = Eigen::MatrixXf::Constant(1, 4, 2.0f);
    Eigen::MatrixXf shorter = Eigen::MatrixXf::Constant(2, 2, 3.0f);
    s.setTimeSeries({a, shorter});
    // Seed 1 has two volumes, so its row is 3, 3 and then zeros up to the width of 4. Seeds 5 and
    // -1 name no region, yet they keep their rows, filled with zeros, so row i still belongs to
    // seed i.
    const Eigen::MatrixXf m = s.seedTimeSeries({1, 5, -1});
    QCOMPARE(m.rows(), Eigen::Index(3));
    QCOMPARE(m.cols(), Eigen::Index(4));
    Eigen::MatrixXf expected = Eigen::MatrixXf::Zero(3, 4);
    expected(0, 0) = expected(0, 1) = 3.0f;
    QCOMPARE(m, expected);
}

void TestSubject::copiesAreIndependent()
{
    Subject s;
    Protocol p;
    Condition rest;
    rest.name = QStringLiteral("Rest");
    rest.intervals = {{1, 10}};
    p.addCondition(rest);
    s.setProtocol(p);
    s.setSeeds({1, 2});
    Subject copy = s;
    // protocol() is copied into a local, changed and set back, so the edit reaches the copy alone.
    // The original must keep both its start names and its seeds.
    Protocol changed = copy.protocol();
    changed.startToName[1] = QStringLiteral("Other");
    copy.setProtocol(changed);
    copy.setSeeds({0});
    QCOMPARE(s.protocol().startToName.value(1), QStringLiteral("Rest"));
    QCOMPARE(s.seeds(), (QVector<int>{1, 2}));
}

void TestSubject::defaultsProfile_hasTheDefaults()
{
    Subject &profile = defaultsProfile();
    // Each call returns the same object, so a change made through the reference stays for the rest
    // of the process. The checks below hold only as long as no earlier test has changed the
    // profile.
    QCOMPARE(&profile, &defaultsProfile());
    QCOMPARE(profile.voiSelectionMode(), 1);
    QCOMPARE(profile.voxelVoi(), -1);
    QVERIFY(profile.seeds().isEmpty());
    QCOMPARE(profile.measure(), 1);
    QCOMPARE(profile.matrixValues(), 0);
    QVERIFY(profile.computeMst());
    QCOMPARE(profile.vmrDocument(), -1);
    QVERIFY(profile.nameEditable());
    QVERIFY(!profile.computed());
    QVERIFY(!profile.useProtocol());
    QVERIFY(!profile.loaded());
    QVERIFY(!profile.hasProtocol());
}

QTEST_GUILESS_MAIN(TestSubject)
#include "tst_subject.moc"
