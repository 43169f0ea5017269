// The matrix browser as the results dialog opens it: the histogram of the
// shown matrix, and the matrix and title following the filter and nodes tabs.

#include "browserfixture.h"

#include "views/matrix/viewmatrixtable.h"

#include "core/connectionfilter.h"
#include "views/circular/circularplot.h"
#include "views/circular/circularplotwidget.h"
#include "views/matrix/histogram.h"
#include "widgets/mygraphicssimpletextitem.h"

#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include <cmath>

using namespace QtCharts;

namespace {

// Diagonal 0, one entry of 1, so the browser's range is [0, 1]; the upper
// triangle holds 0.07, 0.13, 0.13, 0.52, 1 and a NaN.
Eigen::MatrixXf fixtureMatrix()
{
    const float nan = std::nanf("");
    Eigen::MatrixXf m(4, 4);
    m << 0, 0.07f, 0.13f, 0.13f, //
        0.07f, 0, 0.52f, 1,      //
        0.13f, 0.52f, 0, nan,    //
        0.13f, 1, nan, 0;
    return m;
}

// Equal, NaN where the other has NaN.
bool sameMatrix(const Eigen::MatrixXf &a, const Eigen::MatrixXf &b)
{
    if (a.rows() != b.rows() || a.cols() != b.cols())
        return false;
    for (Eigen::Index k = 0; k < a.size(); ++k) {
        const float x = a.data()[k], y = b.data()[k];
        if (!(x == y || (std::isnan(x) && std::isnan(y))))
            return false;
    }
    return true;
}

QVector<double> bars(const Histogram *histogram)
{
    QVector<double> values;
    for (QAbstractSeries *s : histogram->chart()->series()) {
        if (auto *bars = qobject_cast<QBarSeries *>(s)) {
            const QBarSet *set = bars->barSets().first();
            for (int i = 0; i < set->count(); ++i)
                values.append(set->at(i));
        }
    }
    return values;
}

QVector<double> expand(int bins, const QVector<QPair<int, double>> &nonZero)
{
    QVector<double> v(bins, 0.0);
    for (const auto &p : nonZero)
        v[p.first] = p.second;
    return v;
}

} // namespace

class TestBrowserSelection : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void histogramCounts();
    void hoverShowsTheCount();
    void filterAndNodesReachTheBrowser();
    void tooManyNodesForTheTable();
    void hiddenBrowserCatchesUpWhenShown();
    void circularPlotFollows();
    void tooManyNodesForTheCircularPlot();

private:
    // A dialog of its own for m, made once the nodes have names (the
    // fixture's browser goes with the fixture's dialog), with the button
    // that opens a view clicked.
    void openDialogAndClick(const Eigen::MatrixXf &m, const char *button)
    {
        fixture = std::make_unique<BrowserFixture>(QVector<Eigen::MatrixXf>{m});
        fixture->result.subject()->setVoiNames(nodeNames(int(m.rows())));
        fixture->browser = nullptr;
        fixture->dialog = std::make_unique<ConnectivityObjectUI>(&fixture->result);
        fixture->dialog->show();
        QTest::mouseClick(in<QPushButton>(fixture->dialog.get(), button), Qt::LeftButton);
    }
    CircularPlot *openCircularPlot(const Eigen::MatrixXf &m)
    {
        openDialogAndClick(m, "btn_CircularPlotConnMtx");
        return fixture->dialog->findChild<CircularPlot *>();
    }
    ViewMatrix *openBrowser(const Eigen::MatrixXf &m)
    {
        openDialogAndClick(m, "btn_PlotConnMtx");
        ViewMatrix *browser = fixture->dialog->findChild<ViewMatrix *>();
        if (browser && !QTest::qWaitForWindowExposed(browser))
            qWarning("browser not exposed");
        return browser;
    }
    template <typename T>
    T *in(QWidget *w, const char *name) const
    {
        return w->findChild<T *>(QLatin1String(name));
    }

    std::unique_ptr<BrowserFixture> fixture;
};

void TestBrowserSelection::cleanup()
{
    fixture.reset();
}

