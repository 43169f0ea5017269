/*
 * Clicks the export buttons of ConnectivityObjectUI and checks which CSV files appear and what
 * they hold. A test typically builds a result with the fixture helpers, opens the dialog on it,
 * queues the answers in ScriptedPrompts, and only then calls press(), because the click runs the
 * export and its prompts. Afterwards filesIn() lists the temporary folder and readCsv() reads the
 * files back. The folder is new for each data row, so a file with a wrong name or in a wrong place
 * shows up in the list.
 */
#include "resultfixture.h"
#include <QAbstractButton> // scriptedprompts.h uses it without including it
#include "support/scriptedprompts.h"

#include "results/connectivityobjectui.h"
#include "tessela/csv.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A file that cannot be opened gives an empty matrix, so a missing export fails the caller's
// comparison. A parse error is printed as a warning with its line, and the caller gets whatever m
// then holds.
Eigen::MatrixXf readCsv(const QString &path)
{
    QFile file(path);
    Eigen::MatrixXf m;
    if (!file.open(QIODevice::ReadOnly))
        return m;
    int line = 0;
    std::string error;
    if (!tessela::csv::parse(file.readAll().toStdString(), m, line, error))
        qWarning("%s: line %d: %s", qPrintable(path), line, error.c_str());
    return m;
}

// Every file below the folder, relative to it, sorted.
QStringList filesIn(const QString &folder)
{
    QStringList files;
    QDir root(folder);
    const QFileInfoList entries =
        root.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &info : entries) {
        // Folders count only through the files in them: "out" holding "ts.csv" gives "out/ts.csv",
        // and an empty folder adds nothing. Tests can therefore create folders in advance without
        // changing the expected lists.
        if (info.isDir()) {
            const QStringList inner = filesIn(info.filePath());
            for (const QString &f : inner)
                files << info.fileName() + QLatin1Char('/') + f;
        } else {
            files << info.fileName();
        }
    }
    return files;
}

} // namespace

class TestDataExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void connectivityNames_data();
    void connectivityNames();
    void perIntervalContents();
    void timeSeriesPerRegion();
    void cancelWritesNothing();
    void conditionNamesStayInFolder();
    void treeExport_data();
    void treeExport();
    void treeExportNeedsTrees();
    void askBeforeReplacing_data();
    void askBeforeReplacing();

private:
    void press(ConnectivityObjectUI &dialog, const char *button);

    std::unique_ptr<QTemporaryDir> tmp;
};

void TestDataExport::init()
{
    tmp = std::make_unique<QTemporaryDir>();
    QVERIFY(tmp->isValid());
}

void TestDataExport::cleanup()
{
    // Destroying the QTemporaryDir removes the folder with everything in it.
    tmp.reset();
}

void TestDataExport::press(ConnectivityObjectUI &dialog, const char *name)
{
    // The page is chosen by its position, so a change in the order of the tabs needs a change
    // here. A QTabWidget shows only its current page, and the click needs a visible button.
    dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(4);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *button = dialog.findChild<QPushButton *>(QString::fromLatin1(name));
    // A failure here returns from press() only; the calling test goes on to its own checks.
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
}

void TestDataExport::connectivityNames_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("no protocol") << "run1.csv" << QStringList() << QStringList{"run1.csv"};
    QTest::newRow("no protocol, no suffix") << "run1" << QStringList() << QStringList{"run1.csv"};
    // With intervals, the index, counted from 0, and the condition name go between the base name
    // and the suffix: "run1.csv" gives "run1_0_Rest.csv". The chosen name itself is not written.
    QTest::newRow("two intervals")
        << "run1.csv" << QStringList{"Rest", "Task"} << QStringList{"run1_0_Rest.csv", "run1_1_Task.csv"};
    QTest::newRow("two intervals, no suffix")
        << "run1" << QStringList{"Rest", "Task"} << QStringList{"run1_0_Rest.csv", "run1_1_Task.csv"};
    // The index keeps the two Rest intervals apart, which would otherwise share one file name.
    QTest::newRow("alternating")
        << "run1.csv" << QStringList{"Rest", "Task", "Rest"}
        << QStringList{"run1_0_Rest.csv", "run1_1_Task.csv", "run1_2_Rest.csv"};
    // Only a suffix at the very end may be removed. Cutting at the first ".csv" would damage the
    // folder name and send the file elsewhere.
    QTest::newRow(".csv ending a folder name")
        << "data.csv/x.csv" << QStringList() << QStringList{"data.csv/x.csv"};
    QTest::newRow(".csv inside a folder name")
        << "my.csvfiles/x.csv" << QStringList{"Rest"} << QStringList{"my.csvfiles/x_0_Rest.csv"};
}

