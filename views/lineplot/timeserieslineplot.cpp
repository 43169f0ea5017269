#include "views/lineplot/timeserieslineplot.h"

#include "views/lineplot/plotchart.h"
#include "views/lineplot/ui_timeserieslineplot.h"

#include <QDebug>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

QT_CHARTS_USE_NAMESPACE

TimeseriesLinePlot::TimeseriesLinePlot(const QString &title, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                  | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      ui(std::make_unique<Ui::TimeseriesLineplot>()), title(title)
{
    ui->setupUi(this);
}

TimeseriesLinePlot::~TimeseriesLinePlot() = default;

void TimeseriesLinePlot::createChart()
{
    // The view asks for a custom context menu, but this window offers none.
    const lineplot::PlotChart parts = lineplot::createTitledChart(title, ui->horizontalLayout);
    plotChart = parts.chart;
    plotView = parts.view;
}

void TimeseriesLinePlot::setSeries(const QVector<float> &values, const QString &name)
{
    if (!plotChart)
        createChart();
    series = lineplot::makeLine(values, name);
    plotChart->addSeries(series);
}

void TimeseriesLinePlot::setConditions(const QStringList &names)
{
    if (!plotChart)
        createChart();
    plotChart->createDefaultAxes();
    plotChart->legend()->hide();
    qDebug() << names;

    // The axis keeps each name once, so a recurring condition is one category.
    auto *axis = new QBarCategoryAxis;
    axis->append(names);
    axis->setTitleText(QStringLiteral("Conditions"));
    axis->setLabelsAngle(90);
    lineplot::installHorizontalAxis(plotChart, axis);
    lineplot::valueAxis(plotChart, Qt::Vertical)->setTitleText(windowTitle());
    plotView->update();
}
