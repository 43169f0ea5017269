// The typical road through the real host and the real plug-in library, loaded
// from the plug-in folder as a user's host loads it, on the demo dataset.
// Everything is driven through the widgets a user sees.

#include "modalanswers.h"
#include "mainwindow.h"

#include <corvana/host.h>
#include <corvana/pluginregistry.h>
#include <corvana/formats.h>
#include <corvana/writers.h>

#include <QAbstractItemModel>
#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSvgRenderer>
#include <QTimer>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QSpinBox>
#include <QGraphicsView>
#include <QSlider>
#include <QGraphicsSimpleTextItem>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// Finds a visible top-level window by object name, and by accept when one is given, since several
// windows can share a name. Hidden windows are passed over, so one closed earlier is not taken for
// a new one. It returns null when nothing fits, which lets QTRY_VERIFY call it again until the
// window is up.
QWidget *topLevel(const QString &objectName, const std::function<bool(QWidget *)> &accept = {})
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == objectName && w->isVisible() && (!accept || accept(w)))
            return w;
    }
    return nullptr;
}

// Searches the whole tree below parent. A null parent or an unknown name gives null after a
// warning that names the widget, so the log tells which lookup came before a failure.
template<typename T>
T *child(QWidget *parent, const char *name)
{
    T *found = parent ? parent->findChild<T *>(QString::fromLatin1(name)) : nullptr;
    if (!found)
        qWarning("missing widget %s", name);
    return found;
}

// With WEFTMAP_SCREENSHOT_DIR set, each step leaves a picture of what the user
// sees there (scripts/screenshots.sh runs this test under Xvfb for the docs).
void snap(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("WEFTMAP_SCREENSHOT_DIR");
    if (dir.isEmpty() || !window)
        return;
    QDir().mkpath(dir);
    // Lets pending layout and paint events run, so that the picture shows the state after the last
    // step.
    QCoreApplication::processEvents();
    window->grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// Reads a CSV matrix written by the plug-in.
QVector<QVector<double>> readCsv(const QString &path)
{
    // Rows keep the length they have in the file; callers check the size themselves. An unreadable
    // file gives no rows, which those size checks then report.
    QVector<QVector<double>> rows;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        QVector<double> row;
        for (const QString &cell : line.split(QLatin1Char(',')))
            row << cell.trimmed().toDouble();
        rows << row;
    }
    return rows;
}

// What distinguishes one demo subject: where its files lie, how its protocol arrives and which
// regions are its seeds.
struct SubjectFiles
{
    QString name;
    QString folder;
    // True when the protocol is picked by hand; otherwise the table is expected to show it as
    // autoloaded once the VTC is chosen.
    bool choosePrt;
    QStringList seeds; // empty: all regions
};

} // namespace

// The test functions form one session and run in the order of their declaration. Each builds on
// what the earlier ones left in the dialog, and on resultWindows, where 0, 1 and 2 are sub-01,
// sub-02 and sub-03. Moving or dropping a step therefore affects those after it.
class TestEndToEnd : public QObject
{
    Q_OBJECT

private:
    // Holds the demo dataset and the exported files, and is removed together with this object.
    QTemporaryDir work;
    QString demo;
    corvana::Host &host = corvana::Host::instance();
    // Declared before hostWindow and therefore destroyed after it, which matters because the
    // window is given the registry's address.
    corvana::PluginRegistry registry;
    std::unique_ptr<MainWindow> hostWindow;
    // Polls with a timer, so it also acts while a modal window keeps a click from returning.
    ModalAnswers answers;
    // Becomes null if the dialog is deleted, which cleanupTestCase checks before closing it.
    QPointer<QWidget> dialog;
    QList<QPointer<QWidget>> resultWindows; // in computation order

    // The results dialog that a computation has just opened, if it is up yet.
    QWidget *newResultWindow() const
    {
        // A window counts as new until it is in resultWindows. Each one found has to be appended
        // before the next computation, or the search could return it again.
        return topLevel(QStringLiteral("ConnectivityObjectUI"), [this](QWidget *w) {
            for (const auto &known : resultWindows)
                if (known == w)
                    return false;
            return true;
        });
    }

    // Three different roads: sub-01 has an autoloaded protocol and six seeds, sub-02 a protocol
    // chosen by hand and four seeds, and sub-03 keeps all its regions and is computed without the
    // protocol. The order of the seeds fixes the matrix indices used further down.
    const QList<SubjectFiles> subjects{
        {QStringLiteral("sub-01"), QStringLiteral("sub-01"), false,
         {QStringLiteral("L-M1"), QStringLiteral("R-M1"), QStringLiteral("L-V1"), QStringLiteral("R-V1"),
          QStringLiteral("PCC"), QStringLiteral("mPFC")}},
        {QStringLiteral("sub-02"), QStringLiteral("sub-02"), true,
         {QStringLiteral("L-M1"), QStringLiteral("R-M1"), QStringLiteral("PCC"), QStringLiteral("mPFC")}},
        {QStringLiteral("sub-03"), QStringLiteral("sub-03"), false, {}},
    };

    QString file(const SubjectFiles &s, const char *name) const
    {
        return demo + QLatin1Char('/') + s.folder + QLatin1Char('/') + QLatin1String(name);
    }

    QTableView *table() const { return child<QTableView>(dialog, "tbl_Subjects"); }

    QWidget *cell(int row, int column) const
    {
        return table()->indexWidget(table()->model()->index(row, column));
    }

