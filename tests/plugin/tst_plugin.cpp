// The plug-in object against the substitute host, loaded in this process.

#include "dialog/weftmap.h"
#include "plugin/module/weftmap_plugin.h"

#include <corvana/host.h>
#include <corvana/writers.h>

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestPlugin : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so a volume file written for one row can be used again by
    // later ones.
    QTemporaryDir dir;
    // One host serves the whole process, so what a test leaves in it would be met by the next one.
    corvana::Host &host = corvana::Host::instance();

    QString volume(int x, int y, int z)
    {
        const QString path = dir.filePath(QStringLiteral("v%1x%2x%3.vmr").arg(x).arg(y).arg(z));
        if (!QFileInfo::exists(path))
            corvana::writeVmr(path, x, y, z);
        return path;
    }

private slots:
    void init()
    {
        // Qt Test calls init() before each data row as well. The exact message lists and log
        // counts below need a host without traces of earlier rows.
        host.reset();
    }

    void initChecksHostVersionAndVolume_data()
    {
        QTest::addColumn<QVector<int>>("version");
        QTest::addColumn<QVector<int>>("dims"); // empty: no volume open
        QTest::addColumn<bool>("accepted");
        QTest::addColumn<QString>("message");

        const QVector<int> full{256, 256, 256};
        const QString versionMessage =
            QStringLiteral("Can not execute this plugin - CorvanaHX version 2.8 or higher required.");
        QTest::newRow("2.8.0") << QVector<int>{2, 8, 0} << full << true << QString();
        QTest::newRow("2.9.0") << QVector<int>{2, 9, 0} << full << true << QString();
        // Version parts must be compared in order of rank: 3.0.0 passes although its minor 0 is
        // below 8, and 1.9.9 below fails although its minor 9 is above it.
        QTest::newRow("3.0.0") << QVector<int>{3, 0, 0} << full << true << QString();
        QTest::newRow("2.7.9") << QVector<int>{2, 7, 9} << full << false << versionMessage;
        QTest::newRow("1.9.9") << QVector<int>{1, 9, 9} << full << false << versionMessage;
        QTest::newRow("no volume") << QVector<int>{2, 8, 0} << QVector<int>{} << false
                                   << QStringLiteral("This plugin requires a VMR to operate. Make sure that a VMR "
                                                     "is open and that its window is selected.");
        // Two sides of 256 are not enough; a single different one refuses the volume.
        QTest::newRow("256x256x128") << QVector<int>{2, 8, 0} << QVector<int>{256, 256, 128} << false
                                     << QStringLiteral("This plugin requires a VMR with \"256\" dimensions, "
                                                       "preferentially a VMR in Talairach space.");
    }

    void initChecksHostVersionAndVolume()
    {
        QFETCH(QVector<int>, version);
        QFETCH(QVector<int>, dims);
        QFETCH(bool, accepted);
        QFETCH(QString, message);

        host.setVersion(version[0], version[1], version[2]);
        if (!dims.isEmpty())
            QVERIFY(host.openDocument(volume(dims[0], dims[1], dims[2])));

        Weftmap_Plugin plugin;
        QCOMPARE(plugin.initPlugin(), accepted);
        // The whole list is compared, so a refusal shows exactly one message and an accepted start
        // shows none.
        QCOMPARE(host.messages(), message.isEmpty() ? QStringList() : QStringList{message});

        const QStringList log = host.logLines();
        // The banner must be missing after a refusal, so the checks have to come before it is
        // logged.
        QCOMPARE(log.contains(QStringLiteral("\n Starting Weftmap Plugin , using Tessela")), accepted);
        if (accepted) {
            const int banner = log.indexOf(QStringLiteral("\n Starting Weftmap Plugin , using Tessela"));
            // value() gives an empty string past the end of the list, so a log that is too short
            // fails the check instead of reading out of range.
            QVERIFY(log.value(banner + 1).startsWith(QStringLiteral("\n* ")));
            QVERIFY(log.value(banner + 2).startsWith(QStringLiteral("\n* ")));
        }
    }

    void executeShowsOneDialogUntilItCloses()
    {
        QVERIFY(host.openDocument(volume(256, 256, 256)));
        Weftmap_Plugin plugin;
        QVERIFY(plugin.initPlugin());

        QVERIFY(plugin.execute());
        // A QPointer turns null when its object is deleted, which lets the test see the dialog go
        // without touching freed memory.
        QPointer<Weftmap> first = plugin.dialog();
        QVERIFY(first);
        QCOMPARE(first->objectName(), QStringLiteral("Weftmap"));
        QCOMPARE(first->windowTitle(), QStringLiteral("Weftmap Plugin"));
        QVERIFY(first->isVisible());
        QCOMPARE(first->plugin(), &plugin);

        // The second call logs its line again, hence the count of 2, but must return to the open
        // dialog instead of making another.
        QVERIFY(plugin.execute());
        QCOMPARE(plugin.dialog(), first.data());
        QCOMPARE(host.logLines().count(QStringLiteral("Executing plugin...")), 2);

        first->close(); // deletes itself
        // The deletion may wait for the event loop, which QTRY_VERIFY keeps running. After it the
        // plug-in must hold no stale pointer, and the next execute() makes a new dialog.
        QTRY_VERIFY(!first);
        QVERIFY(!plugin.dialog());

        QVERIFY(plugin.execute());
        QVERIFY(plugin.dialog());
        plugin.dialog()->close();
    }

    void destroyingThePluginLeavesTheDialogOpen()
    {
        QVERIFY(host.openDocument(volume(256, 256, 256)));
        QPointer<Weftmap> dialog;
        {
            // The inner block ends the plug-in's life while the dialog is open; the QPointer
            // stands outside it to watch the dialog afterwards.
            Weftmap_Plugin plugin;
            QVERIFY(plugin.initPlugin());
            QVERIFY(plugin.execute());
            dialog = plugin.dialog();
        }
        QVERIFY(dialog);
        QVERIFY(dialog->isVisible());
        dialog->close();
        QTRY_VERIFY(!dialog);
    }
};

QTEST_MAIN(TestPlugin)
#include "tst_plugin.moc"
