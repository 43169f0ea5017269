// A day's work kept: the main dialog asks before it closes with results
// open, and a workspace saved, the plug-in closed and the workspace opened
// again gives the same subjects, profiles, matrices, filters, node choices
// and windows; files changed or gone since are named and the rest loads.

#include <QAbstractButton>

#include "support/maindialogfixture.h"

#include "data/subject.h"
#include "data/subjectsmodel.h"
#include "dialog/datatab.h"

#include <corvana/writers.h>
#include "engine/connectivityobject.h"
#include "results/connectivityobjectui.h"

#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <cstring>

namespace {

// The value depends only on the arguments, so each test writes the same volumes. The sine's
// frequency grows with k and the drift 0.05 * k * t is absent for k = 0, so the series differ in
// shape. With phase 0, k 0 and t 0 it gives sin(0.37), about 0.36. computeTwo uses phase 0 for A
// and phase 1 for B to tell the two runs apart.
float voxelValue(int phase, int k, int t)
{
    return float(std::sin(0.37 * (k + 1) * (t + 1) + k + phase) + 0.05 * k * t - 0.3 * phase * (k % 3));
}

// Three regions of two, five and one voxels, without overlap. Their number must match the three
// flags that savedClosedAndOpenedAgain gives to setIncludedNodes.
const QVector<QVector<int>> ThreeRegions{{0, 1}, {2, 3, 4, 5, 6}, {7}};

// The same values, NaN included, bit for bit.
bool identical(const QVector<Eigen::MatrixXf> &a, const QVector<Eigen::MatrixXf> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        // The shapes go first because the byte count comes from a alone, and because a 2 x 3 and a
        // 3 x 2 matrix hold equally many bytes. memcmp accepts two NaN of the same bits, where ==
        // would call them different.
        if (a.at(i).rows() != b.at(i).rows() || a.at(i).cols() != b.at(i).cols()
            || std::memcmp(a.at(i).data(), b.at(i).data(), sizeof(float) * size_t(a.at(i).size())) != 0)
            return false;
    }
    return true;
}

// One result as it stood before the dialog closed, copied into values so that the comparison after
// reopening needs no pointer from the earlier dialog.
struct Kept
{
    QString name;
    QVector<Eigen::MatrixXf> matrices;
    QVector<Eigen::MatrixXf> trees;
    core::ConnectionFilter filter;
    QVector<bool> included;
    core::Measure measure;
    // Follows from filter and included together, so it also shows that the restored choices still
    // lead to the same outcome.
    QVector<Eigen::MatrixXf> filtered;
};

} // namespace

// The fixture supplies the dialog, the scripted answers and the temporary folder. An answer is
// queued on script before the click or key press that brings up its window.
class TestWeftmapWorkspace : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bindHost()); }
    // Qt Test calls this before each test function and each data row, so no test sees the subjects
    // or results of another.
    void init() { QVERIFY(openDialog()); }
    // Runs after a failed test too, so a dialog left open by an early return is still closed.
    void cleanup() { closeDialog(); }

    void closingAsksWhileResultsAreOpen();
    void savedClosedAndOpenedAgain();
    void changedAndMissingFilesAreNamed();
    void aFileThatIsNoWorkspaceChangesNothing_data();
    void aFileThatIsNoWorkspaceChangesNothing();

private:
    // Subjects A (per interval, partial correlation) and B (whole run), computed.
    void computeTwo();
    QString path(const char *name) const { return dir->filePath(QLatin1String(name)); }
};

