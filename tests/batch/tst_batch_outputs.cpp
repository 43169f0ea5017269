// What the batch tool may do in its output folder, through the built tool:
// it never removes or writes through what it did not make, one run at a time
// writes a study, a summary never outlives the results it describes, and a
// run stopped by a signal leaves only complete subject folders, which
// --skip-existing then keeps.

#include "batch/batchfixture.h"
#include "support/fulldisk.h"

#include <QtTest>

#include <QProcess>

#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace batchfixture;

namespace {

// Every entry below root that is hidden (its name or a folder's starts with
// '.'), apart from the lock file at the top.
QStringList hiddenEntries(const QString &root)
{
    QStringList hidden;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString relative = QDir(root).relativeFilePath(it.next());
        if (relative != QLatin1String(".weftmap-batch.lock") && !relative.endsWith(QLatin1String("/.weftmap-batch"))
            && (relative.startsWith(QLatin1Char('.')) || relative.contains(QLatin1String("/."))))
            hidden.append(relative);
    }
    return hidden;
}

// Holds flock() on a file for the life of the object, as another run would.
class HeldLock
{
public:
    HeldLock(const QString &path, int operation)
    {
        descriptor = ::open(QFile::encodeName(path).constData(), O_CREAT | O_RDWR, 0666);
        locked = descriptor >= 0 && ::flock(descriptor, operation | LOCK_NB) == 0;
    }
    ~HeldLock()
    {
        if (descriptor >= 0)
            ::close(descriptor);
    }
    bool locked = false;

private:
    int descriptor = -1;
};

// Starts the tool and signals it once its first subject is done.
ToolRun runAndSignal(const QStringList &arguments, int signal, int *doneBeforeSignal)
{
    QProcess process;
    process.setProgram(toolPath());
    process.setArguments(arguments);
    process.setReadChannel(QProcess::StandardError);
    process.start();
    ToolRun run;
    QByteArray err;
    bool sent = false;
    while (process.state() != QProcess::NotRunning || !sent) {
        if (!process.waitForReadyRead(60000) && process.state() == QProcess::NotRunning)
            break;
        err += process.readAllStandardError();
        if (!sent && err.contains(": done,")) {
            *doneBeforeSignal = err.count(": done,");
            ::kill(pid_t(process.processId()), signal);
            sent = true;
        }
    }
    process.waitForFinished(60000);
    err += process.readAllStandardError();
    run.lines = QString::fromLocal8Bit(err).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (process.exitStatus() == QProcess::CrashExit)
        run.exitCode = 128 + signal; // ended by the signal itself, as a shell reports it
    else
        run.exitCode = process.exitCode();
    if (!sent)
        run.lines << QStringLiteral("(no subject was done before the run ended)");
    return run;
}

} // namespace

class TestBatchOutputs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void outputFolderHoldingInputs_data();
    void outputFolderHoldingInputs();
    void whatStandsAtASubjectFolder_data();
    void whatStandsAtASubjectFolder();
    void oneRunAtATime_data();
    void oneRunAtATime();
    void summaryGoesWithAFailedRerun();
    void groupRefusesCutMatrices_data();
    void groupRefusesCutMatrices();
    void foldersFollowTheUmask();
    void writeErrorsNameTheFinalPath();
    void readOnlyOutputFoundBeforeComputing();
    void staleStagingRemoved();
    void stopBySignalThenSkipExisting_data();
    void stopBySignalThenSkipExisting();
    void fullDiskFailsTheSubjectsNotWritten();
    void skipExistingReplacesHalfWrittenFolders_data();
    void skipExistingReplacesHalfWrittenFolders();

private:
    QString path(const QString &name) const { return dir->filePath(name); }
    QString studyPath() const { return path(QStringLiteral("study.json")); }
    QString out() const { return path(QStringLiteral("out")); }
    // A study of `count` subjects on the files of s1 and s2, named p0, p1, ...
    void writeManySubjects(int count);

    std::unique_ptr<QTemporaryDir> dir;
    QJsonObject study;
};