    // The steps for the windows that button opens must be queued before this call. The click may
    // not return until they are answered. Then the queue has to run empty, so a window that never
    // came shows as a timeout, and one that was of the wrong kind or had no step fails through the
    // two lists.
    void clickAndAnswer(QAbstractButton *button)
    {
        QVERIFY(button);
        QVERIFY(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(answers.done(), 20000);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(QLatin1Char(','))));
        QVERIFY2(answers.unanswered.isEmpty(), qPrintable(answers.unanswered.join(QLatin1Char(','))));
    }

    void selectProfile(const QString &name)
    {
        auto *profiles = child<QComboBox>(dialog, "cBox_connectivityProfile");
        const int index = profiles->findText(name);
        // Index 0 is the entry "All" and -1 means not found, so a subject's profile is above 0.
        QVERIFY2(index > 0, qPrintable(name));
        profiles->setCurrentIndex(index);
    }

    void setUseProtocol(bool on)
    {
        // The dialog stays on its first tab afterwards; a caller that works on another tab has to
        // switch back.
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(0);
        auto *use = child<QCheckBox>(dialog, "cbox_UseProtocol");
        // A click toggles the box, so it is made only when the state differs from the one asked
        // for.
        if (use->isChecked() != on)
            QTest::mouseClick(use, Qt::LeftButton);
        QCOMPARE(use->isChecked(), on);
    }

    // As a user does: the tab first, then its buttons.
    void showTab(QWidget *window, const char *tab)
    {
        child<QTabWidget>(window, "tabWidget")->setCurrentWidget(child<QWidget>(window, tab));
    }
    void showDataTab(QWidget *window) { showTab(window, "tab"); }

    // The path chosen is only a base when the result has several intervals: sub01.csv leads to
    // files matching sub01_*.csv, while the whole-run result of sub-03 is written to sub03.csv
    // itself.
    void exportMatrices(QWidget *window, const QString &base)
    {
        showDataTab(window);
        answers.chooseFile(base + QStringLiteral(".csv"));
        clickAndAnswer(child<QPushButton>(window, "btn_exportConnectivityMatrix"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(work.isValid());
        demo = work.filePath(QStringLiteral("demo"));
        QString error;
        QVERIFY2(corvana::writeDemoDataset(demo, &error), qPrintable(error));
        // The host is one instance shared by the whole process, so it is reset before any
        // documents are opened.
        host.reset();
        hostWindow = std::make_unique<MainWindow>(host);
        // Opened in the order of subjects, so that documentId(row) is the anatomy belonging to
        // that row of the table.
        for (const SubjectFiles &s : subjects)
            QVERIFY(host.openDocument(file(s, "anat.vmr")));
        QVERIFY(registry.scan(QStringLiteral(WEFTMAP_PLUGIN_DIR)) >= 1);
        QVERIFY(registry.contains(QStringLiteral("Weftmap")));
        hostWindow->setPlugins(&registry);
        hostWindow->resize(1100, 800);
        hostWindow->show();
        // The window has to be on the screen before its menu is used and its picture taken.
        QVERIFY(QTest::qWaitForWindowExposed(hostWindow.get()));

        // The user starts the plug-in from the host's Plugins menu.
        QAction *start = nullptr;
        // Menu texts can carry an ampersand that marks the shortcut letter. It is removed from the
        // copy that text() returns, so the action keeps its own.
        for (QAction *action : hostWindow->menuBar()->findChildren<QAction *>())
            if (action->text().remove(QLatin1Char('&')) == QStringLiteral("Weftmap"))
                start = action;
        QVERIFY(start);
        start->trigger();
        // The whole line is compared, including the line break and the space at its start.
        QVERIFY(host.logLines().contains(QStringLiteral("\n Starting Weftmap Plugin , using Tessela")));
        QVERIFY(host.logLines().contains(QStringLiteral("Executing plugin...")));
        // Looked up directly and without waiting: the dialog must be visible by the time the
        // action has returned.
        dialog = topLevel(QStringLiteral("Weftmap"));
        QVERIFY(dialog);
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Weftmap Plugin"));
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        snap(hostWindow.get(), QStringLiteral("1-host"));
    }

    void addsAndCompletesThreeSubjects()
    {
        setUseProtocol(true);
        auto *add = child<QPushButton>(dialog, "btn_AddSubject");
        for (int i = 0; i < subjects.size(); ++i)
            QTest::mouseClick(add, Qt::LeftButton);
        QCOMPARE(child<QLabel>(dialog, "lbl_SubjectsCounter")->text(), QStringLiteral("3"));

        for (int row = 0; row < subjects.size(); ++row) {
            const SubjectFiles &s = subjects[row];
            QAbstractItemModel *model = table()->model();
            // Goes through the model with the edit role, as the table's own editor does when a
            // name is typed.
            QVERIFY(model->setData(model->index(row, 0), s.name, Qt::EditRole));

            auto *vmr = qobject_cast<QComboBox *>(cell(row, 1));
            QVERIFY(vmr);
            // One entry ahead of the documents and then one for each of the three that are open.
            QCOMPARE(vmr->count(), 1 + subjects.size());
            const int id = host.documentId(row);
            const int item = vmr->findData(id);
            // findData gives -1 for an unknown id, and entry 0 stands for no document, so neither
            // may be the match.
            QVERIFY(item > 0);
            vmr->setCurrentIndex(item);

            // The VTC comes before any look at the protocol button, whose text depends on whether
            // the run brought a protocol along. The columns are 1 for the VMR, 2 for the VTC, 3
            // for the VOI and 4 for the PRT.
            answers.chooseFile(file(s, "func.vtc"));
            clickAndAnswer(qobject_cast<QAbstractButton *>(cell(row, 2)));
            auto *prt = qobject_cast<QPushButton *>(cell(row, 4));
            QCOMPARE(prt->text(), s.choosePrt ? QStringLiteral("select") : QStringLiteral("ok - autoloaded"));

            answers.chooseFile(file(s, "regions.voi"));
            clickAndAnswer(qobject_cast<QAbstractButton *>(cell(row, 3)));
            if (s.choosePrt) {
                answers.chooseFile(file(s, "task.prt"));
                clickAndAnswer(prt);
                // The button shows only the last folder and the file name, here sub-02/task.prt;
                // the full path is in the tool tip.
                QCOMPARE(prt->text(), QFileInfo(file(s, "task.prt")).dir().dirName() + QStringLiteral("/task.prt"));
                QCOMPARE(prt->toolTip(), QDir::toNativeSeparators(file(s, "task.prt")));
            }
            // Once the subject is loaded, its VTC can no longer be exchanged.
            QVERIFY(!cell(row, 2)->isEnabled());
            QVERIFY(host.logLines().contains(
                QStringLiteral("\n** Loading subject data: %1...").arg(s.name)));
        }
        // Seven dialogs: two for sub-01, three for sub-02 with its PRT, and two for sub-03. The
        // order also proves that no dialog came up for a protocol that was autoloaded.
        QCOMPARE(answers.captions, (QStringList{QStringLiteral("Select VTC"), QStringLiteral("Select VOI"),
                                                QStringLiteral("Select VTC"), QStringLiteral("Select VOI"),
                                                QStringLiteral("Select PRT"), QStringLiteral("Select VTC"),
                                                QStringLiteral("Select VOI")}));
        QVERIFY(child<QWidget>(dialog, "tab_Connectivity")->isEnabled());
        snap(dialog, QStringLiteral("2-data-tab"));
        auto *profiles = child<QComboBox>(dialog, "cBox_connectivityProfile");
        // The entry "All" and the three subjects.
        QCOMPARE(profiles->count(), 4);
        QCOMPARE(profiles->itemText(0), QStringLiteral("All"));
        // No "Host> " complaint: the demo's regions all lie inside the VTC box.
        for (const QString &line : host.logLines())
            QVERIFY2(!line.startsWith(QStringLiteral("Plugin>")), qPrintable(line));
    }

    void choosesSeedsAndComputes()
    {
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(1);
        for (const SubjectFiles &s : subjects) {
            // sub-03 alone is computed without the protocol, which gives it a single matrix over
            // the whole run.
            setUseProtocol(s.name != QStringLiteral("sub-03"));
            // setUseProtocol has just switched to the first tab.
            child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(1);
            selectProfile(s.name);
            if (!s.seeds.isEmpty()) {
                // The step refers to s by reference. That holds because clickAndAnswer waits for
                // it within the same pass of the loop.
                answers.then([&](QWidget *modal) {
                    auto *list = modal->findChild<QListWidget *>();
                    // Each item is set either way, so a selection the list opened with cannot add
                    // a region.
                    for (int i = 0; i < list->count(); ++i)
                        list->item(i)->setSelected(s.seeds.contains(list->item(i)->text()));
                    auto *buttons = modal->findChild<QDialogButtonBox *>();
                    QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
                    // A QVERIFY would only leave the lambda. The trouble is put into unexpected
                    // instead, which clickAndAnswer checks after the click.
                    if (ok->isEnabled())
                        ok->click();
                    else
                        answers.unexpected << QStringLiteral("OK disabled");
                });
                clickAndAnswer(child<QPushButton>(dialog, "btn_ConfigureVOIs"));
            }
            if (s.name == QStringLiteral("sub-01"))
                snap(dialog, QStringLiteral("3-connectivity-tab"));
            auto *results = child<QListWidget>(dialog, "list_ConnObjs");
            // The new result is appended, so its index in the list is the count from before the
            // click.
            const int before = results->count();
            auto *compute = child<QPushButton>(dialog, "btn_Compute");
            QCOMPARE(compute->text(), QStringLiteral("Compute"));
            QTest::mouseClick(compute, Qt::LeftButton);
            QTRY_COMPARE_WITH_TIMEOUT(results->count(), before + 1, 30000);
            QCOMPARE(results->item(before)->text(), s.name);
            // With the result present, the same profile offers nothing further to compute.
            QVERIFY(!compute->isEnabled());

            QWidget *window = nullptr;
            QTRY_VERIFY((window = newResultWindow()));
            // Recorded at once, so that newResultWindow skips this one for the next subject.
            resultWindows << window;
            QVERIFY(child<QLabel>(window, "lbl_VTC_filename")->text().contains(s.folder));
        }
        QVERIFY(child<QWidget>(dialog, "tab_Graphs")->isEnabled());
        snap(resultWindows[0], QStringLiteral("5-results-dialog"));
    }

    void intervalMatricesFollowTheGroundTruth()
    {
        // sub-01 per interval with six seeds: L-M1, R-M1, L-V1, R-V1, PCC, mPFC.
        exportMatrices(resultWindows[0], work.filePath(QStringLiteral("sub01")));
        // One file per interval. The pattern leaves out the files of other exports in the same
        // folder.
        QStringList files = QDir(work.path()).entryList({QStringLiteral("sub01_*.csv")}, QDir::Files);
        QVERIFY(files.size() > 10);
        QMap<QString, QVector<double>> pairs; // condition -> M1, V1, default-mode pair values
        QMap<QString, int> counted;
        for (const QString &name : files) {
            // Takes everything from the third part of the name on and cuts off ".csv": a name like
            // sub01_2_Motor.csv gives Motor. A condition that itself contains an underscore would
            // stay whole.
            const QString condition = name.section(QLatin1Char('_'), 2).chopped(4);
            const auto m = readCsv(work.filePath(name));
            QCOMPARE(m.size(), 6);
            if (condition == QStringLiteral("Cue"))
                continue; // single volumes: no correlation exists
            QVector<double> &sum = pairs[condition];
            // The first file of a condition gets three zeros to add to; for later files the size
            // is already right and the sums stay.
            sum.resize(3);
            // The indices follow the seed order of sub-01: 0 and 1 are the M1 pair, 2 and 3 the V1
            // pair, 4 and 5 are PCC and mPFC.
            sum[0] += m[0][1];
            sum[1] += m[2][3];
            sum[2] += m[4][5];
            counted[condition] += 1;
            for (int i = 0; i < 6; ++i)
                QCOMPARE(m[i][i], 0.0); // the library's treatment clears self-connections
        }
        // These counts come before the means, because mean divides by them and a missing condition
        // would have a count of zero.
        QCOMPARE(counted.value(QStringLiteral("Motor")), 3);
        QCOMPARE(counted.value(QStringLiteral("Visual")), 3);
        QCOMPARE(counted.value(QStringLiteral("Rest")), 6);
        auto mean = [&](const QString &c, int k) { return pairs[c][k] / counted[c]; };
        QVERIFY(mean(QStringLiteral("Motor"), 0) > 0.8);
        // The margin asks for a clear difference: with a mean of 0.85 in Motor, Rest has to stay
        // below 0.55.
        QVERIFY(mean(QStringLiteral("Motor"), 0) > mean(QStringLiteral("Rest"), 0) + 0.3);
        QVERIFY(mean(QStringLiteral("Visual"), 1) > mean(QStringLiteral("Rest"), 1) + 0.3);
        QVERIFY(mean(QStringLiteral("Rest"), 2) > mean(QStringLiteral("Motor"), 2) + 0.3);
    }

    void wholeRunResultCoversAllRegions()
    {
        // The third window is sub-03, which has no seed selection and no intervals, so the export
        // is one file without a suffix.
        exportMatrices(resultWindows[2], work.filePath(QStringLiteral("sub03")));
        const auto m = readCsv(work.filePath(QStringLiteral("sub03.csv")));
        QCOMPARE(m.size(), 9); // eight regions and the empty one
        for (const auto &row : m)
            QCOMPARE(row.size(), 9);
        // The empty region's time course is constant: no correlation.
        QVERIFY(std::isnan(m[8][0]));
        QVERIFY(m[0][1] > 0.2); // the M1 pair over the whole run
    }

    void exportsTimeSeriesPerRegion()
    {
        showDataTab(resultWindows[1]);
        // The name chosen is a base here too: the region's name is added, so ts02.csv leads to
        // ts02_L-M1.csv.
        answers.chooseFile(work.filePath(QStringLiteral("ts02.csv")));
        clickAndAnswer(child<QPushButton>(resultWindows[1], "btn_exportFMRITS"));
        const auto m1 = readCsv(work.filePath(QStringLiteral("ts02_L-M1.csv")));
        // One row per voxel and one column per volume.
        QCOMPARE(m1.size(), 1419); // voxels of L-M1
        QCOMPARE(m1.first().size(), 240); // volumes
        const auto empty = readCsv(work.filePath(QStringLiteral("ts02_Empty (empty).csv")));
        // A region without voxels in the run still gets its file, with a single row.
        QCOMPARE(empty.size(), 1);
    }

    void matrixBrowserStepsThroughIntervals()
    {
        QWidget *results = resultWindows[0];
        showTab(results, "tab_Visualization");
        QTest::mouseClick(child<QPushButton>(results, "btn_PlotConnMtx"), Qt::LeftButton);
        QWidget *browser = nullptr;
        // The assignment is part of the polled expression, so browser holds the window as soon as
        // one is found.
        QTRY_VERIFY((browser = topLevel(QStringLiteral("ViewMatrix"))));
        QCOMPARE(browser->windowTitle(), QStringLiteral("Browse Connectivity Map: sub-01, correlation, 1: Rest"));
        auto *table = child<QTableView>(browser, "tableMatrix");
        QCOMPARE(table->model()->rowCount(), 6);
        QCOMPARE(table->model()->columnCount(), 6);

        // One clickable caption per interval, numbered; a trigger (Cue, one
        // volume) has no matrix, and the browser says why in the table's place.
        QList<QLabel *> rows;
        // The captions are recognised by their dynamic property "row"; labels without text belong
        // to no interval.
        for (QLabel *label : browser->findChildren<QLabel *>())
            if (label->property("row").isValid() && !label->text().isEmpty())
                rows << label;
        // Sorted by the property, so that the first label is the first interval whatever order
        // findChildren returns.
        std::sort(rows.begin(), rows.end(),
                  [](QLabel *a, QLabel *b) { return a->property("row").toInt() < b->property("row").toInt(); });
        QVERIFY(rows.size() >= 12);
        QStringList seen;
        for (QLabel *label : rows) {
            // Cells are painted by value colour; a different matrix shows other colours.
            auto colours = [&] {
                // Joins the background colours of all cells, row by row, into one text that serves
                // as the matrix's fingerprint. A model without rows gives an empty text, which is
                // what a trigger must show.
                QString text;
                for (int r = 0; r < table->model()->rowCount(); ++r)
                    for (int c = 0; c < table->model()->columnCount(); ++c)
                        text += table->model()->index(r, c).data(Qt::BackgroundRole).value<QColor>().name();
                return text;
            };
            QTest::mouseClick(label, Qt::LeftButton);
            const QString after = colours();
            QVERIFY(label->property("current").toBool());
            // The caption that was clicked also ends the window title, so both name the same
            // interval.
            QVERIFY2(browser->windowTitle().endsWith(label->text()), qPrintable(browser->windowTitle()));
            auto *notice = child<QLabel>(browser, "lbl_EmptyMatrix");
            if (label->text().contains(QStringLiteral("(trigger)"))) {
                QVERIFY(after.isEmpty());
                QVERIFY(notice->isVisible());
                QVERIFY2(notice->text().contains(QStringLiteral("fewer than 3 volumes")), qPrintable(notice->text()));
                // Only the first trigger is pictured, since the others look alike.
                if (!seen.contains(QStringLiteral("trigger")))
                    snap(browser, QStringLiteral("6b-matrix-browser-trigger"));
                seen << QStringLiteral("trigger");
                continue;
            }
            QVERIFY(!notice->isVisible());
            // Filled with the fingerprint of each interval that has a matrix, repeats included
            // until the end.
            seen << after;
        }
        // The last interval is a rest one; back to one with a matrix for the picture.
        QTest::mouseClick(rows.first(), Qt::LeftButton);
        snap(browser, QStringLiteral("6-matrix-browser"));
        seen.removeDuplicates();
        // The triggers together leave one entry, so more than five means at least five different
        // matrices.
        QVERIFY(seen.size() > 5); // the intervals hold different matrices
        // A closed browser is skipped by topLevel, so the next step finds the one it opens itself.
        browser->close();
        QVERIFY(!browser->isVisible());
    }

    void filterNodesAndHistogram()
    {
        QWidget *results = resultWindows[0];
        auto *tabs = child<QTabWidget>(results, "tabWidget");

        // The strongest 30 % of each interval's connections, typed as a person does.
        tabs->setCurrentWidget(child<QWidget>(results, "tab_Filter"));
        child<QGroupBox>(results, "groupBox_2")->setChecked(true);
        auto *percent = child<QSpinBox>(results, "sBox_FilterPerc_Perc");
        auto *typed = percent->findChild<QLineEdit *>();
        QVERIFY(typed);
        // The old number is selected first, so the digits replace it and are not added to it.
        // Return then commits the value.
        percent->setFocus();
        typed->selectAll();
        QTest::keyClicks(typed, QStringLiteral("30"));
        QTest::keyClick(typed, Qt::Key_Return);
        QCOMPARE(percent->value(), 30);
        auto *summary = child<QLabel>(results, "lbl_FilterSummary");
        // Six nodes have 6 * 5 / 2 = 15 connections, each pair counted once.
        QVERIFY2(summary->text().contains(QStringLiteral("of 15 connections")), qPrintable(summary->text()));
        snap(results, QStringLiteral("9-filter-tab"));

        // R-V1 left out.
        tabs->setCurrentWidget(child<QWidget>(results, "tab_Nodes"));
        auto *nodes = child<QTableView>(results, "tblView_Nodes");
        // Row 3 is the fourth seed. Column 0 holds the name and column 1 the check box.
        QCOMPARE(nodes->model()->rowCount(), 6);
        QCOMPARE(nodes->model()->index(3, 0).data().toString(), QStringLiteral("R-V1"));
        auto *rv1 = qobject_cast<QCheckBox *>(nodes->indexWidget(nodes->model()->index(3, 1)));
        QVERIFY(rv1);
        QTest::mouseClick(rv1, Qt::LeftButton);
        QVERIFY(!rv1->isChecked());
        snap(results, QStringLiteral("10-nodes-tab"));

        // The browser shows the filtered matrix of the five others, and its histogram.
        showTab(results, "tab_Visualization");
        QTest::mouseClick(child<QPushButton>(results, "btn_PlotConnMtx"), Qt::LeftButton);
        QWidget *browser = nullptr;
        QTRY_VERIFY((browser = topLevel(QStringLiteral("ViewMatrix"))));
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        QVERIFY(browser->windowTitle().contains(QStringLiteral("(filtered: strongest 30 %; 5 of 6 nodes)")));
        // Five of the six nodes are left, so the matrix itself shrinks; the node is not just
        // blanked out.
        QCOMPARE(child<QTableView>(browser, "tableMatrix")->model()->rowCount(), 5);
        auto *histogram = child<QtCharts::QChartView>(browser, "histogram");
        QVERIFY(histogram && histogram->isVisible());
        QtCharts::QBarSeries *bars = nullptr;
        // The chart may hold other series as well, so the bars are picked by their type.
        for (QtCharts::QAbstractSeries *series : histogram->chart()->series())
            if (auto *b = qobject_cast<QtCharts::QBarSeries *>(series))
                bars = b;
        QVERIFY(bars);
        // The tallest bar, pointed at.
        const QtCharts::QBarSet *set = bars->barSets().first();
        // On a tie the first of the tallest bars stays, since only a larger value replaces it.
        int tallest = 0;
        for (int i = 0; i < set->count(); ++i)
            if (set->at(i) > set->at(tallest))
                tallest = i;
        // Bar i is centred on x = i, and half its height lies well inside it. The point goes from
        // series values to the chart, then to the scene, and last to the viewport, where mouse
        // positions count.
        const QPointF inChart = histogram->chart()->mapToPosition(QPointF(tallest, set->at(tallest) / 2), bars);
        const QPoint at = histogram->mapFromScene(histogram->chart()->mapToScene(inChart));
        for (const QPoint p : {at - QPoint(1, 1), at}) {
            // What the window system delivers for a pointer moving without buttons.
            QMouseEvent move(QEvent::MouseMove, p, histogram->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            QApplication::sendEvent(histogram->viewport(), &move);
        }
        auto *readOut = child<QLabel>(browser, "lbl_Hist");
        // The read-out is polled, since it may follow the pointer with a delay.
        QTRY_VERIFY2(readOut->text().contains(QStringLiteral("values")), qPrintable(readOut->text()));
        snap(browser, QStringLiteral("11-histogram"));
        browser->close();

        // Back to every node and connection for the steps that follow.
        tabs->setCurrentWidget(child<QWidget>(results, "tab_Nodes"));
        // circularPlotStepsAndHovers uses the same result and counts on edges of the full matrix,
        // so both the node and the filter are put back.
        QTest::mouseClick(child<QPushButton>(results, "btn_ShowAllNodes"), Qt::LeftButton);
        child<QGroupBox>(results, "groupBox_2")->setChecked(false);
        QVERIFY(summary->text().startsWith(QStringLiteral("No filter")));
        tabs->setCurrentIndex(0);
    }

    void circularPlotStepsAndHovers()
    {
        QWidget *results = resultWindows[0];
        showTab(results, "tab_Visualization");
        QTest::mouseClick(child<QPushButton>(results, "btn_CircularPlotConnMtx"), Qt::LeftButton);
        QWidget *window = nullptr;
        QTRY_VERIFY((window = topLevel(QStringLiteral("CircularPlotWindow"))));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *view = child<QGraphicsView>(window, "circularPlotWidget");
        auto *slider = child<QSlider>(window, "hSlider_Conditions");
        QVERIFY(slider->isVisible());
        // Without a second position there would be no interval to step to.
        QVERIFY(slider->maximum() > slider->minimum());

        // The texts on the plot: the trigger caption, the value read-out, the node labels.
        auto shownText = [&](const QString &prefix) {
            // Collects the visible simple texts that start with prefix; an empty prefix collects
            // all of them. The cast is sound because type() has already been compared.
            QStringList found;
            for (QGraphicsItem *item : view->scene()->items())
                if (item->type() == QGraphicsSimpleTextItem::Type && item->isVisible()) {
                    const QString text = static_cast<QGraphicsSimpleTextItem *>(item)->text();
                    if (text.startsWith(prefix))
                        found << text;
                }
            return found;
        };
        // Brought to one pixel format, so that two pictures can be compared as a whole.
        auto picture = [&] { return view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32); };
        // A rectangle in the centre, a quarter of the view wide and high: 800 by 600 pixels give
        // 200 by 150, starting at 300 and 225. It lies inside the ring of nodes, where only edges
        // should darken the background.
        const QRect disc = QRect(QPoint(0, 0), view->viewport()->size() / 4).translated(view->viewport()->width() * 3 / 8,
                                                                                    view->viewport()->height() * 3 / 8);
        // The average grey from 0 for black to 255 for white; an empty middle would stay near 255.
        auto meanGray = [&](const QImage &image) {
            double sum = 0;
            for (int y = disc.top(); y <= disc.bottom(); ++y)
                for (int x = disc.left(); x <= disc.right(); ++x)
                    sum += qGray(image.pixel(x, y));
            return sum / (disc.width() * disc.height());
        };
        const double firstGray = meanGray(picture());
        QVERIFY(firstGray < 250.0); // edges drawn across the middle

        // Step the way a drag ends: the second interval is a Cue trigger, shown as its caption.
        slider->setSliderDown(true);
        slider->setValue(slider->minimum() + 1);
        // Setting the slider down and up emits sliderPressed and sliderReleased, which setValue
        // alone does not do. The sequence therefore also works for a plot that waits for the
        // release.
        slider->setSliderDown(false);
        QTRY_COMPARE(shownText(QStringLiteral("Trigger")), QStringList{QStringLiteral("Trigger \"Cue\"")});
        slider->setSliderDown(true);
        slider->setValue(slider->minimum() + 2);
        slider->setSliderDown(false);
        // The third interval has a matrix again, so the caption has to go.
        QTRY_VERIFY(shownText(QStringLiteral("Trigger")).isEmpty());

        // Hover a point where an edge is drawn: its value shows, the others fade, and come back on leaving.
        const QImage rest = picture();
        // A negative x means not found yet and keeps both loops going; they stop at the first
        // pixel darker than 200, searching from the top left.
        QPoint at(-1, -1);
        for (int y = disc.top(); y <= disc.bottom() && at.x() < 0; ++y)
            for (int x = disc.left(); x <= disc.right() && at.x() < 0; ++x)
                if (qGray(rest.pixel(x, y)) < 200)
                    at = QPoint(x, y);
        QVERIFY(at.x() >= 0);
        auto moveTo = [&](QPoint p) {
            // What the window system delivers for a pointer moving without buttons.
            QMouseEvent move(QEvent::MouseMove, p, view->viewport()->mapToGlobal(p), Qt::NoButton,
                             Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(view->viewport(), &move);
        };
        // The hovered edge's box: "L-M1 \u2013 R-M1: 0.52", the pair of the seeds' names and the value.
        auto valueShown = [&] {
            for (const QString &text : shownText(QString())) {
                // The last colon is used, so a name containing one does no harm. In the sample
                // above the rest is 0.52, which reads as a number. Without a colon the index is -1
                // and the text is rejected, and the dash keeps captions and node labels from
                // counting.
                const int colon = text.lastIndexOf(QStringLiteral(": "));
                bool number = false;
                text.mid(colon + 2).toDouble(&number);
                if (colon > 0 && number && text.contains(QStringLiteral(" \u2013 ")))
                    return true;
            }
            return false;
        };
        // First one pixel aside and then on the edge, so that the second event is a real movement.
        moveTo(at - QPoint(1, 1));
        moveTo(at);
        QTRY_VERIFY(valueShown());
        // Faded: many pixels lighter than before.
        auto lighter = [&](const QImage &now) {
            // Counts the pixels more than five grey levels lighter than in the picture at rest;
            // the threshold keeps tiny differences out. Both pictures have the same size because
            // the window is not resized in between.
            int count = 0;
            for (int y = 0; y < now.height(); ++y)
                for (int x = 0; x < now.width(); ++x)
                    count += qGray(now.pixel(x, y)) > qGray(rest.pixel(x, y)) + 5;
            return count;
        };
        QTRY_VERIFY(lighter(picture()) > 100);
        snap(window, QStringLiteral("7-circular-plot-hover"));
        // The corner of the view is well away from the plot, so no edge lies under the pointer.
        moveTo(QPoint(2, 2));
        QTRY_VERIFY(!valueShown());
        // Every pixel must be as before the hover, so neither the fading nor the value box may
        // leave anything behind.
        QTRY_COMPARE(picture(), rest);
        window->close();
    }

    void graphFeaturesAreComputedAndInspected()
    {
        // sub-02 has four seeds, few enough for the features to be computed without a question.
        QWidget *results = resultWindows[1];
        showTab(results, "tab_GraphFeatures");
        auto *features = child<QTableView>(results, "tblView_GraphFeatures");
        QAbstractItemModel *model = features->model();
        QVERIFY(model->rowCount() >= 7);
        int plots = 0;
        for (int row = 0; row < model->rowCount(); ++row) {
            QPushButton *compute = nullptr, *inspect = nullptr;
            // The buttons are found by their text, so the order of the columns does not matter. A
            // row can have a compute button and no inspect button.
            for (int column = 0; column < model->columnCount(); ++column) {
                auto *button = qobject_cast<QPushButton *>(features->indexWidget(model->index(row, column)));
                if (button && button->text() == QStringLiteral("compute"))
                    compute = button;
                if (button && button->text() == QStringLiteral("inspect"))
                    inspect = button;
            }
            if (!compute)
                continue; // a heading row of the catalogue
            QTest::mouseClick(compute, Qt::LeftButton);
            // A modal warning would have been closed by answers and listed here.
            QVERIFY(answers.unanswered.isEmpty()); // four seeds: no size warning
            if (inspect) {
                // The inspect button becomes available only when the feature has been computed.
                QTRY_VERIFY(inspect->isEnabled());
                // Hidden windows count too, so only the rise matters: the click has to create a
                // window and not reuse one.
                const int before = QApplication::topLevelWidgets().size();
                QTest::mouseClick(inspect, Qt::LeftButton);
                QTRY_VERIFY(QApplication::topLevelWidgets().size() > before);
                ++plots;
            }
        }
        QVERIFY(plots >= 6);
        int plotWindows = 0;
        bool nodeWiseShown = false;
        // The windows are counted again by title, since the rise in number above does not tell
        // which kind of window appeared.
        for (QWidget *w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle().startsWith(QStringLiteral("Plot: "))) {
                ++plotWindows;
                // A feature per node: one line per interval.
                if (!nodeWiseShown && w->objectName() == QStringLiteral("LinePlot")
                    && w->windowTitle().startsWith(QStringLiteral("Plot: Strength \u2013"))) {
                    snap(w, QStringLiteral("8-line-plot"));
                    nodeWiseShown = true;
                }
                if (w->objectName() == QStringLiteral("TimeseriesLineplot")
                    && w->windowTitle().startsWith(QStringLiteral("Plot: Global Efficiency \u2013")))
                    snap(w, QStringLiteral("15-time-series-plot"));
                // Closed here, so that no plot is left open for the steps that follow.
                w->close();
            }
        QVERIFY(plotWindows >= 6);
        QVERIFY(nodeWiseShown);
    }

    void comparesTheThreeResults()
    {
        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(2);
        auto *list = child<QListWidget>(dialog, "list_ConnObjs");
        auto *distance = child<QPushButton>(dialog, "btn_ComputeGraphDistance");
        auto *text = child<QPlainTextEdit>(dialog, "plain_GraphResults");
        // Starts from no selection, so that exactly the results now in the list are compared.
        list->clearSelection();
        for (int i = 0; i < list->count(); ++i)
            list->item(i)->setSelected(true);
        QVERIFY(distance->isEnabled());

        QTest::mouseClick(distance, Qt::LeftButton);
        QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
        // The three matrices have 6, 4 and 9 nodes, so the smaller ones have to be padded.
        QVERIFY(lines.contains(QStringLiteral("Group matrix sizes do not match. They will be padded with zeros.")));
        QVERIFY(lines.contains(QStringLiteral("Will use the full-weighted connectivity matrices.")));
        QVERIFY(lines.contains(QStringLiteral("Computing distance score...")));
        auto *table = child<QTableWidget>(dialog, "tbl_GroupDistances");
        QCOMPARE(table->rowCount(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(table->verticalHeaderItem(i)->text(), list->item(i)->text());
            QCOMPARE(table->horizontalHeaderItem(i)->text(), list->item(i)->text());
            // The third diagonal cell is no exception by chance: the distance of sub-03 to itself
            // is missing too, as the loop below checks with i = 2.
            if (i < 2)
                QCOMPARE(table->item(i, i)->text(), QStringLiteral("0"));
        }
        // sub-01 and sub-02 differ; sub-03 holds the empty region, whose NaN
        // correlations make every distance to it missing, and the note says so.
        QVERIFY(table->item(0, 1)->text().toDouble() > 0.0);
        // The distance does not depend on the direction, so the table is symmetric.
        QCOMPARE(table->item(1, 0)->text(), table->item(0, 1)->text());
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(table->item(i, 2)->text(), QStringLiteral("missing"));
            QCOMPARE(table->item(2, i)->text(), QStringLiteral("missing"));
        }
        const QString note = child<QLabel>(dialog, "lbl_GroupDistanceNote")->text();
        QVERIFY2(note.contains(QStringLiteral("has no voxel in the run, so no values (NaN)")), qPrintable(note));

        // The same comparison on the MST-filtered matrices.
        QTest::mouseClick(child<QCheckBox>(dialog, "cbox_grp_useFilteredMatrix"), Qt::LeftButton);
        // The first run wrote the line about computing the score as well; without clearing, it
        // would satisfy the check for the second.
        text->clear();
        QTest::mouseClick(distance, Qt::LeftButton);
        lines = text->toPlainText().split(QLatin1Char('\n'));
        snap(dialog, QStringLiteral("4-group-analysis-tab"));
        QVERIFY(lines.contains(QStringLiteral("Will use the MST-filtered connectivity matrices.")));
        QVERIFY(lines.contains(QStringLiteral("Computing distance score...")));
    }

    // An atlas-sized result: 116 regions, each demo region cut into pieces of
    // neighbouring voxels, so that the matrix shows the demo's blocks. The
    // matrix browser and the circular plot at that size, and the matrix
    // exported as an SVG figure.
    void atlasSizedViews()
    {
        corvana::VoiSet demoRegions;
        QVERIFY(corvana::readVoiFile(file(subjects[0], "regions.voi"), demoRegions));
        QVector<const corvana::VoiRegion *> sources;
        // The sources point into demoRegions, which must stay alive and unchanged until the pieces
        // are cut. Regions with fewer than 60 voxels are left out, the empty one among them.
        for (const corvana::VoiRegion &region : qAsConst(demoRegions.regions))
            if (region.voxels.size() >= 60)
                sources << &region;
        QVERIFY(!sources.isEmpty());
        constexpr int atlasSize = 116;
        QVector<corvana::VoiRegion> atlas;
        for (int r = 0; r < sources.size(); ++r) {
            const corvana::VoiRegion &region = *sources.at(r);
            // Spreads the 116 pieces evenly and gives the remainder to the first regions. With
            // eight sources, 116 / 8 is 14 with 4 left over: four regions get 15 pieces and four
            // get 14, and 60 + 56 is 116 again.
            const int pieces = atlasSize / sources.size() + (r < atlasSize % sources.size() ? 1 : 0);
            // Rounded down, so the last few voxels of a region can stay unused: 100 voxels in 15
            // pieces make 6 each and leave 10.
            const size_t per = region.voxels.size() / size_t(pieces);
            for (int p = 0; p < pieces; ++p) {
                corvana::VoiRegion piece;
                piece.name = QStringLiteral("%1_%2").arg(region.name).arg(p + 1); // as atlases name them
                piece.colour = region.colour;
                // Piece p takes the voxels from p * per up to, but not including, (p + 1) * per,
                // so the pieces never overlap.
                piece.voxels.assign(region.voxels.begin() + long(p * per), region.voxels.begin() + long((p + 1) * per));
                atlas << piece;
            }
        }
        QCOMPARE(atlas.size(), atlasSize);
        const QString atlasFile = work.filePath(QStringLiteral("atlas.voi"));
        QVERIFY(corvana::writeVoi(atlasFile, atlas));

        // A fourth subject: sub-01's run with the atlas, over the whole run.
        setUseProtocol(false);
        QTest::mouseClick(child<QPushButton>(dialog, "btn_AddSubject"), Qt::LeftButton);
        // A new subject is appended, so its row is the last one.
        const int row = table()->model()->rowCount() - 1;
        QVERIFY(table()->model()->setData(table()->model()->index(row, 0), QStringLiteral("atlas"), Qt::EditRole));
        auto *vmr = qobject_cast<QComboBox *>(cell(row, 1));
        // Document 0 is the anatomy of sub-01, which fits the run chosen next.
        vmr->setCurrentIndex(vmr->findData(host.documentId(0)));
        answers.chooseFile(file(subjects[0], "func.vtc"));
        clickAndAnswer(qobject_cast<QAbstractButton *>(cell(row, 2)));
        answers.chooseFile(atlasFile);
        clickAndAnswer(qobject_cast<QAbstractButton *>(cell(row, 3)));

        child<QTabWidget>(dialog, "tabWidget")->setCurrentIndex(1);
        selectProfile(QStringLiteral("atlas"));
        auto *results = child<QListWidget>(dialog, "list_ConnObjs");
        const int before = results->count();
        QTest::mouseClick(child<QPushButton>(dialog, "btn_Compute"), Qt::LeftButton);
        // More time than for the demo subjects, because there are 116 regions to correlate.
        QTRY_COMPARE_WITH_TIMEOUT(results->count(), before + 1, 60000);
        QWidget *window = nullptr;
        QTRY_VERIFY((window = newResultWindow()));
        resultWindows << window;

        showTab(window, "tab_Visualization");
        QTest::mouseClick(child<QPushButton>(window, "btn_PlotConnMtx"), Qt::LeftButton);
        QWidget *browser = nullptr;
        // The parent is checked as well, so that a browser belonging to another result is not
        // mistaken for this one.
        QTRY_VERIFY((browser = topLevel(QStringLiteral("ViewMatrix"),
                                        [&](QWidget *w) { return w->parentWidget() == window; })));
        QVERIFY(QTest::qWaitForWindowExposed(browser));
        auto *matrix = child<QTableView>(browser, "tableMatrix");
        QCOMPARE(matrix->model()->rowCount(), atlasSize);
        snap(browser, QStringLiteral("12-matrix-browser-116"));

        // The matrix as a figure, from the table's context menu.
        const QString svg = work.filePath(QStringLiteral("matrix-116.svg"));
        // Queued before the menu is opened, because choosing the entry brings up the file dialog
        // straight away.
        answers.chooseFile(svg);
        // An open menu can hold the signal's emission below until an entry is chosen. The timer is
        // therefore set first and fires inside the menu's own event loop, where it clicks the
        // first entry. If no menu came up, the queued file step would remain and the wait below
        // would time out.
        QTimer::singleShot(0, matrix, [] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                QAction *exportAction = menu->actions().value(0);
                QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(exportAction).center());
            }
        });
        // What a right click on the table asks for.
        emit matrix->customContextMenuRequested(QPoint(20, 20));
        QTRY_VERIFY_WITH_TIMEOUT(answers.done(), 20000);
        QVERIFY2(answers.unexpected.isEmpty(), qPrintable(answers.unexpected.join(QLatin1Char(','))));
        QFile figure(svg);
        QVERIFY(figure.open(QIODevice::ReadOnly));
        const QByteArray drawing = figure.readAll();
        const QString firstLabel = atlas.first().name;
        // The labels must be real text elements in the drawing. Checking the first and the last
        // one shows that it covers the whole range of regions.
        QVERIFY(drawing.contains(QStringLiteral(">%1</text>").arg(firstLabel).toUtf8()));
        QVERIFY(drawing.contains(QStringLiteral(">%1</text>").arg(atlas.last().name).toUtf8()));
        // The folder exists by now if the variable is set, since snap creates it.
        const QString dir = qEnvironmentVariable("WEFTMAP_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            // The drawing, and a rendering of it for pages that show no SVG.
            QFile::remove(dir + QStringLiteral("/14-exported-matrix.svg"));
            // QFile::copy does not overwrite, so the picture of an earlier run has to be removed
            // first.
            QVERIFY(QFile::copy(svg, dir + QStringLiteral("/14-exported-matrix.svg")));
            QSvgRenderer renderer(svg);
            QVERIFY(renderer.isValid());
            QImage picture(renderer.defaultSize(), QImage::Format_RGB32);
            // A new QImage holds arbitrary pixels, and the drawing need not cover all of them.
            picture.fill(Qt::white);
            QPainter painter(&picture);
            renderer.render(&painter);
            // The painter has to let go of the image before it is saved.
            painter.end();
            QVERIFY(picture.save(dir + QStringLiteral("/14-exported-matrix.png")));
        }
        browser->close();

        QTest::mouseClick(child<QPushButton>(window, "btn_CircularPlotConnMtx"), Qt::LeftButton);
        QWidget *circular = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((circular = topLevel(QStringLiteral("CircularPlotWindow"),
                                                      [&](QWidget *w) { return w->parentWidget() == window; })),
                                 60000);
        QVERIFY(QTest::qWaitForWindowExposed(circular));
        auto *plotView = child<QGraphicsView>(circular, "circularPlotWidget");
        // The scene may be filled after the window is up. More items than nodes means that it
        // holds more than one item for each region.
        QTRY_VERIFY_WITH_TIMEOUT(plotView->scene() && plotView->scene()->items().size() > atlasSize, 60000);
        snap(circular, QStringLiteral("13-circular-plot-116"));
        circular->close();
    }

    void cleanupTestCase()
    {
        // Windows already deleted have become null and are skipped.
        for (const auto &w : resultWindows)
            if (w)
                w->close();
        if (dialog)
            dialog->close();
        // Lets the events caused by closing run while the host window still exists.
        QCoreApplication::processEvents();
        hostWindow.reset();
    }
};

QTEST_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
