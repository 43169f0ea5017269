/*
 * Checks the line plot window from the outside: each test opens a plot through openPlot with
 * values and condition names, then inspects the chart, the axes and child widgets found by object
 * name. One test is data-driven and runs once per row, covering both fully labelled and thinned
 * axes; another exports the figure to a temporary file and reads it back. No plot is shared
 * between tests, since the unique_ptr destroys each window when its test returns. The macro has to
 * stand before the QtTest include, because that header reads it to send simulated mouse events
 * through the platform layer.
 */
#define QTEST_QPA_MOUSE_HANDLING

#include "lineplot/plottesting.h"
#include "views/lineplot/timeserieslineplot.h"

#include <QAbstractButton>
#include "support/scriptedprompts.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QFile>
#include <QTemporaryDir>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QtTest>

#include <memory>

QT_CHARTS_USE_NAMESPACE

namespace {

// Built the way the results dialog opens one for the global efficiency.
std::unique_ptr<TimeseriesLinePlot> openPlot(const QVector<float> &values, const QStringList &conditions)
{
    auto plot = std::make_unique<TimeseriesLinePlot>(QStringLiteral("Global Efficiency"));
    plot->setWindowTitle(QStringLiteral("Plot: Global Efficiency"));
    plot->createChart();
    plot->setSeries(values, QString());
    plot->setConditions(conditions);
    plot->show();
    // Waiting here means the window has been shown and laid out before a test reads pixel geometry
    // such as the plot area. On a timeout the plot is destroyed and null returned, so every caller
    // checks the pointer with QVERIFY before using it.
    if (!QTest::qWaitForWindowExposed(plot.get()))
        return nullptr;
    return plot;
}

} // namespace

// Qt Test runs the private slots in declaration order, except that the one ending in _data is
// called to supply rows for the slot of the same name.
class TestTimeseriesLinePlot : public QObject
{
    Q_OBJECT

private slots:
    void formAndWindow();
    void conditionsAlongTheAxis_data();
    void conditionsAlongTheAxis();
    void contextMenuExportsTheFigure();
    void selectorStaysEmpty();
};

void TestTimeseriesLinePlot::formAndWindow()
{
    auto plot = openPlot({0.4f, 0.6f}, {QStringLiteral("Rest"), QStringLiteral("Task")});
    QVERIFY(plot);
    QCOMPARE(plot->objectName(), QStringLiteral("TimeseriesLineplot"));
    QVERIFY(!(plot->windowFlags() & Qt::WindowMaximizeButtonHint));
    // A missing child fails with its own name as the message. QVERIFY2 also returns from the test,
    // so the lookup of groupBox below can be dereferenced.
    for (const char *name : {"centralwidget", "groupBox", "cbox_Conditions", "btn_Show", "btn_Hide", "line",
                             "scrollArea", "scrollAreaWidgetContents"})
        QVERIFY2(plot->findChild<QWidget *>(QString::fromLatin1(name)), name);
    QCOMPARE(plot->findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("Legend"));
    QCOMPARE(plot->chart()->title(), QStringLiteral("<b>Global Efficiency</b>"));
    QVERIFY(!plot->chart()->legend()->isVisible());
}

void TestTimeseriesLinePlot::conditionsAlongTheAxis_data()
{
    // Column names and types must match the QFETCH calls in the test, and each row streams its
    // values in this order.
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("labels");  // the axis labels, in order
    QTest::addColumn<QVector<int>>("at");     // the interval each stands at

    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    const QString c = QStringLiteral("C");
    QTest::newRow("three conditions") << QStringList{a, b, c} << QStringList{"1: A", "2: B", "3: C"}
                                      << QVector<int>{0, 1, 2};
    // Each recurrence keeps its point and stands under its own condition.
    QTest::newRow("recurring conditions") << QStringList{a, b, a, b, a} << QStringList{"1: A", "2: B", "3: A", "4: B", "5: A"}
                                          << QVector<int>{0, 1, 2, 3, 4};
    QTest::newRow("windows") << QStringList{"vols 1-30", "vols 16-45"} << QStringList{"1: vols 1-30", "2: vols 16-45"}
                             << QVector<int>{0, 1};
    // 100 intervals: every k-th labelled, as many as the plot's width holds apart.
    QStringList hundred;
    for (int k = 0; k < 100; ++k)
        hundred << (k % 2 ? b : a);
    // Empty labels do not mean an empty axis: they select the branch that checks the thinned
    // labels by rule instead of against a list.
    QTest::newRow("100 intervals") << hundred << QStringList() << QVector<int>();
}

