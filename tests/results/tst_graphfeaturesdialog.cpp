/*
 * Drives the graph feature table of the whole results dialog with mouse clicks and checks what the
 * user would see. Each test builds a result from fixture matrices, opens the dialog on it, presses
 * a feature's compute button in column 3, and then reads column 4, which holds either the value
 * itself or an inspect button. Inspecting opens plot windows as direct children of the dialog, and
 * the tests look into their charts. Questions raised during a click are answered by
 * ScriptedPrompts, so an answer has to be queued before the click that needs it.
 */
#include "resultfixture.h"
#include <QAbstractButton> // scriptedprompts.h uses it without including it
#include "support/scriptedprompts.h"

#include "core/intervaltable.h"
#include "results/connectivityobjectui.h"
#include "results/graphfeatures.h"
#include "tessela/tessela.h"

#include <QBarCategoryAxis>
#include <QCategoryAxis>
#include <QComboBox>
#include <QLabel>
#include <QChart>
#include <QChartView>
#include <QLineSeries>
#include <QMainWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

using namespace QtCharts;

namespace {

// Table rows of the catalogue.
int rowOf(const QString &key)
{
    // The position in the catalogue doubles as the table row, keyless entries included; buttons()
    // checks this against each button's "row" property. A key that is not in the catalogue gives
    // -1.
    const QVector<featurecatalogue::Entry> &c = featurecatalogue::catalogue();
    for (int i = 0; i < c.size(); ++i) {
        if (c.at(i).feature.key == key)
            return i;
    }
    return -1;
}

} // namespace

class TestGraphFeaturesDialog : public QObject
{
    Q_OBJECT

private slots:
    void buttons();
    void sizeWarning_data();
    void sizeWarning();
    void declineLeavesEverythingUnchanged();
    void globalEfficiencyInTable();
    void globalEfficiencyPerInterval_data();
    void globalEfficiencyPerInterval();
    void globalEfficiencySingleInterval();
    void seriesNames_data();
    void seriesNames();
    void emptyResultComputesNothing();

private:
    // Keeps a dialog together with the result it was built on. Members are destroyed in reverse
    // order, so the dialog goes before the result whose raw pointer it received; swapping the two
    // fields would reverse that.
    struct Open
    {
        std::unique_ptr<ConnectivityObject> result;
        std::unique_ptr<ConnectivityObjectUI> dialog;
    };

    static Open open(std::unique_ptr<ConnectivityObject> result)
    {
        Open o;
        o.result = std::move(result);
        o.dialog = std::make_unique<ConnectivityObjectUI>(o.result.get());
        // The tab at index 1 is brought to the front before the dialog is shown, since the tests
        // send mouse events to widgets that should be on screen.
        o.dialog->findChild<QTabWidget *>(QStringLiteral("tabWidget"))->setCurrentIndex(1);
        o.dialog->show();
        // QVERIFY can't be used here: on failure it returns without a value, which doesn't compile
        // in a function that returns Open. A window that is not exposed is therefore only
        // reported.
        if (!QTest::qWaitForWindowExposed(o.dialog.get()))
            qWarning("dialog not exposed");
        return o;
    }
    static QTableView *table(QWidget *dialog)
    {
        return dialog->findChild<QTableView *>(QStringLiteral("tblView_GraphFeatures"));
    }
    static QPushButton *button(QWidget *dialog, const QString &key, int column)
    {
        QTableView *view = table(dialog);
        // The buttons are index widgets laid over the cells. A cell without one gives null, and
        // the tests use that to tell a value cell from an inspect cell.
        return qobject_cast<QPushButton *>(view->indexWidget(view->model()->index(rowOf(key), column)));
    }
    static QVariant cell(QWidget *dialog, const QString &key)
    {
        QTableView *view = table(dialog);
        // Reads the same column that holds the inspect buttons, but from the model. An invalid
        // variant means that the model has no value to show there.
        return view->model()->index(rowOf(key), 4).data();
    }
    static void click(QPushButton *b)
    {
        // A failed check leaves only this helper: the test is marked as failed and the caller
        // carries on, but no event is sent to a null button.
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    }
    static QList<QMainWindow *> plots(QWidget *dialog, const char *name)
    {
        // Matches by object name among direct children only, so it finds windows parented to the
        // dialog and nothing nested inside them.
        return dialog->findChildren<QMainWindow *>(QString::fromLatin1(name),
                                                   Qt::FindDirectChildrenOnly);
    }
};

