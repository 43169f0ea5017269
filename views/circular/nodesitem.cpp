/*
 * Paints one circle per stored position and maps positions to the scene only while painting, so a
 * new mapping leaves them untouched. The setters announce a geometry change before they store
 * anything, because the bounding rectangle follows from the mapping's radius and the marker size.
 */
#include "views/circular/nodesitem.h"

#include <QPainter>

#include <algorithm>

NodesItem::NodesItem(QGraphicsItem *parent) : QGraphicsItem(parent)
{
    // Hundreds of small circles, repainted from the cache on every hover.
    setCacheMode(QGraphicsItem::DeviceCoordinateCache);
}

void NodesItem::setPositions(const QVector<QPointF> &plotPositions)
{
    prepareGeometryChange();
    positions = plotPositions;
}

void NodesItem::setMapping(const circularplot::Mapping &m)
{
    prepareGeometryChange();
    mapping = m;
}

void NodesItem::setMarkerSize(double markerSize)
{
    prepareGeometryChange();
    size = markerSize;
}

QRectF NodesItem::boundingRect() const
{
    // Half a marker plus 1 for the rim: radius 200 and size 10 reach 206.
    const double reach = mapping.radius() + std::max(size, 0.0) * 0.5 + 1.0;
    return QRectF(mapping.centre.x() - reach, mapping.centre.y() - reach, 2 * reach, 2 * reach);
}

void NodesItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (positions.isEmpty() || !(size > 0.0))
        return;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(QPen(Qt::white, 1.0));
    painter->setBrush(Qt::black);
    const double r = size * 0.5;
    for (const QPointF &p : qAsConst(positions))
        painter->drawEllipse(mapping.toScene(p), r, r);
}
