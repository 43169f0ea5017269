#include "views/lineplot/plotchart.h"

#include "views/export/figureexport.h"

#include <QLayout>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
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

QString intervalAxisLabel(int k, const QString &label)
{
    return label.isEmpty() ? QString::number(k + 1) : QStringLiteral("%1: %2").arg(k + 1).arg(label);
}

namespace {

// Rotated labels need about this many pixels each along the axis; the chart
// elides closer ones to "...".
constexpr double intervalLabelSpacing = 24.0;

void labelIntervals(QCategoryAxis *axis, const QStringList &labels, int every)
{
    const QStringList old = axis->categoriesLabels();
    for (const QString &label : old)
        axis->remove(label);
    for (int k = 0; k < labels.size(); k += every)
        axis->append(intervalAxisLabel(k, labels.at(k)), k);
    axis->setRange(-0.5, std::max(0, int(labels.size()) - 1) + 0.5);
}

int labelStep(int count, double width)
{
    const int fitting = std::max(2, int(width / intervalLabelSpacing));
    const int most = std::min(maxIntervalLabels, fitting);
    return std::max(1, (count + most - 1) / most);
}

} // namespace

QAbstractAxis *installIntervalAxis(QChart *chart, const QStringList &labels, const QString &title)
{
    // A category axis by value, not by name: a recurring condition is a label
    // of each of its intervals, not one shared category.
    auto *axis = new QCategoryAxis;
    axis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    axis->setStartValue(-0.5);
    axis->setLabelsAngle(-90);
    axis->setGridLineVisible(false);
    axis->setTitleText(title);
    labelIntervals(axis, labels, labelStep(labels.size(), chart->plotArea().width()));
    installHorizontalAxis(chart, axis);
    // Fewer labels when the plot narrows, more when it widens.
    QObject::connect(chart, &QChart::plotAreaChanged, axis, [axis, labels](const QRectF &area) {
        const int every = labelStep(labels.size(), area.width());
        const QStringList shown = axis->categoriesLabels();
        const int current = shown.size() > 1 ? int(axis->endValue(shown.at(1)) - axis->endValue(shown.at(0))) : 1;
        if (every != current && labels.size() > 1)
            labelIntervals(axis, labels, every);
    });
    return axis;
}

void exportChart(QWidget *parent, QChartView *view)
{
    if (view && view->scene())
        // The window's title names the feature, the subject and the measure.
        figureexport::exportSceneInteractively(parent, *view->scene(), view->sceneRect(),
                                               parent ? parent->window()->windowTitle() : QString());
}

} // namespace lineplot
