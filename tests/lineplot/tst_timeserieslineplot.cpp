#define QTEST_QPA_MOUSE_HANDLING

#include "lineplot/plottesting.h"
#include "views/lineplot/timeserieslineplot.h"

#include <QComboBox>
#include <QGroupBox>
#include <QPushButton>
#include <QtCharts/QBarCategoryAxis>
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
    if (!QTest::qWaitForWindowExposed(plot.get()))
        return nullptr;
    return plot;
}

} // namespace

class TestTimeseriesLinePlot : public QObject
{
    Q_OBJECT

private slots:
    void formAndWindow();
    void conditionsAlongTheAxis_data();
    void conditionsAlongTheAxis();
    void rightClickOpensNoMenu();
    void selectorStaysEmpty();
};

void TestTimeseriesLinePlot::formAndWindow()
{
    auto plot = openPlot({0.4f, 0.6f}, {QStringLiteral("Rest"), QStringLiteral("Task")});
    QVERIFY(plot);
    QCOMPARE(plot->objectName(), QStringLiteral("TimeseriesLineplot"));
    QVERIFY(!(plot->windowFlags() & Qt::WindowMaximizeButtonHint));
    for (const char *name : {"centralwidget", "groupBox", "cbox_Conditions", "btn_Show", "btn_Hide", "line",
                             "scrollArea", "scrollAreaWidgetContents"})
        QVERIFY2(plot->findChild<QWidget *>(QString::fromLatin1(name)), name);
    QCOMPARE(plot->findChild<QGroupBox *>(QStringLiteral("groupBox"))->title(), QStringLiteral("Legend"));
    QCOMPARE(plot->chart()->title(), QStringLiteral("<b>Global Efficiency</b>"));
    QVERIFY(!plot->chart()->legend()->isVisible());
}

void TestTimeseriesLinePlot::conditionsAlongTheAxis_data()
{
    QTest::addColumn<QVector<float>>("values");
    QTest::addColumn<QStringList>("conditions");
    QTest::addColumn<QStringList>("categories");

    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    const QString c = QStringLiteral("C");
    QTest::newRow("three conditions") << QVector<float>{0.1f, 0.2f, 0.3f} << QStringList{a, b, c}
                                      << QStringList{a, b, c};
    QTest::newRow("recurring conditions") << QVector<float>{0.1f, 0.2f, 0.3f, 0.4f} << QStringList{a, b, a, b}
                                          << QStringList{a, b};
}

void TestTimeseriesLinePlot::conditionsAlongTheAxis()
{
    QFETCH(QVector<float>, values);
    QFETCH(QStringList, conditions);
    QFETCH(QStringList, categories);

    auto plot = openPlot(values, conditions);
    QVERIFY(plot);
    QVERIFY(plot->line());
    QCOMPARE(plot->line()->count(), values.size());
    for (int k = 0; k < values.size(); ++k)
        QCOMPARE(plot->line()->at(k), QPointF(k, double(values.at(k))));
    QVERIFY(plot->line()->pointsVisible());

    const QList<QAbstractAxis *> horizontal = plot->chart()->axes(Qt::Horizontal);
    QCOMPARE(horizontal.size(), 1);
    auto *axis = qobject_cast<QBarCategoryAxis *>(horizontal.first());
    QVERIFY(axis);
    QCOMPARE(axis->categories(), categories);
    QCOMPARE(axis->titleText(), QStringLiteral("Conditions"));
    QCOMPARE(axis->labelsAngle(), 90);
    QVERIFY(plot->line()->attachedAxes().contains(axis));

    const QList<QAbstractAxis *> vertical = plot->chart()->axes(Qt::Vertical);
    QCOMPARE(vertical.size(), 1);
    QCOMPARE(vertical.first()->titleText(), QStringLiteral("Plot: Global Efficiency"));
}

void TestTimeseriesLinePlot::rightClickOpensNoMenu()
{
    auto plot = openPlot({0.4f, 0.6f}, {QStringLiteral("Rest"), QStringLiteral("Task")});
    QVERIFY(plot);
    const plottesting::MenuSeen menu = plottesting::rightClickAndChoose(plot->chartView()->viewport(), QString());
    QVERIFY(!menu.opened);
}

void TestTimeseriesLinePlot::selectorStaysEmpty()
{
    auto plot = openPlot({0.4f, 0.6f}, {QStringLiteral("Rest"), QStringLiteral("Task")});
    QVERIFY(plot);
    QCOMPARE(plot->findChild<QComboBox *>(QStringLiteral("cbox_Conditions"))->count(), 0);
    QTest::mouseClick(plot->findChild<QPushButton *>(QStringLiteral("btn_Hide")), Qt::LeftButton);
    QVERIFY(plot->line()->isVisible());
    QTest::mouseClick(plot->findChild<QPushButton *>(QStringLiteral("btn_Show")), Qt::LeftButton);
    QVERIFY(plot->line()->isVisible());
    QVERIFY(plot->findChild<QWidget *>(QStringLiteral("scrollAreaWidgetContents"))->findChildren<QWidget *>().isEmpty());
}

QTEST_MAIN(TestTimeseriesLinePlot)
#include "tst_timeserieslineplot.moc"
