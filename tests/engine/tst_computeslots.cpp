// The compute and group-comparison slots of the main dialog, driven through
// its widgets, with subjects served by the substitute host.

#include <QAbstractButton>

#include "support/maindialogfixture.h"

#include "core/measures.h"
#include "data/subject.h"
#include "dialog/weftmap.h"
#include "engine/connectivityobject.h"
#include "engine/graphlibrary.h"
#include "plugin/module/weftmap_plugin.h"
#include "plugin/settings.h"
#include "results/connectivityobjectui.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QLabel>
#include <QRadioButton>
#include <QScreen>
#include <QSemaphore>
#include <QSettings>
#include <QTabWidget>
#include <QTableWidget>
#include <QTableView>
#include <QThreadPool>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <memory>

// Checks what the dialog computes by computing the same numbers a second way. A formula gives each
// voxel a value, the helpers write it into run, region and protocol files, and expectedSeries()
// rebuilds the region means from the same formula in memory. The engine's own correlation
// functions and treated() turn those means into the matrix a result must hold, and close()
// compares the two. Between init() and cleanup() each test has its own dialog; answers to message
// boxes and file dialogs have to be queued on the script before the click that opens them, because
// compute() runs the modal parts itself.
Q_DECLARE_METATYPE(QVector<fixtures::ConditionPlan>)

namespace {

// The run: the 4 x 2 x 1 box of support/boxrun.h; each subject's phase gives other values.
float voxelValue(int phase, int k, int t)
{
    // k and t count from 0. The frequency grows with k, so voxels have different courses, and
    // phase shifts the sine as well as the level. For phase 1, k 1, t 2 it is sin(4.22) + 0.1 -
    // 0.3, about -1.08. A change here reaches the files and the expected values alike.
    return float(std::sin(0.37 * (k + 1) * (t + 1) + k + phase) + 0.05 * k * t - 0.3 * phase * (k % 3));
}

// Regions as lists of voxel numbers: A has 2 voxels, B 5 and C 1.
const QVector<QVector<int>> TwoFiveOne{{0, 1}, {2, 3, 4, 5, 6}, {7}};
// One voxel per region, so a region's mean is the voxel itself and a matrix is 5 x 5, against 3 x
// 3 for TwoFiveOne. The difference in size is what the padding test needs. Voxel 4 is left out, so
// only the first four region numbers equal their voxel numbers.
const QVector<QVector<int>> FiveSingles{{0}, {1}, {2}, {3}, {5}};

// Per seed the voxel mean of its region, as the computation must see it.
Eigen::MatrixXf expectedSeries(int phase, int volumes, const QVector<QVector<int>> &regions)
{
    // One row per region and one column per volume. The matrix starts uninitialised; the two loops
    // below write each cell.
    Eigen::MatrixXf s(regions.size(), volumes);
    for (int r = 0; r < regions.size(); ++r) {
        for (int t = 0; t < volumes; ++t) {
            float sum = 0;
            for (const int k : regions.at(r))
                sum += voxelValue(phase, k, t);
            // An empty region would divide by zero, so the lists above hold at least one voxel
            // each. Row 1 of TwoFiveOne, for example, is the sum of voxels 2 to 6 divided by 5.
            s(r, t) = sum / float(regions.at(r).size());
        }
    }
    return s;
}

// Takes its matrix by value, since the treatment works in place and the caller's matrix must stay
// as it was. The sign rule has to come first: the treatment is applied to values that are already
// zero or above.
Eigen::MatrixXf treated(Eigen::MatrixXf m, int values)
{
    // 0 keeps absolute values, 1 the positive ones, and another number the negative ones with
    // their sign turned. An entry of -0.4 becomes 0.4, 0 and 0.4 in these three cases; an entry of
    // 0.4 becomes 0.4, 0.4 and 0.
    if (values == 0)
        m = m.cwiseAbs();
    else
        m = m.unaryExpr([values](float v) { return values == 1 ? (v >= 0 ? v : 0.0f) : (v < 0 ? -v : 0.0f); });
    tessela::treatment(m);
    return m;
}

// Equality within a tolerance, as the series went through a file and float sums on one side and
// only through memory on the other.
bool close(const Eigen::MatrixXf &a, const Eigen::MatrixXf &b)
{
    // The sizes are compared first because Eigen asserts when matrices of different sizes are
    // subtracted; the && stops before that. maxCoeff() in turn needs at least one element, so this
    // is not for empty matrices.
    return a.rows() == b.rows() && a.cols() == b.cols() && ((a - b).cwiseAbs().maxCoeff() < 1e-4f);
}

// Message texts are compared whole, so a change of wording in the dialog has to be made here too.
const QString Duplicate = QStringLiteral("Duplicate subject name found. Aborting.");
const QString CannotContinue = QStringLiteral("Cannot continue...");

} // namespace

// Qt Test runs the private slots in the order of their declaration, with init() before and
// cleanup() after each one. That order matters for the last test, whose log handler would
// otherwise be active during the others. The fixture supplies the dialog, the script of answers
// and the widget lookups.
class TestComputeSlots : public QObject, private MainDialogFixture
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void computeAllComputesEverySubjectWithItsProfile();
    void computeAllCancelKeepsNothingHalfDone();
    void wholeRunWithAllRegions();
    void perIntervalInTimeOrder();
    void chosenSeeds();
    void cancelDropsTheResult();
    void duplicateName();
    void refusals_data();
    void refusals();
    void subjectThatFailedToLoad();
    void dumpFiles();
    void resultsOutliveTheirSubjects();
    void groupButtonsFollowTheSelection();
    void groupDistanceTable();
    void groupFilteredWithoutTreeAndPadding();
    // Last: the log-file handler, once installed, stays for the process.
    void verboseDebugLines();

