/*
 * Turns pointer events into signals while the label is interactive. The hovered flag makes enter
 * and leave signals alternate.
 */
#include "widgets/mylabel.h"

MyLabel::MyLabel(QWidget *parent) : QLabel(parent, Qt::WindowFlags())
{
    // Has Qt repaint the label when the pointer enters or leaves.
    setAttribute(Qt::WA_Hover);
}

void MyLabel::setInteractive(bool value)
{
    interactive = value;
}

void MyLabel::enterEvent(QEvent *event)
{
    if (interactive && !hovered) {
        setCursor(Qt::PointingHandCursor);
        hovered = true;
        emit hoverLabel(true);
    }
    QLabel::enterEvent(event);
}

void MyLabel::leaveEvent(QEvent *event)
{
    if (interactive && hovered) {
        unsetCursor();
        hovered = false;
        emit hoverLabel(false);
    }
    QLabel::leaveEvent(event);
}

void MyLabel::mousePressEvent(QMouseEvent *event)
{
    Q_UNUSED(event)
    if (interactive)
        emit clicked();
}
