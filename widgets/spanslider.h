#pragma once

#include "plugin/hostabi/export.h"

#include <QSlider>

class SpanSliderPrivate;

// A slider with two handles selecting a span inside its range. Each handle keeps
// Qt's split between position (follows input at once) and value (follows the
// position while tracking, otherwise on release).
class SpanSlider : public QSlider
{
    Q_OBJECT
    Q_PROPERTY(int lowerValue READ lowerValue WRITE setLowerValue)
    Q_PROPERTY(int upperValue READ upperValue WRITE setUpperValue)
    Q_PROPERTY(int lowerPosition READ lowerPosition WRITE setLowerPosition)
    Q_PROPERTY(int upperPosition READ upperPosition WRITE setUpperPosition)
    Q_PROPERTY(HandleMovementMode handleMovementMode READ handleMovementMode WRITE setHandleMovementMode)

public:
    enum HandleMovementMode {
        FreeMovement = 0,  // handles may cross
        NoCrossing = 1,    // a handle stops at the other handle's value
        NoOverlapping = 2  // a handle stops one step before the other handle's value
    };
    Q_ENUM(HandleMovementMode)

    enum SpanHandle { SpanHandleNone = 0, SpanHandleLower = 1, SpanHandleUpper = 2 };
    Q_ENUM(SpanHandle)

    explicit SpanSlider(QWidget *parent = nullptr);
    ~SpanSlider() override;

    int lowerValue() const;
    int upperValue() const;
    int lowerPosition() const;
    int upperPosition() const;

    HandleMovementMode handleMovementMode() const;
    void setHandleMovementMode(HandleMovementMode mode);

signals:
    void spanChanged(int lower, int upper);
    void lowerValueChanged(int lower);
    void upperValueChanged(int upper);
    void lowerPositionChanged(int lower);
    void upperPositionChanged(int upper);
    void sliderPressed(SpanSlider::SpanHandle handle);

public slots:
    void setLowerValue(int lower);
    void setUpperValue(int upper);
    void setSpan(int lower, int upper);
    void setLowerPosition(int lower);
    void setUpperPosition(int upper);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    friend class SpanSliderPrivate;
    SpanSliderPrivate *d = nullptr;
};

// The widget's version, looked up by name in the plug-in library.
extern "C" WEFTMAP_EXPORT const char *spanSliderVersion();