void TestBatchOutputs::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
    SubjectFiles second;
    second.phase = 1;
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s1"), SubjectFiles()));
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s2"), second));
    study = QJsonObject{{"subjects", QJsonArray{subjectEntry(QStringLiteral("s1")), subjectEntry(QStringLiteral("s2"))}},
                        {"use_protocol", true},
                        {"group", QJsonObject{{"distance", "spectral_euclidean"}}}};
    QVERIFY(writeJson(studyPath(), study));
}

void TestBatchOutputs::writeManySubjects(int count)
{
    QJsonArray subjects;
    for (int i = 0; i < count; ++i) {
        QJsonObject subject = subjectEntry(i % 2 ? QStringLiteral("s2") : QStringLiteral("s1"));
        subject.insert("name", QStringLiteral("p%1").arg(i));
        subjects.append(subject);
    }
    study.insert("subjects", subjects);
    QVERIFY(writeJson(studyPath(), study));
}

void TestBatchOutputs::outputFolderHoldingInputs_data()
{
    QTest::addColumn<QString>("outName");
    QTest::newRow("the study's folder, holding the inputs' folders") << ".";
    QTest::newRow("a subject's input folder") << "s1";
}

// Publishing into the study's folder replaced the subject's input folder.
void TestBatchOutputs::outputFolderHoldingInputs()
{
    QFETCH(QString, outName);
    const QMap<QString, QByteArray> before = tree(dir->path());
    const ToolRun run = runTool({"run", studyPath(), path(outName)});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.all().contains("the output folder holds the folder of s1's vmr"), qPrintable(run.all()));
    QCOMPARE(tree(dir->path()), before);
}

void TestBatchOutputs::whatStandsAtASubjectFolder_data()
{
    QTest::addColumn<QString>("what");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("a link to a folder outside") << "link" << "is a symbolic link";
    QTest::newRow("a folder of someone else's") << "foreign folder" << "is a folder the tool did not write";
    QTest::newRow("an earlier result with a file added") << "own folder with notes" << "holds files the tool did not write (notes.txt)";
    QTest::newRow("a file") << "file" << "is not a folder the tool wrote";
    QTest::newRow("an earlier version's result, without the marker") << "own folder without marker" << "";
}

// The earlier folder was removed recursively through a link, emptying the
// folder the link points to; nothing the tool did not write may go.
void TestBatchOutputs::whatStandsAtASubjectFolder()
{
    QFETCH(QString, what);
    QFETCH(QString, refusal);
    QVERIFY(QDir().mkpath(path("keep")));
    QVERIFY(corvana::writeBytes(path("keep/precious.txt"), "notes\n"));
    const QString target = out() + QStringLiteral("/s1");
    if (what == QLatin1String("own folder with notes")) {
        QCOMPARE(runTool({"run", studyPath(), out()}).exitCode, 0);
        QVERIFY(corvana::writeBytes(target + "/notes.txt", "mine\n"));
    } else if (what == QLatin1String("own folder without marker")) {
        QCOMPARE(runTool({"run", studyPath(), out()}).exitCode, 0);
        QVERIFY(QFile::remove(target + "/.weftmap-batch"));
        QVERIFY(QFile::remove(target + "/timeseries.csv")); // to see it written again
        const ToolRun again = runTool({"run", studyPath(), out()});
        QVERIFY2(again.exitCode == 0, qPrintable(again.all()));
        QVERIFY(QFileInfo::exists(target + "/timeseries.csv"));
        QVERIFY(QFileInfo::exists(target + "/.weftmap-batch"));
        return;
    } else {
        QVERIFY(QDir().mkpath(out()));
        if (what == QLatin1String("link"))
            QVERIFY(QFile::link(path("keep"), target));
        else if (what == QLatin1String("foreign folder"))
            QVERIFY(corvana::writeBytes(target + "/notes.txt", "mine\n"));
        else
            QVERIFY(corvana::writeBytes(target, "a file\n"));
    }
    const QMap<QString, QByteArray> kept = tree(path("keep"));
    const QMap<QString, QByteArray> standing = tree(target);

    const ToolRun run = runTool({"run", studyPath(), out()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.all().contains(QStringLiteral("%1: %2").arg(target, refusal)), qPrintable(run.all()));
    QCOMPARE(tree(path("keep")), kept);
    QCOMPARE(tree(target), standing);
    QCOMPARE(QFileInfo(target).isSymLink(), what == QLatin1String("link"));
    QVERIFY(run.all().contains("s2: done"));
    QVERIFY(hiddenEntries(out()).isEmpty());
}

void TestBatchOutputs::oneRunAtATime_data()
{
    QTest::addColumn<bool>("heldAlone"); // as a whole-study run holds it, or shared as a subject run
    QTest::addColumn<QString>("subject"); // the second run's --subject, or empty for the whole study
    QTest::addColumn<bool>("refused");
    QTest::newRow("whole study beside a whole study") << true << "" << true;
    QTest::newRow("a subject beside a whole study") << true << "s1" << true;
    QTest::newRow("whole study beside a subject job") << false << "" << true;
    QTest::newRow("a subject beside a subject job") << false << "s1" << false;
}

// Two runs into one folder both went on and mixed their results.
void TestBatchOutputs::oneRunAtATime()
{
    QFETCH(bool, heldAlone);
    QFETCH(QString, subject);
    QFETCH(bool, refused);
    QVERIFY(QDir().mkpath(out()));
    const HeldLock other(out() + "/.weftmap-batch.lock", heldAlone ? LOCK_EX : LOCK_SH);
    QVERIFY(other.locked);
    QStringList arguments{"run", studyPath(), out()};
    if (!subject.isEmpty())
        arguments << "--subject" << subject;
    const ToolRun run = runTool(arguments);
    if (refused) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.all().contains("writing into this output folder; wait until it has ended"), qPrintable(run.all()));
        QVERIFY(!run.all().contains("done"));
    } else {
        QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    }
}