void TestDataExport::connectivityNames()
{
    QFETCH(QString, chosen);
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, written);
    // The folders a ".csv" cut out of the chosen path would point into exist
    // too, so a file written there would show.
    for (const char *folder : {"data.csv", "data", "my.csvfiles", "myfiles"})
        QVERIFY(QDir(tmp->path()).mkpath(QString::fromLatin1(folder)));

    const bool perInterval = !conditions.isEmpty();
    QVector<Eigen::MatrixXf> matrices;
    // An empty condition list stands for the whole run, which still needs one matrix: qMax(1, 0)
    // is 1.
    for (int i = 0; i < qMax(1, conditions.size()); ++i)
        matrices.append(fixture::weights(3, float(i + 1)));
    auto r = fixture::result(fixture::subject(3, fixture::sequence(conditions), perInterval), matrices);
    // The dialog gets a plain pointer, so the result is declared first and outlives it.
    ConnectivityObjectUI dialog(r.get());

    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(chosen));
    press(dialog, "btn_exportConnectivityMatrix");
    QCOMPARE(prompts.seen().size(), 1);
    QCOMPARE(prompts.seen().first().title, QStringLiteral("Save as..."));
    QCOMPARE(prompts.seen().first().text, QStringLiteral("Comma-separated values (*.csv)"));
    QCOMPARE(filesIn(tmp->path()), written);
}

void TestDataExport::perIntervalContents()
{
    // The matrices differ so that a swap between the two Rest files would be noticed.
    const QVector<Eigen::MatrixXf> matrices{fixture::weights(3, 1.0f), fixture::weights(3, 2.0f),
                                            fixture::weights(3, 3.0f)};
    const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task"), QStringLiteral("Rest")});
    auto r = fixture::result(fixture::subject(3, p, true), matrices);
    ConnectivityObjectUI dialog(r.get());
    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(QStringLiteral("run1.csv")));
    press(dialog, "btn_exportConnectivityMatrix");

    // Interval order, not condition order: the third file holds the third matrix.
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("run1_0_Rest.csv"))), matrices.at(0));
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("run1_1_Task.csv"))), matrices.at(1));
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("run1_2_Rest.csv"))), matrices.at(2));
}

void TestDataExport::timeSeriesPerRegion()
{
    auto s = fixture::subject(2);
    Eigen::MatrixXf v1(3, 4); // 3 voxels x 4 volumes
    // Eigen fills the matrix row by row, so the first voxel holds 1 to 4. The two regions differ
    // in their number of voxels, and neither matrix is square, so a transposed export would not
    // compare equal.
    v1 << 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12;
    Eigen::MatrixXf v2 = Eigen::MatrixXf::Constant(1, 4, 0.5f);
    s->setTimeSeries({v1, v2});
    auto r = fixture::result(s, {fixture::weights(2)});
    ConnectivityObjectUI dialog(r.get());

    ScriptedPrompts prompts;
    // The chosen name is only a base here: each region gets its own file, with the region name and
    // the suffix added.
    prompts.selectFile(tmp->filePath(QStringLiteral("ts")));
    press(dialog, "btn_exportFMRITS");
    QCOMPARE(filesIn(tmp->path()), (QStringList{"ts_V1.csv", "ts_V2.csv"}));
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("ts_V1.csv"))), v1);
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("ts_V2.csv"))), v2);
}

