#pragma once

#include <QList>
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

class LinePlotForm;

// A node-wise graph feature as one line per slice, with a legend that
// highlights, hides and, per condition, shows the lines.
class LinePlot : public QMainWindow
{
    Q_OBJECT

public:
    explicit LinePlot(const QString &title, QWidget *parent = nullptr);
    ~LinePlot() override;

    void createChart();
    // trigger 1 marks a single-volume condition: its line is hidden and inert.
    // Lines are coloured, shown and hidden by their condition; without one
    // given, the name is the condition and a trigger's label reads "Trigger: name".
    void addLineSeries(const QVector<float> &values, const QString &name, int trigger = 0,
                       const QString &condition = QString());
    // An empty name list gives a numeric "Voxels" axis.
    void setupAxes(const QStringList &nodeNames, bool useProtocol);
    void disableConditions();

    QtCharts::QChart *chart() const { return plotChart; }
    QtCharts::QChartView *chartView() const { return plotView; }
    QList<QtCharts::QLineSeries *> lines() const { return series; }

public slots:
    void highlightLineSeries(bool state);
    void toggleLineSeries(int state);
    void conditionsShow();
    void conditionsHide();
    void showContextMenu(QPoint pos);
    void saveImage();
    void saveCSV();

private:
    QtCharts::QLineSeries *senderLine() const;
    void showConditionLines(bool visible);

    std::unique_ptr<LinePlotForm> ui;
    QtCharts::QChart *plotChart = nullptr;
    QtCharts::QChartView *plotView = nullptr;
    QList<QtCharts::QLineSeries *> series;
    QString title;
};
