#pragma once

#include <QtCharts/QChartView>

namespace QtCharts {
class QBarSeries;
class QBarSet;
class QChart;
}

// The bar chart of the browser's "Histogram" group. It is set up with ten empty
// bars and, for now, never given data; the group that holds it stays hidden.
class Histogram : public QtCharts::QChartView
{
    Q_OBJECT

public:
    explicit Histogram(QWidget *parent = nullptr);

signals:
    void barValue(QString text);

public slots:
    void barHovered(bool status, int index, QtCharts::QBarSet *barSet);

private:
    int bins = 10;
    QtCharts::QChart *histogramChart = nullptr;
    QtCharts::QBarSet *barSet = nullptr;
    QtCharts::QBarSeries *barSeries = nullptr;
};