private:
    // This helper and the next have the names of fixture methods and hide them, so their bodies
    // must name MainDialogFixture to reach the versions that take a box.
    QString writeRun(const QString &name, int phase, int volumes, const QString &linkedPrt = QString());
    QString writeRegions(const QString &name, const QVector<QVector<int>> &regions);
    QString writeProtocol(const QString &name, const QVector<fixtures::ConditionPlan> &conditions);
};

void TestComputeSlots::initTestCase()
{
    // A failure here ends the run before the first test, since without the host no dialog could be
    // opened.
    QVERIFY(bindHost());
}

void TestComputeSlots::init()
{
    // A fresh dialog means that results, subjects and profile settings of one test don't reach the
    // next. If it does not open, Qt Test skips the test function.
    QVERIFY(openDialog(true));
}

void TestComputeSlots::cleanup()
{
    closeDialog();
    // The cancel tests cut the global pool down to one thread. A failed check returns from a test
    // at once and can jump over its own restore, so the count is put back here for the tests that
    // follow.
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
}

QString TestComputeSlots::writeRun(const QString &name, int phase, int volumes, const QString &linkedPrt)
{
    boxrun::Box box;
    box.volumes = volumes;
    box.linkedProtocol = linkedPrt;
    // phase is captured by value, so the function holds its own copy. The writer asks it for a
    // value per voxel and volume.
    return MainDialogFixture::writeRun(name, box, [phase](int k, int t) { return voxelValue(phase, k, t); });
}

QString TestComputeSlots::writeRegions(const QString &name, const QVector<QVector<int>> &regions)
{
    // A default box is enough: the regions depend on the grid of voxels, while the number of
    // volumes is set only for runs.
    return MainDialogFixture::writeRegions(name, boxrun::Box(), regions);
}

QString TestComputeSlots::writeProtocol(const QString &name, const QVector<fixtures::ConditionPlan> &conditions)
{
    // The file goes into the fixture's directory, and the runs that use it give its bare name as
    // their linked protocol.
    return fixtures::writePrt(*dir, name, conditions);
}

// One press of Compute All meets four subjects in different states: done already, waiting with a
// measure of its own, waiting with the defaults, and refused. Only the second and third may add a
// result, so the count goes from one to three.
void TestComputeSlots::computeAllComputesEverySubjectWithItsProfile()
{
    // The phases 0 to 3 give the subjects different data, so a matrix that landed on the wrong
    // subject would not match.
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", TwoFiveOne));
    addSubject(writeRun("c.vtc", 2, 20), writeRegions("c.voi", TwoFiveOne));
    addSubject(writeRun("d.vtc", 3, 20), writeRegions("d.voi", TwoFiveOne));
    // Subject 1 has its result already; Subject 2 its own measure; Subject 4
    // asks for voxel to voxel without a region, which is refused.
    selectProfile(QStringLiteral("Subject 1"));
    compute();
    QCOMPARE(results().size(), 1);
    // The loop further down expects no window for any result, Subject 1's included, so the one
    // opened by this single computation has to go first.
    ConnectivityObjectUI::dialogOf(results().first())->close();
    selectProfile(QStringLiteral("Subject 2"));
    // The clicks change the profile chosen just above, which is Subject 2's alone; the checks on
    // measure and values below show that Subject 3 kept the defaults.
    widget<QRadioButton>("rbtn_PartialCorrelation")->click();
    widget<QRadioButton>("rbtn_NegativeMtx")->click();
    selectProfile(QStringLiteral("Subject 4"));
    widget<QRadioButton>("rbtn_VoxelToVoxel")->click();
    selectProfile(QStringLiteral("All"));
    auto *button = widget<QPushButton>("btn_Compute");
    QCOMPARE(button->text(), QStringLiteral("Compute All"));
    QVERIFY(button->isEnabled());
    QVERIFY(widget<QCheckBox>("chkBox_ShowResults")->isChecked());

    QStringList labels;
    QTimer watcher;
    // The progress text exists only while compute() is running, so a timer has to read it from
    // within that call's event loop. Each new text is kept once, in the order it appeared.
    watcher.setInterval(1);
    connect(&watcher, &QTimer::timeout, this, [&] {
        if (auto *progress = dialog->findChild<QProgressDialog *>()) {
            if (progress->isVisible() && !labels.contains(progress->labelText()))
                labels.append(progress->labelText());
        }
    });
    watcher.start();
    // Queued before the call, since the closing message box appears inside compute() and would
    // wait for an answer.
    script->press(QMessageBox::Ok);
    compute();
    watcher.stop();

    const QList<ConnectivityObject *> computed = results();
    // Subject 1's earlier result stays at index 0, and the two new ones follow in the order of the
    // subjects.
    QCOMPARE(computed.size(), 3);
    QCOMPARE(computed.at(1)->name(), QStringLiteral("Subject 2"));
    QCOMPARE(computed.at(2)->name(), QStringLiteral("Subject 3"));
    // Each with its own profile.
    QCOMPARE(computed.at(1)->choice().measure, core::Measure::PartialCorrelation);
    QCOMPARE(computed.at(1)->choice().values, core::MatrixValues::Negative);
    QCOMPARE(computed.at(2)->choice().measure, core::Measure::Correlation);
    QCOMPARE(computed.at(2)->choice().values, core::MatrixValues::Absolute);
    // Subject 3 was written with phase 2, and 0 stands for the absolute values that its choice was
    // just shown to have.
    const Eigen::MatrixXf expected = treated(computeCorrelation(expectedSeries(2, 20, TwoFiveOne)), 0);
    QVERIFY(close(computed.at(2)->matrices().first(), expected));
    // No window opens, however "Show Single Subject's Results Dialog" is set.
    for (const ConnectivityObject *result : computed)
        QVERIFY(!ConnectivityObjectUI::dialogOf(result));
    auto *list = widget<QListWidget>("list_ConnObjs");
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->item(2)->text(), QStringLiteral("Subject 3"));
    // A fast run can finish between two ticks of the watcher, so the text is checked only if one
    // was caught. It counts to 2, not 4: neither the finished subject nor the refused one is part
    // of the total.
    if (!labels.isEmpty())
        QVERIFY2(labels.first().startsWith(QStringLiteral("Computing Subject 2 (1 of 2)")), qPrintable(labels.first()));

    // One message at the end names what was not computed and why.
    QCOMPARE(script->pending(), 0);
    // pending() at 0 shows that the queued press was used, so the box read here did appear in this
    // run.
    QCOMPARE(script->seen().last().title, QStringLiteral("Compute All"));
    const QString text = script->seen().last().text;
    QVERIFY2(text.startsWith(QStringLiteral("2 subject(s) computed. Not computed:\nSubject 4: Voxel to voxel needs "
                                            "a region")),
             qPrintable(text));
    // A subject that had its result before is neither counted nor listed as not computed.
    QVERIFY(!text.contains(QStringLiteral("Subject 1")));
    QVERIFY2(log().contains(QStringLiteral("Compute All: 2 subject(s) computed, 1 not.")), qPrintable(log()));

    // Nothing left to do: a second press says so.
    selectProfile(QStringLiteral("Subject 4"));
    // With seeds on both sides Subject 4 no longer needs a region, so the next press computes it
    // as the fourth result. The press after that finds no subject left and must leave the count at
    // 4.
    widget<QRadioButton>("rbtn_SeedToSeed")->click();
    selectProfile(QStringLiteral("All"));
    compute();
    QCOMPARE(results().size(), 4);
    QCOMPARE(script->seen().last().title, QStringLiteral("Compute All"));
    script->press(QMessageBox::Ok);
    compute();
    QCOMPARE(results().size(), 4);
    QCOMPARE(script->seen().last().title, CannotContinue);
    QVERIFY(script->seen().last().text.startsWith(QStringLiteral("Every complete subject has a result already.")));
}

