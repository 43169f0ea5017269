/*
 * Tests the results dialog from the outside: it builds small results with the fixture, opens a
 * ConnectivityObjectUI on them, finds widgets by object name and drives them with clicks and typed
 * keys. The checks then read back what came of it: label texts, the result's own filter, or the
 * matrix browser, circular plot and line plot that the dialog opens as its children. Because
 * widgets are looked up by name, renaming one in the dialog breaks the tests that use it. State
 * outside a single test is limited to the captured debug lines, the verbose logging setting and
 * the results dialog factory.
 */
#include "resultfixture.h"

#include "plugin/settings.h"
#include "results/connectivityobjectui.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularedge.h"
#include "views/circular/circularplotwidget.h"
#include "views/circular/nodesitem.h"
#include "widgets/mygraphicssimpletextitem.h"
#include "views/lineplot/lineplot.h"
#include "widgets/myslider.h"
#include "widgets/spanslider.h"
#include <QtCharts/QLineSeries>


#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QtTest>

namespace {

// Kept at namespace level because a Qt message handler is a plain function pointer and cannot
// carry state of its own. Whoever installs captureDebug clears the list first.
QStringList debugLines;

// Stands in for the current message handler while installed. Debug messages are stored without
// their type or context; messages of other types are dropped rather than passed on to the previous
// handler.
void captureDebug(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg)
        debugLines << message;
}

} // namespace

// Qt Test runs the private slots as tests, in the order they are declared. A slot whose name ends
// in _data is not a test itself: it fills the table for the slot of the same name, which then runs
// once per row. A new test therefore has to be declared here as a private slot, or it will compile
// and not run.
class TestResultsDialog : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void tabs_data();
    void tabs();
    void controlsDefaults();
    void metadataLabels();
    void nodesTabListsTheNodes();
    void debugLinesNameTheirSlots();
    void typedValuesApplyWhenEditingEnds_data();
    void typedValuesApplyWhenEditingEnds();
    void spinBoxesThatWorkWaitForTheTypedValue();
    void matrixBrowserOpensOnce();
    void matrixBrowserIntervals_data();
    void matrixBrowserIntervals();
    void matrixBrowserKeepsChosenInterval();
    void circularPlotGroupFollowsWindow();
    void settingsWithoutPlotDoNothing();
    void settingsReachThePlot();
    void spanFiltersEdges();
    void spanReadout_data();
    void spanReadout();
    void closeDeletesDialogOpenedByResult();
    void emptyResultIsSafe();
    void refusedEverywhereSaysWhatBlackMeans();
    void windowsNamedAlikeInEveryView_data();
    void windowsNamedAlikeInEveryView();

private:
    // Searches the whole tree below the parent, so widgets nested in tabs and group boxes are
    // found as well as direct children. The type has to match too: a widget with the right name
    // but another class counts as missing. Where absence is an expected outcome, the tests call
    // findChild directly to avoid the warning.
    template<typename T>
    static T *child(QObject *parent, const char *name)
    {
        T *w = parent->findChild<T *>(QString::fromLatin1(name));
        if (!w)
            qWarning("missing child %s", name);
        return w;
    }
    // Looks at direct children only, which is where the dialog's secondary windows hang. Hidden
    // windows are included, so a count of 1 after closing and reopening shows that the window was
    // reused and no second one was made beside it.
    static QList<QWidget *> windowsNamed(QWidget *dialog, const QString &name)
    {
        return dialog->findChildren<QWidget *>(name, Qt::FindDirectChildrenOnly);
    }
};

void TestResultsDialog::layout()
{
    // The dialog is given a raw pointer to the result, so the result is declared first here and in
    // the other tests. Locals are destroyed in reverse order, which lets the dialog go before the
    // object it points to.
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    QCOMPARE(dialog.connectivityObject(), r.get());
    QCOMPARE(dialog.objectName(), QStringLiteral("ConnectivityObjectUI"));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Result: Subject 1, correlation"));
    QCOMPARE(dialog.size(), QSize(641, 640));
    QVERIFY(!dialog.parentWidget());

    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    QVERIFY(tabs);
    QCOMPARE(tabs->currentIndex(), 0);
    auto *busy = child<QProgressBar>(&dialog, "pb_ComputingGraphFeature");
    QVERIFY(busy);
    // The dialog has not been shown, so isVisible() would be false for every child and prove
    // nothing. isHidden() asks about the bar itself.
    QVERIFY(busy->isHidden());
    // A progress bar whose minimum and maximum are both 0 shows a moving busy indicator instead of
    // a percentage.
    QCOMPARE(busy->minimum(), 0);
    QCOMPARE(busy->maximum(), 0);
    QCOMPARE(busy->minimumWidth(), 200);
    QCOMPARE(busy->maximumWidth(), 200);
    QVERIFY(!busy->isTextVisible());
    // The Close button carries the plain object name pushButton; closeDeletesDialogOpenedByResult
    // relies on the same name.
    QCOMPARE(child<QPushButton>(&dialog, "pushButton")->text(), QStringLiteral("Close"));
}

