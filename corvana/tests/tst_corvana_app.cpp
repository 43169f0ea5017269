// The application's command line, run as a separate process on the offscreen
// platform.

#include "corvana/writers.h"

#include <QProcess>

#include <sys/stat.h>
#include <QtTest>

namespace {

// What one run of the application left behind. A status of -1 stands for a run that gave no exit
// code of its own, because it crashed or had to be killed, and matches none of the codes 0, 1 and
// 2 that the tests expect.
struct Run
{
    int status = -1;
    QString out;
    QString err;
};

// Starts the application, waits for its end and collects both output streams. The environment is a
// copy of the test's own with a few entries replaced, so a developer's display settings do not
// reach the child.
Run runHost(const QStringList &arguments, int timeoutMs = 60000)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"), QString());
    // Qt's own start-up notes would otherwise mix with the host's lines.
    static QTemporaryDir runtime;
    // Qt expects the runtime folder to be open to its owner alone and prints a warning otherwise.
    // badArguments counts the lines on standard error, so one such warning would fail it. The
    // folder is static: all runs share it.
    QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
    process.setProcessEnvironment(env);
    process.start(QStringLiteral(CORVANA_APP), arguments);
    Run run;
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // The second wait lets the killed child end before the QProcess is destroyed, which would
        // otherwise happen with the process still running.
        process.waitForFinished();
        run.err = QStringLiteral("(timed out)");
        return run;
    }
    // An exit code means something only after a normal exit, so a crash is mapped to -1 and cannot
    // pass for a plain status.
    run.status = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    run.err = QString::fromLocal8Bit(process.readAllStandardError());
    return run;
}

} // namespace

// The tests share one temporary folder. QTest calls initTestCase before the rest, and the data
// functions depend on that: their rows copy the paths it has filled in.
class TestCorvanaApp : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void badArguments_data();
    void badArguments();
    void help();
    void runsAPluginFromTheFolder_data();
    void runsAPluginFromTheFolder();
    void weftmapAcceptance_data();
    void weftmapAcceptance();

private:
    // Removed with its content when the test object is destroyed.
    QTemporaryDir dir;
    QString vmr;
    QString badVmr;
    QString pipeVmr;
};

// Makes a good volume, a malformed one and a named pipe. A failed check here makes QTest skip the
// tests that follow.
void TestCorvanaApp::initTestCase()
{
    QVERIFY(dir.isValid());
    vmr = dir.filePath(QStringLiteral("small.vmr"));
    // 64 intensities are exactly 4 x 4 x 4, so this file is complete.
    QVERIFY(corvana::writeVmr(vmr, 4, 4, 4, QByteArray(64, 'x')));
    badVmr = dir.filePath(QStringLiteral("bad.vmr"));
    // The literal becomes a QByteArray through its const char pointer, which stops at the first
    // zero byte. Five bytes are written, C V M R and 2, which is why the matching row expects the
    // message to name byte 5.
    QVERIFY(corvana::writeBytes(badVmr, "CVMR\x02\x00"));
    pipeVmr = dir.filePath(QStringLiteral("fifo.vmr"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipeVmr).constData(), 0600), 0);
}

