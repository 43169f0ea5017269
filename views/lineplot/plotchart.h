#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <QtCharts/QChartGlobal>

QT_CHARTS_BEGIN_NAMESPACE
class QAbstractAxis;
class QChart;
class QChartView;
class QLineSeries;
class QValueAxis;
QT_CHARTS_END_NAMESPACE

class QLayout;
class QWidget;

namespace lineplot {

struct PlotChart
{
    QtCharts::QChart *chart = nullptr;
    QtCharts::QChartView *view = nullptr;
};

// The chart both plot windows share: bold 18-pixel title, antialiased view with
// a custom context menu, placed at the end of the given layout.
PlotChart createTitledChart(const QString &title, QLayout *layout);

// A line with point k at (k, values[k]), points shown; a NaN value (no
// value) gives no point.
QtCharts::QLineSeries *makeLine(const QVector<float> &values, const QString &name);

// The chart's axis along an orientation as a value axis; one is added when the
// chart has none (a chart without lines gets no default axes).
QtCharts::QValueAxis *valueAxis(QtCharts::QChart *chart, Qt::Orientation orientation);

// Replaces the chart's horizontal axes by this one and attaches it to every line.
void installHorizontalAxis(QtCharts::QChart *chart, QtCharts::QAbstractAxis *axis);

// At most this many interval labels stand along an axis; beyond, every k-th.
constexpr int maxIntervalLabels = 25;

// The label of interval k (from 0) on an interval axis: its number and label.
QString intervalAxisLabel(int k, const QString &label);

// Installs an axis with one labelled tick per interval at x = 0, 1, ..., its
// labels turned, every k-th only where more would not fit the plot's width
// (or beyond maxIntervalLabels), the whole range in view.
QtCharts::QAbstractAxis *installIntervalAxis(QtCharts::QChart *chart, const QStringList &labels,
                                             const QString &title);

// Asks for a file and writes the chart as a figure (PNG, SVG or PDF).
void exportChart(QWidget *parent, QtCharts::QChartView *view);

} // namespace lineplot
