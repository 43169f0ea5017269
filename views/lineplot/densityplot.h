#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>
#include <QVector>
#include <QtCharts/QChartGlobal>

#include <vector>

QT_CHARTS_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
QT_CHARTS_END_NAMESPACE

class QLabel;

// A feature against the density of the graph (the share of the strongest
// connections kept), one curve per matrix, with the area under each curve.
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

private:
    void fitAxes();

    QtCharts::QChart *plotChart = nullptr;
    QtCharts::QChartView *plotView = nullptr;
    QLabel *areas = nullptr;
    QList<QtCharts::QLineSeries *> series;
    QStringList areaLines;
    QString featureTitle;
};
