#include "views/circular/edgesitem.h"

#include "tessela/threads.h"

#include <QCoreApplication>
#include <QGraphicsSceneHoverEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QThread>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace {

// How near the pointer must come to a curve, in pixels beyond its half width.
constexpr double HoverReach = 3.0;
constexpr double WidestReach = 12.0;

// A cached picture serves the screen; exports (vector files, scaled pixel
// files) get the curves themselves.
bool paintsToScreen(const QPainter *painter)
{
    // An image is copied pixel for pixel only under a plain shift; scaling or rotation would blur
    // it, and a vector engine would embed a bitmap.
    const QPaintEngine *engine = painter->paintEngine();
    return engine && engine->type() == QPaintEngine::Raster
        && painter->worldTransform().type() <= QTransform::TxTranslate;
}

// Items live and die on the GUI thread only.
QSet<EdgesItem *> &liveItems()
{
    static QSet<EdgesItem *> items;
    return items;
}

} // namespace

EdgesItem::EdgesItem(QGraphicsItem *parent) : QGraphicsObject(parent)
{
    // Registered only while items exist, so a plug-in library unloaded after
    // its windows leaves no routine of its own behind.
    if (liveItems().isEmpty())
        qAddPostRoutine(&EdgesItem::stopEveryFading);
    liveItems().insert(this);
    setObjectName(QStringLiteral("circularEdges"));
    // As many painters as the process's one thread setting allows; scheduled
    // apart from its pool, which shares work only over idle cores: a picture
    // of 400 nodes took 2.1 s instead of 0.4 s on it when others kept the
    // cores busy.
    painters.setMaxThreadCount(std::max(1, tessela::thread_count()));
    setAcceptHoverEvents(true);
    connect(&fadingDone, &QFutureWatcher<QImage>::finished, this, [this] {
        if (edgeStyle.faded)
            update();
    });
}

EdgesItem::~EdgesItem()
{
    stopFading();
    liveItems().remove(this);
    if (liveItems().isEmpty())
        qRemovePostRoutine(&EdgesItem::stopEveryFading);
}

void EdgesItem::stopEveryFading()
{
    for (EdgesItem *item : qAsConst(liveItems()))
        item->stopFading();
}

void EdgesItem::stopFading()
{
    if (!fading.isRunning())
        return;
    cancelFading = true;
    fading.waitForFinished();
    // Lowered only after the worker has ended, or it could miss the request. The partial picture
    // does no harm to later painting: a raised version makes startFading() replace it before it is
    // fetched.
    cancelFading = false;
}

// For changes that make the pictures outdated. Highlighting and isolating call update() alone and
// leave the version as it is.
void EdgesItem::changed()
{
    ++version;
    update();
}

void EdgesItem::setEdges(std::vector<CircularEdge> edges)
{
    stopFading();
    edgeList = std::move(edges);
    // The index and the highlighted pointer below refer to the old list, so both are dropped. No
    // signal reports the end of the hover.
    hoveredIndex = -1;
    edgeStyle.faded = false;
    edgeStyle.highlighted = nullptr;
    edgeStyle.rangeApplied = false;
    edgeStyle.isolatedNode = -1;
    const double r = circularplot::Radius + 1.0;
    // Built in plot coordinates with a margin of 1 around the circle, so a new mapping needs no
    // new index.
    index.build(edgeList, QRectF(circularplot::Centre - r, circularplot::Centre - r, 2 * r, 2 * r));
    changed();
}

void EdgesItem::setMapping(const circularplot::Mapping &mapping)
{
    stopFading();
    // The scene must hear of it while boundingRect() still returns the old area, or its
    // bookkeeping would go stale.
    prepareGeometryChange();
    plotMapping = mapping;
    // Room for wide pens around the circle, within reason.
    const double reach = mapping.radius() + WidestReach + 2.0;
    // Rounded outwards to whole pixels, so that the pictures are placed without resampling.
    bounds = QRectF(mapping.centre.x() - reach, mapping.centre.y() - reach, 2 * reach, 2 * reach).toAlignedRect();
    changed();
}

void EdgesItem::setWidths(bool useWeights, float multiplier, float fixedThickness)
{
    stopFading();
    edgeStyle.useWeights = useWeights;
    edgeStyle.thicknessMultiplier = multiplier;
    edgeStyle.fixedThickness = fixedThickness;
    changed();
}

void EdgesItem::setColorizeEdges(bool colorize)
{
    stopFading();
    edgeStyle.colorizeEdges = colorize;
    changed();
}

void EdgesItem::setNodeCount(int nodes)
{
    stopFading();
    edgeStyle.widthScale = circularplot::widthScale(nodes);
    edgeStyle.colouredAlpha = circularplot::edgeAlpha(nodes);
    edgeStyle.thinTree = circularplot::thinTree(nodes);
    changed();
}

void EdgesItem::setStrongest(int count)
{
    stopFading();
    edgeStyle.strongest = std::max(0, count);
    changed();
}

void EdgesItem::setDisplayRange(double lower, double upper)
{
    stopFading();
    edgeStyle.rangeApplied = true;
    edgeStyle.lower = lower;
    edgeStyle.upper = upper;
    changed();
}

