/*
 * Gives one QSlider two handles, each with a value and a position, and draws and drives them in
 * place of the slider's single handle. A press chooses a handle through pressHandle(), and a move
 * turns the pixel into a value and stores it as a position. setSpan() then makes positions into
 * values, at once with tracking or on release without it. Keys go through triggerAction(), which
 * commits in both cases. When handles cross, exchangeHandles() swaps their roles before the new
 * position is stored, so the fields can be out of order until setSpan() sorts them.
 */
#include "widgets/spanslider.h"
#include "widgets/spanslider_p.h"

#include <QDebug>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QStylePainter>

#include <algorithm>

// Returns a string literal with static storage, which callers must not free.
const char *spanSliderVersion()
{
    return "0.7.0";
}

SpanSliderPrivate::SpanSliderPrivate(SpanSlider *q) : SpanSliderPrivateBase<SpanSlider>(q)
{
}

// Starts from the slider's own option and overwrites its single value and position with those of
// one handle, so the style can measure, hit-test and draw two handles in turn. SpanHandleNone is
// treated like the upper handle.
QStyleOptionSlider SpanSliderPrivate::handleStyleOption(SpanSlider::SpanHandle handle) const
{
    QStyleOptionSlider option;
    q_ptr->initStyleOption(&option);
    if (handle == SpanSlider::SpanHandleLower) {
        option.sliderPosition = spanLowerPos;
        option.sliderValue = spanLower;
    } else {
        option.sliderPosition = spanUpperPos;
        option.sliderValue = spanUpper;
    }
    return option;
}

int SpanSliderPrivate::pick(const QPoint &point) const
{
    return q_ptr->orientation() == Qt::Horizontal ? point.x() : point.y();
}

// Expects the pixel of the knob's left or top edge, not that of the pointer. Only the knob's size
// is used, so it does not matter which handle supplies the option. A groove from 0 to 99 with a 10
// pixel knob leaves 90 pixels of travel, so in a range of 0 to 180 pixel 45 gives 90. Pixels
// beyond an end give the value at that end.
int SpanSliderPrivate::valueAtPixel(int pixel) const
{
    const QStyleOptionSlider option = handleStyleOption(SpanSlider::SpanHandleUpper);
    const QStyle *style = q_ptr->style();
    const QRect groove = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, q_ptr);
    const QRect knob = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, q_ptr);
    int sliderLength = 0;
    int sliderMin = 0;
    int sliderMax = 0;
    if (q_ptr->orientation() == Qt::Horizontal) {
        sliderLength = knob.width();
        sliderMin = groove.x();
        // right() is the last pixel inside the rectangle, hence the + 1: 99 - 10 + 1 = 90.
        sliderMax = groove.right() - sliderLength + 1;
    } else {
        sliderLength = knob.height();
        sliderMin = groove.y();
        sliderMax = groove.bottom() - sliderLength + 1;
    }
    return QStyle::sliderValueFromPosition(q_ptr->minimum(), q_ptr->maximum(), pixel - sliderMin,
                                           sliderMax - sliderMin, option.upsideDown);
}

// Hit-tests one handle and keeps the result in that handle's pressed control, which the mouse
// handlers read to learn what is being dragged. A hit on another part, such as the groove, is
// stored too but starts no drag.
void SpanSliderPrivate::pressHandle(const QPoint &point, SpanSlider::SpanHandle handle)
{
    const QStyleOptionSlider option = handleStyleOption(handle);
    QStyle::SubControl &control =
            handle == SpanSlider::SpanHandleLower ? lowerPressedControl : upperPressedControl;
    const QStyle::SubControl before = control;
    const QStyle *style = q_ptr->style();
    control = style->hitTestComplexControl(QStyle::CC_Slider, &option, point, q_ptr);
    const QRect knob = style->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, q_ptr);
    if (control == QStyle::SC_SliderHandle) {
        pressValue = handle == SpanSlider::SpanHandleLower ? spanLower : spanUpper;
        // Keeps the knob from jumping to the pointer: a knob that starts at 40 and is grabbed at
        // 44 gives 4, so moving to 54 puts its edge at 50.
        grabOffset = pick(point - knob.topLeft());
        lastPressedHandle = handle;
        // The position setters emit their signals only while the slider is down, and
        // sliderReleased is emitted only when it leaves that state.
        q_ptr->setSliderDown(true);
        emit q_ptr->sliderPressed(handle);
    }
    if (control != before)
        q_ptr->update(knob);
}

