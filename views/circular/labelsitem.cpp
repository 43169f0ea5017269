/*
 * Draws a set of text items as a group, either from one cached image or as live text. setLabels
 * and labelsChanged recompute the covered area and mark the image stale, and the next paint on a
 * raster device that is at most translated rebuilds it through drawLabels. A scaled, turned or
 * non-raster painter gets drawLabels directly and leaves the image alone.
 */
#include "views/circular/labelsitem.h"

#include "widgets/mygraphicssimpletextitem.h"

#include <QPaintEngine>
#include <QPainter>
#include <QtMath>

LabelsItem::LabelsItem(QGraphicsItem *parent) : QGraphicsItem(parent)
{
}

void LabelsItem::setLabels(const QList<MyGraphicsSimpleTextItem *> &labels)
{
    items = labels;
    // Without the flag a label would be painted twice, by its own item and by this one.
    for (MyGraphicsSimpleTextItem *item : qAsConst(items))
        item->setFlag(QGraphicsItem::ItemHasNoContents);
    labelsChanged();
}

void LabelsItem::labelsChanged()
{
    prepareGeometryChange();
    bounds = QRectF();
    // The union is in scene coordinates but serves as this item's own rectangle, which agrees only
    // while this item stands untransformed at the scene origin.
    for (const MyGraphicsSimpleTextItem *item : qAsConst(items))
        bounds |= item->sceneBoundingRect();
    pictureValid = false;
    update();
}

QRectF LabelsItem::boundingRect() const
{
    return bounds;
}

void LabelsItem::drawLabels(QPainter *painter) const
{
    painter->setPen(Qt::black);
    for (const MyGraphicsSimpleTextItem *item : qAsConst(items)) {
        if (!item->isVisible())
            continue;
        painter->save();
        painter->setTransform(item->sceneTransform(), true);
        painter->setFont(item->font());
        painter->drawText(item->boundingRect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextDontClip,
                          item->toPlainText());
        painter->restore();
    }
}

void LabelsItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    if (items.isEmpty() || bounds.isEmpty())
        return;
    painter->setRenderHint(QPainter::TextAntialiasing);
    const QPaintEngine *engine = painter->paintEngine();
    const bool toScreen = engine && engine->type() == QPaintEngine::Raster
                       && painter->worldTransform().type() <= QTransform::TxTranslate;
    if (!toScreen) {
        drawLabels(painter);
        return;
    }
    const QRect area = bounds.toAlignedRect();
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    // Sizes round up so that no edge is cut: 101 units at ratio 1.5 need 152 pixels.
    if (!pictureValid || picture.devicePixelRatioF() != ratio) {
        picture = QImage(qCeil(area.width() * ratio), qCeil(area.height() * ratio), QImage::Format_ARGB32_Premultiplied);
        picture.setDevicePixelRatio(ratio);
        picture.fill(Qt::transparent);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(-area.topLeft());
        drawLabels(&p);
        p.end();
        pictureValid = true;
    }
    painter->drawImage(area.topLeft(), picture);
}
