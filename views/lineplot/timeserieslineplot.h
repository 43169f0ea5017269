#pragma once

#include <QMainWindow>
#include <QPoint>
#include <QStringList>
#include <QVector>
#include <QtCharts/QChartGlobal>

#include <memory>

QT_CHARTS_BEGIN_NAMESPACE
class QChart;
class QChartView;
class QLineSeries;
QT_CHARTS_END_NAMESPACE

class TimeseriesLineplotForm;

// One global graph measure across the slices of a dynamic analysis, one point
// per interval in time order, each interval's number and label (its condition,
// or a window's volumes) along the horizontal axis.
class TimeseriesLinePlot : public QMainWindow
{
    Q_OBJECT

public:
    explicit TimeseriesLinePlot(const QString &title, QWidget *parent = nullptr);
    ~TimeseriesLinePlot() override;

    void createChart();
    void setSeries(const QVector<float> &values, const QString &name);
    // One label per interval, in the order of the points.
    void setConditions(const QStringList &names);

    QtCharts::QChart *chart() const { return plotChart; }
    QtCharts::QChartView *chartView() const { return plotView; }
    QtCharts::QLineSeries *line() const { return series; }

public slots:
    void showContextMenu(QPoint pos);
    void saveFigure();

private:
    std::unique_ptr<TimeseriesLineplotForm> ui;
    QtCharts::QChart *plotChart = nullptr;
    QtCharts::QChartView *plotView = nullptr;
    QtCharts::QLineSeries *series = nullptr;
    QString title;
};