// Leaves two rows and two results, A at index 0 and B at index 1; the tests rely on that order.
// The protocol box is set while A is added and computed and clear while B is, which gives A one
// matrix per interval and B one for the whole run.
void TestWeftmapWorkspace::computeTwo()
{
    // Rest, Task and Rest again cover volumes 1 to 30 in three intervals of ten, hence the three
    // matrices expected of A after reopening.
    fixtures::writePrt(*dir, QStringLiteral("task.prt"), {{"Rest", {{1, 10}, {21, 30}}}, {"Task", {{11, 20}}}});
    boxrun::Box box;
    box.volumes = 30;
    // a.vtc names the protocol itself, which is why A's origin later reports it as autoloaded.
    box.linkedProtocol = QStringLiteral("task.prt");
    const QString a = writeRun(QStringLiteral("a.vtc"), box, [](int k, int t) { return voxelValue(0, k, t); });
    // The same box is used for both files, so the link has to go before b.vtc is written.
    box.linkedProtocol.clear();
    const QString b = writeRun(QStringLiteral("b.vtc"), box, [](int k, int t) { return voxelValue(1, k, t); });
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    addSubject(a, writeRegions(QStringLiteral("a.voi"), boxrun::Box(), ThreeRegions), QStringLiteral("A"));
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(false);
    addSubject(b, writeRegions(QStringLiteral("b.voi"), boxrun::Box(), ThreeRegions), QStringLiteral("B"));
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    selectProfile(QStringLiteral("A"));
    // Clicked while A's profile is selected, so the measure is A's; the workspace test looks for
    // it on subject 0.
    widget<QRadioButton>("rbtn_PartialCorrelation")->click();
    compute();
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(false);
    selectProfile(QStringLiteral("B"));
    compute();
    QCOMPARE(results().size(), 2);
}

void TestWeftmapWorkspace::closingAsksWhileResultsAreOpen()
{
    // Nothing to lose: Esc closes at once.
    QPointer<Weftmap> shown = dialog;
    // With this attribute on, closing would delete the dialog, and it could be neither checked nor
    // shown again below.
    shown->setAttribute(Qt::WA_DeleteOnClose, false);
    QTest::keyClick(shown, Qt::Key_Escape);
    QVERIFY(!shown->isVisible());
    QVERIFY(script->seen().isEmpty());
    shown->show();

    computeTwo();
    // seen() may already hold windows met while computing, so the question is counted relative to
    // this number.
    const int before = script->seen().size();
    script->press(QMessageBox::Cancel);
    QTest::keyClick(shown, Qt::Key_Escape);
    QVERIFY(shown->isVisible());
    QCOMPARE(script->seen().size(), before + 1);
    QCOMPARE(script->seen().last().title, QStringLiteral("Close Weftmap"));
    QVERIFY(script->seen().last().text.startsWith(QStringLiteral("2 result(s) are open.")));
    QCOMPARE(results().size(), 2);

    // The close button asks the same; a workspace that cannot be written keeps the dialog open.
    script->press(QMessageBox::Save);
    // The test creates no folder called nowhere, so the write fails. Three windows follow each
    // other: the question, the file dialog and the message with the reason, which Ok dismisses.
    script->selectFile(path("nowhere/work.json"));
    script->press(QMessageBox::Ok);
    click("btn_CloseDialog");
    QVERIFY(shown->isVisible());
    QVERIFY(script->seen().last().text.startsWith(QStringLiteral("The workspace was not saved: ")));

    // Discard is the one answer here that lets the dialog go with both results unsaved.
    script->press(QMessageBox::Discard);
    click("btn_CloseDialog");
    QVERIFY(!shown->isVisible());
}