// Swaps the roles of the handles so that a drag or a run of key presses goes on with the same
// knob. With 20 and 50, spanLower becomes 50 and spanUpper 20; the caller must then store the new
// position on the other side to restore the order.
void SpanSliderPrivate::exchangeHandles()
{
    // Positions travel with their values: the handle that was lower keeps its
    // own position when it becomes the upper one.
    std::swap(spanLower, spanUpper);
    std::swap(spanLowerPos, spanUpperPos);
    // The pressed state and the main role move along, otherwise the next mouse move or key would
    // act on the handle that was just passed.
    std::swap(lowerPressedControl, upperPressedControl);
    lastPressedHandle = lastPressedHandle == SpanSlider::SpanHandleLower ? SpanSlider::SpanHandleUpper
                                                                         : SpanSlider::SpanHandleLower;
    mainHandle = mainHandle == SpanSlider::SpanHandleLower ? SpanSlider::SpanHandleUpper
                                                           : SpanSlider::SpanHandleLower;
}

// Applies an action to the main handle or, if main is false, to the other one, then commits both
// positions even when tracking is off. SliderMove computes no value and just commits what is
// stored, which is how the position setters and movePressedHandle() use it.
void SpanSliderPrivate::triggerAction(QAbstractSlider::SliderAction action, bool main)
{
    const bool upper = (main && mainHandle == SpanSlider::SpanHandleUpper)
                       || (!main && mainHandle == SpanSlider::SpanHandleLower);
    const int min = q_ptr->minimum();
    const int max = q_ptr->maximum();
    const int current = upper ? spanUpper : spanLower;

    // Makes the setters called below store their position and stop there; with tracking they would
    // otherwise call back into this method before the change is complete.
    trackingBlocked = true;

    bool hasValue = true;
    bool onLower = !upper;
    int value = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        value = qBound(min, current + q_ptr->singleStep(), max);
        break;
    case QAbstractSlider::SliderSingleStepSub:
        value = qBound(min, current - q_ptr->singleStep(), max);
        break;
    case QAbstractSlider::SliderToMinimum:
        value = min;
        break;
    case QAbstractSlider::SliderToMaximum:
        value = max;
        break;
    case QAbstractSlider::SliderMove:
    case QAbstractSlider::SliderNoAction:
        hasValue = false;
        break;
    default:
        qDebug("SpanSliderPrivate::triggerAction: Unknown action");
        onLower = true;
        value = 0;
        break;
    }

    if (hasValue && onLower) {
        switch (movementMode) {
        case SpanSlider::NoCrossing:
            q_ptr->setLowerPosition(std::min(value, spanUpper));
            break;
        case SpanSlider::NoOverlapping:
            // The gap is one unit whatever singleStep() is: with the upper value at 50, the lower
            // handle stops at 49.
            q_ptr->setLowerPosition(std::min(value, spanUpper - 1));
            break;
        case SpanSlider::FreeMovement:
            // With both handles at 50, a step of 1 gives 51: the roles are swapped, the upper
            // position becomes 51 and the commit yields 50 to 51.
            if (value > spanUpper) {
                exchangeHandles();
                q_ptr->setUpperPosition(value);
            } else {
                q_ptr->setLowerPosition(value);
            }
            break;
        }
    } else if (hasValue) {
        switch (movementMode) {
        case SpanSlider::NoCrossing:
            q_ptr->setUpperPosition(std::max(value, spanLower));
            break;
        case SpanSlider::NoOverlapping:
            q_ptr->setUpperPosition(std::max(value, spanLower + 1));
            break;
        case SpanSlider::FreeMovement:
            if (value < spanLower) {
                exchangeHandles();
                q_ptr->setLowerPosition(value);
            } else {
                q_ptr->setUpperPosition(value);
            }
            break;
        }
    }

    trackingBlocked = false;
    // Both positions at once: committing them one by one would pair a position
    // with the other handle's value right after an exchange.
    q_ptr->setSpan(spanLowerPos, spanUpperPos);
}

// Ignores its arguments because setSpan() reads the limits from the slider. A span of 20 to 80
// becomes 20 to 50 when the maximum drops to 50.
void SpanSliderPrivate::updateRange(int min, int max)
{
    Q_UNUSED(min)
    Q_UNUSED(max)
    // Pulls the span into the new range.
    q_ptr->setSpan(spanLower, spanUpper);
}