// A cancel has to stop the whole queue, not just the subject in work: both subjects are reported
// as cancelled and neither leaves a result behind.
void TestComputeSlots::computeAllCancelKeepsNothingHalfDone()
{
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", TwoFiveOne));
    selectProfile(QStringLiteral("All"));

    // Hold the pool's only thread, so the worker waits until the user has cancelled.
    QThreadPool *pool = QThreadPool::globalInstance();
    // With one thread and a blocker on it, anything the dialog starts has to queue behind the
    // gate, which makes the order of cancel and computation certain instead of a race.
    pool->setMaxThreadCount(1);
    QSemaphore started, gate;
    pool->start([&] {
        started.release();
        gate.acquire();
    });
    // Waits until the blocker really has the thread. Without this the dialog's worker could get it
    // first and finish before the cancel.
    started.acquire();
    QTimer canceller;
    canceller.setInterval(5);
    connect(&canceller, &QTimer::timeout, this, [&] {
        auto *progress = dialog->findChild<QProgressDialog *>();
        // The dialog may exist for a moment before it is shown, and a click is of use only on a
        // visible button; the timer then tries again 5 ms later.
        if (!progress || !progress->isVisible())
            return;
        // Stopped before the click so that the cancel is pressed once. The stopped timer also
        // tells the code after compute() that the gate has been released.
        canceller.stop();
        if (auto *cancel = progress->findChild<QPushButton *>())
            QTest::mouseClick(cancel, Qt::LeftButton);
        // Opened right after the cancel, while compute() is still running, so the held worker can
        // go on with the cancel already in place.
        gate.release();
    });
    canceller.start();
    script->press(QMessageBox::Ok);
    QVERIFY(widget<QPushButton>("btn_Compute")->isEnabled());
    compute();
    // If no progress dialog was ever seen, the timer still runs and the gate is still shut; the
    // wait below would then never end.
    if (canceller.isActive())
        gate.release();
    // The blocker refers to the two semaphores on this stack, so it must have finished before the
    // function returns.
    pool->waitForDone();
    pool->setMaxThreadCount(QThread::idealThreadCount());

    QVERIFY(results().isEmpty());
    QCOMPARE(script->seen().last().title, QStringLiteral("Compute All"));
    // The exact text matters: Subject 2 is listed as well, although the cancel came while the
    // first was held.
    QCOMPARE(script->seen().last().text,
             QStringLiteral("0 subject(s) computed. Not computed:\nSubject 1: not computed, cancelled.\n"
                            "Subject 2: not computed, cancelled."));
    QVERIFY(!dialog->findChild<QProgressDialog *>());
    // Nothing half done: both compute afterwards.
    compute();
    QCOMPARE(results().size(), 2);
}

