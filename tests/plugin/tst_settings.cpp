/*
 * Checks how an ini file below a temporary home folder turns into settings, a dump folder and a
 * log file. The first case redirects HOME, and later cases write or remove the ini file, call
 * loadSettings() and look at settings() and the disk. The start stamp ties the cases together,
 * because the dump folder and the log file are both named after it. The last case needs the log
 * file that the case before it opened.
 */
#include "plugin/settings.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// Settings are process-wide and the log handler, once installed, stays: the
// cases run in a fixed order and each writes its own settings file.
class TestSettings : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir work;

    void writeIni(const QMap<QString, QVariant> &values)
    {
        const QString path = settingsFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        // QSettings would merge into an existing file, so keys of an earlier case would stay
        // active without this removal.
        QFile::remove(path);
        QSettings ini(path, QSettings::IniFormat);
        for (auto it = values.begin(); it != values.end(); ++it)
            ini.setValue(it.key(), it.value());
        // Forces the values to disk before loadSettings() reads the file.
        ini.sync();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        // Has to happen before the first call that asks for the settings path, or the tests would
        // touch the real Documents folder of whoever runs them.
        qputenv("HOME", QFile::encodeName(work.path() + QStringLiteral("/home")));
        QDir().mkpath(work.path() + QStringLiteral("/home"));
    }

    void settingsFileLivesInTheDocumentsFolder()
    {
        QCOMPARE(settingsFilePath(),
                 work.path() + QStringLiteral("/home/Documents/CVExtensions/Plugins_64/weftmap_plugin.ini"));
    }

    void startStampHasTheDocumentedPattern()
    {
        QVERIFY(QRegExp(QStringLiteral("\\d{8}_\\d{6}")).exactMatch(startStamp()));
        // The stamp must not move with the clock: later cases rebuild folder and file names from
        // it.
        QCOMPARE(startStamp(), startStamp());
    }

    void noFileLeavesEverythingOff()
    {
        QFile::remove(settingsFilePath());
        // Both flags start as true so that the checks below prove loadSettings() resets them, not
        // merely that they were never set.
        settings().verboseLogging = true;
        settings().dumpAll = true;
        loadSettings();
        QVERIFY(!settings().verboseLogging);
        QVERIFY(!settings().dumpAll);
        QVERIFY(logFilePath().isEmpty());
    }

    void missingFoldersSwitchAidsOff_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("folderKey");
        QTest::newRow("log folder missing") << "plugin/verbose_logging" << "plugin/log_dir";
        QTest::newRow("dump folder missing") << "tessela/dump_all" << "tessela/dump_output_dir";
    }

    void missingFoldersSwitchAidsOff()
    {
        QFETCH(QString, key);
        QFETCH(QString, folderKey);
        writeIni({{key, true}, {folderKey, work.path() + QStringLiteral("/does/not/exist")}});
        loadSettings();
        QVERIFY(!settings().verboseLogging);
        QVERIFY(!settings().dumpAll);
        // Looks at the topmost missing folder, so creating even a part of the path would fail the
        // case.
        QVERIFY(!QFileInfo::exists(work.path() + QStringLiteral("/does")));
    }

    void dumpFolderIsCreatedOncePerProcess()
    {
        const QString out = work.path() + QStringLiteral("/dumps");
        QVERIFY(QDir().mkpath(out));
        writeIni({{QStringLiteral("tessela/dump_all"), true}, {QStringLiteral("tessela/dump_output_dir"), out}});

        loadSettings();
        QVERIFY(settings().dumpAll);
        // The dump folder is a new one inside the configured folder, which itself has to exist
        // beforehand.
        QCOMPARE(settings().dumpDir, out + QStringLiteral("/dump_") + startStamp());
        QVERIFY(QFileInfo(settings().dumpDir).isDir());

        // A second dialog in the same process finds the folder taken.
        loadSettings();
        // The stamp is unchanged, so the second load arrives at the same folder name and switches
        // dumping off instead of mixing two dumps.
        QVERIFY(!settings().dumpAll);
    }

    void verboseLoggingWritesDebugLinesToTheLogFile()
    {
        const QString logs = work.path() + QStringLiteral("/logs");
        QVERIFY(QDir().mkpath(logs));
        writeIni({{QStringLiteral("plugin/verbose_logging"), true}, {QStringLiteral("plugin/log_dir"), logs}});

        loadSettings();
        QVERIFY(settings().verboseLogging);
        QCOMPARE(logFilePath(), logs + QStringLiteral("/log_") + startStamp() + QStringLiteral(".txt"));

        // A QMessageLogger built without arguments has no file, line or function, which gives the
        // fixed ending "(:0, )" expected below. The qDebug() macro could bring in its own source
        // position.
        QMessageLogger().debug().noquote() << "void __cdecl Weftmap::addSubject(bool)";
        QMessageLogger().info("%s", "ready");
        QMessageLogger().warning("%s", "not written");

        QFile file(logFilePath());
        QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("void __cdecl Weftmap::addSubject(bool) \t\t\t (:0, )"));
        QCOMPARE(lines.value(1), QStringLiteral("Info: ready (:0, )"));
        QCOMPARE(lines.value(2), QString()); // warnings leave an empty line
    }

    void handlerSurvivesALaterDialogWithoutVerboseLogging()
    {
        QFile::remove(settingsFilePath());
        loadSettings();
        QVERIFY(!verbose());
        const QString path = logFilePath();
        // The path is still set although verbose logging is now off. A growing file proves that
        // the handler goes on writing to it.
        const qint64 before = QFileInfo(path).size();
        QMessageLogger().debug("%s", "still logged");
        QVERIFY(QFileInfo(path).size() > before);
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
