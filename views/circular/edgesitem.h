#pragma once

#include "views/circular/circularedge.h"
#include "views/circular/circularlayout.h"
#include "views/circular/edgeindex.h"

#include "views/circular/edgepainter.h"

#include <QGraphicsObject>
#include <QThreadPool>

#include <vector>

// All edges of the circular plot in one scene item. It paints the curves in
// ascending order of value with the spanning tree on top, finds the edge
// under the pointer through a spatial index, and keeps the ordinary edges as
// a picture (at rest and faded) so that a hover repaints only what changes.
class EdgesItem : public QGraphicsObject
{
    Q_OBJECT

public:
    explicit EdgesItem(QGraphicsItem *parent = nullptr);

    // The style that new edges must be built with; it outlives them.
    const EdgeStyle *style() const { return &edgeStyle; }
    const std::vector<CircularEdge> &edges() const { return edgeList; }
    // Takes over the edges in drawing order; ends any hover without reporting it.
    void setEdges(std::vector<CircularEdge> edges);

    void setMapping(const circularplot::Mapping &mapping);
    const circularplot::Mapping &mapping() const { return plotMapping; }

    void setWidths(bool useWeights, float multiplier, float fixedThickness);
    void setColorizeEdges(bool colorize);
    void setDisplayRange(double lower, double upper);
    void setIsolatedNode(int node);
    // Fades the ordinary edges and draws `edge` (unless a tree edge) in the
    // highlight colour; null ends the hover.
    void setHighlight(const CircularEdge *edge);

    // The visible edge drawn topmost within reach of the scene point, or null.
    const CircularEdge *edgeAt(QPointF scenePoint) const;

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

signals:
    void hovered(const CircularEdge *edge, bool state);

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    void changed();
    void setHovered(int index);
    const edgepainter::Layers &layers(qreal ratio);

    EdgeStyle edgeStyle;
    std::vector<CircularEdge> edgeList;
    EdgeIndex index;
    circularplot::Mapping plotMapping;
    QRect bounds;
    int hoveredIndex = -1;
    quint64 version = 1; // of everything the cached pictures show
    edgepainter::Layers cached;
    quint64 cachedVersion = 0;
    qreal cachedRatio = 0.0;
    QThreadPool painters; // its own, so a computation on the global pool does not hold up the view
};
