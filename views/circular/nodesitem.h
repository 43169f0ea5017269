#pragma once

#include "views/circular/circularlayout.h"

#include <QGraphicsItem>
#include <QVector>

// The node markers: black dots with a white rim, one per node position.
class NodesItem : public QGraphicsItem
{
public:
    explicit NodesItem(QGraphicsItem *parent = nullptr);

    void setPositions(const QVector<QPointF> &plotPositions);
    void setMapping(const circularplot::Mapping &mapping);
    void setMarkerSize(double size);

    int count() const { return positions.size(); }
    // Node i in plot coordinates.
    QPointF at(int i) const { return positions.value(i); }
    double markerSize() const { return size; }

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    QVector<QPointF> positions;
    circularplot::Mapping mapping;
    double size = 10.0;
};
