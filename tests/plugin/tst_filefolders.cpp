// Where file dialogs open and what save dialogs suggest.

#include "plugin/prompts/filefolders.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

class TestFileFolders : public QObject
{
    Q_OBJECT

private slots:
    void besideTheFileElseTheLastFolderElseHome()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub-01/anat")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("last")));
        const QString anat = dir.filePath(QStringLiteral("sub-01/anat"));

        // Holds only while nothing has been remembered in this process, so it must come before the
        // first remember() call.
        QCOMPARE(filefolders::startFolder(), QDir::homePath());
        // A file beside which to open need not exist; its folder must.
        QCOMPARE(filefolders::startFolder(anat + QStringLiteral("/anat.vmr")), anat);
        // A path that is itself an existing folder is used as it is, not replaced by its parent.
        QCOMPARE(filefolders::startFolder(anat), anat);

        filefolders::remember(dir.filePath(QStringLiteral("last/run.vtc")));
        // An empty path must leave the remembered folder alone, which the next line checks.
        filefolders::remember(QString()); // a cancelled dialog
        QCOMPARE(filefolders::startFolder(), dir.filePath(QStringLiteral("last")));
        QCOMPARE(filefolders::startFolder(dir.filePath(QStringLiteral("gone/anat.vmr"))),
                 dir.filePath(QStringLiteral("last")));
        // The remembered folder is checked again when it is asked for: once deleted, it gives way
        // to home.
        QVERIFY(QDir(dir.filePath(QStringLiteral("last"))).removeRecursively());
        QCOMPARE(filefolders::startFolder(), QDir::homePath());
    }

    void suggestedFileNames_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("name");
        QTest::newRow("a view's title") << "sub-01, correlation, 3: Rest" << "sub-01, correlation, 3_ Rest.png";
        // One underscore for each refused character: the six after "c" give six underscores.
        QTest::newRow("separators and refused characters") << "a/b\\c*?\"<>|" << "a_b_c______.png";
        QTest::newRow("control characters and runs of blanks") << "x\ty\n\nz" << "x y z.png";
        // The leading dots are dropped and the slash becomes an underscore, so the name can
        // neither be hidden nor leave the folder.
        QTest::newRow("hidden or climbing") << "../up" << "_up.png";
        QTest::newRow("empty") << "" << "export.png";
    }
    void suggestedFileNames()
    {
        QFETCH(QString, title);
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString near = dir.filePath(QStringLiteral("anat.vmr"));
        // The suggestion lies in the folder of anat.vmr, though that file is never created.
        QCOMPARE(filefolders::suggestedFile(title, QStringLiteral(".png"), near), dir.filePath(name));
    }
};

QTEST_GUILESS_MAIN(TestFileFolders)
#include "tst_filefolders.moc"