// Runs on sliderReleased and commits a drag made without tracking. It relies on lastPressedHandle,
// which exchangeHandles() keeps on the dragged knob, and does nothing if no handle was ever
// pressed.
void SpanSliderPrivate::movePressedHandle()
{
    // Comparing mainHandle with the wanted side yields the flag that makes triggerAction() address
    // that side, whichever handle is main.
    if (lastPressedHandle == SpanSlider::SpanHandleLower) {
        if (spanLowerPos != spanLower)
            triggerAction(QAbstractSlider::SliderMove, mainHandle == SpanSlider::SpanHandleLower);
    } else if (lastPressedHandle == SpanSlider::SpanHandleUpper) {
        if (spanUpperPos != spanUpper)
            triggerAction(QAbstractSlider::SliderMove, mainHandle == SpanSlider::SpanHandleUpper);
    }
}

// Expects a gradient whose end points are set, adds the two colors and leaves brush and pen on the
// painter for the caller's drawRect().
void SpanSliderPrivate::spanBrush(QPainter *painter, QLinearGradient &gradient) const
{
    const QColor highlight = q_ptr->palette().color(QPalette::Highlight);
    gradient.setColorAt(0, highlight.darker(120));
    gradient.setColorAt(1, highlight.lighter(108));
    painter->setBrush(gradient);
    const int factor = q_ptr->orientation() == Qt::Horizontal ? 130 : 150;
    painter->setPen(QPen(highlight.darker(factor), 0));
}

void SpanSliderPrivate::paintSpan(QPainter *painter, const QRect &rect) const
{
    const QStyleOptionSlider option = handleStyleOption(SpanSlider::SpanHandleUpper);
    // drawRect() outlines one pixel beyond the rectangle's right and bottom, so the groove is
    // shortened at its far end to keep the outline inside.
    QRect groove = q_ptr->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, q_ptr);
    if (q_ptr->orientation() == Qt::Horizontal)
        groove.adjust(0, 0, -1, 0);
    else
        groove.adjust(0, 0, 0, -1);

    painter->setPen(QPen(q_ptr->palette().color(QPalette::Dark).lighter(110), 0));
    // The gradient runs across the groove, so the shading stays the same along the whole span.
    QLinearGradient gradient;
    if (q_ptr->orientation() == Qt::Horizontal)
        gradient = QLinearGradient(groove.center().x(), groove.top(), groove.center().x(), groove.bottom());
    else
        gradient = QLinearGradient(groove.left(), groove.center().y(), groove.right(), groove.center().y());
    spanBrush(painter, gradient);
    painter->drawRect(rect.intersected(groove));
}

// Limits the style to the knob so that the groove and span painted before it stay visible, and
// shows it sunken while that handle is held.
void SpanSliderPrivate::paintHandle(QStylePainter *painter, SpanSlider::SpanHandle handle) const
{
    QStyleOptionSlider option = handleStyleOption(handle);
    option.subControls = QStyle::SC_SliderHandle;
    const QStyle::SubControl pressed =
            handle == SpanSlider::SpanHandleLower ? lowerPressedControl : upperPressedControl;
    if (pressed == QStyle::SC_SliderHandle) {
        option.activeSubControls = pressed;
        option.state |= QStyle::State_Sunken;
    }
    painter->drawComplexControl(QStyle::CC_Slider, option);
}

SpanSlider::SpanSlider(QWidget *parent) : QSlider(parent), d(new SpanSliderPrivate(this))
{
    connect(this, &QAbstractSlider::rangeChanged, d, &SpanSliderPrivate::updateRange);
    connect(this, &QAbstractSlider::sliderReleased, d, &SpanSliderPrivate::movePressedHandle);
}

SpanSlider::~SpanSlider()
{
    // The private object has no QObject parent, so it must be deleted here; this also ends both
    // connections.
    delete d;
}

// Takes the smaller field because a crossing without tracking can leave spanLower at 50 and
// spanUpper at 20 until release.
int SpanSlider::lowerValue() const
{
    return std::min(d->spanLower, d->spanUpper);
}

int SpanSlider::upperValue() const
{
    return std::max(d->spanLower, d->spanUpper);
}

int SpanSlider::lowerPosition() const
{
    return d->spanLowerPos;
}

int SpanSlider::upperPosition() const
{
    return d->spanUpperPos;
}

SpanSlider::HandleMovementMode SpanSlider::handleMovementMode() const
{
    return d->movementMode;
}

// Governs later drags and keys only. The current span is not adjusted, and setSpan() ignores the
// mode, so 30 to 30 can still be set under NoOverlapping.
void SpanSlider::setHandleMovementMode(HandleMovementMode mode)
{
    d->movementMode = mode;
}

// A value above the upper one is not refused but reorders the span: with 20 to 50, passing 70
// gives 50 to 70.
void SpanSlider::setLowerValue(int lower)
{
    setSpan(lower, d->spanUpper);
}

