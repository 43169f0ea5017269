/*
 * Checks how a Protocol indexes its conditions and how a Subject obtains one, either from a PRT
 * file or from the protocol named in its VTC. The first tests call addCondition directly; the
 * others write files with the fixtures, run a Subject against the host and compare the resulting
 * protocol, the return value and the plug-in's log lines. The plug-in is bound to the host once,
 * while the host's documents, its log and the temporary folder are renewed before each test, so no
 * test depends on files left by another.
 */
#include "data/hostfixtures.h"

#include "core/protocol.h"
#include "data/subject.h"
#include "plugin/module/weftmap_plugin.h"

#include <QtTest>

using fixtures::ConditionPlan;

// Qt Test runs the private slots as tests, apart from initTestCase, which runs once at the start,
// init, which runs before each test, and the _data slot, which supplies the rows for the test of
// the same name.
class TestProtocol : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void addCondition_indexesIntervalStarts();
    void addCondition_laterEqualStartWins();
    void setProtocolFile_buildsTheProtocol();
    void setProtocolFile_singleVolumeEvents_data();
    void setProtocolFile_singleVolumeEvents();
    void setProtocolFile_missingFileLogsNothing();
    void linkProtocol_takesTheVtcsProtocol();
    void linkProtocol_vtcWithoutProtocol();
    void linkProtocol_missingVtc();

private:
    QString restTaskPrt(const QString &name = QStringLiteral("rt.prt"));

    Weftmap_Plugin plugin;
    // Replaced in init; destroying the old QTemporaryDir removes its folder, so paths from an
    // earlier test are no longer valid.
    std::unique_ptr<QTemporaryDir> dir;
};

void TestProtocol::initTestCase()
{
    corvana::Host::instance().reset();
    // A failure here makes Qt Test skip all the tests, which can't work with an unbound plug-in.
    QVERIFY(plugin.bindHost());
}

void TestProtocol::init()
{
    corvana::Host &host = corvana::Host::instance();
    host.reset();
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    QVERIFY(host.openDocument(fixtures::writeVmr(*dir)));
    // Drops whatever opening the VMR logged, so that a test sees just the lines it caused.
    host.clearLog();
}

QString TestProtocol::restTaskPrt(const QString &name)
{
    // Rest comes back after Task, so the starts 1, 11 and 31 map to conditions 0, 1 and 0.
    return fixtures::writePrt(*dir, name,
                              {{QStringLiteral("Rest"), {{1, 10}, {31, 40}}},
                               {QStringLiteral("Task"), {{11, 30}}}});
}

void TestProtocol::addCondition_indexesIntervalStarts()
{
    Protocol p;
    Condition rest;
    rest.name = QStringLiteral("Rest");
    rest.index = 0;
    rest.intervalCount = 2;
    rest.intervals = {{1, 10}, {31, 40}};
    Condition task;
    task.name = QStringLiteral("Task");
    task.index = 1;
    task.intervalCount = 1;
    task.intervals = {{11, 30}};
    p.addCondition(rest);
    p.addCondition(task);

    // The three maps share their keys, the interval starts. Rest is added with 1 and 31 before
    // Task with 11, but QMap sorts by key, so the order of adding doesn't show.
    QCOMPARE(p.startToCondition, (QMap<int, int>{{1, 0}, {11, 1}, {31, 0}}));
    QCOMPARE(p.startToName, (QMap<int, QString>{{1, "Rest"}, {11, "Task"}, {31, "Rest"}}));
    QCOMPARE(p.startToFlag, (QMap<int, int>{{1, 0}, {11, 0}, {31, 0}}));
    QCOMPARE(p.conditions.keys(), (QList<int>{0, 1}));
    QCOMPARE(p.conditions.value(1).intervals, (QVector<QPair<int, int>>{{11, 30}}));
}

// Both conditions start at 5. The one added last takes over that key in all three maps, while the
// earlier one stays in the conditions map under its own index.
void TestProtocol::addCondition_laterEqualStartWins()
{
    Protocol p;
    Condition first;
    first.name = QStringLiteral("First");
    first.index = 0;
    first.intervals = {{5, 9}};
    Condition second;
    second.name = QStringLiteral("Second");
    second.index = 1;
    second.intervals = {{5, 5}};
    second.singleVolumeEvents = 1;
    p.addCondition(first);
    p.addCondition(second);
    QCOMPARE(p.startToCondition, (QMap<int, int>{{5, 1}}));
    QCOMPARE(p.startToName, (QMap<int, QString>{{5, "Second"}}));
    QCOMPARE(p.startToFlag, (QMap<int, int>{{5, 1}}));

    // The same index replaces the condition.
    Condition again = first;
    // The copy keeps index 0, so the map still holds two conditions, and the new start 20 points
    // to 0.
    again.name = QStringLiteral("Renamed");
    again.intervals = {{20, 25}};
    p.addCondition(again);
    QCOMPARE(p.conditions.size(), 2);
    QCOMPARE(p.conditions.value(0).name, QStringLiteral("Renamed"));
    QCOMPARE(p.startToCondition.value(20), 0);
}

