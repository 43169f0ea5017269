#pragma once

#include "views/circular/circularedge.h"
#include "views/circular/circularlayout.h"
#include "views/circular/edgeindex.h"

#include "views/circular/edgepainter.h"

#include <QFuture>
#include <QFutureWatcher>
#include <QGraphicsObject>
#include <QThreadPool>

#include <atomic>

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
    ~EdgesItem() override;

    // The style that new edges must be built with; it outlives them.
    const EdgeStyle *style() const { return &edgeStyle; }
    const std::vector<CircularEdge> &edges() const { return edgeList; }
    // Takes over the edges in drawing order; ends any hover without reporting it.
    void setEdges(std::vector<CircularEdge> edges);

    void setMapping(const circularplot::Mapping &mapping);
    const circularplot::Mapping &mapping() const { return plotMapping; }

    void setWidths(bool useWeights, float multiplier, float fixedThickness);
    void setColorizeEdges(bool colorize);
    // The widths, opacity and tree for a plot of this many nodes (circularplot::widthScale ...).
    void setNodeCount(int nodes);
    // Only the strongest `count` ordinary edges are visible; 0 shows all.
    void setStrongest(int count);
    void setDisplayRange(double lower, double upper);
    void setIsolatedNode(int node);
    // Fades the ordinary edges and draws `edge` (unless a tree edge) in the
    // highlight colour; null ends the hover.
    void setHighlight(const CircularEdge *edge);

    // The visible edge drawn topmost within reach of the scene point, or null.
    const CircularEdge *edgeAt(QPointF scenePoint) const;

    // Whether a hover now shows the other edges faded; until the faded
    // picture, drawn in the background, is ready it shows them at rest.
    bool fadedPictureReady() const;
    // Keeps the background job from drawing the faded picture until released
    // (for tests of a hover that comes before it).
    void holdFadedPicture(bool hold);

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
    // The faded picture is drawn in the background once the picture at rest
    // is up; anything that changes what it shows stops it first.
    void stopFading();
    void startFading(qreal ratio);
    // Run as the application object goes away: windows the host never
    // destroyed keep their items, whose faded picture must not still be
    // painting while Qt Gui tears down.
    static void stopEveryFading();
    // Null while the faded picture is still being drawn.
    const QImage *fadedPicture(qreal ratio);
    const edgepainter::Pictures &restPictures(qreal ratio);

    EdgeStyle edgeStyle;
    std::vector<CircularEdge> edgeList;
    EdgeIndex index;
    circularplot::Mapping plotMapping;
    QRect bounds;
    int hoveredIndex = -1;
    quint64 version = 1; // of everything the cached pictures show
    edgepainter::Pictures rest;
    quint64 restVersion = 0;
    qreal restRatio = 0.0;
    QImage fadedImage;
    quint64 fadedVersion = 0;
    qreal fadedRatio = 0.0;
    QFuture<QImage> fading;
    QFutureWatcher<QImage> fadingDone; // repaints a hover that began before the picture was ready
    std::atomic<bool> cancelFading{false};
    std::atomic<bool> fadingHeld{false};
    QThreadPool painters; // its own, so a computation on the process's pool does not hold up the view
};
