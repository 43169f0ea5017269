// The host-files source against the plug-in's host binding on the same files:
// both are data sources, and for every subject they must deliver the same
// region names, time courses and protocol, and refuse a file for the reason
// the host gives. The host-files source needs no host, so subjects load on
// several threads at once with the same results.

#include "batch/batchfixture.h"

#include "core/datasource.h"
#include "corvana/host.h"
#include "corvana/writers.h"
#include "plugin/hostabi/hostapi.h"
#include "sources/hostbinding/hostbindingsource.h"
#include "sources/hostfiles/hostfilessource.h"

#include <QTemporaryDir>
#include <QtConcurrent/QtConcurrentRun>
#include <QtTest>

using namespace batchfixture;

// addColumn and QFETCH carry a row's values through Qt's meta-type system, so the struct is
// declared to it at global scope, ahead of its first use as a column.
Q_DECLARE_METATYPE(core::SubjectFiles)

namespace {

// What one source delivered for one subject. Both halves start as errors, so a load that stops
// early reads as refused and not as an empty success.
struct Loaded
{
    core::Result<core::RegionTimeCourses> regions = core::Error::plain(QStringLiteral("not loaded"));
    core::Result<core::LoadedProtocol> protocol = core::Error::plain(QStringLiteral("not loaded"));
};

// The host functions the plug-in calls, bound in initTestCase.
hostapi::HostFunctions boundHost;

// Regions come before the protocol for either source, so both sides of a comparison make the same
// calls in the same order.
Loaded loadWith(core::DataSource &source, const core::SubjectFiles &files)
{
    Loaded loaded;
    loaded.regions = source.loadRegions(files);
    loaded.protocol = source.loadProtocol(files);
    return loaded;
}

// Through the substitute host, as the plug-in loads: the VMR as the current
// document, then the host binding's records.
Loaded loadThroughHost(const core::SubjectFiles &files, QString *linkedPath = nullptr)
{
    corvana::Host &host = corvana::Host::instance();
    // The host is one instance for the whole process; without the reset, documents and log lines
    // of an earlier row would still be there.
    host.reset();
    Loaded loaded;
    // With no document open, both results keep their "not loaded" error and linkedPath stays as
    // the caller set it.
    if (!host.openDocument(files.anatomy))
        return loaded;
    // Declared ahead of the binding that is given them, so they are destroyed after it.
    HostBindingSource::Records records;
    HostBindingSource binding(boundHost, records, host.documentId(host.currentDocumentIndex()));
    loaded = loadWith(binding, files);
    // Asked once the binding has loaded the run, and before another call resets the shared host.
    if (linkedPath)
        *linkedPath = host.currentVtcProtocolPath();
    return loaded;
}

// The reason in the host's last "Host> " line.
QString lastHostLine()
{
    // Later matches overwrite earlier ones, so the last one stands; it stays empty when the host
    // logged no such line. mid(6) drops the six characters of the prefix: "Host> a.vmr: short"
    // gives "a.vmr: short".
    QString last;
    for (const QString &line : corvana::Host::instance().logLines()) {
        if (line.startsWith(QLatin1String("Host> ")))
            last = line.mid(6);
    }
    return last;
}

// Compares field by field and exactly, the time resolution included. The key lists are compared
// before the loop looks conditions up by key.
bool sameProtocol(const Protocol &a, const Protocol &b)
{
    if (a.name != b.name || a.timeResolution != b.timeResolution || a.conditionCount != b.conditionCount
        || a.startToCondition != b.startToCondition || a.startToName != b.startToName
        || a.startToFlag != b.startToFlag || a.hasSingleVolumeEvents != b.hasSingleVolumeEvents
        || a.conditions.keys() != b.conditions.keys())
        return false;
    for (auto it = a.conditions.cbegin(); it != a.conditions.cend(); ++it) {
        // value() would give a default Condition for a missing key; the key comparison above has
        // already ruled that out.
        const Condition &c = b.conditions.value(it.key());
        if (it->name != c.name || it->intervals != c.intervals || it->intervalCount != c.intervalCount
            || it->singleVolumeEvents != c.singleVolumeEvents)
            return false;
    }
    return true;
}

} // namespace

