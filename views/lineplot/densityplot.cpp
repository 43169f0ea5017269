/*
 * Builds a chart window that plots a feature's values against graph density and exports the
 * picture or the numbers. The constructor lays out the chart, its two axes and the area label, and
 * addCurve then attaches each new line to those axes. A curve is kept twice: as points for
 * drawing, without NaN values, and as a sweep for the CSV, with them. After each addition fitAxes
 * refits both axes to the points of all curves so far.
 */
#include "views/lineplot/densityplot.h"

#include "core/csvwriters.h"
#include "core/files/savefile.h"
#include "plugin/prompts/filefolders.h"
#include "plugin/prompts/prompts.h"
#include "views/lineplot/plotchart.h"
#include "widgets/helpkey.h"

#include <QLabel>
#include <QMenu>
#include <QVBoxLayout>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace QtCharts;

DensityPlot::DensityPlot(const QString &feature, const QString &what, QWidget *parent)
    : QMainWindow(parent)
    , featureTitle(feature)
{
    setObjectName(QStringLiteral("DensityPlot"));
    // The window deletes itself when closed, so a pointer to it must not be used after that.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(tr("Over densities: %1").arg(feature));
    helpkey::install(this);

    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    plotChart = new QChart;
    plotChart->setTitle(what.isEmpty() ? feature : tr("%1 (%2)").arg(feature, what));
    plotView = new QChartView(plotChart, central);
    plotView->setObjectName(QStringLiteral("chartView_Density"));
    plotView->setRenderHint(QPainter::Antialiasing);
    plotView->setMinimumSize(560, 360);
    plotView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(plotView, &QWidget::customContextMenuRequested, this, &DensityPlot::showContextMenu);
    layout->addWidget(plotView, 1);
    // Beside the plot, one name a line: above it a dozen names share one
    // line and are all cut to "...".
    plotChart->legend()->setAlignment(Qt::AlignRight);
    areas = new QLabel(central);
    areas->setObjectName(QStringLiteral("lbl_DensityArea"));
    areas->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(areas);
    setCentralWidget(central);

    auto *x = new QValueAxis;
    x->setTitleText(tr("Density (% of possible connections)"));
    x->setLabelFormat(QStringLiteral("%g"));
    auto *y = new QValueAxis;
    y->setTitleText(feature);
    plotChart->addAxis(x, Qt::AlignBottom);
    plotChart->addAxis(y, Qt::AlignLeft);
}

// The shorter of densities and values decides how many pairs are used, both for the drawn points
// and for the stored sweep; surplus entries are ignored.
void DensityPlot::addCurve(const QString &name, const std::vector<double> &densities, const QVector<float> &values,
                           double area)
{
    auto *line = new QLineSeries;
    line->setName(name);
    line->setPointsVisible(true);
    for (std::size_t k = 0; k < densities.size() && int(k) < values.size(); ++k) {
        // Fractions are drawn as percent: density 0.05 with value 0.4 becomes the point (5, 0.4).
        // Where a NaN inside a curve is skipped, the line joins the points on either side.
        if (!std::isnan(values.at(int(k))))
            line->append(100.0 * densities[k], double(values.at(int(k))));
    }
    plotChart->addSeries(line);
    // A series can take an axis only once both belong to the chart, so this follows addSeries.
    for (QAbstractAxis *axis : plotChart->axes())
        line->attachAxis(axis);
    series.append(line);
    // The sweep keeps NaN values. It is appended together with the curve's name, because curvesCsv
    // passes the two lists side by side and they must stay in the same order.
    tessela::density::Sweep sweep;
    const std::size_t count = std::min(densities.size(), std::size_t(values.size()));
    sweep.densities.assign(densities.begin(), densities.begin() + std::ptrdiff_t(count));
    sweep.values = Eigen::Map<const Eigen::VectorXf>(values.constData(), Eigen::Index(count));
    sweep.area = Eigen::VectorXf::Constant(1, float(area));
    sweeps.append(sweep);
    curveNames.append(name);
    areaLines.append(tr("%1: area under the curve %2 (density as a fraction)")
                         .arg(name, std::isnan(area) ? tr("none (a value is missing)") : QString::number(area, 'g', 6)));
    areas->setText(areaText());
    plotChart->legend()->setVisible(series.size() > 1);
    // Room for one legend line per curve.
    plotView->setMinimumHeight(std::max(360, 22 * int(series.size()) + 120));
    // The step comes from the first two densities of the latest curve that has at least two: 0.05
    // and 0.10 give 5 percent. It is set before fitAxes, which reads it.
    if (densities.size() > 1)
        densityStep = 100.0 * (densities[1] - densities[0]);
    fitAxes();
}