void TestBrowserSelection::histogramCounts()
{
    ViewMatrix *browser = openBrowser(fixtureMatrix());
    QVERIFY(browser);
    auto *group = in<QGroupBox>(browser, "groupBox_Histogram");
    QVERIFY(group->isVisible());
    auto *histogram = in<Histogram>(browser, "histogram");
    auto *binsBox = in<QSpinBox>(browser, "sbox_HistBins");
    auto *normalize = in<QCheckBox>(browser, "cbox_HistNormalize");
    QVERIFY(binsBox->isEnabled() && normalize->isEnabled());
    QCOMPARE(binsBox->value(), 10);

    // Ten bins of 0.1 over [0, 1]; the NaN is left out, 1 falls in the last bin.
    QCOMPARE(bars(histogram), expand(10, {{0, 1}, {1, 2}, {5, 1}, {9, 1}}));
    QCOMPARE(histogram->histogram().total, 5);

    binsBox->setValue(20);
    QCOMPARE(bars(histogram), expand(20, {{1, 1}, {2, 2}, {10, 1}, {19, 1}}));

    normalize->setChecked(true);
    QCOMPARE(bars(histogram), expand(20, {{1, 0.2}, {2, 0.4}, {10, 0.2}, {19, 0.2}}));

    // The circular plot's display range is marked.
    fixture->dialog->findChild<QWidget *>(QStringLiteral("widget_CircPlot_Spanner"))
        ->metaObject()->invokeMethod(fixture->dialog->findChild<QWidget *>(QStringLiteral("widget_CircPlot_Spanner")),
                                     "setSpan", Q_ARG(int, 250), Q_ARG(int, 750));
    QVector<double> marked;
    for (const Histogram::Mark &mark : histogram->marks())
        marked.append(mark.value);
    QVERIFY2(marked.contains(0.25) && marked.contains(0.75), qPrintable(QString::number(marked.size())));
}

void TestBrowserSelection::hoverShowsTheCount()
{
    ViewMatrix *browser = openBrowser(fixtureMatrix());
    QVERIFY(browser);
    auto *histogram = in<Histogram>(browser, "histogram");
    auto *label = in<QLabel>(browser, "lbl_Hist");
    QBarSeries *series = nullptr;
    for (QAbstractSeries *s : histogram->chart()->series())
        if (auto *b = qobject_cast<QBarSeries *>(s))
            series = b;
    QVERIFY(series);
    // Beside the results dialog: the offscreen pointer goes to the first
    // window under it, and the dialog would take it.
    browser->move(fixture->dialog->frameGeometry().right() + 20, 0);
    QTRY_COMPARE(browser->pos().x(), fixture->dialog->frameGeometry().right() + 20);
    // The middle of bar 1 (0.1 to 0.2, two values), in the view's pixels.
    const QPointF inChart = histogram->chart()->mapToPosition(QPointF(1, 1), series);
    const QPoint inView = histogram->mapFromScene(histogram->chart()->mapToScene(inChart));
    // Straight to the view, as the window system delivers a move without
    // buttons; a pointer moved on the screen may meet another window there.
    for (const QPoint &p : {inView - QPoint(1, 1), inView}) {
        QMouseEvent move(QEvent::MouseMove, p, histogram->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(histogram->viewport(), &move);
    }
    QTRY_COMPARE(label->text(), QStringLiteral("0.1 to 0.2: 2 values"));
}

void TestBrowserSelection::filterAndNodesReachTheBrowser()
{
    ViewMatrix *browser = openBrowser(fixtureMatrix());
    QVERIFY(browser);
    auto *histogram = in<Histogram>(browser, "histogram");
    auto *table = in<ViewMatrixTable>(browser, "tableMatrix");
    QCOMPARE(browser->windowTitle(), QStringLiteral("Browse Connectivity Map: subject 1, correlation, whole run"));
    QWidget *dialog = fixture->dialog.get();

    // Within [0.1, 0.6]: 0.13, 0.13 and 0.52 stay; the rest of the upper triangle is 0.
    in<QDoubleSpinBox>(dialog, "sBox_FilterRange_LowBound")->setValue(0.1);
    in<QDoubleSpinBox>(dialog, "sBox_FilterRange_UpperBound")->setValue(0.6);
    in<QGroupBox>(dialog, "groupBox")->setChecked(true);
    QCOMPARE(browser->windowTitle(), QStringLiteral("Browse Connectivity Map: subject 1, correlation, whole run (filtered: 0.1 to 0.6)"));
    QCOMPARE(browser->currentMatrix(), core::filterConnections(fixtureMatrix(), fixture->result.selection().filter()));
    QCOMPARE(bars(histogram), expand(10, {{0, 3}, {1, 2}, {5, 1}}));
    QVector<double> marked;
    for (const Histogram::Mark &mark : histogram->marks())
        marked.append(mark.value);
    QVERIFY(marked.contains(0.1) && marked.contains(0.6));

    // Node N1 left out: three rows, the others' labels, the histogram of their three pairs.
    auto *nodes = in<QTableView>(dialog, "tblView_Nodes");
    qobject_cast<QCheckBox *>(nodes->indexWidget(nodes->model()->index(1, 1)))->setChecked(false);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->rowLabel(1), QStringLiteral("N2"));
    QCOMPARE(browser->windowTitle(), QStringLiteral("Browse Connectivity Map: subject 1, correlation, whole run (filtered: 0.1 to 0.6; 3 of 4 nodes)"));
    QCOMPARE(histogram->histogram().total, 3);
    QCOMPARE(bars(histogram), expand(10, {{0, 1}, {1, 2}}));

    in<QGroupBox>(dialog, "groupBox")->setChecked(false);
    QTest::mouseClick(in<QPushButton>(dialog, "btn_ShowAllNodes"), Qt::LeftButton);
    QCOMPARE(browser->windowTitle(), QStringLiteral("Browse Connectivity Map: subject 1, correlation, whole run"));
    QVERIFY(sameMatrix(browser->currentMatrix(), fixtureMatrix()));
}

