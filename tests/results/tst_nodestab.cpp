// The Nodes tab on its own: a check box per node, the result's included
// nodes set through them and shown by them.

#include "resultfixture.h"

#include "results/connectivityobjectui.h"
#include "results/nodestab.h"
#include "views/lineplot/lineplot.h"

#include <QApplication>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QtCharts/QLineSeries>

#include <cmath>

#include <QCheckBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QtTest>

// Calls the tab's methods directly, with no window shown, and reads the outcome from the result's
// selection. The boxes and the result are two separate states: toggleNode() and includeAllNodes()
// write to the result, loadNodeChecks() copies it back to the boxes.
class TestNodesTab : public QObject
{
    Q_OBJECT

private slots:
    void checkBoxesEditTheResult()
    {
        auto r = fixture::result(fixture::subject(4), {fixture::weights(4)});
        NodesTab tab(r.get());
        QCOMPARE(tab.objectName(), QStringLiteral("tab_Nodes"));
        tab.prepare();
        QCOMPARE(tab.labels(), fixture::regionNames(4));
        const QVector<QCheckBox *> boxes = tab.checkBoxes();
        QCOMPARE(boxes.size(), 4);
        // The "row" property is what ties a box to its node: toggleNode() is given the box, not an
        // index, so the property has to match the node's position in the result.
        for (int i = 0; i < boxes.size(); ++i) {
            QCOMPARE(boxes.at(i)->property("row").toInt(), i);
            QVERIFY(boxes.at(i)->isChecked());
        }

        QSignalSpy changed(r.get(), &ConnectivityObject::selectionChanged);
        // Called directly instead of clicking, so the effect on the result is seen on its own:
        // only entry 2 goes out, and one change sends one signal.
        tab.toggleNode(boxes.at(2), false);
        QCOMPARE(r->selection().includedNodes(), (QVector<bool>{true, true, false, true}));
        QCOMPARE(changed.size(), 1);

        tab.includeAllNodes(false);
        QCOMPARE(r->selection().includedNodes(), QVector<bool>(4, false));
        // The boxes show the result's nodes only when asked, without signals.
        QVERIFY(boxes.at(0)->isChecked());
        // The spy shows that the load is silent. A toggled signal here would look like a click by
        // the user to anything connected to the box.
        QSignalSpy toggled(boxes.at(0), &QCheckBox::toggled);
        tab.loadNodeChecks();
        QVERIFY(!boxes.at(0)->isChecked());
        QVERIFY(toggled.isEmpty());
    }

    void aNodeOutsideTheResultIsLeftAlone()
    {
        auto r = fixture::result(fixture::subject(2), {fixture::weights(2)});
        NodesTab tab(r.get());
        QCheckBox stray;
        // Row 5 is past the end of a result with two nodes. Such a box, like a null one, must
        // change nothing in the selection.
        stray.setProperty("row", 5);
        tab.toggleNode(&stray, false);
        tab.toggleNode(nullptr, false);
        QCOMPARE(r->selection().includedNodes(), QVector<bool>(2, true));
    }
};

