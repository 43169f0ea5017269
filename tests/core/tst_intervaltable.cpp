/*
 * Checks that the interval table lists a protocol's intervals in time order, whatever the order of
 * entry, and that each entry carries its condition's name and single-volume mark. The parallel
 * lists it returns share one order, so position i refers to the same interval in each.
 */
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

QTEST_GUILESS_MAIN(TestIntervalTable)
#include "tst_intervaltable.moc"