// Each row gives the arguments, the exit status and the start of the error line. Status 2 stands
// for a mistake in the command line itself, status 1 for a file that cannot be opened.
void TestCorvanaApp::badArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("message");

    QTest::newRow("unknown option") << QStringList{QStringLiteral("--verbose")} << 2 << "corvana: unknown option --verbose";
    QTest::newRow("version with two parts") << QStringList{QStringLiteral("--host-version"), QStringLiteral("2.8")}
                                            << 2 << "corvana: --host-version 2.8: expected X.Y.Z";
    QTest::newRow("version with letters") << QStringList{QStringLiteral("--host-version"), QStringLiteral("2.x.0")}
                                          << 2 << "corvana: --host-version 2.x.0: expected X.Y.Z";
    // The value starts with a dash but must still be taken as the value of --quit-after, not as
    // another option.
    QTest::newRow("negative quit time") << QStringList{QStringLiteral("--quit-after"), QStringLiteral("-5")}
                                        << 2 << "corvana: --quit-after -5: expected milliseconds";
    QTest::newRow("value missing") << QStringList{QStringLiteral("--run")} << 2 << "corvana: --run needs a value";
    QTest::newRow("plug-in folder missing") << QStringList{QStringLiteral("--plugins"), QStringLiteral("/nonexistent/plugins")}
                                            << 2 << "corvana: --plugins /nonexistent/plugins: no such folder";
    // The folder is a real one here, so that the name is the only thing left to complain about.
    QTest::newRow("unknown plug-in") << QStringList{QStringLiteral("--plugins"), QStringLiteral(CORVANA_TEST_PLUGIN_DIR),
                                                    QStringLiteral("--run"), QStringLiteral("Nobody")}
                                     << 2 << "corvana: --run Nobody: no plug-in of that name";
    QTest::newRow("demo with files") << QStringList{QStringLiteral("--make-demo"), dir.filePath(QStringLiteral("d")), vmr}
                                     << 2 << "corvana: --make-demo DIR takes no other arguments";
    // The last one used to win.
    QTest::newRow("option given twice") << QStringList{QStringLiteral("--run"), QStringLiteral("A"), QStringLiteral("--run"),
                                                       QStringLiteral("B")}
                                        << 2 << "corvana: --run is given more than once; give it once";
    QTest::newRow("empty value") << QStringList{QStringLiteral("--plugins"), QString()} << 2
                                 << "corvana: --plugins needs a value";
    QTest::newRow("a switch given a value") << QStringList{QStringLiteral("--no-modal=yes")} << 2
                                            << "corvana: --no-modal takes no value";
    // Before, --force outside an import was an unknown option.
    QTest::newRow("an option of the import") << QStringList{QStringLiteral("--force"), vmr} << 2
                                             << "corvana: --force goes with --import-nifti";
    QTest::newRow("demo with an option") << QStringList{QStringLiteral("--make-demo"), dir.filePath(QStringLiteral("d")),
                                                        QStringLiteral("--log-stdout")}
                                         << 2 << "corvana: --make-demo DIR takes no --log-stdout";
    // Two names are given where at least four are needed: BOLD, ATLAS, LABELS and OUT.
    QTest::newRow("import with too few files")
        << QStringList{QStringLiteral("--import-nifti"), QStringLiteral("bold.nii"), QStringLiteral("out")} << 2
        << "corvana: --import-nifti takes [--force] BOLD ATLAS LABELS [EVENTS] OUT and no other arguments";
    // Without --run and its value, the four names left would be a complete import, so the count
    // cannot be the cause of the error.
    QTest::newRow("import with an option of the host")
        << QStringList{QStringLiteral("--import-nifti"), QStringLiteral("--run"), QStringLiteral("X"),
                       QStringLiteral("b"), QStringLiteral("a"), QStringLiteral("l"), QStringLiteral("o")}
        << 2 << "corvana: --import-nifti takes no --run";
    // The quit time of 0 ms is there for a host that accepts the file after all: it should end by
    // itself and not run into the timeout of runHost.
    QTest::newRow("missing file") << QStringList{QStringLiteral("--quit-after"), QStringLiteral("0"), dir.filePath(QStringLiteral("gone.vmr"))}
                                  << 1 << QStringLiteral("corvana: %1: no such file").arg(dir.filePath(QStringLiteral("gone.vmr")));
    // The good volume comes first, so the row also shows that one bad file among several is enough
    // for status 1.
    QTest::newRow("malformed file") << QStringList{QStringLiteral("--quit-after"), QStringLiteral("0"), vmr, badVmr}
                                    << 1 << QStringLiteral("corvana: %1: byte 5: the file ends inside the 12-byte header").arg(badVmr);
    // Opening a pipe for reading would wait for a writer forever.
    QTest::newRow("named pipe") << QStringList{QStringLiteral("--quit-after"), QStringLiteral("0"), pipeVmr}
                                << 1 << QStringLiteral("corvana: %1: not a regular file").arg(pipeVmr);
}

// Runs one row and requires a single line on standard error that begins with the expected message.
// Text after that beginning is allowed.
void TestCorvanaApp::badArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(QString, message);
    const Run run = runHost(arguments);
    QCOMPARE(run.status, status);
    const QStringList lines = run.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // QCOMPARE leaves the function when it fails, so first() below is not reached with an empty
    // list.
    QCOMPARE(lines.size(), 1);
    QVERIFY2(lines.first().startsWith(message), qPrintable(lines.first()));
}

// The help comes from the declaration of the command line: every option with
// what it does, on standard output, exit 0, and no window.
void TestCorvanaApp::help()
{
    const Run run = runHost({QStringLiteral("--help")});
    QCOMPARE(run.status, 0);
    QCOMPARE(run.err, QString());
    // The synopsis is compared word for word, line breaks included, so adding or reordering an
    // option means changing this text as well.
    QVERIFY2(run.out.startsWith(QStringLiteral("usage: corvana [--plugins DIR] [--host-version X.Y.Z] [--log-stdout] "
                                               "[--no-modal] [--run NAME] [--quit-after MS] [FILE.vmr ...]\n"
                                               "       corvana --make-demo DIR\n"
                                               "       corvana --import-nifti BOLD ATLAS LABELS [EVENTS] OUT [--force]\n")),
             qPrintable(run.out));
    // The line break and two spaces in front tie each option to the start of its own entry; its
    // mention in the synopsis does not match.
    for (const char *option : {"--plugins DIR ", "--quit-after MS ", "--import-nifti ", "--force ", "-h, --help "})
        QVERIFY2(run.out.contains(QStringLiteral("\n  ") + QLatin1String(option)), option);
}

