// Where the file dialogs of a day's work open and what they suggest: beside
// the subject's run, else in the folder last chosen, with a file name made
// from what is saved.

#include "support/maindialogfixture.h"

#include "engine/connectivityobject.h"
#include "results/connectivityobjectui.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QtTest>

#include <cmath>

namespace {

// The file a file dialog offers as it opens: the folder it shows and the
// name in its name box.
struct Offer
{
    QString folder;
    QString file;
};

} // namespace

class TestWeftmapFileDialogs : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(bindHost()); }
    void init() { QVERIFY(openDialog(true)); }
    void cleanup() { closeDialog(); }

    void openBesideTheRunOrInTheLastFolder();

private:
    // Records what the next file dialog offers and cancels it.
    void recordNext(Offer *offer)
    {
        script->handle([offer](QDialog &d) {
            if (auto *fd = qobject_cast<QFileDialog *>(&d)) {
                offer->folder = fd->directory().absolutePath();
                const QStringList files = fd->selectedFiles();
                offer->file = files.isEmpty() ? QString() : files.first();
            }
            return int(QDialog::Rejected);
        });
    }
};

void TestWeftmapFileDialogs::openBesideTheRunOrInTheLastFolder()
{
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("sub-01")));
    QVERIFY(QDir(dir->path()).mkpath(QStringLiteral("elsewhere")));
    const QString run = writeRun(QStringLiteral("sub-01/run.vtc"), boxrun::Box(),
                                 [](int k, int t) { return float(std::sin(0.3 * (k + 1) * (t + 1)) + 0.1 * k); });
    const QString voi = writeRegions(QStringLiteral("sub-01/regions.voi"), boxrun::Box(), {{0, 1}, {2, 3, 4}, {5, 6, 7}});
    addSubject(run, voi, QStringLiteral("sub-01"));
    selectProfile(QStringLiteral("sub-01"));
    compute();
    QCOMPARE(results().size(), 1);
    const QString runFolder = dir->filePath(QStringLiteral("sub-01"));

    // The result's export: named after the subject, beside its run.
    ConnectivityObjectUI *window = ConnectivityObjectUI::dialogOf(results().first());
    QVERIFY(window);
    Offer offer;
    recordNext(&offer);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btn_exportConnectivityMatrix")), Qt::LeftButton);
    QCOMPARE(offer.folder, runFolder);
    QCOMPARE(offer.file, QDir(runFolder).filePath(QStringLiteral("sub-01.csv")));

    // A file chosen elsewhere makes that folder the last one.
    script->selectFile(dir->filePath(QStringLiteral("elsewhere/day.json")));
    click("btn_SaveWorkspace");
    QVERIFY(QFile::exists(dir->filePath(QStringLiteral("elsewhere/day.json"))));

    recordNext(&offer);
    click("btn_SaveWorkspace");
    QCOMPARE(offer.file, dir->filePath(QStringLiteral("elsewhere/workspace.json")));
    recordNext(&offer);
    click("btn_OpenWorkspace");
    QCOMPARE(offer.folder, dir->filePath(QStringLiteral("elsewhere")));
    recordNext(&offer);
    click("btn_grp_Participants");
    QCOMPARE(offer.folder, dir->filePath(QStringLiteral("elsewhere")));
    // A figure: named after the window it shows, in the last folder.
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btn_PlotConnMtx")), Qt::LeftButton);
    QDialog *browser = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->inherits("ViewMatrix") && w->isVisible())
            browser = qobject_cast<QDialog *>(w);
    }
    QVERIFY(browser);
    recordNext(&offer);
    QVERIFY(QMetaObject::invokeMethod(browser, "exportMatrixFigure"));
    QCOMPARE(offer.folder, dir->filePath(QStringLiteral("elsewhere")));
    QString title = browser->windowTitle();
    QVERIFY(!title.isEmpty());
    title.replace(QLatin1Char(':'), QLatin1Char('_')).replace(QLatin1Char('/'), QLatin1Char('_'));
    QCOMPARE(QFileInfo(offer.file).fileName(), title + QStringLiteral(".png"));

    // The run's folder still wins for its own export.
    recordNext(&offer);
    QTest::mouseClick(window->findChild<QPushButton *>(QStringLiteral("btn_exportConnectivityMatrix")), Qt::LeftButton);
    QCOMPARE(offer.folder, runFolder);
    QCOMPARE(script->pending(), 0);
}

QTEST_MAIN(TestWeftmapFileDialogs)
#include "tst_weftmap_filedialogs.moc"