void TestDataExport::cancelWritesNothing()
{
    auto s = fixture::subject(2);
    s->setTimeSeries({Eigen::MatrixXf::Ones(2, 3), Eigen::MatrixXf::Ones(2, 3)});
    auto r = fixture::result(s, {fixture::weights(2)});
    ConnectivityObjectUI dialog(r.get());
    ScriptedPrompts prompts;
    // An empty path stands for a cancelled dialog; one is queued for each of the two exports.
    prompts.selectFile(QString());
    prompts.selectFile(QString());
    press(dialog, "btn_exportConnectivityMatrix");
    press(dialog, "btn_exportFMRITS");
    QCOMPARE(prompts.seen().size(), 2);
    QVERIFY(filesIn(tmp->path()).isEmpty());
}

void TestDataExport::conditionNamesStayInFolder()
{
    // Names from the user's files must not move the files out of the chosen folder.
    QVERIFY(QDir(tmp->path()).mkpath(QStringLiteral("out")));
    // Separators and refused characters each become an underscore, while dots stay: "../x" gives
    // ".._x" and "c:d*?" gives "c_d__". Without its slash, ".." no longer leads to the parent
    // folder.
    const Protocol p = fixture::sequence({QStringLiteral("../x"), QStringLiteral("a/b"),
                                          QStringLiteral("c:d*?")});
    auto s = fixture::subject(3, p, true);
    s->setVoiNames({QStringLiteral("../up"), QStringLiteral("left/right"), QStringLiteral("V3")});
    s->setTimeSeries({Eigen::MatrixXf::Ones(1, 2), Eigen::MatrixXf::Ones(1, 2),
                      Eigen::MatrixXf::Ones(1, 2)});
    auto r = fixture::result(s, {fixture::weights(3), fixture::weights(3), fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());

    ScriptedPrompts prompts;
    // The target lies one level below the temporary folder, so a file that climbed out through
    // "../" would still land where filesIn() sees it.
    prompts.selectFile(tmp->filePath(QStringLiteral("out/run1.csv")));
    prompts.selectFile(tmp->filePath(QStringLiteral("out/ts.csv")));
    press(dialog, "btn_exportConnectivityMatrix");
    press(dialog, "btn_exportFMRITS");
    // The list is sorted with regard to case, so "V3" comes before "left_right".
    QCOMPARE(filesIn(tmp->path()),
             (QStringList{"out/run1_0_.._x.csv", "out/run1_1_a_b.csv", "out/run1_2_c_d__.csv",
                          "out/ts_.._up.csv", "out/ts_V3.csv", "out/ts_left_right.csv"}));
}

void TestDataExport::treeExport_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("written");
    QTest::newRow("whole run") << QStringList() << QStringList{"tree.csv"};
    QTest::newRow("two intervals") << QStringList{"Rest", "Task"}
                                   << QStringList{"tree_0_Rest.csv", "tree_1_Task.csv"};
}

void TestDataExport::treeExport()
{
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, written);
    const bool perInterval = !conditions.isEmpty();
    QVector<Eigen::MatrixXf> matrices;
    for (int i = 0; i < qMax(1, conditions.size()); ++i)
        matrices.append(fixture::weights(4, float(i + 1)));
    auto r = fixture::result(fixture::subject(4, fixture::sequence(conditions), perInterval), matrices);
    // The trees must exist before the dialog is made; treeExportNeedsTrees shows that a dialog
    // opened without them has the button disabled.
    r->buildMst();
    ConnectivityObjectUI dialog(r.get());
    ScriptedPrompts prompts;
    prompts.selectFile(tmp->filePath(QStringLiteral("tree.csv")));
    press(dialog, "btn_exportMSTMatrix");
    QCOMPARE(filesIn(tmp->path()), written);
    const QVector<Eigen::MatrixXf> trees = r->mstMatrices();
    // Files and trees are both in interval order, so equal positions belong together.
    for (int i = 0; i < written.size(); ++i)
        QCOMPARE(readCsv(tmp->filePath(written.at(i))), trees.at(i));
}

