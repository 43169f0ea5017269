#pragma once

#include <QMainWindow>
#include <QMutex>

#include "core/intervaltable.h"
#include "views/export/figureexport.h"

#include <memory>
#include <optional>
#include <utility>

class CircularPlotWidget;
class ConnectivityObject;
class QCloseEvent;
class QLabel;

class CircularPlotForm;

// The "Connectivity Plot" window of one result: the circular plot and, for a
// per-interval analysis, a condition slider whose release shows the chosen
// interval. Its parent is the result's dialog, through which it finds its data.
class CircularPlot : public QMainWindow
{
    Q_OBJECT
    // The results dialog's Visualization tab connects its span slider to displayRangeChanged.
    friend class VisualizationTab;

public:
    explicit CircularPlot(QWidget *parent = nullptr);
    ~CircularPlot() override;

    // Hands the widget the seed labels of the result's subject.
    void loadNodeNames();
    void plotFirstSlice();

    CircularPlotWidget *widget() const { return plotWidget; }
    int currentSliceIndex() const { return currentSlice; }

    // "sub-01, correlation, 3: Rest (filtered: strongest 30 %)": what is shown.
    QString shownTitle() const;
    // The export's title, colour bar (edges coloured by value) and notes.
    figureexport::Frame figureFrame() const;

    // Beyond this many nodes the plot is not drawn; the window says so.
    static constexpr int maxPlotNodes = 400;

    // The dialog's settings, passed on to the widget.
    void setNodesSize(int size);
    void toggleLabels(bool state);
    void toggleUseWeights(bool state);
    void setThicknessMultiplier(float multiplier);
    void setFixedThickness(float thickness);
    void toggleColorizeEdges(bool state);
    void setStrongestEdges(int count);

signals:
    void closingWindow();

public slots:
    void valueChanged();
    // Draws the current slice again as the result's selection has it:
    // filtered while a filter is on, on the included nodes; the title says so.
    void showSelection();

private slots:
    void displayRangeChanged(int l, int u);
    void showContextMenu(QPoint pos);
    void saveImage();
    // The figure for a paper of the shown matrix (core/figure), as SVG, PDF or PNG.
    void savePaperFigure();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    ConnectivityObject *result() const;
    // The intervals the slider steps through; empty for a whole-run result.
    core::IntervalTable steps() const;
    void buildSlice(int slice);
    void setUpConditionSlider();

    QMutex mutex;
    std::unique_ptr<CircularPlotForm> ui;
    CircularPlotWidget *plotWidget = nullptr;
    QLabel *tooManyNodes = nullptr;
    int currentSlice = 0;
    // Lower and upper bound, once the results dialog set a range.
    std::optional<std::pair<double, double>> displayRange;
};