// The plain case: no protocol and no choice of regions give one matrix over the whole run with a
// row for each of the three regions. The rest follows what a first result changes in the dialog,
// and who owns it.
void TestComputeSlots::wholeRunWithAllRegions()
{
    addSubject(writeRun("a.vtc", 0, 24), writeRegions("a.voi", TwoFiveOne));
    selectProfile(QStringLiteral("Subject 1"));
    QVERIFY(widget<QPushButton>("btn_Compute")->isEnabled());
    compute();

    const QList<ConnectivityObject *> computed = results();
    QCOMPARE(computed.size(), 1);
    ConnectivityObject *result = computed.first();
    QCOMPARE(result->name(), QStringLiteral("Subject 1"));
    QCOMPARE(result->matrices().size(), 1);
    const Eigen::MatrixXf expected = treated(computeCorrelation(expectedSeries(0, 24, TwoFiveOne)), 0);
    QVERIFY(close(result->matrices().first(), expected));
    QCOMPARE(result->subject()->voiLabels(false).size(), 3);
    QVERIFY(result->hasMst());
    // One tree for the one matrix; a run cut by a protocol has one per interval.
    QCOMPARE(result->mstMatrices().size(), 1);

    // The results window opens at once, as "Show Single Subject's Results Dialog" is checked.
    QVERIFY(ConnectivityObjectUI::dialogOf(result));
    QVERIFY(ConnectivityObjectUI::dialogOf(result)->isVisible());
    // In front of the stay-on-top main dialog, on the screen (the offscreen
    // screen, 800 x 600, has no room beside the dialogs: tst_placewindow
    // shows where windows go when there is).
    {
        const QWidget *window = ConnectivityObjectUI::dialogOf(result);
        QVERIFY(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        // The offscreen screen (800 x 600) is narrower than the dialog can be: its height fits.
        const QRect area = window->screen()->availableGeometry();
        const QRect frame = window->frameGeometry();
        // Only the top, bottom and left edges are checked, since the window may be wider than this
        // screen.
        QVERIFY(frame.top() >= area.top() && frame.bottom() <= area.bottom());
        QVERIFY(frame.left() >= area.left());
    }

    auto *list = widget<QListWidget>("list_ConnObjs");
    QCOMPARE(list->count(), 1);
    QCOMPARE(list->item(0)->text(), QStringLiteral("Subject 1"));
    // The item carries its result's index in results(); the group tests find the matrices of
    // selected items through it.
    QCOMPARE(list->item(0)->data(Qt::UserRole).toInt(), 0);
    QVERIFY(widget<QWidget>("tab_Graphs")->isEnabled());
    // One result alone has nothing to be compared with, so the graph tab is open while its metric
    // and distance button stay off.
    QVERIFY(!widget<QComboBox>("cbox_GraphDistance")->isEnabled());
    QVERIFY(!widget<QPushButton>("btn_ComputeGraphDistance")->isEnabled());
    // The subject shown is computed now, so there is nothing to press for.
    QVERIFY(!widget<QPushButton>("btn_Compute")->isEnabled());
    QVERIFY(result->subject()->computed());
    QVERIFY(!result->subject()->useProtocol());

    // The result is the dialog's child and takes its open window along.
    QPointer<ConnectivityObjectUI> window = ConnectivityObjectUI::dialogOf(result);
    // A QPointer turns null when its object is destroyed, which makes the deletion visible without
    // touching freed memory.
    QPointer<ConnectivityObject> object = result;
    delete dialog;
    QVERIFY(object.isNull());
    QVERIFY(window.isNull());
}

// The protocol lists intervals by condition, with both of Rest before Task, but the matrices must
// come by time: Rest, Task, Rest.
void TestComputeSlots::perIntervalInTimeOrder()
{
    writeProtocol("task.prt", {{"Rest", {{1, 10}, {21, 30}}}, {"Task", {{11, 20}}}});
    // The run names the protocol as its linked file, so it has been written beforehand under that
    // name.
    addSubject(writeRun("a.vtc", 1, 30, "task.prt"), writeRegions("a.voi", TwoFiveOne));
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    widget<QCheckBox>("chkBox_ShowResults")->setChecked(false);
    selectProfile(QStringLiteral("Subject 1"));
    widget<QRadioButton>("rbtn_PartialCorrelation")->click();
    widget<QRadioButton>("rbtn_PositiveMtx")->click();
    compute();

    QCOMPARE(results().size(), 1);
    ConnectivityObject *result = results().first();
    QVERIFY(!ConnectivityObjectUI::dialogOf(result));
    QVERIFY(result->subject()->useProtocol());
    const Eigen::MatrixXf series = expectedSeries(1, 30, TwoFiveOne);
    const QVector<Eigen::MatrixXf> matrices = result->matrices();
    QCOMPARE(matrices.size(), 3);
    for (int i = 0; i < 3; ++i) {
        // Protocol volumes count from 1 with both ends included, columns from 0. For i = 1 the
        // block is columns 10 to 19, which are volumes 11 to 20, the Task interval. The 1 passed
        // to treated() matches the positive values chosen above.
        const Eigen::MatrixXf block = series.middleCols(10 * i, 10);
        QVERIFY2(close(matrices.at(i), treated(computePartialCorrelation(block), 1)), qPrintable(QString::number(i)));
    }
    QCOMPARE(result->conditionNames().values(), (QStringList{"Rest", "Task", "Rest"}));
    QCOMPARE(result->mstMatrices().size(), 3);
    QCOMPARE(result->mstIntMatrices().size(), 3);
}

void TestComputeSlots::chosenSeeds()
{
    addSubject(writeRun("a.vtc", 2, 20), writeRegions("a.voi", FiveSingles));
    selectProfile(QStringLiteral("Subject 1"));
    // The handler works the region dialog while the click further down is still inside it, so it
    // has to be in place before that click.
    script->handle([](QDialog &d) {
        auto *list = d.findChild<QListWidget *>();
        // Without a list the dialog is rejected, which lets the test fail at a later check instead
        // of using a null pointer.
        if (!list)
            return int(QDialog::Rejected);
        // Item 3 is selected before item 1 on purpose of the comparison below, which reads the
        // order from the subject and so does not depend on the order of selection.
        list->item(3)->setSelected(true);
        list->item(1)->setSelected(true);
        d.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        return d.result();
    });
    widget<QPushButton>("btn_ConfigureVOIs")->click();
    QVERIFY(widget<QPushButton>("btn_Compute")->isEnabled());
    compute();

    QCOMPARE(results().size(), 1);
    ConnectivityObject *result = results().first();
    const QVector<int> seeds = result->subject()->seeds();
    QCOMPARE(seeds.size(), 2);
    const Eigen::MatrixXf all = expectedSeries(2, 20, FiveSingles);
    Eigen::MatrixXf chosen(2, 20);
    // seeds() holds region numbers, so each is a row of the full series. If it is 1 and then 3,
    // the rows are those of voxels 1 and 3, and the matrix is 2 x 2.
    chosen.row(0) = all.row(seeds.at(0));
    chosen.row(1) = all.row(seeds.at(1));
    QVERIFY(close(result->matrices().first(), treated(computeCorrelation(chosen), 0)));
}

// For a single subject compute() returns on the cancel while its worker is still held. The
// worker's late end must then add nothing to the dialog.
void TestComputeSlots::cancelDropsTheResult()
{
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    selectProfile(QStringLiteral("Subject 1"));

    // Hold the pool's only thread, so the worker waits until the user has cancelled.
    QThreadPool *pool = QThreadPool::globalInstance();
    pool->setMaxThreadCount(1);
    QSemaphore started, gate;
    pool->start([&] {
        started.release();
        gate.acquire();
    });
    started.acquire();

    QString label;
    bool modalOverDialog = false;
    QTimer canceller;
    canceller.setInterval(5);
    connect(&canceller, &QTimer::timeout, this, [&] {
        auto *progress = dialog->findChild<QProgressDialog *>();
        if (!progress || !progress->isVisible())
            return;
        canceller.stop();
        label = progress->labelText();
        // The progress dialog must block the main dialog and belong to it, so that no second
        // computation can be started by hand meanwhile.
        modalOverDialog = progress->isModal() && progress->parentWidget() == dialog;
        if (auto *cancel = progress->findChild<QPushButton *>())
            QTest::mouseClick(cancel, Qt::LeftButton);
    });
    canceller.start();
    compute();
    // Released only after compute() has come back, which proves that cancelling does not wait for
    // the worker. waitForDone() then lets the late work end before the checks.
    gate.release();
    pool->waitForDone();
    pool->setMaxThreadCount(QThread::idealThreadCount());

    QCOMPARE(label, QStringLiteral("Processing..."));
    QVERIFY(modalOverDialog);
    QVERIFY(results().isEmpty());
    QCOMPARE(widget<QListWidget>("list_ConnObjs")->count(), 0);
    // The tab depends on there being a result, so a cancelled first computation must leave it
    // closed.
    QVERIFY(!widget<QWidget>("tab_Graphs")->isEnabled());
    QVERIFY(widget<QPushButton>("btn_Compute")->isEnabled());
    QVERIFY(!dialog->findChild<QProgressDialog *>());

    // Nothing was kept: the same subject computes normally afterwards.
    compute();
    QCOMPARE(results().size(), 1);
    QVERIFY(script->seen().size() == 2);
}

void TestComputeSlots::duplicateName()
{
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    // The explicit name makes two rows that share "Subject 1" but have different files.
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", TwoFiveOne), QStringLiteral("Subject 1"));
    auto *profiles = widget<QComboBox>("cBox_connectivityProfile");
    QCOMPARE(profiles->count(), 3);
    // Chosen by index because the names are equal: 0 is All, 1 the first subject, 2 the second.
    profiles->setCurrentIndex(1);
    compute();
    QCOMPARE(results().size(), 1);

    script->press(QMessageBox::Ok);
    profiles->setCurrentIndex(2);
    compute();
    QCOMPARE(script->pending(), 0);
    QCOMPARE(script->seen().last().title, CannotContinue);
    QCOMPARE(script->seen().last().text, Duplicate);
    QCOMPARE(results().size(), 1);
    QCOMPARE(widget<QListWidget>("list_ConnObjs")->count(), 1);
    // The refused subject has not been marked as computed, so Compute stays available for it.
    QVERIFY(widget<QPushButton>("btn_Compute")->isEnabled());
}

// Each row gives a protocol and the pieces of text its refusal has to contain. The column of
// condition plans is what the metatype declaration at the top is needed for.
void TestComputeSlots::refusals_data()
{
    QTest::addColumn<QVector<fixtures::ConditionPlan>>("conditions");
    QTest::addColumn<QStringList>("mentions");

    // The run has 30 volumes, so the interval 21-35 ends five past it. The message has to name the
    // interval, its condition and the range that is allowed.
    QTest::newRow("interval past the run")
        << QVector<fixtures::ConditionPlan>{{"Rest", {{1, 10}, {21, 35}}}, {"Task", {{11, 20}}}}
        << QStringList{"21-35", "\"Rest\"", "1 to 30"};
    // The condition exists but has no interval, so there would be no block of volumes to compute.
    QTest::newRow("protocol without intervals")
        << QVector<fixtures::ConditionPlan>{{"Rest", {}}} << QStringList{"no intervals", "30 volumes"};
}

void TestComputeSlots::refusals()
{
    QFETCH(QVector<fixtures::ConditionPlan>, conditions);
    QFETCH(QStringList, mentions);

    // The protocol must be on disk before the run that links to it is added.
    QVERIFY(!writeProtocol("task.prt", conditions).isEmpty());
    addSubject(writeRun("a.vtc", 0, 30, "task.prt"), writeRegions("a.voi", TwoFiveOne));
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    selectProfile(QStringLiteral("Subject 1"));
    script->press(QMessageBox::Ok);
    compute();

    QCOMPARE(script->pending(), 0);
    const ScriptedPrompts::Seen box = script->seen().last();
    QCOMPARE(box.className, QStringLiteral("QMessageBox"));
    QCOMPARE(box.title, CannotContinue);
    // qAsConst keeps the range loop from detaching the shared list.
    for (const QString &mention : qAsConst(mentions))
        QVERIFY2(box.text.contains(mention), qPrintable(box.text));
    QVERIFY(results().isEmpty());
    QCOMPARE(widget<QListWidget>("list_ConnObjs")->count(), 0);
    QVERIFY(!widget<QWidget>("tab_Graphs")->isEnabled());
    // Not marked computed: choosing the profile again leaves Compute enabled.
    selectProfile(QStringLiteral("All"));
    selectProfile(QStringLiteral("Subject 1"));
    QVERIFY(widget<QPushButton>("btn_Compute")->isEnabled());
}

// The VOI file goes away before the row completes, so loading fails; Compute
// then names that, not a want of regions.
void TestComputeSlots::subjectThatFailedToLoad()
{
    // With protocols in use and none linked to the run, the row stays incomplete after
    // addSubject(). That leaves time to remove the region file before loading starts.
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    const QString voi = writeRegions("a.voi", TwoFiveOne);
    const int row = addSubject(writeRun("a.vtc", 0, 30), voi);
    QVERIFY(QFile::remove(voi));
    // The file dialog opens inside the click below, so its answer is queued first.
    script->selectFile(writeProtocol("task.prt", {{"Rest", {{1, 10}}}, {"Task", {{11, 20}}}}));
    auto *table = widget<QTableView>("tbl_Subjects");
    // Column 4 holds the button that picks the protocol. Choosing one completes the row, and the
    // load then meets the missing region file.
    qobject_cast<QPushButton *>(table->indexWidget(table->model()->index(row, 4)))->click();
    QVERIFY(corvana::Host::instance().logLines().contains(
        QStringLiteral("Plugin> Could not load VOI file. Please retry.")));

    selectProfile(QStringLiteral("Subject 1"));
    script->press(QMessageBox::Ok);
    compute();
    QCOMPARE(script->pending(), 0);
    QCOMPARE(script->seen().last().title, CannotContinue);
    QCOMPARE(script->seen().last().text,
             QStringLiteral("The data of Subject 1 could not be loaded; the host's log says why. Aborting."));
    QVERIFY(results().isEmpty());
}

void TestComputeSlots::dumpFiles()
{
    QTemporaryDir output;
    QVERIFY(output.isValid());
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    {
        // The inner scope ends the QSettings object, whose destructor writes the values to disk,
        // before the dialog is opened again.
        QSettings ini(settingsFilePath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("tessela/dump_all"), true);
        ini.setValue(QStringLiteral("tessela/dump_output_dir"), output.path());
    }
    // The dialog from init() was opened before these settings existed, so a new one is needed to
    // take them up.
    QVERIFY(reopenDialog(true));
    const QString dumpDir = output.path() + QStringLiteral("/dump_") + startStamp();
    QVERIFY(QFileInfo(dumpDir).isDir());

    writeProtocol("task.prt", {{"Rest", {{1, 12}}}, {"Task", {{13, 30}}}});
    addSubject(writeRun("a.vtc", 0, 30, "task.prt"), writeRegions("a.voi", TwoFiveOne));
    widget<QCheckBox>("cbox_UseProtocol")->setChecked(true);
    selectProfile(QStringLiteral("Subject 1"));
    compute();
    QCOMPARE(results().size(), 1);

    // One file for the series and four for each of the two intervals, nine in all. For the first
    // interval they run from correlation_mtx_0.csv to correlation_mtx_0_mst.csv.
    QStringList expected{QStringLiteral("connectivity_ts.csv")};
    for (int i = 0; i < 2; ++i)
        for (const char *suffix : {"", "_treatment_pass_1", "_treatment_pass_2", "_mst"})
            expected.append(QStringLiteral("correlation_mtx_%1%2.csv").arg(i).arg(QLatin1String(suffix)));
    // Both lists are sorted by the same rule, so the order in which the directory is listed has no
    // effect.
    expected.sort();
    QStringList written = QDir(dumpDir).entryList(QDir::Files);
    written.sort();
    QCOMPARE(written, expected);
}

// A result keeps its own record of the subject. Removing the row and filling the table with others
// must change neither its name, its series nor its matrix.
void TestComputeSlots::resultsOutliveTheirSubjects()
{
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    selectProfile(QStringLiteral("Subject 1"));
    widget<QCheckBox>("chkBox_ShowResults")->setChecked(false);
    compute();
    QCOMPARE(results().size(), 1);
    ConnectivityObject *result = results().first();

    auto *table = widget<QTableView>("tbl_Subjects");
    table->setCurrentIndex(table->model()->index(0, 0));
    // Removes the only row while its result is still in the list; the next two subjects then take
    // up the freed place.
    QTest::mouseClick(widget<QPushButton>("btn_RemoveSubject"), Qt::LeftButton);
    QCOMPARE(table->model()->rowCount(), 0);
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", FiveSingles));
    addSubject(writeRun("c.vtc", 2, 20), writeRegions("c.voi", TwoFiveOne));
    QCOMPARE(table->model()->rowCount(), 2);

    QCOMPARE(result->subject()->name(), QStringLiteral("Subject 1"));
    QCOMPARE(result->subject()->timeSeries().size(), 3);
    QCOMPARE(result->subject()->voiLabels(false).size(), 3);
    QVERIFY(close(result->matrices().first(),
                  treated(computeCorrelation(expectedSeries(0, 20, TwoFiveOne)), 0)));

    // A second result, for a subject added after the removal, has its own record.
    selectProfile(QStringLiteral("Subject 2"));
    compute();
    QCOMPARE(results().size(), 2);
    // Two results must not share a record, or a later subject would change an earlier result.
    QVERIFY(results().at(1)->subject() != result->subject());
    // Three rows show that Subject 2 is the run from c.vtc; the regions of b.voi would have given
    // five.
    QCOMPARE(results().at(1)->matrices().first().rows(), Eigen::Index(3));

    // The first result's window still opens from the list.
    widget<QTabWidget>("tabWidget")->setCurrentWidget(widget<QWidget>("tab_Graphs"));
    auto *list = widget<QListWidget>("list_ConnObjs");
    // Mouse events are sent to a position in the list, so its window has to be on the screen
    // first.
    QVERIFY(QTest::qWaitForWindowExposed(list->window()));
    const QRect rect = list->visualItemRect(list->item(0));
    // The spy tells a double click that missed the list from one that arrived but opened no
    // window.
    QSignalSpy doubleClicks(list, &QListWidget::doubleClicked);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, rect.center());
    QCOMPARE(doubleClicks.size(), 1);
    QVERIFY(ConnectivityObjectUI::dialogOf(result));
    // The window may need a turn of the event loop to show, so this is tried repeatedly instead of
    // once.
    QTRY_VERIFY(ConnectivityObjectUI::dialogOf(result)->isVisible());
    QCOMPARE(ConnectivityObjectUI::dialogOf(result)->connectivityObject(), result);
}