void TestGraphFeaturesDialog::buttons()
{
    // One matrix and no protocol: in this setting a scalar feature has no inspect button at all.
    Open o = open(fixture::result(fixture::subject(4), {fixture::weights(4)}));
    for (const featurecatalogue::Entry &e : featurecatalogue::catalogue()) {
        const QString key = e.feature.key;
        if (key.isEmpty())
            continue;
        QPushButton *compute = button(o.dialog.get(), key, 3);
        QVERIFY2(compute, qPrintable(key));
        QCOMPARE(compute->text(), QStringLiteral("compute"));
        QVERIFY(compute->isFlat());
        QVERIFY(compute->isEnabled());
        QCOMPARE(compute->property("row").toInt(), rowOf(key));
        QCOMPARE(compute->property("measure").toString(), key);
        QPushButton *inspect = button(o.dialog.get(), key, 4);
        // A single value sits in the Result cell itself.
        if (e.feature.scalar) {
            QVERIFY2(!inspect, qPrintable(key));
            continue;
        }
        QVERIFY2(inspect, qPrintable(key));
        QCOMPARE(inspect->text(), QStringLiteral("inspect"));
        QVERIFY(!inspect->isEnabled());
        QCOMPARE(inspect->property("measure").toString(), key);
        // The plot title is attached to the button once the feature has been computed, so its
        // absence shows that there is nothing to plot yet.
        QVERIFY(!inspect->property("win_title").isValid());
    }
    QVERIFY(table(o.dialog.get())->isColumnHidden(0));
    // The row just above degree is one wide cell, reaching from column 1 over columns 2, 3 and 4.
    QCOMPARE(table(o.dialog.get())->columnSpan(rowOf(QStringLiteral("degree")) - 1, 1), 4);
}

void TestGraphFeaturesDialog::sizeWarning_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("asks");
    // The question starts above 50 regions: 50 still computes at once and 51 asks. The rows
    // further down that expect no question at 51 show that the limit applies to certain features
    // only.
    QTest::newRow("local efficiency, 50") << "local_efficiency" << 50 << false;
    QTest::newRow("local efficiency, 51") << "local_efficiency" << 51 << true;
    QTest::newRow("eigenvector centrality, 51") << "eigenvector_centrality" << 51 << true;
    QTest::newRow("nodal global efficiency, 51") << "nodal_ge" << 51 << true;
    QTest::newRow("nodal global efficiency, 50") << "nodal_ge" << 50 << false;
    QTest::newRow("clustering, 51") << "clustering_coeff" << 51 << false;
    QTest::newRow("global efficiency, 51") << "global_efficiency" << 51 << false;
    QTest::newRow("degree, 51") << "degree" << 51 << false;
    QTest::newRow("strength, 51") << "strength" << 51 << false;
}

void TestGraphFeaturesDialog::sizeWarning()
{
    QFETCH(QString, key);
    QFETCH(int, size);
    QFETCH(bool, asks);
    Open o = open(fixture::result(fixture::subject(size), {fixture::weights(size)}));
    ScriptedPrompts prompts;
    // Queued before the click because a modal question is answered while the click is still being
    // handled. In rows that don't ask, the answer stays unused.
    prompts.press(QMessageBox::Yes);

    click(button(o.dialog.get(), key, 3));
    if (asks) {
        QCOMPARE(prompts.seen().size(), 1);
        QCOMPARE(prompts.seen().first().className, QStringLiteral("QMessageBox"));
        QCOMPARE(prompts.seen().first().title, QStringLiteral("Caution."));
        QCOMPARE(prompts.seen().first().text,
                 QStringLiteral("The matrix is too big and the computation might take too long. Continue?"));
    } else {
        QVERIFY(prompts.seen().isEmpty());
    }
    // Computed either way: the inspect button is live, or the value is in the table.
    if (QPushButton *inspect = button(o.dialog.get(), key, 4)) {
        QVERIFY(inspect->isEnabled());
        QCOMPARE(inspect->property("win_title").toString(), featurecatalogue::find(key)->plotTitle);
    } else {
        // Among the features listed here only global efficiency has a single value per matrix, so
        // the fallback can compare with that one function.
        QCOMPARE(cell(o.dialog.get(), key).toFloat(),
                 tessela::global_efficiency(fixture::weights(size)));
    }
}

