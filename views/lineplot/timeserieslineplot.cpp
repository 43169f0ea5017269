/*
 * Shows one measure as a single line over numbered intervals, in a window of its own. Call
 * setSeries before setConditions: the default axes are derived from the lines already in the
 * chart, and the interval axis is attached only to those. Either call creates the chart if
 * createChart has not run yet. The context menu leads to the figure export.
 */
#include "views/lineplot/timeserieslineplot.h"

#include "views/lineplot/plotchart.h"
#include "views/lineplot/timeserieslineplotform.h"
#include "widgets/helpkey.h"

#include <QMenu>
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
      ui(std::make_unique<TimeseriesLineplotForm>()), title(title)
{
    ui->setupUi(this);
    helpkey::install(this);
    // The legend holds no entries here, so there is nothing to show or hide,
    // and an empty panel beside the one line would only take its room.
    ui->btn_Show->setEnabled(false);
    ui->btn_Hide->setEnabled(false);
    ui->groupBox->hide();
}

// Defined here, where the form's type is complete, because the header only forward-declares it and
// unique_ptr must be able to delete it.
TimeseriesLinePlot::~TimeseriesLinePlot() = default;

void TimeseriesLinePlot::createChart()
{
    const lineplot::PlotChart parts = lineplot::createTitledChart(title, ui->horizontalLayout);
    plotChart = parts.chart;
    plotView = parts.view;
    // The signal is emitted because createTitledChart gives the view the custom context menu
    // policy.
    connect(plotView, &QWidget::customContextMenuRequested, this, &TimeseriesLinePlot::showContextMenu);
}

void TimeseriesLinePlot::showContextMenu(QPoint pos)
{
    QMenu menu(QString(), this);
    menu.addAction(tr("Export to image..."), this, &TimeseriesLinePlot::saveFigure);
    // A scroll area reports this position in viewport coordinates, so the viewport does the
    // mapping, not the view.
    menu.exec(plotView->viewport()->mapToGlobal(pos));
}

void TimeseriesLinePlot::saveFigure()
{
    if (plotView)
        lineplot::exportChart(this, plotView);
}

void TimeseriesLinePlot::setSeries(const QVector<float> &values, const QString &name)
{
    if (!plotChart)
        createChart();
    series = lineplot::makeLine(values, name);
    // The chart takes ownership of the line; series is only a pointer to it.
    plotChart->addSeries(series);
}

void TimeseriesLinePlot::setConditions(const QStringList &names)
{
    if (!plotChart)
        createChart();
    // Of the default axes only the vertical one stays, since installIntervalAxis removes and
    // deletes the horizontal one. A first name "rest" is labelled "1: rest".
    plotChart->createDefaultAxes();
    plotChart->legend()->hide();
    lineplot::installIntervalAxis(plotChart, names, QStringLiteral("Intervals"));
    lineplot::valueAxis(plotChart, Qt::Vertical)->setTitleText(title);
    plotView->update();
}
