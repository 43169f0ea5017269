// The settings file as the user may write it, and a log folder that vanishes
// while the plug-in runs. Missing folders are tested in tests/plugin.
// The log handler, once installed, stays for the process: the case that
// installs it runs last.

#include "plugin/settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Writes settings files, valid and broken, runs loadSettings on them and checks the resulting
// switches, the files on disk and the messages. All cases share one temporary folder, with home,
// out and logs below it, and the one settings object of the process. Since HOME, the out folder
// and the log handler carry over from case to case, the order of the slots matters. The last case
// also redirects the standard error stream to see what is reported while the log folder is gone.
bool writeIni(const QByteArray &bytes)
{
    const QString path = settingsFilePath();
    // An earlier row may have left a folder at this path, which QFile::remove cannot delete; a
    // plain file is left to the next line.
    QDir(path).removeRecursively();
    QFile::remove(path);
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs body with the standard error stream sent to a file and returns what it wrote.
template<typename Body>
QByteArray captureStderr(const QString &file, Body body)
{
    // Text buffered earlier must go to the real stream, not into the capture.
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    FILE *target = std::fopen(QFile::encodeName(file).constData(), "w");
    // The returned text matches none of the expected messages, so a failed capture fails the
    // caller's checks.
    if (!target || saved < 0)
        return QByteArray("capture failed");
    // Redirecting the descriptor rather than the FILE also catches output that bypasses stdio.
    dup2(fileno(target), STDERR_FILENO);
    body();
    // Flushed before the descriptor is restored, or buffered text would miss the file.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::fclose(target);
    QFile captured(file);
    return captured.open(QIODevice::ReadOnly) ? captured.readAll() : QByteArray();
}

} // namespace

class TestBadInputSettings : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        // Set before any case asks for the settings path, because the cases delete and rewrite
        // whatever lies there.
        qputenv("HOME", QFile::encodeName(work.filePath(QStringLiteral("home"))));
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("home"))));
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("out"))));
        QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("logs"))));
    }

    void unusableFiles_data();
    void unusableFiles();
    void switches_data();
    void switches();
    void dumpFolderThatIsAFile();
    // Qt Test runs slots in the order of declaration, so new cases belong above this one.
    void logFolderVanishesWhileRunning();

private:
    QTemporaryDir work;
};

void TestBadInputSettings::unusableFiles_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: a folder in the file's place; "FIFO": a named pipe
    QTest::newRow("folder instead of a file") << QByteArray();
    QTest::newRow("a named pipe") << QByteArray("FIFO");
    QTest::newRow("empty") << QByteArray("");
    QTest::newRow("binary garbage") << QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe[\0=", 16);
    QTest::newRow("no section, no equals sign") << QByteArray("verbose_logging true\ndump_all\n");
    QTest::newRow("unclosed section") << QByteArray("[plugin\nverbose_logging=true\n");
    QTest::newRow("a megabyte of one line") << QByteArray(1 << 20, 'x');
}

// Whatever the file holds, both aids stay off and nothing is created.
void TestBadInputSettings::unusableFiles()
{
    QFETCH(QByteArray, bytes);
    if (bytes.isNull()) {
        QFile::remove(settingsFilePath());
        QVERIFY(QDir().mkpath(settingsFilePath()));
    } else if (bytes == "FIFO") {
        // Made in the test's own home folder; it used to hang the loading.
        QFile::remove(settingsFilePath());
        QCOMPARE(::mkfifo(QFile::encodeName(settingsFilePath()).constData(), 0600), 0);
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "^Weftmap: no settings: .*weftmap_plugin.ini: not a regular file but a named pipe")));
    } else {
        QVERIFY(writeIni(bytes));
    }
    settings().verboseLogging = true;
    settings().dumpAll = true;
    loadSettings();
    QVERIFY(!settings().verboseLogging);
    QVERIFY(!settings().dumpAll);
    QVERIFY(logFilePath().isEmpty());
    QVERIFY(QDir(work.filePath(QStringLiteral("out"))).isEmpty());
    QDir(settingsFilePath()).removeRecursively();
    QFile::remove(settingsFilePath());
}