// One row per tab, in tab order. The object name is listed beside the caption because the two
// differ: the Data tab, for example, is simply named tab.
void TestResultsDialog::tabs_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("visualization") << 0 << "tab_Visualization" << "Visualization" << true;
    QTest::newRow("graph") << 1 << "tab_GraphFeatures" << "Graph Analysis" << true;
    QTest::newRow("nodes") << 2 << "tab_Nodes" << "Nodes" << true;
    QTest::newRow("filter") << 3 << "tab_Filter" << "Filter" << true;
    QTest::newRow("data") << 4 << "tab" << "Data" << true;
    QTest::newRow("metadata") << 5 << "tab_Metadata" << "Metadata" << true;
}

void TestResultsDialog::tabs()
{
    // QFETCH looks a column up by the variable's name and type, so these declarations must match
    // the addColumn calls in tabs_data.
    QFETCH(int, index);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(bool, enabled);
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    QCOMPARE(tabs->count(), 6);
    QCOMPARE(tabs->widget(index)->objectName(), name);
    QCOMPARE(tabs->tabText(index), text);
    QCOMPARE(tabs->widget(index)->isEnabled(), enabled);
}

void TestResultsDialog::controlsDefaults()
{
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());

    auto *group = child<QGroupBox>(&dialog, "groupbox_CircularPlot");
    // Disabled because no circular plot is open yet; circularPlotGroupFollowsWindow covers the
    // switch to enabled and back.
    QVERIFY(!group->isEnabled());
    // A doubled ampersand in a title is drawn as a single one, so the user reads "Nodes & Edges".
    QCOMPARE(group->title(), QStringLiteral("Nodes && Edges"));

    auto *span = child<SpanSlider>(&dialog, "widget_CircPlot_Spanner");
    QVERIFY(span);
    QCOMPARE(span->orientation(), Qt::Horizontal);
    // The slider works in whole steps, a thousandth of the range each, so 0 to 1000 stands for 0.0
    // to 1.0.
    QCOMPARE(span->minimum(), 0);
    QCOMPARE(span->maximum(), 1000);
    QCOMPARE(span->lowerValue(), 0);
    QCOMPARE(span->upperValue(), 1000);
    // The starting texts have a decimal, "0.0" and "1.0". Once the span has been moved with a plot
    // open, the same ends read "0" and "1", as the ends row of spanReadout_data expects.
    QCOMPARE(child<QLabel>(&dialog, "lbl_Spanner_Low")->text(), QStringLiteral("0.0"));
    QCOMPARE(child<QLabel>(&dialog, "lbl_Spanner_Upper")->text(), QStringLiteral("1.0"));

    QVERIFY(child<QCheckBox>(&dialog, "chkBox_CircPlot_ShowLabels")->isChecked());
    QVERIFY(child<QCheckBox>(&dialog, "chkBox_CircPlot_ConnWeights")->isChecked());
    QVERIFY(!child<QCheckBox>(&dialog, "chkBox_CircPlot_ConnColors")->isChecked());
    auto *multiplier = child<QDoubleSpinBox>(&dialog, "sBox_CircPlot_ThicknessMultiplier");
    QCOMPARE(multiplier->value(), 5.0);
    QCOMPARE(multiplier->minimum(), 0.01);
    QCOMPARE(multiplier->maximum(), 10.0);
    QCOMPARE(multiplier->decimals(), 2);
    auto *fixed = child<QDoubleSpinBox>(&dialog, "dsBox_CircPlot_EdgesThickness");
    QCOMPARE(fixed->value(), 1.0);
    QCOMPARE(fixed->singleStep(), 0.5);
    QCOMPARE(fixed->decimals(), 1);
    auto *nodes = child<QSpinBox>(&dialog, "sBox_CircPlot_NodesSize");
    QCOMPARE(nodes->value(), 10);
    QCOMPARE(nodes->maximum(), 99);

    QVERIFY(child<QCheckBox>(&dialog, "ckBox_UseFilteredMatrix")->isEnabled());
    QVERIFY(!child<QCheckBox>(&dialog, "ckBox_UseFilteredMatrix")->isChecked());
    QVERIFY(!child<QCheckBox>(&dialog, "ckBox_ExportFilteredMatrix")->isEnabled());
    QVERIFY(!child<QPushButton>(&dialog, "btn_exportMSTMatrix")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "btn_exportFMRITS")->isEnabled());
    QVERIFY(child<QPushButton>(&dialog, "btn_exportConnectivityMatrix")->isEnabled());

    auto *percentage = child<QSpinBox>(&dialog, "sBox_FilterPerc_Perc");
    QCOMPARE(percentage->value(), 85);
    QCOMPARE(percentage->suffix(), QStringLiteral("%"));
    // This is the group holding the low and upper bounds. It starts unticked, and so does the
    // percentage group, as metadataLabels shows by finding no filter at first.
    QVERIFY(!child<QGroupBox>(&dialog, "groupBox")->isChecked());
    // The single ampersand makes the t the keyboard mnemonic of the group; it is part of the title
    // but is not drawn as a character.
    QCOMPARE(child<QGroupBox>(&dialog, "groupBox_2")->title(), QStringLiteral("Percen&tage"));
}