void TestWeftmapWorkspace::savedClosedAndOpenedAgain()
{
    computeTwo();
    ConnectivityObject *a = results().at(0);
    ConnectivityObject *b = results().at(1);
    core::ConnectionFilter filter;
    filter.strongest = true;
    filter.percent = 40;
    b->setFilter(filter);
    // One flag per region, in region order: the middle one, with five voxels, is left out.
    b->setIncludedNodes({true, false, true});
    // B's run has a confounds table and its profile a high-pass filter.
    auto *table = widget<QTableView>("tbl_Subjects");
    QVERIFY(corvana::writeBytes(path("b_confounds.tsv"), "trans_x\tcsf\n0.1\t2\n0.2\t3\n"));
    script->selectFile(path("b_confounds.tsv"));
    qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(1, DataTab::ConfoundsColumn)))->click();
    // Set on the subject itself and not through a widget; what matters here is that the workspace
    // carries the value.
    qobject_cast<SubjectsModel *>(table->model())->subject(1).denoise().highPassHz = 0.01;
    // A's window stays open with its matrix browser; B's is closed.
    a->showUI();
    auto *visualize = ConnectivityObjectUI::dialogOf(a)->findChild<QPushButton *>(QStringLiteral("btn_PlotConnMtx"));
    QVERIFY(visualize);
    visualize->click();
    QCOMPARE(ConnectivityObjectUI::dialogOf(a)->openViews(), QStringList{QStringLiteral("matrix_browser")});
    // Taken after the filter and node choices above, so that filtered holds their effect and not
    // the full matrices.
    QVector<Kept> kept;
    for (const ConnectivityObject *r : results())
        kept.append({r->name(), r->matrices(), r->mstMatrices(), r->selection().filter(),
                     r->selection().includedNodes(), r->choice().measure, r->selection().filteredMatrices()});

    // Saved on the way out, as the question offers.
    const QString file = path("day.json");
    script->press(QMessageBox::Save);
    script->selectFile(file);
    click("btn_CloseDialog");
    QVERIFY(!dialog->isVisible());
    QVERIFY(QFile::exists(file));

    // The plug-in opened again: an empty Data tab, then the workspace.
    QVERIFY(reopenDialog());
    // Nothing is carried over by the program itself, so whatever appears below came from the file.
    QCOMPARE(results().size(), 0);
    // No button press is queued: with an empty Data tab there is nothing to replace. The check
    // after the click confirms that the file dialog was the last window, with no message after it.
    script->selectFile(file);
    click("btn_OpenWorkspace");
    QCOMPARE(script->seen().last().className, QStringLiteral("QFileDialog"));

    // Looked up again, since the earlier pointer belongs to the table of the dialog that was
    // closed.
    table = widget<QTableView>("tbl_Subjects");
    auto *model = qobject_cast<SubjectsModel *>(table->model());
    QCOMPARE(model->count(), 2);
    QCOMPARE(model->subject(1).confoundsPath(), path("b_confounds.tsv"));
    QCOMPARE(model->subject(1).denoise().highPassHz, 0.01);
    QCOMPARE(model->subject(0).name(), QStringLiteral("A"));
    QVERIFY(model->subject(0).loaded() && model->subject(1).loaded());
    QCOMPARE(model->subject(0).choice().measure, core::Measure::PartialCorrelation);
    QVERIFY(model->subject(0).computed());
    // The entry for all subjects, then A and B.
    QCOMPARE(widget<QComboBox>("cBox_connectivityProfile")->count(), 3);

    const QList<ConnectivityObject *> back = results();
    QCOMPARE(back.size(), 2);
    QCOMPARE(widget<QListWidget>("list_ConnObjs")->count(), 2);
    // kept was filled in the order of results(), so equal indices also prove that the order
    // survived.
    for (int i = 0; i < 2; ++i) {
        QCOMPARE(back.at(i)->name(), kept.at(i).name);
        QVERIFY(identical(back.at(i)->matrices(), kept.at(i).matrices));
        QVERIFY(identical(back.at(i)->mstMatrices(), kept.at(i).trees));
        QCOMPARE(back.at(i)->selection().filter(), kept.at(i).filter);
        QCOMPARE(back.at(i)->selection().includedNodes(), kept.at(i).included);
        QCOMPARE(back.at(i)->choice().measure, kept.at(i).measure);
        QVERIFY(identical(back.at(i)->selection().filteredMatrices(), kept.at(i).filtered));
    }
    QCOMPARE(back.at(0)->matrices().size(), 3); // one per interval
    // How A was made, for its Metadata tab: per interval, with the run's protocol.
    QVERIFY(back.at(0)->origin().known);
    QCOMPARE(back.at(0)->origin().protocolFile, QStringLiteral("task.prt"));
    QVERIFY(back.at(0)->origin().protocolAutoloaded);
    // A's window and its matrix browser are open again; B's window is not.
    ConnectivityObjectUI *window = ConnectivityObjectUI::dialogOf(back.at(0));
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->openViews(), QStringList{QStringLiteral("matrix_browser")});
    // No window exists for B at all, not merely a hidden one.
    QVERIFY(!ConnectivityObjectUI::dialogOf(back.at(1)));
    QVERIFY2(log().contains(QStringLiteral("Workspace ")), qPrintable(log()));
}

