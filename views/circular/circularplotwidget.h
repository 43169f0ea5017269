#pragma once

#include "views/circular/circularlayout.h"

#include <Eigen/Dense>

#include <QFont>
#include <QGraphicsView>
#include <QList>
#include <QMutex>
#include <QPointF>
#include <QStringList>
#include <QVariant>
#include <QVector>

class CircularEdge;
class EdgesItem;
class LabelsItem;
class NodesItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsSimpleTextItem;
class MyGraphicsSimpleTextItem;

// One connectivity matrix as a circular graph: nodes at equal angles on a
// circle, one curved edge per non-zero entry above the diagonal, and each
// node's name outside the circle along its direction. Edges can be hovered
// for their value, a label hovered to isolate its node's edges, and a display
// range hides the rest. A trigger slice shows only a caption naming the trigger.
// At atlas sizes the widths, the opacity, the number of edges drawn and the
// labels follow the node count (circularplot::widthScale and its siblings).
class CircularPlotWidget : public QGraphicsView
{
    Q_OBJECT

public:
    explicit CircularPlotWidget(QWidget *parent = nullptr);
    ~CircularPlotWidget() override;

    void setLabels(const QStringList &names);
    // info holds the slice info hash ("slice", "mst", "condition_str", "condition_type").
    void plot(const Eigen::MatrixXf &matrix, int conditionType, const QVariant &info);
    // Shows the edges with lower < value < upper (NaN values always stay).
    void filterEdges(double lower, double upper);

    void setNodesSize(int size);
    void toggleLabels(bool state);
    void toggleUseWeights(bool state);
    void setThicknessMultiplier(float multiplier);
    void setFixedThickness(float thickness);
    void toggleColorizeEdges(bool state);
    // The strongest `count` ordinary edges are drawn, 0 all of them, -1 as
    // many as circularplot::defaultStrongest gives for the node count.
    void setStrongestEdges(int count);
    // The number asked for (-1: by the node count) and the number it comes to now (0: all).
    int strongestEdgesAsked() const { return strongestAsked; }
    int strongestEdges() const;
    // Ends a hover: no value box, no faded edges (before an export).
    void endHover();

    // The current edges, in drawing order (ascending value, NaN last); valid until the next plot.
    QVector<const CircularEdge *> edges() const;
    QList<MyGraphicsSimpleTextItem *> labelItems() const { return labels; }
    NodesItem *nodeMarkers() const { return markers; }
    // The hovered edge's pair and value, in a box of its own.
    QGraphicsSimpleTextItem *valueLabel() const { return valueText; }
    QGraphicsRectItem *valueBox() const { return valueFrame; }
    QGraphicsSimpleTextItem *triggerCaption() const { return caption; }
    QVector<QPointF> positions() const { return nodePositions; }
    QVector<double> angles() const { return nodeAngles; }
    unsigned nodeCount() const { return nodes; }
    bool hasMst() const { return mstValid; }
    int conditionType() const { return sliceType; }
    bool edgesColouredByValue() const { return colorizeEdges; }
    // A point in plot coordinates (those of positions() and the edges' points) in the scene.
    QPointF toScene(QPointF plotPoint) const;
    QFont currentLabelFont() const { return layout.labelFont; }
    // Every labelStep()-th label is shown (circularplot::Layout::labelStep).
    int labelStep() const { return layout.labelStep; }

public slots:
    void hoveringLabel(bool state);
    // Starts (state true) or ends the hover of an edge of the current plot.
    void highlightEdge(const CircularEdge *edge, bool state);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void drawConnectivity(const Eigen::MatrixXf &matrix);
    void createLabels();
    void createEdges();
    void clearPlot();
    void deleteLabels();
    void relayout();
    void applyEdgeWidths();
    void placeValueBox(const CircularEdge &edge);
    QString labelText(int node) const;

    QGraphicsScene *graphicsScene = nullptr;
    EdgesItem *edgesItem = nullptr;
    NodesItem *markers = nullptr;
    LabelsItem *labelsPainter = nullptr;
    QList<MyGraphicsSimpleTextItem *> labels;
    QGraphicsRectItem *valueFrame = nullptr;
    QGraphicsSimpleTextItem *valueText = nullptr;
    QGraphicsSimpleTextItem *caption = nullptr;
    QStringList names;
    unsigned nodes = 0;
    QVector<QPointF> nodePositions;
    QVector<double> nodeAngles;
    Eigen::MatrixXf matrix;
    Eigen::MatrixXi mst;
    bool mstValid = false;
    // The largest the labels get; many nodes or long names make them smaller.
    QFont labelFont{QStringLiteral("Arial"), 10};
    circularplot::Layout layout;
    double nodeSize = 10.0;
    bool showLabels = true;
    bool useWeights = true;
    float thicknessMultiplier = 5.0f;
    float fixedThickness = 1.0f;
    bool colorizeEdges = false;
    int strongestAsked = -1;
    QMutex mutex;
    int sliceType = 0;
};
