#pragma once

#include <QGraphicsTextItem>

// A scene text item that reports the pointer hovering over it.
class MyGraphicsSimpleTextItem : public QGraphicsTextItem
{
    Q_OBJECT

public:
    enum { Type = UserType + 1 };

    explicit MyGraphicsSimpleTextItem(QGraphicsItem *parent = nullptr);

    int type() const override { return Type; }
    bool isHovered() const { return hovered; }

signals:
    void hovering(bool state);

protected:
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;

private:
    bool hovered = false;
};