void TestDataExport::treeExportNeedsTrees()
{
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    QVERIFY(!dialog.findChild<QPushButton *>(QStringLiteral("btn_exportMSTMatrix"))->isEnabled());
    r->buildMst();
    // A second dialog is opened because the test is about the state a dialog starts with, not
    // about updating an open one.
    ConnectivityObjectUI withTrees(r.get());
    QVERIFY(withTrees.findChild<QPushButton *>(QStringLiteral("btn_exportMSTMatrix"))->isEnabled());
}

void TestDataExport::askBeforeReplacing_data()
{
    QTest::addColumn<QStringList>("existing"); // files there before the export
    QTest::addColumn<int>("answer");           // to the question, when one comes
    QTest::addColumn<bool>("asked");
    QTest::addColumn<bool>("replaced");
    // The answer is No although no question is expected, so a needless question would stop the
    // export and fail the row.
    QTest::newRow("new files: no question") << QStringList() << int(QMessageBox::No) << false << true;
    QTest::newRow("one of two exists, keep") << QStringList{"run1_1_Task.csv"} << int(QMessageBox::No) << true << false;
    QTest::newRow("one of two exists, replace") << QStringList{"run1_1_Task.csv"} << int(QMessageBox::Yes) << true << true;
    // The chosen name itself is not written; only the interval files count.
    QTest::newRow("only the chosen name exists") << QStringList{"run1.csv"} << int(QMessageBox::No) << false << true;
}

void TestDataExport::askBeforeReplacing()
{
    QFETCH(QStringList, existing);
    QFETCH(int, answer);
    QFETCH(bool, asked);
    QFETCH(bool, replaced);
    for (const QString &name : existing) {
        QFile old(tmp->filePath(name));
        QVERIFY(old.open(QIODevice::WriteOnly));
        // This one line cannot be read as three rows, which is how the last check tells the old
        // file from a new 3 x 3 matrix.
        old.write("old\n");
    }
    const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task")});
    auto r = fixture::result(fixture::subject(3, p, true), {fixture::weights(3), fixture::weights(3, 2.0f)});
    ConnectivityObjectUI dialog(r.get());

    ScriptedPrompts prompts;
    bool saveDialog = false;
    prompts.handle([&](QDialog &d) {
        auto *fd = qobject_cast<QFileDialog *>(&d);
        // Set anew on each call, so the later check also fails if the handler is last given
        // something other than the save dialog.
        saveDialog = fd && fd->acceptMode() == QFileDialog::AcceptSave;
        if (fd)
            fd->selectFile(tmp->filePath(QStringLiteral("run1.csv")));
        return int(QDialog::Accepted);
    });
    prompts.press(QMessageBox::StandardButton(answer));
    press(dialog, "btn_exportConnectivityMatrix");

    QVERIFY(saveDialog);
    // The save dialog comes first and the question, if there is one, second, at index 1.
    QCOMPARE(prompts.seen().size(), asked ? 2 : 1);
    if (asked) {
        QCOMPARE(prompts.seen().at(1).className, QStringLiteral("QMessageBox"));
        // The question must name the files that would be replaced, as full paths with the
        // platform's separators, and must leave out the new one.
        for (const QString &name : existing)
            QVERIFY(prompts.seen().at(1).text.contains(QDir::toNativeSeparators(tmp->filePath(name))));
        QVERIFY(!prompts.seen().at(1).text.contains(QStringLiteral("run1_0_Rest.csv")));
    }
    // Nothing is written unless all of it may be.
    QCOMPARE(QFileInfo::exists(tmp->filePath(QStringLiteral("run1_0_Rest.csv"))), replaced);
    QCOMPARE(readCsv(tmp->filePath(QStringLiteral("run1_1_Task.csv"))).rows() == 3, replaced);
}

QTEST_MAIN(TestDataExport)
#include "tst_dataexport.moc"
