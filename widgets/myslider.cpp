#include "widgets/myslider.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

MySlider::MySlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
}

void MySlider::setLabels(const QStringList &labels)
{
    tickLabels = labels;
    setMaximum(tickLabels.size());
}

void MySlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    if (tickLabels.isEmpty() || orientation() != Qt::Horizontal)
        return;

    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));

    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect groove = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderGroove, this);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    const int span = std::max(0, groove.width() - handle.width());
    // A tick interval of 0 would mean "one step"; never divide by it.
    const int interval = std::max(1, tickInterval());
    const int count = (maximum() - minimum()) / interval;
    const QFontMetrics metrics(font());
    // Turned to run downwards, a label's capitals stand right of its baseline
    // and its descenders left of it: the capitals are centred on the handle's
    // place for the label's value, and the ends moved inwards so that no
    // label is cut by the border.
    for (int i = 0; i <= count && i < tickLabels.size(); ++i) {
        const int value = minimum() + i * interval;
        const int centre = groove.x() + handle.width() / 2
                         + QStyle::sliderPositionFromValue(minimum(), maximum(), value, span, option.upsideDown);
        const int baseline = std::clamp(centre - metrics.capHeight() / 2, metrics.descent(),
                                        std::max(metrics.descent(), width() - metrics.ascent()));
        painter.save();
        painter.translate(baseline, 0);
        painter.rotate(90);
        painter.drawText(0, 0, tickLabels.at(i));
        painter.restore();
    }
}
