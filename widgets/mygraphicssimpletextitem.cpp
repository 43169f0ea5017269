/*
 * Turns hover events into a hand cursor and a signal. The hovered flag drops repeated events, so
 * hovering(true) and hovering(false) alternate; the base class handles each event first.
 */
#include "widgets/mygraphicssimpletextitem.h"

#include <QCursor>

MyGraphicsSimpleTextItem::MyGraphicsSimpleTextItem(QGraphicsItem *parent) : QGraphicsTextItem(parent)
{
    setDefaultTextColor(Qt::black);
}

void MyGraphicsSimpleTextItem::hoverEnterEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsTextItem::hoverEnterEvent(event);
    if (hovered)
        return;
    hovered = true;
    setCursor(Qt::PointingHandCursor);
    emit hovering(true);
}

void MyGraphicsSimpleTextItem::hoverLeaveEvent(QGraphicsSceneHoverEvent *event)
{
    QGraphicsTextItem::hoverLeaveEvent(event);
    if (!hovered)
        return;
    hovered = false;
    unsetCursor();
    emit hovering(false);
}