// Walks the selection through none, one, two, one and none again. Opening and releasing need one
// item, a distance needs two.
void TestComputeSlots::groupButtonsFollowTheSelection()
{
    widget<QCheckBox>("chkBox_ShowResults")->setChecked(false);
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", TwoFiveOne));
    selectProfile(QStringLiteral("Subject 1"));
    compute();
    selectProfile(QStringLiteral("Subject 2"));
    compute();

    auto *list = widget<QListWidget>("list_ConnObjs");
    QCOMPARE(list->count(), 2);
    auto *open = widget<QPushButton>("btn_OpenSubject");
    auto *release = widget<QPushButton>("btn_ReleaseSubject");
    auto *releaseAll = widget<QPushButton>("btn_ReleaseAllSubjects");
    auto *distance = widget<QPushButton>("btn_ComputeGraphDistance");
    auto *metric = widget<QComboBox>("cbox_GraphDistance");

    list->item(0)->setSelected(true);
    QVERIFY(open->isEnabled() && release->isEnabled() && releaseAll->isEnabled());
    QVERIFY(!distance->isEnabled());
    QVERIFY(!metric->isEnabled());

    list->item(1)->setSelected(true);
    QVERIFY(distance->isEnabled());
    QVERIFY(metric->isEnabled());

    // Back at one item the distance button goes off but the metric keeps its state, unlike the
    // first single selection, where it had not been enabled yet. Clearing the selection turns it
    // off.
    list->item(0)->setSelected(false);
    QVERIFY(!distance->isEnabled());
    QVERIFY(metric->isEnabled());
    QVERIFY(open->isEnabled());

    list->clearSelection();
    QVERIFY(!open->isEnabled() && !release->isEnabled() && !releaseAll->isEnabled());
    QVERIFY(!distance->isEnabled());
    QVERIFY(!metric->isEnabled());
}

