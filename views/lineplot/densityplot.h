#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QVector>
#include <QtCharts/QChartGlobal>

#include <tessela/density.h>

#include <vector>

QT_CHARTS_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
QT_CHARTS_END_NAMESPACE

class QLabel;

// A feature against the density of the graph (the share of the strongest
// connections kept), one curve per matrix, with the area under each curve.
// The curves are named in a legend beside the chart, one a line, so that no
// name is cut however many there are; a missing value (an interval left empty) gives no point, so such a
// curve is missing rather than drawn at 0. The density axis has a tick at
// the densities swept, the value axis round numbers.
class DensityPlot : public QMainWindow
{
    Q_OBJECT

public:
    // `feature` names the vertical axis, `what` says what a curve shows ("mean over 12 nodes").
    DensityPlot(const QString &feature, const QString &what, QWidget *parent = nullptr);

    // densities as fractions (0.05 is 5 %); a NaN value gives no point.
    void addCurve(const QString &name, const std::vector<double> &densities, const QVector<float> &values,
                  double area);

    QtCharts::QChart *chart() const { return plotChart; }
    QList<QtCharts::QLineSeries *> curves() const { return series; }
    // One line per curve: its name and its area under the curve.
    QString areaText() const;
    QtCharts::QChartView *chartView() const { return plotView; }

    // The curves as the batch tool's density files hold them: a row per
    // curve and density, then a row "auc" with the curve's area.
    QByteArray curvesCsv() const;

public slots:
    // Ask for a file through the plug-in's prompts; a failed write says why.
    void saveImage();
    void saveCSV();

private:
    void fitAxes();
    void showContextMenu(QPoint pos);

    QtCharts::QChart *plotChart = nullptr;
    QtCharts::QChartView *plotView = nullptr;
    QLabel *areas = nullptr;
    double densityStep = 0.0; // between the densities swept, in percent
    QList<QtCharts::QLineSeries *> series;
    QStringList areaLines;
    QStringList curveNames;
    QVector<tessela::density::Sweep> sweeps; // one value per density, as given (NaN kept)
    QString featureTitle;
};