void SpanSlider::setUpperValue(int upper)
{
    setSpan(d->spanLower, upper);
}

// Apart from the swap in exchangeHandles(), the values change only here. The arguments may be in
// either order and out of range: 120 and -5 in a range of 0 to 99 give 0 to 99. Afterwards
// spanLower is never above spanUpper.
void SpanSlider::setSpan(int lower, int upper)
{
    const int low = qBound(minimum(), std::min(lower, upper), maximum());
    const int up = qBound(minimum(), std::max(lower, upper), maximum());
    if (low == d->spanLower && up == d->spanUpper)
        return;

    // Signals compare with the readings, which stay ordered even while the
    // fields are swapped in the middle of a drag.
    const int lowerBefore = lowerValue();
    const int upperBefore = upperValue();
    if (low != d->spanLower)
        d->spanLower = d->spanLowerPos = low;
    if (up != d->spanUpper)
        d->spanUpper = d->spanUpperPos = up;
    // Both fields are set before the first signal, so a connected slot already reads the complete
    // new span.
    if (low != lowerBefore)
        emit lowerValueChanged(low);
    if (up != upperBefore)
        emit upperValueChanged(up);
    if (low != lowerBefore || up != upperBefore)
        emit spanChanged(d->spanLower, d->spanUpper);
    update();
}

// Stores where the handle is and, with tracking, lets triggerAction() commit it as a value.
// Without tracking the value waits for the release.
void SpanSlider::setLowerPosition(int lower)
{
    if (d->spanLowerPos == lower)
        return;
    d->spanLowerPos = lower;
    // With tracking, the repaint comes from setSpan() instead.
    if (!hasTracking())
        update();
    if (isSliderDown())
        emit lowerPositionChanged(lower);
    if (hasTracking() && !d->trackingBlocked)
        d->triggerAction(SliderMove, d->mainHandle == SpanHandleLower);
}

void SpanSlider::setUpperPosition(int upper)
{
    if (d->spanUpperPos == upper)
        return;
    d->spanUpperPos = upper;
    if (!hasTracking())
        update();
    if (isSliderDown())
        emit upperPositionChanged(upper);
    // The blocked flag is set while triggerAction() itself calls this setter, which prevents
    // recursion.
    if (hasTracking() && !d->trackingBlocked)
        d->triggerAction(SliderMove, d->mainHandle == SpanHandleUpper);
}

// Keys along the slider's axis move the main handle and keys across it move the other. On a
// horizontal slider whose main handle is the lower one, Left and Right move the lower handle, Up
// and Down the upper.
void SpanSlider::keyPressEvent(QKeyEvent *event)
{
    QSlider::keyPressEvent(event);

    const bool horizontal = orientation() == Qt::Horizontal;
    SliderAction action = SliderNoAction;
    bool main = true;
    switch (event->key()) {
    case Qt::Key_Left:
        main = horizontal;
        action = invertedAppearance() ? SliderSingleStepAdd : SliderSingleStepSub;
        break;
    case Qt::Key_Right:
        main = horizontal;
        action = invertedAppearance() ? SliderSingleStepSub : SliderSingleStepAdd;
        break;
    case Qt::Key_Up:
        main = !horizontal;
        action = invertedControls() ? SliderSingleStepSub : SliderSingleStepAdd;
        break;
    case Qt::Key_Down:
        main = !horizontal;
        action = invertedControls() ? SliderSingleStepAdd : SliderSingleStepSub;
        break;
    case Qt::Key_Home:
        // Home addresses the lower handle and End the upper one, whichever is main.
        main = d->mainHandle == SpanHandleLower;
        action = SliderToMinimum;
        break;
    case Qt::Key_End:
        main = d->mainHandle == SpanHandleUpper;
        action = SliderToMaximum;
        break;
    default:
        event->ignore();
        return;
    }
    d->triggerAction(action, main);
    event->accept();
}

void SpanSlider::mousePressEvent(QMouseEvent *event)
{
    // The XOR is nonzero when another button is already held, and equal limits leave nothing to
    // drag.
    if (minimum() == maximum() || (event->buttons() ^ event->button())) {
        event->ignore();
        return;
    }
    // The upper handle is tested first, so it wins when both lie on the same spot;
    // mouseMoveEvent() corrects that choice if the drag goes down.
    d->pressHandle(event->pos(), SpanHandleUpper);
    if (d->upperPressedControl != QStyle::SC_SliderHandle)
        d->pressHandle(event->pos(), SpanHandleLower);
    d->firstMove = true;
    event->accept();
}