void TestComputeSlots::groupDistanceTable()
{
    widget<QCheckBox>("chkBox_ShowResults")->setChecked(false);
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", TwoFiveOne));
    addSubject(writeRun("c.vtc", 2, 20), writeRegions("c.voi", TwoFiveOne));
    for (const char *name : {"Subject 1", "Subject 2", "Subject 3"}) {
        selectProfile(QLatin1String(name));
        compute();
    }
    auto *list = widget<QListWidget>("list_ConnObjs");
    QCOMPARE(list->count(), 3);
    for (int i = 0; i < 3; ++i)
        list->item(i)->setSelected(true);
    // The button is clicked with a real mouse event, so its tab is brought to the front first.
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QTest::mouseClick(widget<QPushButton>("btn_ComputeGraphDistance"), Qt::LeftButton);

    const QStringList lines = widget<QPlainTextEdit>("plain_GraphResults")->toPlainText().split(QLatin1Char('\n'));
    QCOMPARE(lines, (QStringList{"Will use the full-weighted connectivity matrices.", "Computing distance score..."}));
    // The whole table, labelled with the subjects' names.
    auto *table = widget<QTableWidget>("tbl_GroupDistances");
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 3);
    const QList<ConnectivityObject *> computed = results();
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(table->verticalHeaderItem(i)->text(), computed.at(i)->name());
        QCOMPARE(table->horizontalHeaderItem(i)->text(), computed.at(i)->name());
        for (int j = 0; j < 3; ++j) {
            // Each pair is compared once, with the earlier result first, and shown in both halves
            // of the table. Using min and max gives cell (2, 0) the same arguments as (0, 2). The
            // 3 is the size of the matrices.
            const float d = tessela::distances::spectral_euclidean(computed.at(std::min(i, j))->matrices().first(),
                                                                   computed.at(std::max(i, j))->matrices().first(), 3);
            // Texts are compared, so the number has to be formatted as the table does it, with six
            // significant digits.
            QCOMPARE(table->item(i, j)->text(), QString::number(double(d), 'g', 6));
        }
    }
    // Without this a distance that came out as 0 for each pair would pass the loop above.
    QVERIFY(table->item(0, 1)->text() != QStringLiteral("0"));
    QCOMPARE(widget<QLabel>("lbl_GroupDistanceNote")->text(),
             QStringLiteral("Compared: the first matrix of each result, the whole run."));
}