class TestHostFilesSource : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void sameDataAsTheHost_data();
    void sameDataAsTheHost();
    void refusalsGiveTheHostsReason_data();
    void refusalsGiveTheHostsReason();
    void subjectsLoadOnSeveralThreads();

private:
    // Only builds paths and does not check that the files exist. The protocol stays empty unless
    // asked for, which leaves a source with the run's own link: filesOf("names") gives anat.vmr,
    // func.vtc and regions.voi in that folder, and filesOf("names", true) adds task.prt.
    core::SubjectFiles filesOf(const QString &folder, bool explicitPrt = false) const
    {
        const QString base = dir.filePath(folder) + QLatin1Char('/');
        return {base + "anat.vmr", base + "func.vtc", base + "regions.voi", explicitPrt ? base + "task.prt" : QString(), QString(), QString(), QString()};
    }

    // One folder for the whole test object: initTestCase fills it, the data rows refer to its
    // subfolders by name, and it is removed with the object.
    QTemporaryDir dir;
};

void TestHostFilesSource::initTestCase()
{
    QVERIFY(dir.isValid());
    // loadThroughHost hands these functions to every binding it makes, so nothing can be compared
    // unless this succeeds.
    QVERIFY(hostapi::bindHostFunctions(boundHost));
    QString error;
    QVERIFY2(corvana::writeDemoDataset(dir.filePath("demo"), &error), qPrintable(error));

    // Names the host's records cut (255 bytes) or carry as UTF-8, a region
    // without voxels, one whose voxels lie outside the run's box, and
    // conditions with single-volume events and a non-ASCII name.
    SubjectFiles names;
    names.regions = {{0, 1}, {}, {2, 9, 13}, {6, 7}, {9}};
    // The limit counts bytes, not characters: 200 times é is 400 bytes in UTF-8, and 255 bytes
    // hold 127 of them and half of the next, so the cut falls inside a character.
    names.regionNames = QStringList{QString(300, QLatin1Char('L')), QStringLiteral("Lücke"), QStringLiteral("R/M1"),
                                    QString(200, QChar(0x00e9)), QStringLiteral("outside")};
    // An interval whose first and last volume are equal, such as {11, 11}, is a single-volume
    // event; the first condition has only longer ones.
    names.conditions = {{QStringLiteral("Ruhe-ä"), {{1, 10}, {21, 30}}}, {QStringLiteral("Cue"), {{11, 11}, {15, 15}}}};
    QVERIFY(writeSubject(dir.path(), "names", names));
    SubjectFiles unlinked;
    unlinked.linkProtocol = false;
    unlinked.phase = 2;
    QVERIFY(writeSubject(dir.path(), "unlinked", unlinked));
}

void TestHostFilesSource::sameDataAsTheHost_data()
{
    QTest::addColumn<core::SubjectFiles>("files");
    QTest::addColumn<bool>("links"); // the run links a protocol and no file is given
    QTest::addColumn<int>("notices"); // regions with voxels left out
    QTest::addColumn<QString>("firstCondition"); // its name as the file gives it; empty: not checked

    QTest::newRow("demo sub-01, int16, linked protocol") << filesOf("demo/sub-01") << true << 0 << QString();
    QTest::newRow("demo sub-02, float, protocol file") << filesOf("demo/sub-02", true) << false << 0 << QString();
    QTest::newRow("demo sub-03, int16, linked protocol") << filesOf("demo/sub-03") << true << 0 << QString();
    QTest::newRow("names cut and carried, voxels left out") << filesOf("names") << true << 2 << QStringLiteral("Ruhe-ä");
    QTest::newRow("names, protocol file") << filesOf("names", true) << false << 2 << QStringLiteral("Ruhe-ä");
    QTest::newRow("no linked protocol") << filesOf("unlinked") << false << 0 << QString();
}