// A failed rerun left the old summary and group table, describing results
// of other settings; after a kill midway too.
void TestBatchOutputs::summaryGoesWithAFailedRerun()
{
    QCOMPARE(runTool({"run", studyPath(), out()}).exitCode, 0);
    QVERIFY(QFileInfo::exists(out() + "/study-results.json"));
    study.insert("measure", "partial_correlation");
    QVERIFY(writeJson(studyPath(), study));
    QVERIFY(QFile::remove(path("s2/regions.voi")));
    const ToolRun failed = runTool({"run", studyPath(), out()});
    QCOMPARE(failed.exitCode, 1);
    QVERIFY(!QFileInfo::exists(out() + "/study-results.json"));
    QVERIFY(!QFileInfo::exists(out() + "/group-distances.csv"));

    QVERIFY(writeSubject(dir->path(), QStringLiteral("s2"), SubjectFiles()));
    writeManySubjects(40);
    QCOMPARE(runTool({"run", studyPath(), out()}).exitCode, 0);
    study.insert("measure", "correlation");
    QVERIFY(writeJson(studyPath(), study));
    int done = 0;
    const ToolRun killed = runAndSignal({"run", studyPath(), out(), "--jobs", "1"}, SIGKILL, &done);
    QVERIFY2(killed.exitCode == 128 + SIGKILL, qPrintable(killed.all()));
    QVERIFY(!QFileInfo::exists(out() + "/study-results.json"));
    QVERIFY(!QFileInfo::exists(out() + "/group-distances.csv"));
}

void TestBatchOutputs::groupRefusesCutMatrices_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("cut"); // "row": the last row dropped, "mid-row", "end": the last line break
    QTest::addColumn<QString>("reason");
    QTest::newRow("a row dropped") << "connectivity_0_Rest.csv" << "row" << "3 rows, expected 4";
    QTest::newRow("cut inside a row") << "connectivity_1_Task.csv" << "mid-row" << "row 4 has 2 values, expected 4";
    QTest::newRow("last line break gone") << "mst_2_Rest.csv" << "end" << "does not end with a line break";
}