void TestTimeseriesLinePlot::conditionsAlongTheAxis()
{
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, labels);
    QFETCH(QVector<int>, at);

    QVector<float> values;
    // The values repeat after seven steps, from 0 to about 0.6, so neighbouring points differ even
    // with 100 intervals.
    for (int k = 0; k < conditions.size(); ++k)
        values << 0.1f * float(k % 7);
    auto plot = openPlot(values, conditions);
    QVERIFY(plot);
    QVERIFY(plot->line());
    QCOMPARE(plot->line()->count(), values.size());
    for (int k = 0; k < values.size(); ++k)
        QCOMPARE(plot->line()->at(k), QPointF(k, double(values.at(k))));
    QVERIFY(plot->line()->pointsVisible());

    const QList<QAbstractAxis *> horizontal = plot->chart()->axes(Qt::Horizontal);
    QCOMPARE(horizontal.size(), 1);
    auto *axis = qobject_cast<QCategoryAxis *>(horizontal.first());
    QVERIFY(axis);
    // A category axis needs unique labels and looks positions up by label. The leading number
    // keeps recurring conditions apart, as in "1: A" and "3: A".
    const QStringList shown = axis->categoriesLabels();
    if (labels.isEmpty()) {
        // Thinned: evenly every k-th, from the first, each at least 24 pixels apart.
        QVERIFY(shown.size() >= 5 && shown.size() <= 25);
        // The step is read from the first two labels, then every label must fit it. With labels at
        // 0 and 4 the step is 4, so the third must stand at 8 and read "9: A".
        const int every = int(axis->endValue(shown.at(1)) - axis->endValue(shown.at(0)));
        for (int i = 0; i < shown.size(); ++i) {
            QCOMPARE(axis->endValue(shown.at(i)), double(i * every));
            QCOMPARE(shown.at(i), QStringLiteral("%1: %2").arg(i * every + 1).arg(conditions.at(i * every)));
        }
        QVERIFY(plot->chart()->plotArea().width() / shown.size() >= 24);
    } else {
        QCOMPARE(shown, labels);
        for (int i = 0; i < labels.size(); ++i)
            QCOMPARE(axis->endValue(labels.at(i)), double(at.at(i)));
    }
    // With labels placed on the value, a category's end value is the point's own x, which is why
    // the end values above are compared with plain indices.
    QCOMPARE(axis->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
    QCOMPARE(axis->titleText(), QStringLiteral("Intervals"));
    QCOMPARE(axis->labelsAngle(), -90);
    QVERIFY(plot->line()->attachedAxes().contains(axis));
    // Every point is in view: the first and last at half a step from the ends.
    QCOMPARE(axis->min(), -0.5);
    // Five intervals have x from 0 to 4, so the axis runs from -0.5 to 4.5.
    QCOMPARE(axis->max(), values.size() - 0.5);
    const QRectF area = plot->chart()->plotArea();
    for (int k : {0, int(values.size()) - 1}) {
        const QPointF p = plot->chart()->mapToPosition(plot->line()->at(k), plot->line());
        QVERIFY(p.x() > area.left() && p.x() < area.right());
    }

    const QList<QAbstractAxis *> vertical = plot->chart()->axes(Qt::Vertical);
    QCOMPARE(vertical.size(), 1);
    QCOMPARE(vertical.first()->titleText(), QStringLiteral("Global Efficiency"));
}

void TestTimeseriesLinePlot::contextMenuExportsTheFigure()
{
    auto plot = openPlot({0.4f, 0.6f}, {QStringLiteral("Rest"), QStringLiteral("Task")});
    QVERIFY(plot);
    QTemporaryDir dir;
    ScriptedPrompts prompts;
    // The answer is queued before the menu action is chosen, so that it is ready when the export
    // asks for a file name.
    prompts.selectFile(dir.filePath(QStringLiteral("efficiency.svg")));
    const plottesting::MenuSeen menu =
        plottesting::rightClickAndChoose(plot->chartView()->viewport(), QStringLiteral("Export to image..."));
    QVERIFY(menu.opened);
    QCOMPARE(menu.actions, QStringList{QStringLiteral("Export to image...")});
    QFile svg(dir.filePath(QStringLiteral("efficiency.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    // Text drawn as outlines would leave no such strings in the SVG, so finding them before a
    // closing text tag shows real text elements.
    const QByteArray text = svg.readAll();
    // The axis labels and the title stay text.
    QVERIFY(text.contains(">2: Task</text>"));
    QVERIFY(text.contains(">Intervals</text>"));
}

void TestTimeseriesLinePlot::selectorStaysEmpty()
{
    auto plot = openPlot({0.4f, 0.6f}, {QStringLiteral("Rest"), QStringLiteral("Task")});
    QVERIFY(plot);
    QCOMPARE(plot->findChild<QComboBox *>(QStringLiteral("cbox_Conditions"))->count(), 0);
    // Nothing in the legend to show or hide.
    QVERIFY(!plot->findChild<QPushButton *>(QStringLiteral("btn_Show"))->isEnabled());
    QVERIFY(!plot->findChild<QPushButton *>(QStringLiteral("btn_Hide"))->isEnabled());
    // Hide is clicked before Show, so a line wrongly hidden is noticed before the second click
    // could bring it back.
    QTest::mouseClick(plot->findChild<QPushButton *>(QStringLiteral("btn_Hide")), Qt::LeftButton);
    QVERIFY(plot->line()->isVisible());
    QTest::mouseClick(plot->findChild<QPushButton *>(QStringLiteral("btn_Show")), Qt::LeftButton);
    QVERIFY(plot->line()->isVisible());
    QVERIFY(plot->findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents"))->findChildren<QWidget *>().isEmpty());
    // The empty legend gives the chart its room.
    QVERIFY(plot->findChild<QGroupBox *>(QStringLiteral("groupBox"))->isHidden());
}

// Supplies a main function with the application object that widgets need. The moc include after it
// is required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestTimeseriesLinePlot)
#include "tst_timeserieslineplot.moc"