// Loads the same files through the host and through the host-files source, then holds the second
// result against the first. Success is checked before value() is read.
void TestHostFilesSource::sameDataAsTheHost()
{
    QFETCH(core::SubjectFiles, files);
    QFETCH(bool, links);
    QFETCH(int, notices);
    QFETCH(QString, firstCondition);

    QString linkedPath;
    const Loaded host = loadThroughHost(files, &linkedPath);
    HostFilesSource source;
    const Loaded read = loadWith(source, files);
    QVERIFY2(host.regions.ok(), qPrintable(host.regions.error().toString()));
    QVERIFY2(read.regions.ok(), qPrintable(read.regions.error().toString()));

    const core::RegionTimeCourses &a = host.regions.value();
    const core::RegionTimeCourses &b = read.regions.value();
    QCOMPARE(b.names, a.names);
    QCOMPARE(b.emptyRegions, a.emptyRegions);
    // Held against the row's own number as well as the host's, so two sources that both report
    // nothing cannot pass.
    QCOMPARE(b.leftOut.size(), notices);
    QCOMPARE(b.leftOut.size(), a.leftOut.size());
    for (int i = 0; i < a.leftOut.size(); ++i) {
        QCOMPARE(b.leftOut.at(i).region, a.leftOut.at(i).region);
        QCOMPARE(b.leftOut.at(i).name, a.leftOut.at(i).name);
        QCOMPARE(b.leftOut.at(i).voxels, a.leftOut.at(i).voxels);
        QCOMPARE(b.leftOut.at(i).outside, a.leftOut.at(i).outside);
    }
    QCOMPARE(b.timeCourses.size(), a.timeCourses.size());
    // Compared with ==, without a tolerance; the message names the first region that differs.
    for (int r = 0; r < a.timeCourses.size(); ++r)
        QVERIFY2(b.timeCourses.at(r) == a.timeCourses.at(r), qPrintable(QStringLiteral("region %1").arg(r)));

    QVERIFY2(host.protocol.ok(), qPrintable(host.protocol.error().toString()));
    QVERIFY2(read.protocol.ok(), qPrintable(read.protocol.error().toString()));
    QVERIFY(sameProtocol(read.protocol.value().protocol, host.protocol.value().protocol));
    // Key 1 is the volume at which the condition {1, 10} starts. Comparing with the literal name
    // catches a spelling that both sources get wrong alike.
    if (!firstCondition.isEmpty())
        QCOMPARE(read.protocol.value().protocol.startToName.value(1), firstCondition);
    // A file given explicitly comes first, then the run's link; with neither, the protocol must
    // name no file.
    if (!files.protocol.isEmpty())
        QCOMPARE(read.protocol.value().file, files.protocol);
    else if (links)
        QCOMPARE(read.protocol.value().file, linkedPath); // resolved, as the host resolves it
    else
        QVERIFY(read.protocol.value().file.isEmpty());
    QCOMPARE(read.protocol.value().file.isEmpty(), host.protocol.value().file.isEmpty());
}

void TestHostFilesSource::refusalsGiveTheHostsReason_data()
{
    QTest::addColumn<QString>("broken");  // which file of a good subject is replaced
    QTest::addColumn<QByteArray>("bytes"); // by these bytes; empty: removed

    const QByteArray vtc = readBytes(filesOf("unlinked").timeCourses);
    QTest::newRow("VMR cut short") << "anat.vmr" << corvana::vmrBytes(256, 256, 256).left(7);
    QTest::newRow("VMR missing") << "anat.vmr" << QByteArray();
    QTest::newRow("VTC box beyond a small VMR") << "anat.vmr" << corvana::vmrBytes(64, 64, 16);
    QTest::newRow("VTC values cut short") << "func.vtc" << vtc.left(vtc.size() - 3);
    QTest::newRow("linked protocol missing") << "task.prt" << QByteArray();
    QTest::newRow("linked protocol malformed") << "task.prt" << QByteArray("FileVersion: 2\n");
    QTest::newRow("VOI malformed") << "regions.voi" << QByteArray("FileVersion: 1\nReferenceSpace: nowhere\n");
    // The single slash is not written as content: the test takes it as the sign to create a folder
    // at this path.
    QTest::newRow("VOI is a folder") << "regions.voi" << QByteArray("/");
}