void TestResultsDialog::metadataLabels()
{
    // The protocol file is named, and the filter line follows the Filter tab.
    const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task")});
    // The protocol has two conditions and is in use, so the result takes two matrices, one for
    // each interval.
    auto r = fixture::result(fixture::subject(3, p, true),
                             {fixture::weights(3), fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    QCOMPARE(child<QLabel>(&dialog, "lbl_VTC_filename")->text(), QStringLiteral("/data/run1.vtc"));
    QCOMPARE(child<QLabel>(&dialog, "lbl_VOI_filename")->text(), QStringLiteral("/data/regions.voi"));
    QCOMPARE(child<QLabel>(&dialog, "lbl_PRT_filename")->text(), QStringLiteral("/data/run1.prt (chosen)"));
    auto *filter = child<QLabel>(&dialog, "lbl_Filter");
    QCOMPARE(filter->text(), QStringLiteral("none: every connection of every node"));
    // Ticking the group is enough to change the filter. No value is typed, so the label reports
    // the box's default of 85.
    child<QGroupBox>(&dialog, "groupBox_2")->setChecked(true);
    QCOMPARE(filter->text(), QStringLiteral("filtered: strongest 85 %"));
}

void TestResultsDialog::nodesTabListsTheNodes()
{
    auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
    ConnectivityObjectUI dialog(r.get());
    auto *view = child<QTableView>(&dialog, "tblView_Nodes");
    QVERIFY(view->model());
    QCOMPARE(view->model()->rowCount(), 4);
    for (int i = 0; i < 4; ++i) {
        // Node names count from 1 while rows count from 0: row 0 is V1 and row 3 is V4.
        QCOMPARE(view->model()->index(i, 0).data().toString(), QStringLiteral("V%1").arg(i + 1));
        // The inclusion column holds real check boxes set as index widgets, so they are reached
        // through the view and not through the model's data.
        auto *box = qobject_cast<QCheckBox *>(view->indexWidget(view->model()->index(i, 1)));
        QVERIFY(box);
        QVERIFY(box->isChecked());
    }
    QCOMPARE(view->model()->columnCount(), 2);
    QCOMPARE(view->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Node"));
    QCOMPARE(view->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Inclusion"));
    QCOMPARE(view->horizontalHeader()->sectionResizeMode(0), QHeaderView::Stretch);
}

// Written whether verbose logging is on or not.
void TestResultsDialog::debugLinesNameTheirSlots()
{
    auto r = fixture::result(fixture::subject(2), {fixture::weights(2)});
    // Opens a dialog, clicks both plot buttons and returns the debug lines written meanwhile. It
    // runs twice, once with verbose logging off and once with it on, and clears the list each time
    // so the runs do not mix.
    const auto linesOfADialog = [&] {
        debugLines.clear();
        // The previous handler is kept and put back afterwards, so that Qt Test's own output works
        // again for the checks that follow.
        const QtMessageHandler previous = qInstallMessageHandler(captureDebug);
        {
            // The inner block ends the dialog's life while the capture is still installed, so
            // lines written during its destruction are counted too.
            ConnectivityObjectUI dialog(r.get());
            child<QPushButton>(&dialog, "btn_PlotConnMtx")->click();
            child<QPushButton>(&dialog, "btn_CircularPlotConnMtx")->click();
        }
        qInstallMessageHandler(previous);
        return debugLines;
    };
    // Quiet outside the verbose mode: no slot names, no label lists, no style warnings.
    QVERIFY2(linesOfADialog().isEmpty(), qPrintable(debugLines.join(QLatin1Char('\n'))));

    settings().verboseLogging = true;
    const QStringList verbose = linesOfADialog();
    // Reset before the checks, not after them: a failing QVERIFY returns from the function at once
    // and would leave verbose logging on for the tests that follow.
    settings().verboseLogging = false;
    // The expected line includes the slot's full signature and the number of labels, 2 for the two
    // nodes of this subject. Changing the wording of that log line means changing this text.
    QVERIFY2(verbose.contains(QStringLiteral("void __cdecl ConnectivityObjectUI::prepareNodesTable(void) 2 labels")),
             qPrintable(verbose.join(QLatin1Char('\n'))));
    QVERIFY(verbose.contains(QStringLiteral("void __cdecl ConnectivityObjectUI::plotConnectivityMatrix(bool)")));
}

// Each row names the box to type into, the group that has to be ticked for it, the keys to press
// and the value the filter should end up with. The percentage is a whole number but shares the
// double column, so 35 is written as 35.0.
void TestResultsDialog::typedValuesApplyWhenEditingEnds_data()
{
    QTest::addColumn<QByteArray>("box");
    QTest::addColumn<QByteArray>("group");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("applied");
    QTest::newRow("low bound") << QByteArray("sBox_FilterRange_LowBound") << QByteArray("groupBox") << "0.65" << 0.65;
    QTest::newRow("low bound, 0.55") << QByteArray("sBox_FilterRange_LowBound") << QByteArray("groupBox") << "0.55"
                                     << 0.55;
    QTest::newRow("upper bound") << QByteArray("sBox_FilterRange_UpperBound") << QByteArray("groupBox") << "0.7"
                                 << 0.7;
    QTest::newRow("percentage") << QByteArray("sBox_FilterPerc_Perc") << QByteArray("groupBox_2") << "35" << 35.0;
}

void TestResultsDialog::typedValuesApplyWhenEditingEnds()
{
    QFETCH(QByteArray, box);
    QFETCH(QByteArray, group);
    QFETCH(QString, typed);
    QFETCH(double, applied);
    // weights(4): the six connections 5/16, 9/16, 10/16, 13/16, 14/16, 15/16.
    auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    // The Filter tab is brought to the front first, because a box on a page that is not shown
    // cannot take the focus.
    tabs->setCurrentWidget(child<QWidget>(&dialog, "tab_Filter"));
    // A checkable group box disables its contents while unticked, so the spin box accepts keys
    // only after this.
    child<QGroupBox>(&dialog, group.constData())->setChecked(true);
    // Copied after the group is ticked, since ticking already changes the filter. The loop below
    // can then blame any difference on the typing alone.
    const core::ConnectionFilter before = r->selection().filter();

    auto *spin = child<QAbstractSpinBox>(&dialog, box.constData());
    // A spin box edits its text in an inner line edit. The keys go straight to that widget, and
    // selecting its text first makes the first key replace the old value.
    auto *edit = spin->findChild<QLineEdit *>();
    QVERIFY(edit);
    spin->setFocus();
    edit->selectAll();
    QString shown;
    for (const QChar c : typed) {
        QTest::keyClick(edit, c.toLatin1());
        // For "0.65" the expected text grows as "0", "0.", "0.6", "0.65". A box that reformatted
        // its value after each key would fail at one of the early steps. The percent sign is
        // removed before comparing because the percentage box shows it as a suffix.
        shown += c;
        // The text stays as typed, and nothing is applied half-typed.
        QCOMPARE(edit->text().remove(QStringLiteral("%")), shown);
        QCOMPARE(r->selection().filter().lowBound, before.lowBound);
        QCOMPARE(r->selection().filter().upperBound, before.upperBound);
        QCOMPARE(r->selection().filter().percent, before.percent);
    }
    // Return ends the editing, and only then may the value reach the result's filter.
    QTest::keyClick(edit, Qt::Key_Return);
    const core::ConnectionFilter after = r->selection().filter();
    // The box's name decides which filter field to read; anything that is not a bound is taken to
    // be the percentage.
    const double value = box.endsWith("LowBound")     ? after.lowBound
                         : box.endsWith("UpperBound") ? after.upperBound
                                                      : double(after.percent);
    QCOMPARE(value, applied);
    QVERIFY(edit->text().startsWith(typed));
    // The summary counts what the typed value keeps.
    QVERIFY(!child<QLabel>(&dialog, "lbl_FilterSummary")->text().startsWith(QStringLiteral("No filter")));
}

void TestResultsDialog::spinBoxesThatWorkWaitForTheTypedValue()
{
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    // The histogram's box is part of the matrix browser, so the browser has to be opened before
    // the loop can find it.
    child<QPushButton>(&dialog, "btn_PlotConnMtx")->click();
    // Every box whose change sets off work: the filter, the circular plot's
    // settings, the browser's histogram.
    for (const char *name : {"sBox_FilterRange_LowBound", "sBox_FilterRange_UpperBound", "sBox_FilterPerc_Perc",
                             "sBox_CircPlot_ThicknessMultiplier", "sBox_CircPlot_NodesSize",
                             "dsBox_CircPlot_EdgesThickness", "sBox_CircPlot_StrongestEdges", "sbox_HistBins"}) {
        // The list mixes whole-number and decimal boxes, so they are looked up by their common
        // base class.
        auto *spin = child<QAbstractSpinBox>(&dialog, name);
        QVERIFY2(spin, name);
        // With keyboard tracking off, valueChanged waits until Return is pressed or the focus
        // leaves. With it on, each digit typed would set off the work.
        QVERIFY2(!spin->keyboardTracking(), name);
    }
}

void TestResultsDialog::matrixBrowserOpensOnce()
{
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *button = child<QPushButton>(&dialog, "btn_PlotConnMtx");

    QTest::mouseClick(button, Qt::LeftButton);
    QList<QWidget *> browsers = windowsNamed(&dialog, QStringLiteral("ViewMatrix"));
    QCOMPARE(browsers.size(), 1);
    // A QPointer turns null when its object is deleted, so the checks after close() can tell a
    // hidden browser from a destroyed one.
    QPointer<QWidget> browser = browsers.first();
    QTRY_VERIFY(browser->isVisible());
    // Closing must only hide the browser. With this attribute set, close() would delete it and
    // whatever it remembers.
    QVERIFY(!browser->testAttribute(Qt::WA_DeleteOnClose));

    browser->close();
    QVERIFY(browser);
    QVERIFY(!browser->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(windowsNamed(&dialog, QStringLiteral("ViewMatrix")).size(), 1);
    QCOMPARE(windowsNamed(&dialog, QStringLiteral("ViewMatrix")).first(), browser.data());
    QTRY_VERIFY(browser->isVisible());
}

void TestResultsDialog::matrixBrowserIntervals_data()
{
    QTest::addColumn<bool>("useProtocol");
    QTest::addColumn<QStringList>("captions");
    QTest::addColumn<QStringList>("starts");
    // The starts are volume numbers counted from 1. Each condition in the sequence takes ten
    // volumes, which gives 1, 11 and 21.
    QTest::newRow("per interval") << true << QStringList{"1: Rest", "2: Task", "3: Rest"}
                                  << QStringList{"1", "11", "21"};
    // A protocol computed over the whole run gives the browser no intervals.
    QTest::newRow("whole run") << false << QStringList() << QStringList();
}

void TestResultsDialog::matrixBrowserIntervals()
{
    QFETCH(bool, useProtocol);
    QFETCH(QStringList, captions);
    QFETCH(QStringList, starts);
    const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task"), QStringLiteral("Rest")});
    QVector<Eigen::MatrixXf> matrices{fixture::weights(3)};
    // Each of the three intervals needs its own matrix; the whole run needs only the first.
    if (useProtocol)
        matrices << fixture::weights(3, 0.5f) << fixture::weights(3, 0.25f);
    auto r = fixture::result(fixture::subject(3, p, useProtocol), matrices);
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(child<QPushButton>(&dialog, "btn_PlotConnMtx"), Qt::LeftButton);
    QWidget *browser = windowsNamed(&dialog, QStringLiteral("ViewMatrix")).value(0);
    QVERIFY(browser);

    QStringList seenCaptions;
    QStringList seenStarts;
    for (int i = 0; i < 3; ++i) {
        // The labels are numbered from 0 although their captions count from 1. Missing ones are
        // skipped, so the whole-run row passes only if none of the numbered labels exists and both
        // lists stay empty.
        if (auto *caption = browser->findChild<QLabel *>(QStringLiteral("lbl_ConditionName_%1").arg(i)))
            seenCaptions << caption->text();
        if (auto *start = browser->findChild<QLabel *>(QStringLiteral("lbl_ConditionStart_%1").arg(i)))
            seenStarts << start->text();
    }
    QCOMPARE(seenCaptions, captions);
    QCOMPARE(seenStarts, starts);
}

void TestResultsDialog::matrixBrowserKeepsChosenInterval()
{
    const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task")});
    auto r = fixture::result(fixture::subject(3, p, true),
                             {fixture::weights(3), fixture::weights(3, 0.5f)});
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *button = child<QPushButton>(&dialog, "btn_PlotConnMtx");
    QTest::mouseClick(button, Qt::LeftButton);
    QWidget *browser = windowsNamed(&dialog, QStringLiteral("ViewMatrix")).value(0);
    QVERIFY(browser);
    QVERIFY(QTest::qWaitForWindowExposed(browser));
    auto *value = browser->findChild<QLabel *>(QStringLiteral("lbl_Value"));
    QVERIFY(value);
    const auto valueAt = [&]() {
        // The slot is called by name through the meta-object, because the browser is known here
        // only as a QWidget. A rename of pickValue or a change of its two int arguments would not
        // show up at compile time.
        QMetaObject::invokeMethod(browser, "pickValue", Q_ARG(int, 0), Q_ARG(int, 1));
        return value->text();
    };
    const QString first = valueAt();

    QTest::mouseClick(browser->findChild<QLabel *>(QStringLiteral("lbl_ConditionName_1")), Qt::LeftButton);
    const QString second = valueAt();
    // The two intervals must give different values at the same cell; otherwise the last check
    // would pass even if the browser had gone back to the first interval.
    QVERIFY(second != first);

    browser->close();
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(windowsNamed(&dialog, QStringLiteral("ViewMatrix")).size(), 1);
    QTRY_VERIFY(browser->isVisible());
    QCOMPARE(valueAt(), second);
}

void TestResultsDialog::circularPlotGroupFollowsWindow()
{
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *group = child<QGroupBox>(&dialog, "groupbox_CircularPlot");
    auto *button = child<QPushButton>(&dialog, "btn_CircularPlotConnMtx");

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(group->isEnabled());
    const QList<QWidget *> plots = windowsNamed(&dialog, QStringLiteral("CircularPlotWindow"));
    QCOMPARE(plots.size(), 1);
    // As in matrixBrowserOpensOnce, the pointer shows that closing keeps the window alive.
    QPointer<QWidget> plot = plots.first();
    QTRY_VERIFY(plot->isVisible());

    plot->close();
    QVERIFY(plot);
    // The group has to be disabled as soon as close() returns; this check does not wait for the
    // event loop.
    QVERIFY(!group->isEnabled());

    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(group->isEnabled());
    QCOMPARE(windowsNamed(&dialog, QStringLiteral("CircularPlotWindow")).size(), 1);
    QTRY_VERIFY(plot->isVisible());
}

// Changes each control of the circular plot while no plot exists. The changes must neither open a
// plot window nor enable the group.
void TestResultsDialog::settingsWithoutPlotDoNothing()
{
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    child<QCheckBox>(&dialog, "chkBox_CircPlot_ShowLabels")->setChecked(false);
    child<QCheckBox>(&dialog, "chkBox_CircPlot_ConnColors")->setChecked(true);
    child<QCheckBox>(&dialog, "chkBox_CircPlot_ConnWeights")->setChecked(false);
    child<QSpinBox>(&dialog, "sBox_CircPlot_NodesSize")->setValue(20);
    child<QDoubleSpinBox>(&dialog, "sBox_CircPlot_ThicknessMultiplier")->setValue(2.0);
    child<QDoubleSpinBox>(&dialog, "dsBox_CircPlot_EdgesThickness")->setValue(3.0);
    child<SpanSlider>(&dialog, "widget_CircPlot_Spanner")->setSpan(100, 200);
    QVERIFY(windowsNamed(&dialog, QStringLiteral("CircularPlotWindow")).isEmpty());
    QVERIFY(!child<QGroupBox>(&dialog, "groupbox_CircularPlot")->isEnabled());
    // The read-out follows the plot's range only once the plot exists.
    QCOMPARE(child<QLabel>(&dialog, "lbl_Spanner_Low")->text(), QStringLiteral("0.0"));
}

namespace {

// Shows the dialog, clicks the plot button and returns the widget inside the plot window. It
// returns null if the dialog does not appear or no plot is created, so callers check it before
// use.
CircularPlotWidget *openCircularPlot(ConnectivityObjectUI &dialog)
{
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog))
        return nullptr;
    auto *button = dialog.findChild<QPushButton *>(QStringLiteral("btn_CircularPlotConnMtx"));
    QTest::mouseClick(button, Qt::LeftButton);
    auto *plot = dialog.findChild<CircularPlot *>(QString(), Qt::FindDirectChildrenOnly);
    return plot ? plot->widget() : nullptr;
}

// Edge widths as the plot keeps them, keyed by the edge's value.
QMap<double, double> penWidths(const CircularPlotWidget *plot)
{
    // Equal values share a key and the later edge replaces the earlier one, so tests that use this
    // map give each edge a weight of its own.
    QMap<double, double> widths;
    const QVector<const CircularEdge *> edges = plot->edges();
    for (const CircularEdge *edge : edges)
        widths.insert(edge->property("value").toDouble(), edge->property("pen-width").toDouble());
    return widths;
}

} // namespace

void TestResultsDialog::settingsReachThePlot()
{
    // A triangle with the weights 0.2, 0.4 and 0.6.
    Eigen::MatrixXf m = Eigen::MatrixXf::Zero(3, 3);
    // Both halves of the matrix are filled to keep it symmetric, yet a pair of nodes gives one
    // edge: six entries make three edges.
    m(0, 1) = m(1, 0) = 0.2f;
    m(0, 2) = m(2, 0) = 0.4f;
    m(1, 2) = m(2, 1) = 0.6f;
    auto r = fixture::result(fixture::subject(3), {m});
    ConnectivityObjectUI dialog(r.get());
    CircularPlotWidget *plot = openCircularPlot(dialog);
    QVERIFY(plot);
    // The count also keeps the loops below from passing merely because there is nothing to check.
    QCOMPARE(plot->edges().size(), 3);

    child<QCheckBox>(&dialog, "chkBox_CircPlot_ShowLabels")->setChecked(false);
    const QList<MyGraphicsSimpleTextItem *> labels = plot->labelItems();
    QCOMPARE(labels.size(), 3);
    for (const MyGraphicsSimpleTextItem *label : labels)
        QVERIFY(!label->isVisible());

    child<QSpinBox>(&dialog, "sBox_CircPlot_NodesSize")->setValue(20);
    QCOMPARE(plot->nodeMarkers()->markerSize(), 20.0);

    child<QDoubleSpinBox>(&dialog, "sBox_CircPlot_ThicknessMultiplier")->setValue(2.0);
    QMap<double, double> widths = penWidths(plot);
    // In this mode the width is the multiplier times the weight, so 0.4 gives 0.8. Both sides are
    // compared as float because the weights began as floats, and 0.2f widened to double is not
    // exactly 0.2.
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        QCOMPARE(float(it.value()), float(2.0 * it.key()));

    // With weighting off, the fixed thickness applies to each edge whatever its weight.
    child<QCheckBox>(&dialog, "chkBox_CircPlot_ConnWeights")->setChecked(false);
    child<QDoubleSpinBox>(&dialog, "dsBox_CircPlot_EdgesThickness")->setValue(3.0);
    widths = penWidths(plot);
    for (auto it = widths.cbegin(); it != widths.cend(); ++it)
        QCOMPARE(it.value(), 3.0);
}

void TestResultsDialog::spanFiltersEdges()
{
    Eigen::MatrixXf m = Eigen::MatrixXf::Zero(3, 3);
    // These weights are exact in binary, so rounding cannot push an edge to one side or the other
    // of a bound.
    m(0, 1) = m(1, 0) = 0.25f;
    m(0, 2) = m(2, 0) = 0.375f;
    m(1, 2) = m(2, 1) = 0.5f;
    auto r = fixture::result(fixture::subject(3), {m});
    ConnectivityObjectUI dialog(r.get());
    CircularPlotWidget *plot = openCircularPlot(dialog);
    QVERIFY(plot);

    // The span 250 to 500 stands for 0.25 to 0.5. Only 0.375 stays visible: edges lying exactly on
    // either bound are hidden.
    child<SpanSlider>(&dialog, "widget_CircPlot_Spanner")->setSpan(250, 500);
    QStringList shown;
    const QVector<const CircularEdge *> edges = plot->edges();
    for (const CircularEdge *edge : edges) {
        // Filtered edges stay in the list and are only made invisible, so visibility has to be
        // asked of each one.
        if (edge->isVisible())
            shown << QString::number(edge->property("value").toDouble());
    }
    QCOMPARE(shown, QStringList{"0.375"});
}

void TestResultsDialog::spanReadout_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<QString>("lowText");
    QTest::addColumn<QString>("upperText");
    // The read-out is the position divided by 1000 with no trailing zeros: 250 becomes 0.25 and
    // 500 becomes 0.5.
    QTest::newRow("quarter to half") << 250 << 500 << "0.25" << "0.5";
    QTest::newRow("ends") << 0 << 1000 << "0" << "1";
    QTest::newRow("thousandths") << 1 << 999 << "0.001" << "0.999";
}

void TestResultsDialog::spanReadout()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(QString, lowText);
    QFETCH(QString, upperText);
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // The read-out follows the slider only while a plot exists, so the plot is opened before the
    // span is moved.
    QTest::mouseClick(child<QPushButton>(&dialog, "btn_CircularPlotConnMtx"), Qt::LeftButton);
    auto *span = child<SpanSlider>(&dialog, "widget_CircPlot_Spanner");
    // Leave the initial span first, so that the ends case is a change too.
    span->setSpan(400, 600);
    span->setSpan(lower, upper);
    QCOMPARE(child<QLabel>(&dialog, "lbl_Spanner_Low")->text(), lowText);
    QCOMPARE(child<QLabel>(&dialog, "lbl_Spanner_Upper")->text(), upperText);
}

void TestResultsDialog::closeDeletesDialogOpenedByResult()
{
    // showUI() gets its dialog through this factory, so it must be set before the call.
    setResultsDialogFactory(&ConnectivityObjectUI::factory()); // as the main dialog does
    auto r = fixture::result(fixture::subject(3), {fixture::weights(3)});
    r->showUI();
    // The test does not own this dialog. The QPointer lets it watch the deletion without being
    // left with a dangling pointer.
    QPointer<ConnectivityObjectUI> dialog = ConnectivityObjectUI::dialogOf(r.get());
    QVERIFY(dialog);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QTest::mouseClick(child<QPushButton>(dialog, "btn_PlotConnMtx"), Qt::LeftButton);
    QPointer<QWidget> browser = windowsNamed(dialog, QStringLiteral("ViewMatrix")).value(0);
    QVERIFY(browser);

    QTest::mouseClick(child<QPushButton>(dialog, "pushButton"), Qt::LeftButton);
    // The deletion may wait for the event loop, so the check is repeated until it succeeds or
    // times out.
    QTRY_VERIFY(!dialog);
    // The browser is a child of the dialog and is destroyed with it. The result outlives both and
    // must no longer report a dialog.
    QVERIFY(!browser);
    QVERIFY(!ConnectivityObjectUI::dialogOf(r.get()));
}

void TestResultsDialog::emptyResultIsSafe()
{
    // One condition is in use but there is no matrix at all. Both buttons must still open their
    // window, one of each kind.
    auto r = fixture::result(fixture::subject(3, fixture::sequence({QStringLiteral("A")}), true), {});
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::mouseClick(child<QPushButton>(&dialog, "btn_PlotConnMtx"), Qt::LeftButton);
    QTest::mouseClick(child<QPushButton>(&dialog, "btn_CircularPlotConnMtx"), Qt::LeftButton);
    QCOMPARE(windowsNamed(&dialog, QStringLiteral("ViewMatrix")).size(), 1);
    QCOMPARE(windowsNamed(&dialog, QStringLiteral("CircularPlotWindow")).size(), 1);
}

// A partial correlation refused for every interval: the dialog opens with a
// notice of why and what black means, and the browser shows no made-up scale.
void TestResultsDialog::refusedEverywhereSaysWhatBlackMeans()
{
    const Protocol p = fixture::sequence({QStringLiteral("Rest"), QStringLiteral("Task")});
    // NaN marks a cell without a value. With all cells NaN there is nothing to scale colours by or
    // to count.
    const Eigen::MatrixXf empty = Eigen::MatrixXf::Constant(4, 4, std::numeric_limits<float>::quiet_NaN());
    auto r = fixture::result(fixture::subject(4, p, true), {empty, empty});
    ResultOrigin origin;
    origin.known = true;
    origin.choice.measure = core::Measure::PartialCorrelation;
    // Each entry gives the segment's index, name and first volume, then 3 volumes against 4 seeds.
    // As 3 is not more than 4, the estimate was refused. Two entries for two matrices give the "2
    // of 2 segments" in the notice.
    origin.emptySegments = {{0, QStringLiteral("Rest"), 1, 3, 4, estimators::Refusal::NotMoreVolumesThanSeeds},
                            {1, QStringLiteral("Task"), 11, 3, 4, estimators::Refusal::NotMoreVolumesThanSeeds}};
    r->setOrigin(origin);
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *notice = child<QLabel>(&dialog, "lbl_EmptyResult");
    QVERIFY(notice->isVisible());
    QVERIFY2(notice->text().contains(QStringLiteral("2 of 2 segments left empty")), qPrintable(notice->text()));
    QVERIFY(notice->text().contains(QStringLiteral("not more volumes than seeds")));
    QVERIFY(notice->text().contains(QStringLiteral("in black")));

    QTest::mouseClick(child<QPushButton>(&dialog, "btn_PlotConnMtx"), Qt::LeftButton);
    QWidget *browser = windowsNamed(&dialog, QStringLiteral("ViewMatrix")).value(0);
    QVERIFY(browser);
    QTRY_VERIFY(browser->isVisible());
    QVERIFY(child<QLabel>(browser, "lbl_EmptyMatrix")->isVisible());
    // The legend has the one entry for empty cells, and the first entry of the usual scale must be
    // absent.
    QVERIFY(child<QLabel>(browser, "lbl_LegendEmpty"));
    QVERIFY(!browser->findChild<QLabel *>(QStringLiteral("lbl_LegendText_0")));
    QVERIFY(!child<QWidget>(browser, "histogram")->isVisible());
    QCOMPARE(child<QLabel>(browser, "lbl_Hist")->text(), QStringLiteral("No values to count: all are NaN."));

    // A result with values has no notice.
    auto fine = fixture::result(fixture::subject(3), {fixture::weights(3)});
    ConnectivityObjectUI other(fine.get());
    other.show();
    QVERIFY(QTest::qWaitForWindowExposed(&other));
    QVERIFY(!child<QLabel>(&other, "lbl_EmptyResult")->isVisible());
}

void TestResultsDialog::windowsNamedAlikeInEveryView_data()
{
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("protocol");
    QTest::addColumn<QStringList>("names");
    // Rest 1-10, Task 11-50, Rest 51-60; windows of 30 every 15: task covers most of each.
    QTest::newRow("sliding windows")
        << true << true << QStringList{"1: Task (vols 1-30)", "2: Task (vols 16-45)", "3: Task (vols 31-60)"};
    // With no protocol there is no condition to name, so the volume range stands alone without
    // brackets.
    QTest::newRow("sliding windows without protocol")
        << true << false << QStringList{"1: vols 1-30", "2: vols 16-45", "3: vols 31-60"};
    QTest::newRow("intervals") << false << true << QStringList{"1: Rest", "2: Task", "3: Rest"};
}

// The matrix browser's list, the circular plot's slider and a feature's
// lines name intervals and windows alike: numbered from 1, with the
// condition covering most of a window.
void TestResultsDialog::windowsNamedAlikeInEveryView()
{
    QFETCH(bool, windows);
    QFETCH(bool, protocol);
    QFETCH(QStringList, names);
    // Rest is given once with both of its intervals, but the expected names follow time: Rest,
    // Task, Rest.
    const Protocol p = fixture::protocol(
        {{QStringLiteral("Rest"), {{1, 10}, {51, 60}}}, {QStringLiteral("Task"), {{11, 50}}}});
    const QVector<Eigen::MatrixXf> matrices{fixture::weights(4), fixture::weights(4, 0.5f), fixture::weights(4, 0.25f)};
    // All three rows split the run into three segments, so the same three matrices serve them all.
    auto r = fixture::result(fixture::subject(4, protocol ? p : Protocol(), protocol), matrices);
    if (windows) {
        const core::Result<core::IntervalTable> intervals = core::IntervalTable::forRun(p, 60);
        // The table must be valid before value() is read from it below.
        QVERIFY(intervals.ok());
        // The segments are set before the dialog is created, so the views opened from it find the
        // windows already in place.
        r->setSegments(
            core::IntervalTable::slidingWindows(60, 30, 15, protocol ? intervals.value() : core::IntervalTable())
                .value());
    }
    ConnectivityObjectUI dialog(r.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QTest::mouseClick(child<QPushButton>(&dialog, "btn_PlotConnMtx"), Qt::LeftButton);
    QWidget *browser = windowsNamed(&dialog, QStringLiteral("ViewMatrix")).value(0);
    QVERIFY(browser);
    QStringList listed;
    for (int i = 0; i < 3; ++i)
        if (auto *caption = browser->findChild<QLabel *>(QStringLiteral("lbl_ConditionName_%1").arg(i)))
            listed << caption->text();
    QCOMPARE(listed, names);

    QTest::mouseClick(child<QPushButton>(&dialog, "btn_CircularPlotConnMtx"), Qt::LeftButton);
    // The slider belongs to the circular plot, so it can be found only after the click above.
    auto *slider = dialog.findChild<MySlider *>(QStringLiteral("hSlider_Conditions"));
    QVERIFY(slider);
    QCOMPARE(slider->labels(), names);

    auto *tabs = child<QTabWidget>(&dialog, "tabWidget");
    tabs->setCurrentWidget(child<QWidget>(&dialog, "tab_GraphFeatures"));
    auto *features = child<QTableView>(&dialog, "tblView_GraphFeatures");
    QPushButton *compute = nullptr, *inspect = nullptr;
    // The row is found by the measure stored on its button, not by a fixed number, so reordering
    // the features does no harm. Column 3 holds the button that computes and column 4 the one that
    // inspects.
    for (int row = 0; row < features->model()->rowCount(); ++row) {
        auto *c = qobject_cast<QPushButton *>(features->indexWidget(features->model()->index(row, 3)));
        if (c && c->property("measure").toString() == QLatin1String("degree")) {
            compute = c;
            inspect = qobject_cast<QPushButton *>(features->indexWidget(features->model()->index(row, 4)));
        }
    }
    // Both stay null if no row offers the degree measure, which is caught here before they are
    // clicked.
    QVERIFY(compute && inspect);
    // The feature is computed first, then its plot is asked for.
    QTest::mouseClick(compute, Qt::LeftButton);
    QTest::mouseClick(inspect, Qt::LeftButton);
    LinePlot *plot = dialog.findChild<LinePlot *>();
    QVERIFY(plot);
    QStringList lines;
    for (const QtCharts::QLineSeries *line : plot->lines())
        lines << line->name();
    // The plot has one line per segment, in segment order, and each line's name must equal the
    // caption used in the other two views.
    QCOMPARE(lines, names);
}

// Supplies main() with a QApplication, which the widgets need. The moc output is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(TestResultsDialog)
#include "tst_resultsdialog.moc"
