#pragma once

#include <QGraphicsItem>
#include <QImage>
#include <QList>

class MyGraphicsSimpleTextItem;

// Paints the node labels of the circular plot. The label items themselves
// only take the pointer (they have no contents): turned text is drawn glyph
// by glyph from outlines and Qt keeps no cache of turned items, so hundreds
// of labels would cost a hover 10 to 60 ms. This item keeps them as one
// picture for the screen and draws them as text into exported files.
class LabelsItem : public QGraphicsItem
{
public:
    explicit LabelsItem(QGraphicsItem *parent = nullptr);

    // The labels to paint (not owned), each where its item stands.
    void setLabels(const QList<MyGraphicsSimpleTextItem *> &labels);
    // Their text, font, place or visibility changed.
    void labelsChanged();

    QRectF boundingRect() const override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget) override;

private:
    void drawLabels(QPainter *painter) const;

    QList<MyGraphicsSimpleTextItem *> items;
    QRectF bounds;
    QImage picture;
    bool pictureValid = false;
};