// group read a cut matrix with padding and exited 0.
void TestBatchOutputs::groupRefusesCutMatrices()
{
    QFETCH(QString, file);
    QFETCH(QString, cut);
    QFETCH(QString, reason);
    QCOMPARE(runTool({"run", studyPath(), out(), "--subject", "s1"}).exitCode, 0);
    QCOMPARE(runTool({"run", studyPath(), out(), "--subject", "s2"}).exitCode, 0);
    const QString matrix = out() + "/s1/" + file;
    QByteArray bytes = readBytes(matrix);
    QVERIFY(bytes.endsWith('\n'));
    if (cut == QLatin1String("row"))
        bytes = bytes.left(bytes.lastIndexOf('\n', bytes.size() - 2) + 1);
    else if (cut == QLatin1String("mid-row"))
        bytes = bytes.left(bytes.lastIndexOf(',', bytes.lastIndexOf(',') - 1)) + '\n';
    else
        bytes.chop(1);
    QVERIFY(corvana::writeBytes(matrix, bytes));

    const ToolRun run = runTool({"group", studyPath(), out()});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.all().contains(QStringLiteral("s1: %1: %2").arg(matrix, reason)), qPrintable(run.all()));
    QVERIFY(!QFileInfo::exists(out() + "/group-distances.csv"));
}

// Subject folders were made for their owner alone whatever the umask.
void TestBatchOutputs::foldersFollowTheUmask()
{
    for (const char *mask : {"022", "077"}) {
        const QString target = out() + QLatin1String(mask);
        QProcess shell;
        shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("umask %1 && exec \"$0\" run \"$1\" \"$2\"").arg(QLatin1String(mask)),
                                               toolPath(), studyPath(), target});
        QVERIFY(shell.waitForFinished(120000));
        QCOMPARE(shell.exitCode(), 0);
        const bool open = QByteArray(mask) == "022";
        struct stat folder {};
        struct stat file {};
        QCOMPARE(::stat(QFile::encodeName(target + "/s1").constData(), &folder), 0);
        QCOMPARE(::stat(QFile::encodeName(target + "/s1/subject.json").constData(), &file), 0);
        QCOMPARE(int(folder.st_mode & 0777), open ? 0755 : 0700);
        QCOMPARE(int(file.st_mode & 0777), open ? 0644 : 0600);
    }
}

// Write errors named a hidden staging folder that no longer existed and gave
// no reason.
void TestBatchOutputs::writeErrorsNameTheFinalPath()
{
    SubjectFiles files;
    const QString longCondition(240, QLatin1Char('c'));
    files.conditions = {{longCondition, {{1, 30}}}};
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s1"), files));
    const ToolRun run = runTool({"run", studyPath(), out()});
    QCOMPARE(run.exitCode, 1);
    const QString expected = QStringLiteral("error: s1: %1/s1/connectivity_0_%2.csv: cannot be written: ").arg(out(), longCondition);
    QVERIFY2(run.all().contains(expected), qPrintable(run.all()));
    QVERIFY2(run.all().contains("File name too long"), qPrintable(run.all()));
    QVERIFY(!run.all().contains(".weftmap-staging"));
    QVERIFY(hiddenEntries(out()).isEmpty());
}

// A folder that cannot be written was found only after every subject was
// computed. /proc/self is a folder nobody can create files in.
void TestBatchOutputs::readOnlyOutputFoundBeforeComputing()
{
    const ToolRun run = runTool({"run", studyPath(), QStringLiteral("/proc/self")});
    QCOMPARE(run.exitCode, 1);
    QVERIFY2(run.all().contains("/proc/self: the output folder cannot be written"), qPrintable(run.all()));
    QVERIFY(!run.all().contains("s1"));
}