void TestHostFilesSource::refusalsGiveTheHostsReason()
{
    QFETCH(QString, broken);
    QFETCH(QByteArray, bytes);

    // Counts across rows, so each gets a folder of its own (broken1, broken2 and so on) and no
    // damaged file reaches the next row.
    static int count = 0;
    const QString name = QStringLiteral("broken%1").arg(++count);
    QVERIFY(writeSubject(dir.path(), name, SubjectFiles()));
    const core::SubjectFiles files = filesOf(name);
    const QString path = dir.filePath(name + QLatin1Char('/') + broken);
    // Removed in every case: empty bytes then leave the file missing, and a folder can only be
    // made once the file's name is free.
    QFile::remove(path);
    if (bytes == "/")
        QVERIFY(QDir().mkpath(path));
    else if (!bytes.isEmpty())
        QVERIFY(corvana::writeBytes(path, bytes));

    // What the host says, loading as the plug-in does.
    corvana::Host &host = corvana::Host::instance();
    host.reset();
    // The chain stops at the first refusal, so no later step adds a line after the reason. What
    // loadVois returns is not needed, as its refusal is read from the log.
    if (host.openDocument(files.anatomy) && host.linkVtcToCurrentDocument(files.timeCourses))
        host.loadVois(files.regions);
    const QString hostReason = lastHostLine();
    // A row whose files the host accepts has no reason to compare with, so it fails here with its
    // own message.
    QVERIFY2(!hostReason.isEmpty(), "the host took every file");

    HostFilesSource source;
    // Only the regions are loaded, so the rows with a missing or malformed linked protocol expect
    // this call to refuse as well.
    const core::Result<core::RegionTimeCourses> regions = source.loadRegions(files);
    QVERIFY(!regions.ok());
    QCOMPARE(regions.error().toString(), hostReason);
    QVERIFY(!regions.error().file.isEmpty());
    QVERIFY(hostReason.startsWith(regions.error().file + QStringLiteral(": ")));
}

void TestHostFilesSource::subjectsLoadOnSeveralThreads()
{
    // Two demo subjects appear twice, so the same files can be read by two threads at once.
    const QVector<core::SubjectFiles> subjects{filesOf("demo/sub-01"), filesOf("demo/sub-02", true),
                                               filesOf("demo/sub-03"), filesOf("names"), filesOf("unlinked"),
                                               filesOf("demo/sub-01"), filesOf("demo/sub-03")};
    // Captures nothing and makes its own source, so the loads share no source object.
    const auto load = [](const core::SubjectFiles &files) {
        HostFilesSource source;
        return loadWith(source, files);
    };
    QVector<Loaded> alone;
    for (const core::SubjectFiles &files : subjects)
        alone.append(load(files));
    QThreadPool pool;
    // One thread per subject, seven here, so no load has to wait for another to finish, whatever
    // the machine's core count.
    pool.setMaxThreadCount(int(subjects.size()));
    QVector<QFuture<Loaded>> running;
    for (const core::SubjectFiles &files : subjects)
        running.append(QtConcurrent::run(&pool, load, files));
    QVector<Loaded> together;
    for (QFuture<Loaded> &future : running)
        together.append(future.result());
    QCOMPARE(together.size(), alone.size());
    for (int i = 0; i < alone.size(); ++i) {
        QVERIFY(together.at(i).regions.ok() && alone.at(i).regions.ok());
        QCOMPARE(together.at(i).regions.value().names, alone.at(i).regions.value().names);
        QVERIFY(together.at(i).regions.value().timeCourses == alone.at(i).regions.value().timeCourses);
        QVERIFY(sameProtocol(together.at(i).protocol.value().protocol, alone.at(i).protocol.value().protocol));
    }
}

// Runs on a core application without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestHostFilesSource)
#include "tst_hostfilessource.moc"
