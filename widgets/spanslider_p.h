/*
 * Declares the state and helpers behind the two-handled slider; the widget owns this object and
 * both sides read and write its fields directly.
 */
#pragma once

#include "widgets/spanslider.h"

#include <QObject>
#include <QStyle>
#include <QStyleOptionSlider>

class QLinearGradient;
class QPainter;
class QStylePainter;

// Holds the back pointer from a private object to its public widget.
template <typename Public>
class SpanSliderPrivateBase
{
public:
    explicit SpanSliderPrivateBase(Public *q) : q_ptr(q) {}
    virtual ~SpanSliderPrivateBase() = default;

    // A copy would point back to the same widget.
    SpanSliderPrivateBase(const SpanSliderPrivateBase &) = delete;
    SpanSliderPrivateBase &operator=(const SpanSliderPrivateBase &) = delete;

protected:
    // Not owned; the widget outlives this object.
    Public *q_ptr;
};

class SpanSliderPrivate : public QObject, public SpanSliderPrivateBase<SpanSlider>
{
    Q_OBJECT

public:
    explicit SpanSliderPrivate(SpanSlider *q);

    // Can exceed spanUpper between an exchange and the next commit.
    int spanLower = 0;
    int spanUpper = 0;
    // Positions run ahead of the values during a drag without tracking.
    int spanLowerPos = 0;
    int spanUpperPos = 0;
    int grabOffset = 0;
    int pressValue = 0;
    // Survives the release, because painting uses it to decide which handle lies on top.
    SpanSlider::SpanHandle lastPressedHandle = SpanSlider::SpanHandleNone;
    // The handle that keys along the axis move; changes when handles cross.
    SpanSlider::SpanHandle mainHandle = SpanSlider::SpanHandleLower;
    QStyle::SubControl lowerPressedControl = QStyle::SC_None;
    QStyle::SubControl upperPressedControl = QStyle::SC_None;
    SpanSlider::HandleMovementMode movementMode = SpanSlider::FreeMovement;
    // Stays set while the handles' values are equal and no downward drag has settled which one
    // moves.
    bool firstMove = false;
    bool trackingBlocked = false;

    void triggerAction(QAbstractSlider::SliderAction action, bool main);
    void exchangeHandles();

    QStyleOptionSlider handleStyleOption(SpanSlider::SpanHandle handle) const;
    int pick(const QPoint &point) const;
    int valueAtPixel(int pixel) const;
    void pressHandle(const QPoint &point, SpanSlider::SpanHandle handle);

    void paintSpan(QPainter *painter, const QRect &rect) const;
    void spanBrush(QPainter *painter, QLinearGradient &gradient) const;
    void paintHandle(QStylePainter *painter, SpanSlider::SpanHandle handle) const;

public slots:
    void updateRange(int min, int max);
    void movePressedHandle();
};