void TestWeftmapWorkspace::changedAndMissingFilesAreNamed()
{
    computeTwo();
    const QString file = path("day.json");
    script->selectFile(file);
    click("btn_SaveWorkspace");
    QVERIFY(QFile::exists(file));

    // A's regions change, B's run goes.
    {
        // The block ends the life of the QFile, which writes out and closes a.voi before the
        // workspace is opened.
        QFile voi(path("a.voi"));
        QVERIFY(voi.open(QIODevice::Append));
        // One extra newline makes the file differ from the saved state and still leaves its
        // regions readable, so A's row can load below.
        voi.write("\n");
    }
    QVERIFY(QFile::remove(path("b.vtc")));

    script->press(QMessageBox::Yes); // replace what is here
    script->selectFile(file);
    script->press(QMessageBox::Ok);
    click("btn_OpenWorkspace");
    // All three queued answers were used, so the question, the file dialog and the report each
    // appeared.
    QCOMPARE(script->pending(), 0);
    const QString text = script->seen().last().text;
    QVERIFY2(text.contains(QStringLiteral("A: %1 has changed since the workspace was saved.")
                               .arg(QDir::toNativeSeparators(path("a.voi")))),
             qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("B: %1 is missing.").arg(QDir::toNativeSeparators(path("b.vtc")))));
    QVERIFY(text.contains(QStringLiteral("A: its result was not restored")));
    // The rest loaded: both rows, A's files (as they are now), B's regions.
    auto *model = qobject_cast<SubjectsModel *>(widget<QTableView>("tbl_Subjects")->model());
    QCOMPARE(model->count(), 2);
    QVERIFY(model->subject(0).loaded());
    QCOMPARE(model->subject(1).voiPath(), path("b.voi"));
    QVERIFY(model->subject(1).vtcPath().isEmpty());
    // The results open before are gone as well, because Yes agreed to replace them, and neither
    // saved result could be restored.
    QVERIFY(results().isEmpty());
}

void TestWeftmapWorkspace::aFileThatIsNoWorkspaceChangesNothing_data()
{
    // Each row pairs the content of a file with a part of the reason that the message must give.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    QTest::newRow("not JSON") << QByteArray("subjects: none") << "not JSON";
    QTest::newRow("another JSON file") << QByteArray("{\"study\": 1}") << "not a Weftmap workspace";
    QTest::newRow("a newer version") << QByteArray("{\"format\": \"weftmap-workspace\", \"version\": 7}")
                                     << "version 7 of the workspace format; this Weftmap reads version 1 and older";
}

void TestWeftmapWorkspace::aFileThatIsNoWorkspaceChangesNothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Two results are open first, so that a failed opening has something to lose.
    computeTwo();
    QFile file(path("bad.json"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes the buffered bytes to disk, where the dialog will read them.
    file.close();
    // The question about replacing comes before the file is chosen, so even after Yes a file that
    // cannot be used must leave everything in place.
    script->press(QMessageBox::Yes);
    script->selectFile(file.fileName());
    script->press(QMessageBox::Ok);
    click("btn_OpenWorkspace");
    QVERIFY2(script->seen().last().text.contains(reason), qPrintable(script->seen().last().text));
    QVERIFY(script->seen().last().text.startsWith(QStringLiteral("The workspace was not opened: ")));
    QCOMPARE(results().size(), 2);
    QCOMPARE(qobject_cast<SubjectsModel *>(widget<QTableView>("tbl_Subjects")->model())->count(), 2);
}

QTEST_MAIN(TestWeftmapWorkspace)
#include "tst_weftmap_workspace.moc"
