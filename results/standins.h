#pragma once

// Plain windows that take the places of the matrix browser and the circular plot
// until those views are part of the build. They carry the views' object names
// and the calls the results dialog makes, and draw nothing.

#include <QDialog>
#include <QMainWindow>
#include <QStringList>
#include <QVector>

namespace standin {

class ViewMatrix : public QDialog
{
    Q_OBJECT

public:
    explicit ViewMatrix(QWidget *parent = nullptr);

    void setConditionNames(const QStringList &names) { conditionNames = names; }
    void setIntervalStarts(const QVector<int> &starts) { intervalStarts = starts; }
    void prepareConditions() {}
    void computeValueRange() {}
    void setLabels(const QStringList &names) { labels = names; }
    void fillTable() {}
    void applyCellColors() {}
    void drawOverview() {}
    void drawLegend() {}

    QStringList conditionNames;
    QVector<int> intervalStarts;
    QStringList labels;
};

class CircularPlotWidget : public QWidget
{
    Q_OBJECT

public:
    explicit CircularPlotWidget(QWidget *parent = nullptr);

    void setNodesSize(int size) { nodeSize = size; }
    void toggleLabels(bool on) { showLabels = on; }
    void toggleUseWeights(bool on) { useWeights = on; }
    void setThicknessMultiplier(float value) { thicknessMultiplier = value; }
    void setFixedThickness(float value) { fixedThickness = value; }
    void toggleColorizeEdges(bool on) { colorizeEdges = on; }

    int nodeSize = 10;
    bool showLabels = true;
    bool useWeights = true;
    float thicknessMultiplier = 5.0f;
    float fixedThickness = 1.0f;
    bool colorizeEdges = false;
};

class CircularPlot : public QMainWindow
{
    Q_OBJECT

public:
    explicit CircularPlot(QWidget *parent = nullptr);

    void loadNodeNames();
    void plotFirstSlice() {}
    CircularPlotWidget *plotWidget() const { return widget; }

    QStringList nodeNames;
    int lower = 0;
    int upper = 1000;

signals:
    void closingWindow();

public slots:
    void displayRangeChanged(int l, int u);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    CircularPlotWidget *widget = nullptr;
};

} // namespace standin