// Reads the Rest and Task file from disk and expects the same start maps as when the conditions
// are added by hand, plus the experiment title as the name.
void TestProtocol::setProtocolFile_buildsTheProtocol()
{
    Subject s(&plugin);
    QVERIFY(s.setProtocolFile(restTaskPrt()));
    QCOMPARE(fixtures::pluginLines(), QStringList());
    const Protocol p = s.protocol();
    QCOMPARE(p.name, QStringLiteral("Demo run"));
    QCOMPARE(p.timeResolution, 1);
    QCOMPARE(p.conditionCount, 2);
    QCOMPARE(p.conditions.size(), 2);
    const Condition rest = p.conditions.value(0);
    QCOMPARE(rest.name, QStringLiteral("Rest"));
    QCOMPARE(rest.index, 0);
    QCOMPARE(rest.intervalCount, 2);
    QCOMPARE(rest.intervals, (QVector<QPair<int, int>>{{1, 10}, {31, 40}}));
    QCOMPARE(p.startToCondition, (QMap<int, int>{{1, 0}, {11, 1}, {31, 0}}));
    QCOMPARE(p.startToName, (QMap<int, QString>{{1, "Rest"}, {11, "Task"}, {31, "Rest"}}));
    QVERIFY(!p.hasSingleVolumeEvents);
    // Loading a file leaves the bookkeeping to the caller.
    QVERIFY(!s.hasProtocol());
    QVERIFY(s.prtPath().isEmpty());
}

// Each row gives a time unit and the flag expected for a condition that has an interval of equal
// start and end.
void TestProtocol::setProtocolFile_singleVolumeEvents_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<int>("flag");
    QTest::newRow("volumes (code 1)") << int(corvana::TimeUnit::Volumes) << 1;
    QTest::newRow("milliseconds (code 2)") << int(corvana::TimeUnit::Milliseconds) << 0;
}

// With volumes, the interval {5, 5} flags the whole Event condition, so its start 8 carries the
// flag too, although {8, 9} covers two volumes. The same numbers in milliseconds flag nothing.
// Block, with {1, 4}, stays at 0 in both cases.
void TestProtocol::setProtocolFile_singleVolumeEvents()
{
    QFETCH(int, unit);
    QFETCH(int, flag);
    const QString path = fixtures::writePrt(*dir, QStringLiteral("ev.prt"),
                                            {{QStringLiteral("Block"), {{1, 4}}},
                                             {QStringLiteral("Event"), {{5, 5}, {8, 9}}}},
                                            corvana::TimeUnit(unit));
    Subject s(&plugin);
    QVERIFY(s.setProtocolFile(path));
    const Protocol p = s.protocol();
    QCOMPARE(p.timeResolution, unit);
    QCOMPARE(p.conditions.value(0).singleVolumeEvents, 0);
    QCOMPARE(p.conditions.value(1).singleVolumeEvents, flag);
    QCOMPARE(p.hasSingleVolumeEvents, flag == 1);
    QCOMPARE(p.startToFlag, (QMap<int, int>{{1, 0}, {5, flag}, {8, flag}}));
}

void TestProtocol::setProtocolFile_missingFileLogsNothing()
{
    Subject s(&plugin);
    QVERIFY(s.setProtocolFile(restTaskPrt()));
    // The failed load is reported by the return value alone, without a plug-in line.
    QVERIFY(!s.setProtocolFile(dir->filePath(QStringLiteral("missing.prt"))));
    QCOMPARE(fixtures::pluginLines(), QStringList());
    // The previous protocol stays.
    QCOMPARE(s.protocol().startToName.value(11), QStringLiteral("Task"));
}

void TestProtocol::linkProtocol_takesTheVtcsProtocol()
{
    // The returned path isn't needed: the VTC names the protocol by bare file name, and both files
    // lie in the same folder.
    restTaskPrt(QStringLiteral("linked.prt"));
    const QString vtc = fixtures::writeVtc(*dir, QStringLiteral("run.vtc"),
                                           fixtures::makeVtc(true, 40, fixtures::Box(), QStringLiteral("linked.prt")));
    Subject s(&plugin);
    s.setVtcPath(vtc);
    QVERIFY(s.linkProtocol());
    // Unlike setProtocolFile, linkProtocol sets the bookkeeping itself: both flags and the path,
    // which stays as written in the VTC, without the folder.
    QVERIFY(s.hasProtocol());
    QVERIFY(s.protocolFromVtc());
    QCOMPARE(s.prtPath(), QStringLiteral("linked.prt"));
    QCOMPARE(s.protocol().startToCondition, (QMap<int, int>{{1, 0}, {11, 1}, {31, 0}}));
    QCOMPARE(fixtures::pluginLines(), QStringList());
}

void TestProtocol::linkProtocol_vtcWithoutProtocol()
{
    const QString vtc = fixtures::writeVtc(*dir, QStringLiteral("run.vtc"), fixtures::makeVtc(true, 40, fixtures::Box()));
    Subject s(&plugin);
    s.setVtcPath(vtc);
    QVERIFY(!s.linkProtocol());
    QVERIFY(!s.hasProtocol());
    QVERIFY(!s.protocolFromVtc());

    // A failed link leaves the flag as it was, so a subject that already has a protocol keeps it.
    s.setHasProtocol(true);
    QVERIFY(!s.linkProtocol());
    QVERIFY(s.hasProtocol());
    QCOMPARE(fixtures::pluginLines(), QStringList());
}

// A VTC that can't be read is logged, whereas a readable one without a linked protocol fails
// silently.
void TestProtocol::linkProtocol_missingVtc()
{
    Subject s(&plugin);
    s.setVtcPath(dir->filePath(QStringLiteral("missing.vtc")));
    QVERIFY(!s.linkProtocol());
    QCOMPARE(fixtures::pluginLines(), QStringList{QStringLiteral("Plugin> Failed to load VTC file. Please retry.")});
}

// Starts a QCoreApplication, so the test needs no display. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestProtocol)
#include "tst_protocol.moc"
