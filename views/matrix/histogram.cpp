/*
 * Draws a value histogram as touching bars, with dashed vertical lines as marks. setHistogram()
 * and setMarks() each store their input and call redraw(), which rebuilds bars, axes and marks
 * from the stored state, so the two can come in either order. Bars and marks share an x axis
 * counted in bins, onto which binPosition() converts values. Hovering a bar sends its description
 * out through barValue().
 */
#include "views/matrix/histogram.h"

#include <QtCharts/QBarSeries>
#include <QtCharts/QBarSet>
#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <QGraphicsLayout>
#include <QPen>

#include <algorithm>

using namespace QtCharts;

Histogram::Histogram(QWidget *parent)
    : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    setAutoFillBackground(true);

    histogramChart = new QChart();
    histogramChart->legend()->hide();
    histogramChart->setBackgroundRoundness(0);
    histogramChart->layout()->setContentsMargins(0, 0, 0, 0);
    // Room on the right for the last value label, which sits on the edge.
    histogramChart->setMargins(QMargins(2, 2, 10, 2));
    histogramChart->setFont(QFont(QStringLiteral("Arial"), 6));

    barSet = new QBarSet(QString(), this);
    barSet->setColor(QColor(90, 110, 140));
    barSet->setBorderColor(QColor(60, 70, 90));
    barSeries = new QBarSeries(histogramChart);
    // A full-width bar leaves no gap to its neighbour, which binPosition() relies on.
    barSeries->setBarWidth(1.0);
    barSeries->append(barSet);
    histogramChart->addSeries(barSeries);

    // Bars sit at bin numbers 0, 1, ...; the axis labels give the values at
    // both ends instead of the numbers.
    valueLabels = new QCategoryAxis(histogramChart);
    valueLabels->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    valueLabels->setLabelsFont(QFont(QStringLiteral("Arial"), 6));
    valueLabels->setGridLineVisible(false);
    countAxis = new QValueAxis(histogramChart);
    countAxis->setLabelsFont(QFont(QStringLiteral("Arial"), 6));
    countAxis->setLabelFormat(QStringLiteral("%g"));
    countAxis->setTickCount(3);
    histogramChart->addAxis(valueLabels, Qt::AlignBottom);
    histogramChart->addAxis(countAxis, Qt::AlignLeft);
    barSeries->attachAxis(valueLabels);
    barSeries->attachAxis(countAxis);

    connect(barSeries, &QBarSeries::hovered, this, &Histogram::barHovered);
    setChart(histogramChart);
    // Ten empty bins from 0 to 1 give the axes a valid range before the first real data.
    setHistogram(core::ValueHistogram{0.0, 1.0, QVector<int>(bins, 0), 0, 0, 0}, false);
}

void Histogram::setHistogram(const core::ValueHistogram &histogram, bool normalize)
{
    shown = histogram;
    shares = normalize;
    // At least one bin, so that the axis from -0.5 to bins - 0.5 never collapses; missing counts
    // become zeros.
    bins = std::max(1, histogram.bins());
    if (shown.counts.isEmpty())
        shown.counts.fill(0, bins);
    redraw();
}

void Histogram::setMarks(const QVector<Mark> &marks)
{
    markList = marks;
    redraw();
}

double Histogram::binPosition(double value) const
{
    // With low 0 and bins 0.1 wide, 0.25 gives 2.5 - 0.5 = 2, the centre of bar 2. A range without
    // width puts the mark at the left edge.
    const double width = shown.binWidth();
    if (width <= 0)
        return -0.5;
    // Bar k covers [k - 0.5, k + 0.5] on the bin axis.
    return std::clamp((value - shown.low) / width - 0.5, -0.5, bins - 0.5);
}

void Histogram::redraw()
{
    barSet->remove(0, barSet->count());
    double tallest = 0;
    for (int i = 0; i < bins; ++i) {
        const double v = shares ? shown.fraction(i) : double(shown.counts.value(i));
        barSet->append(v);
        tallest = std::max(tallest, v);
    }
    // With all bars at zero the axis still needs a height, hence 1.
    countAxis->setRange(0, tallest > 0 ? tallest : 1.0);
    countAxis->setLabelFormat(shares ? QStringLiteral("%.2f") : QStringLiteral("%d"));
    countAxis->applyNiceNumbers();
    // Read after applyNiceNumbers(), which may raise the maximum; the marks would otherwise stop
    // short of the top.
    const double top = countAxis->max();

    // A category is accepted only if it ends beyond the last one, so the old labels must go before
    // the new one at -0.5 can be added.
    const QStringList old = valueLabels->categoriesLabels();
    for (const QString &label : old)
        valueLabels->remove(label);
    valueLabels->setRange(-0.5, bins - 0.5);
    valueLabels->setStartValue(-0.5);
    valueLabels->append(QString::number(shown.low, 'g', 3), -0.5);
    valueLabels->append(QString::number(shown.high, 'g', 3), bins - 0.5);

    // The mark lines are made anew each time because the bin positions and the top may have
    // changed. removeSeries() hands ownership back, hence the delete.
    const QList<QAbstractSeries *> series = histogramChart->series();
    for (QAbstractSeries *s : series) {
        if (s != barSeries) {
            histogramChart->removeSeries(s);
            delete s;
        }
    }
    for (const Mark &mark : qAsConst(markList)) {
        auto *line = new QLineSeries();
        line->setName(mark.name);
        const double x = binPosition(mark.value);
        line->append(x, 0);
        line->append(x, top);
        QPen pen(mark.color);
        pen.setWidthF(1.5);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        // The line must belong to the chart before it can be attached to the chart's axes.
        histogramChart->addSeries(line);
        line->attachAxis(valueLabels);
        line->attachAxis(countAxis);
    }
}

QString Histogram::describeBar(int index) const
{
    if (index < 0 || index >= bins)
        return QString();
    // A bin ends where the next one starts, so the last bar asks for the start of bin number bins.
    const double from = shown.binStart(index);
    const double to = shown.binStart(index + 1);
    const int count = shown.counts.value(index);
    const QString range = tr("%1 to %2").arg(QString::number(from, 'g', 3), QString::number(to, 'g', 3));
    const QString values = count == 1 ? tr("1 value") : tr("%1 values").arg(count);
    if (shares)
        return tr("%1: %2 % (%3)").arg(range, QString::number(100.0 * shown.fraction(index), 'g', 3), values);
    return tr("%1: %2").arg(range, values);
}

void Histogram::barHovered(bool status, int index, QBarSet *)
{
    // The empty text on leaving tells the receiver to drop the read-out.
    emit barValue(status ? describeBar(index) : QString());
}