// Compares a 5 x 5 with a 3 x 3 matrix, where the second result has no tree. The filtered
// comparison must stop with a message; the full-weighted one must go on with padding.
void TestComputeSlots::groupFilteredWithoutTreeAndPadding()
{
    widget<QCheckBox>("chkBox_ShowResults")->setChecked(false);
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", FiveSingles));
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", TwoFiveOne));
    selectProfile(QStringLiteral("Subject 1"));
    compute();
    selectProfile(QStringLiteral("Subject 2"));
    widget<QCheckBox>("chkBox_ComputeMST")->click(); // no tree for this one
    compute();
    QCOMPARE(results().size(), 2);
    QVERIFY(!results().at(1)->hasMst());

    auto *list = widget<QListWidget>("list_ConnObjs");
    // Selected in reverse of the list on purpose of the order check at the end, which asks the
    // list for its order instead of assuming one.
    list->item(1)->setSelected(true);
    list->item(0)->setSelected(true);
    auto *text = widget<QPlainTextEdit>("plain_GraphResults");
    widget<QCheckBox>("cbox_grp_useFilteredMatrix")->setChecked(true);
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QTest::mouseClick(widget<QPushButton>("btn_ComputeGraphDistance"), Qt::LeftButton);
    QCOMPARE(text->toPlainText(),
             QStringLiteral("Group matrix sizes do not match. They will be padded with zeros.\n"
                            "Will use the MST-filtered connectivity matrices.\n"
                            "Subject %1 was computed without its minimum spanning tree; compute it again with the "
                            "tree (\"compute Minimum Spanning Tree\", or \"mst\": true in a study file), or compare "
                            "the full-weighted matrices. Aborting comparison.")
                 .arg(results().at(1)->name()));

    // The refusal came before any distance was written, so the table is still empty.
    QCOMPARE(widget<QTableWidget>("tbl_GroupDistances")->rowCount(), 0);
    widget<QCheckBox>("cbox_grp_useFilteredMatrix")->setChecked(false);
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QTest::mouseClick(widget<QPushButton>("btn_ComputeGraphDistance"), Qt::LeftButton);
    const QStringList lines = text->toPlainText().split(QLatin1Char('\n'));
    // The text box is added to, not cleared: three lines from the refused attempt and three from
    // this one, which start at index 3.
    QCOMPARE(lines.size(), 3 + 3);
    QCOMPARE(lines.at(3), QStringLiteral("Group matrix sizes do not match. They will be padded with zeros."));
    QCOMPARE(lines.at(4), QStringLiteral("Will use the full-weighted connectivity matrices."));
    // The larger matrix sets the padding size, whichever comes first.
    const QList<QListWidgetItem *> selected = list->selectedItems();
    // UserRole leads from a selected item to its result. The pair is taken in the order the list
    // reports, as the expected distance is computed with the same order of arguments.
    const ConnectivityObject *first = results().at(selected.at(0)->data(Qt::UserRole).toInt());
    const ConnectivityObject *second = results().at(selected.at(1)->data(Qt::UserRole).toInt());
    // 5 is the larger of the sizes 5 and 3; the smaller matrix counts as filled up with zeros to
    // that size.
    const float d = tessela::distances::spectral_euclidean(first->matrices().first(),
                                                           second->matrices().first(), 5);
    QCOMPARE(widget<QTableWidget>("tbl_GroupDistances")->item(0, 1)->text(), QString::number(double(d), 'g', 6));
}