void SpanSlider::mouseMoveEvent(QMouseEvent *event)
{
    if (d->lowerPressedControl != QStyle::SC_SliderHandle
        && d->upperPressedControl != QStyle::SC_SliderHandle) {
        event->ignore();
        return;
    }

    QStyleOptionSlider option;
    initStyleOption(&option);
    int value = d->valueAtPixel(d->pick(event->pos()) - d->grabOffset);
    const int maxDrag = style()->pixelMetric(QStyle::PM_MaximumDragDistance, &option, this);
    // A negative distance turns this limit off. Otherwise a pointer too far outside the widget
    // sends the handle back to where it was pressed, even after a crossing: one dragged from 20
    // past 50 to 60 is swapped again and returns to 20.
    if (maxDrag >= 0) {
        const QRect allowed = rect().adjusted(-maxDrag, -maxDrag, maxDrag, maxDrag);
        if (!allowed.contains(event->pos()))
            value = d->pressValue;
    }

    // Must run before the pressed controls are tested, since the exchange changes which one is
    // set. With both handles at 50 and a drag to 45, NoCrossing would otherwise hold the pressed
    // upper handle at 50.
    if (d->firstMove) {
        if (d->spanLower != d->spanUpper) {
            d->firstMove = false;
        } else if (value < d->spanLower) {
            // Two stacked handles: dragging down moves the lower one.
            d->exchangeHandles();
            d->firstMove = false;
        }
    }

    if (d->lowerPressedControl == QStyle::SC_SliderHandle) {
        if (d->movementMode == NoCrossing)
            value = std::min(value, upperValue());
        else if (d->movementMode == NoOverlapping)
            value = std::min(value, upperValue() - 1);
        // Dragging the lower handle from 20 to 60 past an upper one at 50 swaps first, then stores
        // 60 as the upper position, giving 50 to 60.
        if (d->movementMode == FreeMovement && value > d->spanUpper) {
            d->exchangeHandles();
            setUpperPosition(value);
        } else {
            setLowerPosition(value);
        }
    } else if (d->upperPressedControl == QStyle::SC_SliderHandle) {
        if (d->movementMode == NoCrossing)
            value = std::max(value, lowerValue());
        else if (d->movementMode == NoOverlapping)
            value = std::max(value, lowerValue() + 1);
        if (d->movementMode == FreeMovement && value < d->spanLower) {
            d->exchangeHandles();
            setLowerPosition(value);
        } else {
            setUpperPosition(value);
        }
    }
    event->accept();
}

void SpanSlider::mouseReleaseEvent(QMouseEvent *event)
{
    QSlider::mouseReleaseEvent(event);
    // Emits sliderReleased if a handle was held, which makes movePressedHandle() commit the drag
    // when tracking is off.
    setSliderDown(false);
    d->lowerPressedControl = QStyle::SC_None;
    d->upperPressedControl = QStyle::SC_None;
    update();
}

void SpanSlider::paintEvent(QPaintEvent *event)
{
    Q_UNUSED(event)
    QStylePainter painter(this);

    QStyleOptionSlider option;
    initStyleOption(&option);
    option.sliderValue = 0;
    option.sliderPosition = 0;
    // Leaves out the handle so that the slider's own single knob is not drawn; the span and both
    // knobs follow on top.
    option.subControls = QStyle::SC_SliderGroove | QStyle::SC_SliderTickmarks;
    painter.drawComplexControl(QStyle::CC_Slider, option);

    option.sliderPosition = d->spanLowerPos;
    const QRect lowerKnob = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int a = d->pick(lowerKnob.center());
    option.sliderPosition = d->spanUpperPos;
    const QRect upperKnob = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int b = d->pick(upperKnob.center());

    const QPoint c = QRect(lowerKnob.center(), upperKnob.center()).center();
    // Ordering the two centers keeps the rectangle valid when the upper handle lies left of or
    // above the lower one. It is four pixels thick: a center at 10 covers 8 to 11.
    QRect span;
    if (orientation() == Qt::Horizontal)
        span = QRect(QPoint(std::min(a, b), c.y() - 2), QPoint(std::max(a, b), c.y() + 1));
    else
        span = QRect(QPoint(c.x() - 2, std::min(a, b)), QPoint(c.x() + 1, std::max(a, b)));
    d->paintSpan(&painter, span);

    // The handle pressed last lies on top.
    if (d->lastPressedHandle == SpanHandleLower) {
        d->paintHandle(&painter, SpanHandleUpper);
        d->paintHandle(&painter, SpanHandleLower);
    } else {
        d->paintHandle(&painter, SpanHandleLower);
        d->paintHandle(&painter, SpanHandleUpper);
    }
}