// The expected calls form one string with line breaks, so they must appear in this order with no
// other line between them.
void TestCorvanaApp::runsAPluginFromTheFolder_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("calls");
    // The test plug-in refuses hosts before version 2.
    QTest::newRow("accepted") << QStringLiteral("2.8.0")
                              << QStringLiteral("TestPlugin> createPlugin\nTestPlugin> initPlugin\nTestPlugin> execute\n");
    // The major version 1 makes initPlugin return false, and the host must then report the plug-in
    // by the name from getPluginName.
    QTest::newRow("refused") << QStringLiteral("1.9.9")
                             << QStringLiteral("TestPlugin> createPlugin\nTestPlugin> initPlugin\nHost> Tester did not start");
}

void TestCorvanaApp::runsAPluginFromTheFolder()
{
    QFETCH(QString, version);
    QFETCH(QString, calls);
    const Run run = runHost({QStringLiteral("--plugins"), QStringLiteral(CORVANA_TEST_PLUGIN_DIR),
                             QStringLiteral("--host-version"), version, QStringLiteral("--log-stdout"),
                             QStringLiteral("--no-modal"), QStringLiteral("--run"), QStringLiteral("Tester"),
                             QStringLiteral("--quit-after"), QStringLiteral("300"), vmr});
    // A plug-in that refuses to start is no failure of the host: both rows expect status 0.
    QCOMPARE(run.status, 0);
    QVERIFY2(run.out.contains(calls), qPrintable(run.out));
    // Looks for execute separately, since the expected text of the refused row would also match if
    // execute were called later.
    QCOMPARE(run.out.contains(QStringLiteral("TestPlugin> execute")), version == QLatin1String("2.8.0"));
    // The library without createPlugin lies in the same folder. It must be passed over with a note
    // and must not keep Tester from running.
    QVERIFY(run.out.contains(QStringLiteral("Host> libcorvana_notaplugin.so: skipped, it exports no createPlugin.")));
}

// An empty version leaves --host-version out, which tests the host's default. 2.7.9 lies just
// below the 2.8 that the plug-in asks for.
void TestCorvanaApp::weftmapAcceptance_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("default version") << QString() << true;
    QTest::newRow("2.7.9") << QStringLiteral("2.7.9") << false;
}

void TestCorvanaApp::weftmapAcceptance()
{
    QFETCH(QString, version);
    QFETCH(bool, accepted);
    const QString plugin = QStringLiteral(WEFTMAP_PLUGIN_DIR "/weftmap_plugin.so");
    if (!QFileInfo::exists(plugin))
        QSKIP("The Weftmap plug-in is not built.");
    const QString demo = dir.filePath(QStringLiteral("demo"));
    // Both rows use the same demo folder, so only the first one to get here has to make it. The
    // protocol of sub-03 serves as the sign that it is there.
    if (!QFileInfo::exists(demo + QStringLiteral("/sub-03/task.prt"))) {
        const Run made = runHost({QStringLiteral("--make-demo"), demo});
        QCOMPARE(made.status, 0);
        for (const char *file : {"anat.vmr", "func.vtc", "regions.voi", "task.prt"})
            QVERIFY(QFileInfo::exists(demo + QStringLiteral("/sub-02/") + QLatin1String(file)));
    }
    QStringList arguments{QStringLiteral("--log-stdout"), QStringLiteral("--no-modal"), QStringLiteral("--run"),
                          QStringLiteral("Weftmap"), QStringLiteral("--quit-after"), QStringLiteral("2000")};
    if (!version.isEmpty())
        arguments << QStringLiteral("--host-version") << version;
    arguments << demo + QStringLiteral("/sub-01/anat.vmr");
    const Run run = runHost(arguments);
    // The status is 0 whether or not the plug-in accepts the host, so acceptance can only be read
    // from the log lines below.
    QCOMPARE(run.status, 0);
    QCOMPARE(run.out.contains(QStringLiteral("Starting Weftmap Plugin , using Tessela")), accepted);
    QCOMPARE(run.out.contains(QStringLiteral("Executing plugin...")), accepted);
    QCOMPARE(run.out.contains(QStringLiteral("Can not execute this plugin - CorvanaHX version 2.8 or higher required.")),
             !accepted);
}

// No GUI application is needed in this process; the windows belong to the child that runHost
// starts.
QTEST_GUILESS_MAIN(TestCorvanaApp)
#include "tst_corvana_app.moc"
