// Files of a folder committed whole (core/files/savefile.h): written without
// a sync of their own, refused where saveWholeFile refuses, and one commit
// of the folder that names what it could not sync.

#include "core/files/savefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

class TestFolderFiles : public QObject
{
    Q_OBJECT

private slots:
    // Each row puts something at the target path first, then expects either the exact content or a
    // refusal that names the path.
    void writtenOrRefused_data();
    void writtenOrRefused();
    void commitReachesEveryFolder();
    void commitOfAMissingFolderNamesIt();
};

void TestFolderFiles::writtenOrRefused_data()
{
    QTest::addColumn<QString>("standing"); // what stands at the path first
    QTest::addColumn<QString>("refusal");  // empty: written
    QTest::newRow("nothing") << "" << "";
    QTest::newRow("a regular file") << "file" << "";
    QTest::newRow("a folder") << "folder" << "is a folder, not a regular file";
    QTest::newRow("a named pipe") << "pipe" << "not a regular file";
}

void TestFolderFiles::writtenOrRefused()
{
    QFETCH(QString, standing);
    QFETCH(QString, refusal);
    QTemporaryDir dir;
    const QString path = dir.filePath("matrix.csv");
    // Opening for writing creates an empty file, and the temporary QFile closes it at the end of
    // the statement.
    if (standing == "file")
        QVERIFY(QFile(path).open(QIODevice::WriteOnly));
    else if (standing == "folder")
        QVERIFY(QDir().mkdir(path));
    else if (standing == "pipe")
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    // The pipe has no reader, so a plain blocking open for writing would hang here; the refusal
    // has to come before that.
    const core::Error error = core::writeFolderFile(path, "1,2\n3,4\n");
    if (refusal.isEmpty()) {
        QVERIFY2(!error.isSet(), qPrintable(error.toString()));
        QFile written(path);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), QByteArray("1,2\n3,4\n"));
        // No temporary file beside it: the folder is committed whole.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{"matrix.csv"});
    } else {
        // The full text must begin with the path, so a user can tell which file was refused; the
        // reason carries the kind of obstacle.
        QVERIFY2(error.toString().startsWith(path) && error.reason.contains(refusal), qPrintable(error.toString()));
    }
}

void TestFolderFiles::commitReachesEveryFolder()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath("subjects/inner"));
    // One file at each depth, so that the commit has to descend two levels.
    for (const char *name : {"a.csv", "subjects/b.html", "subjects/inner/c.svg"})
        QVERIFY(!core::writeFolderFile(dir.filePath(name), "x").isSet());
    // A symbolic link is an entry that is not itself a regular file; the commit must succeed with
    // it present.
    QVERIFY(QFile::link(dir.filePath("a.csv"), dir.filePath("link.csv")));
    const core::Error error = core::commitFolder(dir.path());
    QVERIFY2(!error.isSet(), qPrintable(error.toString()));
    QVERIFY(!core::syncFolderEntries(dir.path()).isSet());
}

void TestFolderFiles::commitOfAMissingFolderNamesIt()
{
    QTemporaryDir dir;
    const QString missing = dir.filePath("gone");
    // The path was never created, so the commit has to fail and name the folder it was given.
    const core::Error error = core::commitFolder(missing);
    QVERIFY2(error.isSet() && error.toString().startsWith(missing), qPrintable(error.toString()));
    // This is the system's own text for ENOENT, passed on in the reason.
    QVERIFY(error.reason.contains("No such file or directory"));
}

QTEST_GUILESS_MAIN(TestFolderFiles)
#include "tst_folderfiles.moc"