QString DensityPlot::areaText() const
{
    return areaLines.join(QLatin1Char('\n'));
}

QByteArray DensityPlot::curvesCsv() const
{
    return core::densitySweepCsv({featureTitle}, curveNames, sweeps);
}

void DensityPlot::showContextMenu(QPoint pos)
{
    QMenu menu(QString(), this);
    menu.addAction(tr("Export to image..."), this, &DensityPlot::saveImage);
    menu.addAction(tr("Export to CSV..."), this, &DensityPlot::saveCSV);
    // Qt reports this position in the coordinates of the view's viewport, so it is mapped to the
    // screen from there.
    menu.exec(plotView->viewport()->mapToGlobal(pos));
}

void DensityPlot::saveImage()
{
    lineplot::exportChart(this, plotView);
}

void DensityPlot::saveCSV()
{
    const QString file = prompts::saveFileName(this, tr("Save as..."),
                                               filefolders::suggestedFile(windowTitle(), QStringLiteral(".csv")),
                                               tr("Comma-separated values (*.csv)"), QStringLiteral(".csv"));
    filefolders::remember(file);
    if (file.isEmpty())
        return;
    // Written in one piece: a failed write leaves any earlier file as it was.
    if (const core::Error failure = core::saveWholeFile(file, curvesCsv()); failure.isSet())
        prompts::message(this, QMessageBox::Warning, tr("Export to CSV"), failure.toString());
}

void DensityPlot::fitAxes()
{
    // The limits start inverted so that the first point replaces them all. If they are still
    // inverted after the loops, no curve has a point and the axes keep their ranges.
    double xLow = std::numeric_limits<double>::max(), xHigh = std::numeric_limits<double>::lowest();
    double yLow = xLow, yHigh = xHigh;
    for (const QLineSeries *line : qAsConst(series)) {
        for (const QPointF &p : line->points()) {
            xLow = std::min(xLow, p.x());
            xHigh = std::max(xHigh, p.x());
            yLow = std::min(yLow, p.y());
            yHigh = std::max(yHigh, p.y());
        }
    }
    if (xLow > xHigh)
        return;
    // A flat curve or a single density still gets an axis with a span.
    const double xPad = xHigh > xLow ? 0.0 : 1.0;
    // Normally 5 % of the value span is added at each end. A flat curve at 0.5 gets 0.025, and one
    // at 0 gets the minimum of 0.001.
    const double yPad = yHigh > yLow ? 0.05 * (yHigh - yLow) : std::max(1e-3, 0.05 * std::abs(yHigh));
    auto *x = qobject_cast<QValueAxis *>(plotChart->axes(Qt::Horizontal).first());
    auto *y = qobject_cast<QValueAxis *>(plotChart->axes(Qt::Vertical).first());
    x->setRange(xLow - xPad, xHigh + xPad);
    // A tick at the densities swept (every k-th, to leave at most 10), not at
    // an eighth of the range (13.75, 22.5).
    if (densityStep > 0) {
        const double span = xHigh - xLow;
        // Nine intervals make ten ticks: densities from 5 to 50 percent in steps of 1 give 45 / 1
        // / 9 = 5, so every fifth density has a tick. The tiny subtraction keeps a rounding error
        // from lifting an exact quotient to the next whole number.
        const int every = std::max(1, int(std::ceil(span / densityStep / 9.0 - 1e-9)));
        x->setTickType(QValueAxis::TicksDynamic);
        // Ticks are counted from the lowest density drawn, so with evenly spaced densities they
        // fall on swept ones.
        x->setTickAnchor(xLow);
        x->setTickInterval(densityStep * every);
    }
    y->setRange(yLow - yPad, yHigh + yPad);
    // Round values at the ticks (0, 0.5, 1 ...), not -0.14 and 0.62.
    y->applyNiceNumbers();
}