void TestBadInputSettings::switches_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("warned");
    QTest::newRow("true") << "true" << true << false;
    QTest::newRow("TRUE") << "TRUE" << true << false;
    QTest::newRow("1") << "1" << true << false;
    QTest::newRow("yes") << "yes" << true << false;
    QTest::newRow("false") << "false" << false << false;
    QTest::newRow("0") << "0" << false << false;
    QTest::newRow("no") << "no" << false << false;
    QTest::newRow("off") << "off" << false << false;
    QTest::newRow("empty") << "" << false << false;
    // Unknown words and numbers other than 0 and 1 count as false with a warning; the empty value
    // above is false without one.
    QTest::newRow("a word") << "maybe" << false << true;
    QTest::newRow("a number") << "2" << false << true;
}

// The dump switch (the log switch reads the same way and would install the
// handler, which must wait for the last case).
void TestBadInputSettings::switches()
{
    QFETCH(QString, value);
    QFETCH(bool, on);
    QFETCH(bool, warned);

    // A row that switches dumps on leaves something in this folder, which would spoil the
    // emptiness check of the next row.
    QDir(work.filePath(QStringLiteral("out"))).removeRecursively();
    QVERIFY(QDir().mkpath(work.filePath(QStringLiteral("out"))));
    QVERIFY(writeIni("[tessela]\ndump_all=" + value.toUtf8() + "\ndump_output_dir="
                     + QFile::encodeName(work.filePath(QStringLiteral("out"))) + "\n"));
    // The expectation must be set before loadSettings runs, and the row fails if the message does
    // not come. The value enters the pattern unescaped, so a new row with regular expression
    // characters would need escaping.
    if (warned)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                               "tessela/dump_all = \"%1\" in .*weftmap_plugin.ini is not "
                                               "true or false; taken as false")
                                                                  .arg(value)));
    loadSettings();
    QCOMPARE(settings().dumpAll, on);
    // With dumps on, loadSettings alone must already have put something into the folder.
    QCOMPARE(QDir(work.filePath(QStringLiteral("out"))).isEmpty(), !on);
}

void TestBadInputSettings::dumpFolderThatIsAFile()
{
    const QString file = work.filePath(QStringLiteral("out/not-a-folder"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("keep me");
    f.close();
    QVERIFY(writeIni("[tessela]\ndump_all=true\ndump_output_dir=" + QFile::encodeName(file) + "\n"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral(
                                           "no dumps: the dump folder \".*not-a-folder\" is not a "
                                           "writable folder")));
    loadSettings();
    QVERIFY(!settings().dumpAll);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // The file named as the dump folder must be neither replaced nor overwritten.
    QCOMPARE(f.readAll(), QByteArray("keep me"));
}

// Lines written before the folder went stay; the loss is reported once on the
// standard error stream; lines go on once the folder is back.
void TestBadInputSettings::logFolderVanishesWhileRunning()
{
    const QString logs = work.filePath(QStringLiteral("logs"));
    const QString away = work.filePath(QStringLiteral("logs-away"));
    QVERIFY(writeIni("[plugin]\nverbose_logging=true\nlog_dir=" + QFile::encodeName(logs) + "\n"));
    loadSettings();
    QVERIFY(settings().verboseLogging);
    const QString log = logFilePath();
    QVERIFY(log.startsWith(logs + QLatin1Char('/')));

    QMessageLogger().debug("before");
    // Renaming instead of deleting keeps the line already written, so the folder can come back
    // with it.
    QVERIFY(QDir().rename(logs, away));
    const QByteArray said = captureStderr(work.filePath(QStringLiteral("stderr.txt")), [] {
        QMessageLogger().debug("while away 1");
        QMessageLogger().debug("while away 2");
        QMessageLogger().info("while away 3");
    });
    QVERIFY(QDir().rename(away, logs));
    QMessageLogger().debug("after");

    QCOMPARE(said.count("Weftmap: cannot write the log file"), 1);
    QVERIFY2(said.contains(QFile::encodeName(log)), said.constData());
    QFile file(log);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Two lines that each end in a newline split into three parts, the last one empty. A message
    // logged while the folder was away would add a part, so this also shows that those three are
    // not written later.
    QCOMPARE(lines.size(), 3);
    QVERIFY(lines.at(0).startsWith("before"));
    QVERIFY(lines.at(1).startsWith("after"));
}

QTEST_GUILESS_MAIN(TestBadInputSettings)
#include "tst_badinput_settings.moc"