// Staging folders of runs that died stay forever otherwise; a live run's is
// left alone.
void TestBatchOutputs::staleStagingRemoved()
{
    for (const char *name : {".weftmap-staging-s1-dead00", ".weftmap-staging-s2-alive0", ".weftmap-old-s1-dead000000"}) {
        QVERIFY(QDir().mkpath(out() + "/" + name));
        QVERIFY(corvana::writeBytes(out() + "/" + name + "/.weftmap-batch", "A subject folder written by weftmap-batch.\n"));
        QVERIFY(corvana::writeBytes(out() + "/" + name + "/timeseries.csv", "1,2\n"));
    }
    QVERIFY(QDir().mkpath(out() + "/.weftmap-staging-unmarked"));
    const HeldLock alive(out() + "/.weftmap-staging-s2-alive0/.weftmap-batch", LOCK_EX);
    QVERIFY(alive.locked);
    const ToolRun run = runTool({"run", studyPath(), out(), "--subject", "s1"});
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QVERIFY(run.all().contains("removed .weftmap-staging-s1-dead00, left in the output folder by a run that ended"));
    QStringList left = QDir(out()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    QCOMPARE(left, (QStringList{".weftmap-batch.lock", ".weftmap-staging-s2-alive0", ".weftmap-staging-unmarked", "s1"}));
}

void TestBatchOutputs::stopBySignalThenSkipExisting_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
}

// SIGTERM left a staging folder that nothing removed, and a requeued job
// computed everything again.
void TestBatchOutputs::stopBySignalThenSkipExisting()
{
    QFETCH(int, signal);
    writeManySubjects(60);
    int done = 0;
    const ToolRun stopped = runAndSignal({"run", studyPath(), out(), "--jobs", "2"}, signal, &done);
    QVERIFY2(stopped.exitCode == 128 + signal, qPrintable(QString::number(stopped.exitCode) + stopped.lines.mid(stopped.lines.size() - 3).join(QLatin1Char(10))));
    QVERIFY2(stopped.all().contains(QStringLiteral("stopped by signal %1").arg(signal)), qPrintable(stopped.all()));
    QVERIFY(hiddenEntries(out()).isEmpty());
    QVERIFY(!QFileInfo::exists(out() + "/study-results.json"));
    const QStringList folders = QDir(out()).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY2(!folders.isEmpty() && folders.size() < 60, qPrintable(folders.join(' ')));
    for (const QString &folder : folders)
        QVERIFY2(QFileInfo::exists(out() + "/" + folder + "/subject.json"), qPrintable(folder));

    const ToolRun requeued = runTool({"run", studyPath(), out(), "--skip-existing"});
    QVERIFY2(requeued.exitCode == 0, qPrintable(requeued.all()));
    QCOMPARE(requeued.lines.filter("up to date, skipped").size(), folders.size());
    QCOMPARE(requeued.lines.filter(": done,").size(), 60 - folders.size());

    const QString fresh = path("fresh");
    QCOMPARE(runTool({"run", studyPath(), fresh}).exitCode, 0);
    QCOMPARE(tree(out()), tree(fresh));

    // A changed input is computed again.
    SubjectFiles changed;
    changed.phase = 3;
    QVERIFY(writeSubject(dir->path(), QStringLiteral("s2"), changed));
    const ToolRun again = runTool({"run", studyPath(), out(), "--skip-existing"});
    QCOMPARE(again.exitCode, 0);
    QCOMPARE(again.lines.filter("up to date, skipped").size(), 30);
    QCOMPARE(again.lines.filter(": done,").size(), 30);
}

