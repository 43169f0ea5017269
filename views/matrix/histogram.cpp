#include "views/matrix/histogram.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>

#include <QGraphicsLayout>

using namespace QtCharts;

Histogram::Histogram(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setAutoFillBackground(true);

    histogramChart = new QChart();
    histogramChart->legend()->hide();
    histogramChart->createDefaultAxes();
    histogramChart->setBackgroundRoundness(0);
    histogramChart->layout()->setContentsMargins(0, 0, 0, 0);
    histogramChart->setMargins(QMargins(2, 2, 2, 2));
    histogramChart->setFont(QFont(QStringLiteral("Arial"), 6));
    histogramChart->createDefaultAxes();

    barSet = new QBarSet(QString(), this);
    for (int i = 0; i < bins; ++i)
        barSet->insert(i, 0);

    // Kept apart from the chart until the bins are filled from matrix values.
    barSeries = new QBarSeries(this);

    setChart(histogramChart);
}

void Histogram::barHovered(bool status, int, QBarSet *)
{
    // The read-out of the hovered bar comes with the binning; for now the
    // sender is only identified.
    if (status) {
        auto *series = qobject_cast<QBarSeries *>(sender());
        Q_UNUSED(series)
    }
}