void TestGraphFeaturesDialog::declineLeavesEverythingUnchanged()
{
    Open o = open(fixture::result(fixture::subject(51), {fixture::weights(51)}));
    ScriptedPrompts prompts;
    const QString key = QStringLiteral("local_efficiency");
    QPushButton *inspect = button(o.dialog.get(), key, 4);

    prompts.press(QMessageBox::No);
    click(button(o.dialog.get(), key, 3));
    QCOMPARE(prompts.seen().size(), 1);
    QVERIFY(!inspect->isEnabled());
    QVERIFY(!inspect->property("win_title").isValid());
    // Clicking the disabled button must have no effect. The next check confirms that no plot
    // window appeared for a feature that was never computed.
    click(inspect);
    QVERIFY(plots(o.dialog.get(), "LinePlot").isEmpty());

    // Another feature afterwards works normally, without asking.
    click(button(o.dialog.get(), QStringLiteral("degree"), 3));
    // The count stays at one: degree runs on 51 regions without a question, and the earlier
    // refusal leaves nothing behind that blocks it.
    QCOMPARE(prompts.seen().size(), 1);
    QVERIFY(button(o.dialog.get(), QStringLiteral("degree"), 4)->isEnabled());

    // Once computed, declining a new run keeps the old result and the button.
    prompts.press(QMessageBox::Yes);
    click(button(o.dialog.get(), key, 3));
    QVERIFY(inspect->isEnabled());
    prompts.press(QMessageBox::No);
    click(button(o.dialog.get(), key, 3));
    // Three questions in total, answered No, Yes and No, all for local efficiency. Computing a
    // feature again asks again, even after an earlier Yes.
    QCOMPARE(prompts.seen().size(), 3);
    QVERIFY(inspect->isEnabled());
    QCOMPARE(inspect->property("win_title").toString(), QStringLiteral("Local Efficiency"));
}

void TestGraphFeaturesDialog::globalEfficiencyInTable()
{
    const Eigen::MatrixXf m = fixture::weights(5);
    Open o = open(fixture::result(fixture::subject(5), {m}));
    const QString key = QStringLiteral("global_efficiency");
    // Before computing, the cell already holds a valid 0.0, not an empty variant. This is why the
    // test ends by checking that the computed value is above zero.
    QCOMPARE(cell(o.dialog.get(), key), QVariant(0.0f));
    QVERIFY(!button(o.dialog.get(), key, 4));

    click(button(o.dialog.get(), key, 3));
    QCOMPARE(cell(o.dialog.get(), key).toFloat(), tessela::global_efficiency(m));
    QVERIFY(cell(o.dialog.get(), key).toFloat() > 0.0f);
}

void TestGraphFeaturesDialog::globalEfficiencyPerInterval_data()
{
    QTest::addColumn<QStringList>("conditions"); // one interval each, in time order
    QTest::addColumn<bool>("windows");            // sliding windows of 30 volumes every 15 instead
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("three conditions") << QStringList{"A", "B", "C"} << false << QStringList{"1: A", "2: B", "3: C"};
    // Each recurrence is a point of its own, under its own label.
    QTest::newRow("recurring conditions")
        << QStringList{"A", "B", "A", "B"} << false << QStringList{"1: A", "2: B", "3: A", "4: B"};
    // Over 60 volumes, windows of 30 every 15 start at 1, 16 and 31. The third ends exactly at
    // volume 60, so there is no fourth.
    QTest::newRow("sliding windows") << QStringList() << true
                                     << QStringList{"1: vols 1-30", "2: vols 16-45", "3: vols 31-60"};
}