void TestBrowserSelection::hiddenBrowserCatchesUpWhenShown()
{
    ViewMatrix *browser = openBrowser(fixtureMatrix());
    QVERIFY(browser);
    browser->close();
    QWidget *dialog = fixture->dialog.get();
    in<QGroupBox>(dialog, "groupBox")->setChecked(true); // [0, 1]: every connection but the NaN
    // Closed windows are left alone...
    QCOMPARE(browser->windowTitle(), QStringLiteral("Browse Connectivity Map: subject 1, correlation, whole run"));
    // ...and show the change when they are shown again.
    QTest::mouseClick(in<QPushButton>(dialog, "btn_PlotConnMtx"), Qt::LeftButton);
    QCOMPARE(browser->windowTitle(), QStringLiteral("Browse Connectivity Map: subject 1, correlation, whole run (filtered: 0 to 1)"));
    QCOMPARE(browser->currentMatrix(), core::filterConnections(fixtureMatrix(), fixture->result.selection().filter()));
}

void TestBrowserSelection::tooManyNodesForTheTable()
{
    const int n = ViewMatrix::maxTableNodes + 1;
    ViewMatrix *browser = openBrowser(Eigen::MatrixXf::Constant(n, n, 0.5f));
    QVERIFY(browser);
    QCOMPARE(in<ViewMatrixTable>(browser, "tableMatrix")->rowCount(), 0);
    QVERIFY(in<QLabel>(browser, "lbl_Value")->text().contains(QString::number(n)));
    // The histogram still counts every pair.
    QCOMPARE(in<Histogram>(browser, "histogram")->histogram().total, n * (n - 1) / 2);
}

void TestBrowserSelection::circularPlotFollows()
{
    CircularPlot *plot = openCircularPlot(fixtureMatrix());
    QVERIFY(plot);
    CircularPlotWidget *widget = plot->widget();
    QCOMPARE(widget->nodeCount(), 4u);
    QCOMPARE(plot->windowTitle(), QStringLiteral("Connectivity Plot: subject 1, correlation, whole run"));
    const int allEdges = widget->edges().size();
    QWidget *dialog = fixture->dialog.get();

    // Within [0.1, 0.6]: the three connections 0.13, 0.13 and 0.52.
    in<QDoubleSpinBox>(dialog, "sBox_FilterRange_LowBound")->setValue(0.1);
    in<QDoubleSpinBox>(dialog, "sBox_FilterRange_UpperBound")->setValue(0.6);
    in<QGroupBox>(dialog, "groupBox")->setChecked(true);
    QCOMPARE(plot->windowTitle(), QStringLiteral("Connectivity Plot: subject 1, correlation, whole run (filtered: 0.1 to 0.6)"));
    QCOMPARE(widget->edges().size(), 3);
    QVERIFY(allEdges > 3);

    // Without N1: three nodes, and of the kept connections only those among them.
    auto *nodes = in<QTableView>(dialog, "tblView_Nodes");
    qobject_cast<QCheckBox *>(nodes->indexWidget(nodes->model()->index(1, 1)))->setChecked(false);
    QCOMPARE(widget->nodeCount(), 3u);
    QStringList labels;
    for (MyGraphicsSimpleTextItem *label : widget->labelItems())
        labels << label->toPlainText();
    labels.sort(); // the widget keeps them in its own order
    QCOMPARE(labels, (QStringList{"N0", "N2", "N3"}));
    QCOMPARE(widget->edges().size(), 2);
}

void TestBrowserSelection::tooManyNodesForTheCircularPlot()
{
    const int n = CircularPlot::maxPlotNodes + 1;
    CircularPlot *plot = openCircularPlot(Eigen::MatrixXf::Constant(n, n, 0.5f));
    QVERIFY(plot);
    auto *note = plot->findChild<QLabel *>(QStringLiteral("lbl_TooManyNodes"));
    QVERIFY(note && note->isVisible());
    QVERIFY(note->text().contains(QString::number(n)));
    QVERIFY(!plot->widget()->isVisible());
    QCOMPARE(plot->widget()->edges().size(), 0);
}

QTEST_MAIN(TestBrowserSelection)
#include "tst_browserselection.moc"
