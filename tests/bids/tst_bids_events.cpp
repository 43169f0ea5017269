/*
 * Checks how event tables become volume intervals: first the arithmetic that turns onset, duration
 * and TR into volume numbers, then whole tab-separated tables read from disk. The table tests
 * write their text to a temporary file and hand its path to readEvents with the TR and the number
 * of volumes. Volumes count from 1, so volume k lies at (k - 1) x TR seconds. Good tables are
 * judged by their conditions and warnings, bad ones by the exact error text.
 */
#include "core/bids/events.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace core::bids;

class TestBidsEvents : public QObject
{
    Q_OBJECT

private slots:
    void coveredVolumes_data();
    void coveredVolumes();
    void conditionsInOrderOfFirstAppearance();
    void eventsOutsideTheRun();
    void badFiles_data();
    void badFiles();

private:
    QString write(const QByteArray &text);
    QTemporaryDir dir;
};

// Each call reuses one file name and Truncate drops the old text, so only the last table written
// exists. The path is returned even if the open fails. QFile closes, and so flushes, when it goes
// out of scope, before the caller reads.
QString TestBidsEvents::write(const QByteArray &text)
{
    const QString path = dir.filePath(QStringLiteral("events.tsv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(text);
    return path;
}

void TestBidsEvents::coveredVolumes_data()
{
    QTest::addColumn<double>("onset");
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("tr");
    QTest::addColumn<int>("first"); // 0: no volume
    QTest::addColumn<int>("last");

    // Volumes at 0, 2, 4, 6, ... s for TR 2.
    QTest::newRow("from the first volume") << 0.0 << 10.0 << 2.0 << 1 << 5;
    // An event covers volumes from its onset up to but not including its end: 2 to 6 s takes those
    // at 2 and 4 s, numbers 2 and 3.
    QTest::newRow("onset on a volume takes it") << 2.0 << 4.0 << 2.0 << 2 << 3;
    QTest::newRow("end on a volume leaves it") << 0.0 << 4.0 << 2.0 << 1 << 2;
    QTest::newRow("onset just after a volume") << 2.1 << 4.0 << 2.0 << 3 << 4;
    QTest::newRow("end just after a volume") << 0.0 << 4.1 << 2.0 << 1 << 3;
    QTest::newRow("decimal TR and onset on a volume") << 2.4 << 1.6 << 0.8 << 4 << 5;
    // In doubles 0.3 / 0.1 falls just below 3, so plain truncation would start at volume 3.
    // Expected are the volumes at 0.3, 0.4 and 0.5 s, numbers 4 to 6.
    QTest::newRow("tenths that are not exact in binary") << 0.3 << 0.3 << 0.1 << 4 << 6;
    QTest::newRow("between two volumes") << 0.5 << 1.0 << 2.0 << 0 << 0;
    // Without a duration the nearest volume is taken: 2.9 / 2 = 1.45 rounds to 1, which is volume
    // 2.
    QTest::newRow("duration 0, nearest volume before") << 2.9 << 0.0 << 2.0 << 2 << 2;
    QTest::newRow("duration 0, nearest volume after") << 3.1 << 0.0 << 2.0 << 3 << 3;
    QTest::newRow("duration 0, halfway takes the later") << 3.0 << 0.0 << 2.0 << 3 << 3;
    QTest::newRow("duration 0, on a volume") << 4.0 << 0.0 << 2.0 << 3 << 3;
    // Numbers are not clamped to the run: -6 s is volume -2 and -4 s is volume -1. Number 0 would
    // lie at -2 s, so no row may start there while 0 means no volume.
    QTest::newRow("before the run") << -6.0 << 3.0 << 2.0 << -2 << -1;
}

void TestBidsEvents::coveredVolumes()
{
    QFETCH(double, onset);
    QFETCH(double, duration);
    QFETCH(double, tr);
    QFETCH(int, first);
    QFETCH(int, last);
    // The qualified name is needed because the slot of the same name hides the function inside the
    // class.
    const std::optional<VolumeInterval> covered = core::bids::coveredVolumes(onset, duration, tr);
    if (first == 0) {
        QVERIFY(!covered);
        return;
    }
    // QVERIFY returns from the slot on failure, so an empty optional is not dereferenced below.
    QVERIFY(covered);
    QCOMPARE(covered->first, first);
    QCOMPARE(covered->last, last);
}

void TestBidsEvents::conditionsInOrderOfFirstAppearance()
{
    // The second "visual" event joins the condition that already exists instead of opening a new
    // one. The cue at 31 s has no duration: 31 / 2 = 15.5 rounds up to 16, which is volume 17.
    const QString path = write("onset\tduration\ttrial_type\tresponse_time\n"
                               "0\t10\tvisual\tn/a\n"
                               "10\t10\tmotor\t0.5\n"
                               "20\t0\tn/a\tn/a\n"
                               "20\t10\tvisual\t0.4\n"
                               "31\t0\tcue\tn/a\n");
    const core::Result<EventProtocol> read = readEvents(path, 2.0, 20);
    QVERIFY2(read.ok(), qPrintable(read.error().toString()));
    const EventProtocol &p = read.value();
    QCOMPARE(p.conditions.size(), 3);
    QCOMPARE(p.conditions.at(0).name, QStringLiteral("visual"));
    QCOMPARE(p.conditions.at(0).intervals, QVector<VolumeInterval>({{1, 5}, {11, 15}}));
    QCOMPARE(p.conditions.at(1).name, QStringLiteral("motor"));
    QCOMPARE(p.conditions.at(1).intervals, QVector<VolumeInterval>({{6, 10}}));
    QCOMPARE(p.conditions.at(2).name, QStringLiteral("cue"));
    QCOMPARE(p.conditions.at(2).intervals, QVector<VolumeInterval>({{17, 17}}));
    QCOMPARE(p.warnings.size(), 1);
    QCOMPARE(p.warnings.first().toString().mid(path.size() + 2),
             QStringLiteral("line 4: the trial_type is n/a or empty, so this event names no condition; it is left out"));
    QVERIFY(!p.noIntervals.isSet());
}

void TestBidsEvents::eventsOutsideTheRun()
{
    // Ten volumes of 2 s: 0 to 20 s.
    const QString path = write("onset\tduration\ttrial_type\n"
                               "-4\t8\tearly\n"
                               "16\t10\tlate\n"
                               "25\t5\tafter\n"
                               "7\t0.5\tbetween\n");
    const core::Result<EventProtocol> read = readEvents(path, 2.0, 10);
    QVERIFY2(read.ok(), qPrintable(read.error().toString()));
    const EventProtocol &p = read.value();
    // Only "early" and "late" keep volumes, those at 0 and 2 s and those at 16 and 18 s. The names
    // of dropped events do not become conditions.
    QCOMPARE(p.conditions.size(), 2);
    QCOMPARE(p.conditions.at(0).intervals, QVector<VolumeInterval>({{1, 2}}));
    QCOMPARE(p.conditions.at(1).intervals, QVector<VolumeInterval>({{9, 10}}));
    QStringList warnings;
    for (const core::Error &w : p.warnings)
        warnings.append(w.toString().mid(path.size() + 2));
    QCOMPARE(warnings, QStringList({
        "line 2: event \"early\" at -4 s for 8 s reaches outside the run (0 to 20 s); it is cut to volumes 1 to 2",
        "line 3: event \"late\" at 16 s for 10 s reaches outside the run (0 to 20 s); it is cut to volumes 9 to 10",
        "line 4: event \"after\" at 25 s for 5 s lies outside the run (0 to 20 s); it is left out",
        "line 5: event \"between\" at 7 s for 0.5 s falls between two volumes; it is left out",
    }));
}

void TestBidsEvents::badFiles_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("error");

    QTest::newRow("no trial_type") << QByteArray("onset\tduration\n0\t1\n") << "line 1: no column \"trial_type\"; the columns are onset, duration";
    QTest::newRow("onset not a number") << QByteArray("onset\tduration\ttrial_type\nsoon\t1\ta\n") << "line 2: onset \"soon\" is not a number of seconds";
    QTest::newRow("negative duration") << QByteArray("onset\tduration\ttrial_type\n0\t-1\ta\n") << "line 2: duration \"-1\" is not a number of seconds of at least 0";
    QTest::newRow("row of other width") << QByteArray("onset\tduration\ttrial_type\n\n0\t1\n") << "line 3: 2 cells, but the header line has 3 columns";
    QTest::newRow("empty") << QByteArray("") << "is empty; expected a header line of tab-separated column names";
    // The bytes 0xff and 0xfe cannot occur in UTF-8. Like the empty file, this concerns the whole
    // text, so the message carries no line number.
    QTest::newRow("not UTF-8") << QByteArray("onset\tduration\ttrial_type\n0\t1\t\xff\xfe\n") << "is not UTF-8 text";
}

void TestBidsEvents::badFiles()
{
    QFETCH(QByteArray, text);
    QFETCH(QString, error);
    const QString path = write(text);
    const core::Result<EventProtocol> read = readEvents(path, 2.0, 10);
    QVERIFY(!read.ok());
    QCOMPARE(read.error().file, path);
    QCOMPARE(read.error().toString().mid(path.size() + 2), error);
}

QTEST_GUILESS_MAIN(TestBidsEvents)
#include "tst_bids_events.moc"