void TestGraphFeaturesDialog::globalEfficiencyPerInterval()
{
    QFETCH(QStringList, conditions);
    QFETCH(bool, windows);
    QFETCH(QStringList, labels);

    QVector<Eigen::MatrixXf> matrices;
    // Each interval gets its own scale, 1, 1/2, 1/3 and so on, so that values plotted in the wrong
    // order would not match.
    for (int i = 0; i < labels.size(); ++i)
        matrices.append(fixture::weights(4, 1.0f / float(i + 1)));
    std::unique_ptr<ConnectivityObject> result;
    // Intervals come from two sources: sliding windows are set on the finished result as segments,
    // while conditions arrive through the subject's protocol.
    if (windows) {
        result = fixture::result(fixture::subject(4), matrices);
        const core::Result<core::IntervalTable> segments = core::IntervalTable::slidingWindows(60, 30, 15);
        // The table is read only after ok() has confirmed that the window settings were accepted.
        QVERIFY(segments.ok());
        result->setSegments(segments.value());
    } else {
        result = fixture::result(fixture::subject(4, fixture::sequence(conditions), true), matrices);
    }
    Open o = open(std::move(result));
    const QString key = QStringLiteral("global_efficiency");
    QPushButton *inspect = button(o.dialog.get(), key, 4);
    QVERIFY(inspect);

    click(button(o.dialog.get(), key, 3));
    // With several intervals there is no single number to show, so the cell stays empty and the
    // values are reached through the inspect button.
    QVERIFY2(!cell(o.dialog.get(), key).isValid(), qPrintable(cell(o.dialog.get(), key).toString()));
    QVERIFY(inspect->isEnabled());
    QCOMPARE(inspect->property("win_title").toString(), QStringLiteral("Global Efficiency"));

    click(inspect);
    const QList<QMainWindow *> plotted = plots(o.dialog.get(), "TimeseriesLineplot");
    QCOMPARE(plotted.size(), 1);
    // The feature, then the subject and the measure of its result.
    QCOMPARE(plotted.first()->windowTitle(), QStringLiteral("Plot: Global Efficiency \u2013 Subject 1, correlation"));
    // Showing a window may take a few rounds of the event loop, so this check retries instead of
    // looking once.
    QTRY_VERIFY(plotted.first()->isVisible());
    auto *view = plotted.first()->findChild<QChartView *>();
    QVERIFY(view);
    QCOMPARE(view->chart()->series().size(), 1);
    auto *line = qobject_cast<QLineSeries *>(view->chart()->series().first());
    QVERIFY(line);
    QCOMPARE(line->count(), labels.size());
    // Point i belongs to matrix i, so the line has to follow the order of the intervals.
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(float(line->at(i).y()), tessela::global_efficiency(matrices.at(i)));
    const QList<QAbstractAxis *> axes = view->chart()->axes(Qt::Horizontal);
    QCOMPARE(axes.size(), 1);
    auto *intervals = qobject_cast<QCategoryAxis *>(axes.first());
    QVERIFY(intervals);
    QCOMPARE(intervals->categoriesLabels(), labels);
    // Category i ends at x = i: the first label at 0, the second at 1, the third at 2. Labels must
    // differ, as the lookup goes by text; the leading numbers ensure that even when a condition
    // recurs.
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(intervals->endValue(labels.at(i)), double(i));
}

void TestGraphFeaturesDialog::globalEfficiencySingleInterval()
{
    // A protocol with one condition also gives one matrix, but unlike a subject without a protocol
    // its global efficiency row does have an inspect button, which stays disabled.
    const Protocol p = fixture::sequence({QStringLiteral("Only")});
    Open o = open(fixture::result(fixture::subject(4, p, true), {fixture::weights(4)}));
    const QString key = QStringLiteral("global_efficiency");
    click(button(o.dialog.get(), key, 3));
    // Stored, but neither shown nor inspectable.
    QVERIFY(!cell(o.dialog.get(), key).isValid());
    QVERIFY(!button(o.dialog.get(), key, 4)->isEnabled());
}

void TestGraphFeaturesDialog::seriesNames_data()
{
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<bool>("useProtocol");
    // Index of the condition to build as a trigger, or -1 for none.
    QTest::addColumn<int>("triggerAt");
    // Index of the line expected to start hidden, or -1 when all lines are visible.
    QTest::addColumn<int>("hiddenAt");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("no protocol") << QStringList() << false << -1 << -1 << QStringList{"Series 0"};
    QTest::newRow("three intervals")
        << QStringList{"Rest", "Task", "Rest"} << true << -1 << -1 << QStringList{"1: Rest", "2: Task", "3: Rest"};
    // The trigger keeps its place in the numbering, so the second rest is still number 3, while
    // its own line is marked in the name and starts hidden.
    QTest::newRow("with a trigger") << QStringList{"Rest", "Beep", "Rest"} << true << 1 << 1
                                    << QStringList{"1: Rest", "2: Beep (trigger)", "3: Rest"};
    // One matrix of the whole run: its line is no trigger's.
    QTest::newRow("whole run, protocol starting with a trigger")
        << QStringList{"Beep", "Rest"} << false << 0 << -1 << QStringList{"Series 0"};
}