// A full disk: subjects whose files did not reach the disk were reported
// "done" with empty files, subject.json too, and exit 0.
void TestBatchOutputs::fullDiskFailsTheSubjectsNotWritten()
{
    writeManySubjects(8);
    const QString fresh = path("fresh");
    QCOMPARE(runTool({"run", studyPath(), fresh}).exitCode, 0);
    const QMap<QString, QByteArray> whole = tree(fresh);
    qint64 room = 0; // p0 to p2 whole, and part of p3
    for (auto it = whole.constBegin(); it != whole.constEnd(); ++it) {
        if (it.key().startsWith("p0/") || it.key().startsWith("p1/") || it.key().startsWith("p2/"))
            room += it.value().size();
    }
    room += 300;
    // An earlier result of p5, which the run must leave as it was.
    QCOMPARE(runTool({"run", studyPath(), out(), "--subject", "p5"}).exitCode, 0);
    const QMap<QString, QByteArray> earlier = tree(out() + "/p5");

    const ToolRun full = runTool({"run", studyPath(), out(), "--jobs", "1"}, fullDiskEnvironment(room));
    QVERIFY2(full.exitCode == 1 && full.lines.filter(": done,").size() == 3, qPrintable(full.all()));
    for (const char *name : {"p3", "p4", "p5", "p6", "p7"}) {
        QVERIFY2(full.lines.filter(QStringLiteral("] %1: failed").arg(QLatin1String(name))).size() == 1, qPrintable(full.all()));
        QVERIFY2(full.all().contains(QStringLiteral("error: %1: %2/%1").arg(QLatin1String(name), out())), qPrintable(full.all()));
    }
    QVERIFY2(full.all().contains(": cannot be written: No space left on device"), qPrintable(full.all()));
    QVERIFY(!full.all().contains(".weftmap-staging"));
    QCOMPARE(tree(out() + "/p5"), earlier);
    for (const char *name : {"p3", "p4", "p6", "p7"})
        QVERIFY(!QFileInfo::exists(out() + "/" + name));
    QVERIFY(!QFileInfo::exists(out() + "/study-results.json"));
    QVERIFY(hiddenEntries(out()).isEmpty());

    // Space freed, the requeued job computes the others.
    const ToolRun requeued = runTool({"run", studyPath(), out(), "--skip-existing"});
    QVERIFY2(requeued.exitCode == 0, qPrintable(requeued.all()));
    QCOMPARE(requeued.lines.filter("up to date, skipped").size(), 4);
    QCOMPARE(tree(out()), whole);
}

void TestBatchOutputs::skipExistingReplacesHalfWrittenFolders_data()
{
    QTest::addColumn<QString>("state"); // what the earlier run left of s1
    QTest::addColumn<QString>("refusal"); // empty: s1 is computed again
    QTest::newRow("every file empty, subject.json too") << "all empty" << "";
    QTest::newRow("subject.json cut short") << "record cut" << "";
    QTest::newRow("a matrix empty, subject.json whole") << "matrix empty" << "";
    QTest::newRow("every file empty and a file of the user's") << "all empty, notes" << "holds files the tool did not write (notes.txt)";
}

// What a full disk left before writes were checked: the tool's own files,
// empty or cut short. --skip-existing refused the folder ("holds files the
// tool did not write") or kept an empty matrix as up to date, so a requeued
// job never recovered.
void TestBatchOutputs::skipExistingReplacesHalfWrittenFolders()
{
    QFETCH(QString, state);
    QFETCH(QString, refusal);
    const QString fresh = path("fresh");
    QCOMPARE(runTool({"run", studyPath(), fresh}).exitCode, 0);
    QCOMPARE(runTool({"run", studyPath(), out()}).exitCode, 0);
    const QString s1 = out() + "/s1";
    const auto cut = [](const QString &file, qint64 size) { QVERIFY(QFile::resize(file, size)); };
    if (state.startsWith("all empty")) {
        QDirIterator it(s1, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            cut(it.next(), 0);
        if (state.endsWith("notes"))
            QVERIFY(corvana::writeBytes(s1 + "/notes.txt", "mine\n"));
    } else if (state == "record cut") {
        cut(s1 + "/subject.json", 100);
    } else {
        cut(s1 + "/connectivity_1_Task.csv", 0);
    }
    const QMap<QString, QByteArray> left = tree(s1);

    const ToolRun run = runTool({"run", studyPath(), out(), "--skip-existing"});
    if (!refusal.isEmpty()) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.all().contains(QStringLiteral("%1: %2").arg(s1, refusal)), qPrintable(run.all()));
        QCOMPARE(tree(s1), left);
        return;
    }
    QVERIFY2(run.exitCode == 0, qPrintable(run.all()));
    QVERIFY2(run.all().contains("s1: done"), qPrintable(run.all()));
    QVERIFY(run.all().contains("s2: up to date, skipped"));
    QCOMPARE(tree(out()), tree(fresh));
}

QTEST_GUILESS_MAIN(TestBatchOutputs)
#include "tst_batch_outputs.moc"