// Through the results dialog: the filter box, Space and "toggle selected"
// on the shown rows, the names untouched; an open plot of a feature follows
// the node choice and says which rule holds.
class TestNodesInTheDialog : public QObject
{
    Q_OBJECT

private slots:
    void filterToggleAndSpace()
    {
        // Twelve nodes are needed so that "v1" matches more than one name: V1 in row 0 and V10 to
        // V12 in rows 9 to 11. The match ignores case.
        auto r = fixture::result(fixture::subject(12), {fixture::weights(12)});
        ConnectivityObjectUI dialog(r.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *tabs = dialog.findChild<QTabWidget *>(QStringLiteral("tabWidget"));
        // The Nodes tab has to be the current one, otherwise its table is not visible and cannot
        // take the focus for the Space key.
        tabs->setCurrentWidget(dialog.findChild<QWidget *>(QStringLiteral("tab_Nodes")));
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("tblView_Nodes"));
        auto *filter = dialog.findChild<QLineEdit *>(QStringLiteral("edit_NodesFilter"));
        QVERIFY(table && filter);

        QTest::keyClicks(filter, QStringLiteral("v1"));
        QStringList shown;
        for (int row = 0; row < 12; ++row)
            if (!table->isRowHidden(row))
                shown << table->model()->index(row, 0).data().toString();
        QCOMPARE(shown, (QStringList{"V1", "V10", "V11", "V12"}));

        // Space on the table, all rows selected: the four shown go out, the hidden stay in.
        table->setFocus();
        table->selectAll();
        QTest::keyClick(table, Qt::Key_Space);
        QVector<bool> expected(12, true);
        for (const int row : {0, 9, 10, 11})
            expected[row] = false;
        QCOMPARE(r->selection().includedNodes(), expected);
        // The box in the table follows as well, not just the result: row 9 is V10, one of the four
        // taken out.
        QVERIFY(!qobject_cast<QCheckBox *>(table->indexWidget(table->model()->index(9, 1)))->isChecked());
        // No editor opened, no name blanked.
        QVERIFY(table->findChildren<QLineEdit *>().isEmpty());
        QCOMPARE(table->model()->index(0, 0).data().toString(), QStringLiteral("V1"));
        QVERIFY(!(table->model()->flags(table->model()->index(0, 0)) & Qt::ItemIsEditable));

        // Not all of the selected are in: the button puts them all in.
        table->clearSelection();
        // Row 0 went out with Space and row 2 has stayed in, so the selection is mixed. Row 2 is
        // in already, which leaves entry 0 as the only one to change.
        table->selectRow(0);
        table->selectionModel()->select(table->model()->index(2, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btn_ToggleSelectedNodes")), Qt::LeftButton);
        expected[0] = true;
        QCOMPARE(r->selection().includedNodes(), expected);
        // Row 5 is V6, which "v1" had hidden; an empty filter shows it again.
        filter->clear();
        QVERIFY(!table->isRowHidden(5));
    }

    void openPlotFollowsTheNodes()
    {
        auto r = fixture::result(fixture::subject(5), {fixture::weights(5)});
        ConnectivityObjectUI dialog(r.get());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        auto *features = dialog.findChild<QTableView *>(QStringLiteral("tblView_GraphFeatures"));
        QPushButton *compute = nullptr, *inspect = nullptr;
        // The buttons are found through the "measure" property of the one in column 3, so the test
        // does not depend on the row "strength" stands in. Its partner for opening the plot is in
        // column 4 of the same row.
        for (int row = 0; row < features->model()->rowCount(); ++row) {
            auto *c = qobject_cast<QPushButton *>(features->indexWidget(features->model()->index(row, 3)));
            if (c && c->property("measure").toString() == QLatin1String("strength")) {
                compute = c;
                inspect = qobject_cast<QPushButton *>(features->indexWidget(features->model()->index(row, 4)));
            }
        }
        QVERIFY(compute && inspect);
        // Compute comes first, so that there are values to plot when the second button is clicked.
        QTest::mouseClick(compute, Qt::LeftButton);
        QTest::mouseClick(inspect, Qt::LeftButton);
        // Asks for a visible plot, since a replaced one can remain a child of the dialog until the
        // event loop deletes it.
        const auto openPlot = [&dialog]() -> LinePlot * {
            for (LinePlot *plot : dialog.findChildren<LinePlot *>())
                if (plot->isVisible())
                    return plot;
            return nullptr;
        };
        // A QPointer turns null when its plot is destroyed, which lets the end of the test wait
        // for that without touching a dangling pointer.
        QPointer<LinePlot> before = openPlot();
        QVERIFY(before);
        QVERIFY(QTest::qWaitForWindowExposed(before));
        // Kept now, because the plot it belongs to is replaced by the click below.
        const QRect place = before->geometry();
        QCOMPARE(before->findChild<QLabel *>(QStringLiteral("lbl_PlotRule"))->text().left(15),
                 QStringLiteral("On all 5 nodes,"));

        // V3 left out on the Nodes tab: the plot is drawn again in its place without it.
        auto *table = dialog.findChild<QTableView *>(QStringLiteral("tblView_Nodes"));
        QTest::mouseClick(qobject_cast<QCheckBox *>(table->indexWidget(table->model()->index(2, 1))), Qt::LeftButton);
        QCOMPARE(r->selection().includedNodes(), (QVector<bool>{true, true, false, true, true}));
        LinePlot *after = openPlot();
        QVERIFY(after && after != before);
        QCOMPARE(after->geometry(), place);
        // Points carry the node's index from 0 as x, so V3 would be at 2.0. Either no point there
        // or one with a NaN value counts as left out.
        const QtCharts::QLineSeries *line = after->lines().first();
        const QString rule = after->findChild<QLabel *>(QStringLiteral("lbl_PlotRule"))->text();
        QVERIFY2(rule.startsWith(QStringLiteral("On 4 of 5 nodes")), qPrintable(rule));
        // No point for V3.
        for (const QPointF &point : line->points())
            QVERIFY(point.x() != 2.0 || std::isnan(point.y()));
        // The plot drawn before is gone.
        QTRY_VERIFY(!before);
        // Counted after the wait above, as the old plot would otherwise still be among the
        // children.
        QCOMPARE(dialog.findChildren<LinePlot *>().size(), 1);
    }
};

// Two test classes share this program, so it has its own main instead of QTEST_MAIN, and creates
// the QApplication before any widget. The | evaluates both sides, unlike ||, so the second class
// runs even when the first fails, and the exit code is 0 only if both return 0.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestNodesTab alone;
    TestNodesInTheDialog inDialog;
    return QTest::qExec(&alone, argc, argv) | QTest::qExec(&inDialog, argc, argv);
}
#include "tst_nodestab.moc"