void TestComputeSlots::verboseDebugLines()
{
    QTemporaryDir logs;
    QVERIFY(logs.isValid());
    QDir().mkpath(QFileInfo(settingsFilePath()).absolutePath());
    {
        QSettings ini(settingsFilePath(), QSettings::IniFormat);
        ini.setValue(QStringLiteral("plugin/verbose_logging"), true);
        ini.setValue(QStringLiteral("plugin/log_dir"), logs.path());
    }
    // As with the dump settings, the values have to be on disk before a new dialog reads them.
    QVERIFY(reopenDialog(true));
    QVERIFY(verbose());

    widget<QCheckBox>("chkBox_ShowResults")->setChecked(false);
    addSubject(writeRun("a.vtc", 0, 20), writeRegions("a.voi", TwoFiveOne));
    addSubject(writeRun("b.vtc", 1, 20), writeRegions("b.voi", TwoFiveOne));
    selectProfile(QStringLiteral("Subject 1"));
    compute();
    selectProfile(QStringLiteral("Subject 2"));
    compute();
    auto *list = widget<QListWidget>("list_ConnObjs");
    list->item(0)->setSelected(true);
    list->item(1)->setSelected(true);
    widget<QTabWidget>("tabWidget")->setCurrentIndex(2);
    QTest::mouseClick(widget<QPushButton>("btn_ComputeGraphDistance"), Qt::LeftButton);

    QFile file(logFilePath());
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QStringList messages;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // A log line is the message, then this separator and further details. The cut leaves the
        // message alone, and lines without a separator are dropped. The test is >= 0 because an
        // empty message puts the separator at position 0 and must be kept.
        const int end = line.indexOf(QLatin1String(" \t\t\t ("));
        if (end >= 0)
            messages.append(line.left(end));
    }
    // The empty strings at both ends put a bar before and after the two counts when joined, so the
    // counts must be whole messages that follow each other directly. No region was chosen, hence 3
    // available and 0 selected.
    const QStringList counts{QString(), QStringLiteral("Available vois:  3"),
                             QStringLiteral("Selected vois:  0"), QString()};
    const QString joined = messages.join(QLatin1Char('|'));
    QVERIFY2(joined.contains(counts.join(QLatin1Char('|'))), qPrintable(joined));
    // The joined text lets one search check the function's line and the count right after it; 2 is
    // the number of items selected above.
    QVERIFY2(joined.contains(QStringLiteral("void __cdecl Weftmap::group_SelectedSubjects(void)|"
                                            "select subjects =  2")),
             qPrintable(joined));
    QVERIFY(messages.contains(QStringLiteral("void __cdecl Weftmap::group_ComputeDistance(void)")));
}

// Supplies main() with the application object and runs the slots. The moc file has to be included
// after it because the Q_OBJECT class is declared in a source file, not a header.
QTEST_MAIN(TestComputeSlots)
#include "tst_computeslots.moc"
