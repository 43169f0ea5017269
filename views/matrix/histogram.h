#pragma once

#include "core/valuehistogram.h"

#include <QColor>
#include <QString>
#include <QVector>
#include <QtCharts/QChartView>

namespace QtCharts {
class QBarSeries;
class QBarSet;
class QCategoryAxis;
class QChart;
class QValueAxis;
}

// The bar chart of the matrix browser's "Histogram" group: the counts (or
// shares) of the shown matrix's values per bin, with vertical marks at
// chosen values (the display range, the filter's bounds). The x axis runs
// in bins; its labels give the values at both ends.
class Histogram : public QtCharts::QChartView
{
    Q_OBJECT

public:
    struct Mark
    {
        double value = 0.0;
        QColor color;
        QString name;
    };

    explicit Histogram(QWidget *parent = nullptr);

    // Shows the bins as counts, or as shares of all counted values.
    void setHistogram(const core::ValueHistogram &histogram, bool normalize);
    const core::ValueHistogram &histogram() const { return shown; }
    bool normalized() const { return shares; }
    // Marks outside the histogram's range are drawn at its edge.
    void setMarks(const QVector<Mark> &marks);
    const QVector<Mark> &marks() const { return markList; }

    // The bar's range and count as the read-out shows it.
    QString describeBar(int index) const;

signals:
    // The read-out of the bar under the pointer; empty when it leaves.
    void barValue(QString text);

public slots:
    void barHovered(bool status, int index, QtCharts::QBarSet *barSet);

private:
    double binPosition(double value) const;
    void redraw();

    int bins = 10;
    core::ValueHistogram shown;
    bool shares = false;
    QVector<Mark> markList;
    QtCharts::QChart *histogramChart = nullptr;
    QtCharts::QBarSet *barSet = nullptr;
    QtCharts::QBarSeries *barSeries = nullptr;
    QtCharts::QCategoryAxis *valueLabels = nullptr;
    QtCharts::QValueAxis *countAxis = nullptr;
};