void EdgesItem::setIsolatedNode(int node)
{
    // The pictures stay valid: an isolated node's few edges are drawn directly.
    edgeStyle.isolatedNode = node;
    update();
}

// Needs no new pictures, since paint() chooses between the resting and the faded one and draws the
// highlighted edge on top. The pointer must belong to the current list.
void EdgesItem::setHighlight(const CircularEdge *edge)
{
    edgeStyle.faded = edge != nullptr;
    edgeStyle.highlighted = edge;
    update();
}

const CircularEdge *EdgesItem::edgeAt(QPointF scenePoint) const
{
    const double scale = plotMapping.scale;
    // Distances are given in pixels and divided by the scale, because the index works in plot
    // units. A pen of width 10 reaches 5 + 3 = 8 pixels; one wider than 18 stops at the limit of
    // 12.
    const int i = index.hit(
        edgeList, plotMapping.toPlot(scenePoint), WidestReach / scale,
        [](const CircularEdge &edge) { return edge.isVisible(); },
        [scale](const CircularEdge &edge) {
            return (std::max(penWidthFor(edge.penWidth()), 1) * 0.5 + HoverReach) / scale;
        });
    return i < 0 ? nullptr : &edgeList[size_t(i)];
}

// Reports the end of the old hover before the start of the new one, so a listener has at most one
// hovered edge at a time. Moving along the same edge sends nothing.
void EdgesItem::setHovered(int i)
{
    if (i == hoveredIndex)
        return;
    if (hoveredIndex >= 0)
        emit hovered(&edgeList[size_t(hoveredIndex)], false);
    hoveredIndex = i;
    if (i >= 0)
        emit hovered(&edgeList[size_t(i)], true);
}

void EdgesItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const CircularEdge *edge = edgeAt(event->scenePos());
    // The pointer leads into edgeList, so its distance from the start is the index.
    setHovered(edge ? int(edge - edgeList.data()) : -1);
}

void EdgesItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *)
{
    setHovered(-1);
}

QRectF EdgesItem::boundingRect() const
{
    return bounds;
}

const edgepainter::Pictures &EdgesItem::restPictures(qreal ratio)
{
    if (restVersion != version || restRatio != ratio) {
        // Rendering waits for the whole pool, and without this it would also wait for an outdated
        // faded picture to be finished.
        stopFading();
        rest = edgepainter::renderAtRest(edgeList, plotMapping, bounds, ratio, &painters);
        restVersion = version;
        restRatio = ratio;
        startFading(ratio);
    }
    return rest;
}

void EdgesItem::startFading(qreal ratio)
{
    if (fadedVersion == version && fadedRatio == ratio)
        return;
    stopFading(); // a job for another ratio would still read the edges
    // What it needs is taken now; the edges and their widths stay as they are
    // until stopFading.
    fading = QtConcurrent::run(&painters, [this, ratio, order = edgepainter::visibleEdges(edgeList, false),
                                           mapping = plotMapping, area = bounds] {
        while (fadingHeld.load() && !cancelFading.load())
            QThread::msleep(1);
        return edgepainter::renderFaded(edgeList, order, mapping, area, ratio, &cancelFading);
    });
    fadingDone.setFuture(fading);
    fadedVersion = version;
    fadedRatio = ratio;
}

const QImage *EdgesItem::fadedPicture(qreal ratio)
{
    startFading(ratio);
    // Waiting here held the first hover of a large plot for up to seconds.
    if (fading.isRunning())
        return nullptr;
    if (fading.resultCount() > 0) {
        fadedImage = fading.result();
        fading = QFuture<QImage>();
    }
    return &fadedImage;
}

bool EdgesItem::fadedPictureReady() const
{
    return fadedVersion == version && fadedRatio == restRatio && !fading.isRunning();
}

void EdgesItem::holdFadedPicture(bool hold)
{
    fadingHeld = hold;
}

void EdgesItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (edgeList.empty())
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    const bool faded = edgeStyle.faded;
    if (edgeStyle.isolatedNode >= 0 || !paintsToScreen(painter)) {
        edgepainter::drawOrdinary(painter, edgeList, plotMapping, faded);
        edgepainter::drawTree(painter, edgeList, plotMapping);
    } else {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        const edgepainter::Pictures &atRest = restPictures(ratio);
        const QImage *fadedNow = faded ? fadedPicture(ratio) : nullptr;
        painter->drawImage(bounds.topLeft(), fadedNow ? *fadedNow : atRest.ordinary);
        painter->drawImage(bounds.topLeft(), atRest.tree);
    }
    // The hovered edge above all, the tree included.
    const CircularEdge *highlighted = edgeStyle.highlighted;
    if (highlighted && !highlighted->isOnTree() && highlighted->isVisible()) {
        // At least two pixels, so that a thin edge stands out from the faded ones.
        QPen pen = highlighted->pen();
        pen.setWidth(std::max(2, pen.width()));
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        edgepainter::drawEdge(painter, *highlighted, plotMapping);
    }
}
