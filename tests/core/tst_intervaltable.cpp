#include "core/intervaltable.h"
#include "core/protocol.h"

#include <QtTest>

namespace {

// The interval count is taken from the list, so the two cannot disagree.
Condition condition(const QString &name, int index, const QVector<QPair<int, int>> &intervals,
                    int singleVolume = 0)
{
    Condition c;
    c.name = name;
    c.index = index;
    c.intervalCount = intervals.size();
    c.intervals = intervals;
    c.singleVolumeEvents = singleVolume;
    return c;
}

} // namespace

class TestIntervalTable : public QObject
{
    Q_OBJECT

private slots:
    void followsFirstVolumes();
    void marksTriggers();
    void emptyProtocol();
    void windowsTakeTheConditionCoveringMost_data();
    void windowsTakeTheConditionCoveringMost();
    void intervalsAndWindowsNumberedAlike();
};

void TestIntervalTable::followsFirstVolumes()
{
    // Rest 1-10 and 31-40, Task 11-30: Rest, Task, Rest in time order, although
    // the conditions were entered Task first.
    Protocol p;
    p.addCondition(condition(QStringLiteral("Task"), 1, {{11, 30}}));
    // The intervals are also reversed within the condition, so sorting the conditions alone would
    // not give 1, 11, 31.
    p.addCondition(condition(QStringLiteral("Rest"), 0, {{31, 40}, {1, 10}}));

    const core::IntervalTable table(p);
    QCOMPARE(table.size(), 3);
    QCOMPARE(table.firstVolumes(), (QVector<int>{1, 11, 31}));
    QCOMPARE(table.conditionNames(),
             (QStringList{QStringLiteral("Rest"), QStringLiteral("Task"), QStringLiteral("Rest")}));
    QCOMPARE(table.singleVolumeFlags(), (QVector<int>{0, 0, 0}));
}

void TestIntervalTable::marksTriggers()
{
    Protocol p;
    p.timeResolution = 1;
    p.addCondition(condition(QStringLiteral("Block"), 0, {{1, 20}}));
    p.addCondition(condition(QStringLiteral("Beep"), 1, {{21, 21}, {40, 40}}, 1));

    const core::IntervalTable table(p);
    // The mark belongs to the condition but is reported per interval, so both "Beep" entries carry
    // it.
    QCOMPARE(table.singleVolumeFlags(), (QVector<int>{0, 1, 1}));
    QVERIFY(!table.at(0).singleVolume);
    QVERIFY(table.at(2).singleVolume);
    QCOMPARE(table.at(2).conditionName, QStringLiteral("Beep"));
}

void TestIntervalTable::emptyProtocol()
{
    // The braces matter: with parentheses this line would declare a function instead of a table.
    const core::IntervalTable table{Protocol()};
    QVERIFY(table.isEmpty());
    QVERIFY(table.conditionNames().isEmpty());
    QVERIFY(table.firstVolumes().isEmpty());
}

void TestIntervalTable::windowsTakeTheConditionCoveringMost_data()
{
    QTest::addColumn<QVector<int>>("ends"); // the last volumes of Rest, Task, Rest of a 40-volume run
    QTest::addColumn<QStringList>("conditions"); // of the windows of 20 volumes every 10
    // Rest 1-5, Task 6-25, Rest 26-40: the first window starts on rest, yet task covers 15 of its 20 volumes.
    QTest::newRow("task in the middle") << QVector<int>{5, 25, 40} << QStringList{"Task", "Task", "Rest"};
    // Rest twice around a short task: the two rest parts add up (1-4 and 16-20 against 5-15).
    QTest::newRow("rest on both sides") << QVector<int>{4, 15, 40} << QStringList{"Task", "Rest", "Rest"};
    // Ten volumes each: the condition met first wins a tie.
    QTest::newRow("a tie") << QVector<int>{10, 30, 40} << QStringList{"Rest", "Task", "Task"};
}

void TestIntervalTable::windowsTakeTheConditionCoveringMost()
{
    QFETCH(QVector<int>, ends);
    QFETCH(QStringList, conditions);
    Protocol p;
    p.timeResolution = 1;
    p.addCondition(condition(QStringLiteral("Rest"), 0, {{1, ends[0]}, {ends[1] + 1, ends[2]}}));
    p.addCondition(condition(QStringLiteral("Task"), 1, {{ends[0] + 1, ends[1]}}));
    const core::Result<core::IntervalTable> protocol = core::IntervalTable::forRun(p, 40);
    QVERIFY(protocol.ok());
    const core::Result<core::IntervalTable> windows = core::IntervalTable::slidingWindows(40, 20, 10, protocol.value());
    QVERIFY(windows.ok());
    QCOMPARE(windows.value().conditionNames(), conditions);
}

void TestIntervalTable::intervalsAndWindowsNumberedAlike()
{
    Protocol p;
    p.timeResolution = 1;
    p.addCondition(condition(QStringLiteral("Rest"), 0, {{1, 10}, {12, 30}}));
    p.addCondition(condition(QStringLiteral("Cue"), 1, {{11, 11}}, 1));
    const core::IntervalTable intervals(p);
    QCOMPARE(intervals.numberedLabels(), (QStringList{"1: Rest", "2: Cue (trigger)", "3: Rest"}));
    QCOMPARE(intervals.shownNames(), (QStringList{"Rest", "Cue (trigger)", "Rest"}));
    const core::IntervalTable windows = core::IntervalTable::slidingWindows(30, 20, 10, intervals).value();
    QCOMPARE(windows.numberedLabels(), (QStringList{"1: Rest (vols 1-20)", "2: Rest (vols 11-30)"}));
    // Without a protocol a window is named by its volumes alone.
    QCOMPARE(core::IntervalTable::slidingWindows(30, 20, 10).value().numberedLabels(),
             (QStringList{"1: vols 1-20", "2: vols 11-30"}));
    QCOMPARE(intervals.numberedLabel(3), QString());
}

QTEST_GUILESS_MAIN(TestIntervalTable)
#include "tst_intervaltable.moc"
