#include "views/lineplot/plotchart.h"

#include <QLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <cmath>

QT_CHARTS_USE_NAMESPACE

namespace lineplot {

PlotChart createTitledChart(const QString &title, QLayout *layout)
{
    PlotChart parts;
    parts.chart = new QChart;
    parts.chart->createDefaultAxes();
    parts.chart->setTitle(QStringLiteral("<b>%1</b>").arg(title));
    QFont font = parts.chart->titleFont();
    font.setPixelSize(18);
    font.setWeight(75);
    parts.chart->setTitleFont(font);

    // The view owns the chart from here on.
    parts.view = new QChartView(parts.chart);
    parts.view->setRenderHint(QPainter::Antialiasing, true);
    parts.view->setContextMenuPolicy(Qt::CustomContextMenu);
    layout->addWidget(parts.view);
    return parts;
}

QLineSeries *makeLine(const QVector<float> &values, const QString &name)
{
    auto *line = new QLineSeries;
    for (int k = 0; k < values.size(); ++k) {
        // No value (a node left out of the analysis): no point, and no NaN
        // for the axes to take their range from.
        if (!std::isnan(values.at(k)))
            line->append(double(k), double(values.at(k)));
    }
    line->setName(name);
    line->setPointsVisible(true);
    return line;
}

QValueAxis *valueAxis(QChart *chart, Qt::Orientation orientation)
{
    const QList<QAbstractAxis *> axes = chart->axes(orientation);
    for (QAbstractAxis *axis : axes) {
        if (auto *value = qobject_cast<QValueAxis *>(axis))
            return value;
    }
    auto *axis = new QValueAxis;
    chart->addAxis(axis, orientation == Qt::Horizontal ? Qt::AlignBottom : Qt::AlignLeft);
    return axis;
}

void installHorizontalAxis(QChart *chart, QAbstractAxis *axis)
{
    const QList<QAbstractAxis *> old = chart->axes(Qt::Horizontal);
    for (QAbstractAxis *previous : old) {
        chart->removeAxis(previous);
        delete previous;
    }
    chart->addAxis(axis, Qt::AlignBottom);
    const QList<QAbstractSeries *> lines = chart->series();
    for (QAbstractSeries *line : lines)
        line->attachAxis(axis);
}

} // namespace lineplot
