#pragma once

#include "views/export/figureexport.h"
#include "views/matrix/matrixcell.h"

#include <Eigen/Dense>

#include <QColor>
#include <QDialog>
#include <QStringList>
#include <QVector>

#include <memory>

class QPainter;

class ConnectivityObject;
class QGraphicsRectItem;
class QLabel;
class ViewMatrixForm;

// "Browse Connectivity Map": one matrix of a result at a time as a colour-coded
// table, with an overview, a legend and, on the left, one row per protocol
// interval to choose the matrix from. The window finds its result through its
// parent, which is the result's ConnectivityObjectUI.
class ViewMatrix : public QDialog
{
    Q_OBJECT

public:
    explicit ViewMatrix(QWidget *parent = nullptr);
    ~ViewMatrix() override;

    // Called by the results dialog, in this order (the first two only for a
    // subject computed per interval): setConditionNames, setIntervalStarts,
    // prepareConditions, computeValueRange, setLabels, fillTable,
    // applyCellColors, drawOverview, drawLegend.
    void setConditionNames(const QStringList &names);
    void setIntervalStarts(const QVector<int> &starts);
    void setLabels(const QStringList &labels);
    void prepareConditions();
    void computeValueRange();
    void fillTable();
    void applyCellColors();
    void clearMatrix();
    void drawOverview();
    void drawLegend();

    double minimum() const { return minValue; }
    double maximum() const { return maxValue; }
    const Eigen::MatrixXf &currentMatrix() const { return matrix; }
    int currentIntervalIndex() const { return currentInterval; }
    // The interval rows of the list, each with its "row" property.
    QList<QLabel *> intervalCaptions() const;

    // The circular plot's display range, marked on the histogram.
    void setDisplayRange(double low, double high);

    // A size that fits the matrix and the screen the window opens on: room
    // for the table's squares, at most 90 % of the screen's free area.
    void fitToScreen();
    // "sub-01, correlation, 3: Rest (filtered: strongest 30 %)": what is shown.
    QString shownTitle() const;
    // Why the interval on show has no matrix; empty while it has one.
    QString emptyMatrixReason() const;
    // What a figure of the matrix carries around it: the title, the colour
    // bar, what black and grey mean.
    figureexport::Frame figureFrame() const;

    // Beyond this many nodes the table is not filled; the window says so.
    static constexpr int maxTableNodes = 400;

public slots:
    void browseMatrix();
    void pickValue(int x, int y);
    void clearPickValue();
    // Shows the current interval's matrix as the result's selection has it:
    // filtered while a filter is on, on the included nodes; the title says so.
    void showSelection();
    // Ask for a file and write the whole matrix with its labels, or the
    // overview, as a figure (PNG, SVG or PDF).
    void exportMatrixFigure();
    void exportOverviewFigure();

private:
    ConnectivityObject *resultObject() const;
    void showExportMenu(QWidget *origin, const QPoint &pos, const QString &text, void (ViewMatrix::*slot)());
    const MatrixCell *cellAt(int row, int column) const;
    // The counts of the current matrix, then the marks.
    void updateHistogram();
    // The display range and the filter's bounds on the histogram.
    void updateHistogramMarks();
    // The list shows which interval is on show.
    void markCurrentInterval();
    // The overview's box around the part of the matrix the table shows.
    void updateOverviewBox();


    std::unique_ptr<ViewMatrixForm> form;
    // rows x columns, row-major; cellRows/cellColumns give its shape.
    QVector<MatrixCell> cells;
    int cellRows = 0;
    int cellColumns = 0;
    Eigen::MatrixXf matrix;
    Eigen::MatrixXf unfilteredMatrix; // while a filter is on
    QLabel *emptyNotice = nullptr;
    QLabel *legendNote = nullptr;
    QGraphicsRectItem *overviewBox = nullptr;
    bool anyValue = false; // a finite value in any matrix
    double minValue = 0.0;
    double maxValue = 0.0;
    QStringList nodeLabels;
    QStringList conditionNames;
    QVector<int> intervalStarts;
    int currentInterval = 0;
    double displayLow = 0.0;
    double displayHigh = 1.0;
};