void TestGraphFeaturesDialog::seriesNames()
{
    QFETCH(QStringList, conditions);
    QFETCH(bool, useProtocol);
    QFETCH(int, triggerAt);
    QFETCH(int, hiddenAt);
    QFETCH(QStringList, names);

    // One condition record per interval; the one at triggerAt lasts a single volume.
    QVector<fixture::ConditionPlan> plans;
    for (int i = 0; i < conditions.size(); ++i) {
        // Blocks of ten volumes: 1-10, 11-20, 21-30. A trigger at index 1 covers volume 11 alone,
        // and the next condition still starts at 21.
        const int first = 1 + 10 * i;
        const bool trigger = i == triggerAt;
        plans.append(fixture::ConditionPlan{conditions.at(i), {{first, trigger ? first : first + 9}},
                                            trigger ? 1 : 0});
    }
    const Protocol p = fixture::protocol(plans);
    QVector<Eigen::MatrixXf> matrices;
    // One matrix per condition when the protocol is used, otherwise a single one for the whole
    // run, however many conditions the protocol lists. qMax keeps at least one if the list is
    // empty.
    for (int i = 0; i < (useProtocol ? qMax(1, conditions.size()) : 1); ++i)
        matrices.append(fixture::weights(4, 1.0f / float(i + 1)));
    Open o = open(fixture::result(fixture::subject(4, p, useProtocol), matrices));

    const QString key = QStringLiteral("degree");
    click(button(o.dialog.get(), key, 3));
    click(button(o.dialog.get(), key, 4));
    click(button(o.dialog.get(), key, 4));
    const QList<QMainWindow *> windows = plots(o.dialog.get(), "LinePlot");
    QCOMPARE(windows.size(), 2); // every inspection opens its own window
    QMainWindow *window = windows.first();
    QCOMPARE(window->windowTitle(), QStringLiteral("Plot: Degree \u2013 Subject 1, correlation"));

    auto *view = window->findChild<QChartView *>();
    QVERIFY(view);
    QStringList seen;
    const QList<QAbstractSeries *> series = view->chart()->series();
    for (int i = 0; i < series.size(); ++i) {
        seen << series.at(i)->name();
        // With hiddenAt at -1 no index matches, so every line must be visible.
        QCOMPARE(series.at(i)->isVisible(), i != hiddenAt);
        // Degree gives one value per region, so each line has four points.
        QCOMPARE(qobject_cast<QLineSeries *>(series.at(i))->count(), 4);
    }
    QCOMPARE(seen, names);
    // Numbered lines, coloured and chosen by their condition: both rests alike.
    if (useProtocol) {
        // Relies on the shape of the data rows: each row that uses the protocol has Rest at 0 and
        // 2 and another condition at 1. A new row of a different shape would break these checks or
        // read past the end of the list.
        QCOMPARE(qobject_cast<QLineSeries *>(series.at(0))->color(), qobject_cast<QLineSeries *>(series.at(2))->color());
        QVERIFY(qobject_cast<QLineSeries *>(series.at(0))->color() != qobject_cast<QLineSeries *>(series.at(1))->color());
        auto *choice = window->findChild<QComboBox *>(QStringLiteral("cbox_Conditions"));
        QStringList offered;
        for (int k = 0; k < choice->count(); ++k)
            offered << choice->itemText(k);
        // A recurring condition is offered once, after the entry for all and in sorted order: All,
        // Rest, Task in one row and All, Beep, Rest in the other.
        QStringList sorted{conditions.at(1), QStringLiteral("Rest")};
        sorted.sort();
        QCOMPARE(offered, QStringList{QStringLiteral("All")} + sorted);
    }
    for (const QLabel *label : window->findChildren<QLabel *>())
        QVERIFY2(!label->text().startsWith(QStringLiteral("Trigger")), qPrintable(label->text()));
    // value(0) gives null for an empty list, so a chart without a horizontal axis fails the next
    // check instead of crashing the test.
    auto *nodes = qobject_cast<QBarCategoryAxis *>(view->chart()->axes(Qt::Horizontal).value(0));
    QVERIFY(nodes);
    QCOMPARE(nodes->categories(), fixture::regionNames(4));
}

void TestGraphFeaturesDialog::emptyResultComputesNothing()
{
    // Sixty regions lie above the limit at which some features ask, but without a matrix there is
    // nothing to compute. No answer is queued, because no question may appear.
    Open o = open(fixture::result(fixture::subject(60), {}));
    ScriptedPrompts prompts;
    for (const featurecatalogue::Entry &e : featurecatalogue::catalogue()) {
        if (e.feature.key.isEmpty())
            continue;
        click(button(o.dialog.get(), e.feature.key, 3));
        // Scalar features may have no inspect button here, so only those that exist are checked.
        if (QPushButton *inspect = button(o.dialog.get(), e.feature.key, 4))
            QVERIFY(!inspect->isEnabled());
    }
    QVERIFY(prompts.seen().isEmpty());
    // Still the initial zero from before any computation, although every compute button has been
    // pressed.
    QCOMPARE(cell(o.dialog.get(), QStringLiteral("global_efficiency")), QVariant(0.0f));
}

QTEST_MAIN(TestGraphFeaturesDialog)
#include "tst_graphfeaturesdialog.moc"
