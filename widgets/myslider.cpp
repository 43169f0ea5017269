#include "widgets/myslider.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionSlider>

#include <algorithm>

MySlider::MySlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
}

namespace {

constexpr int LabelGap = 4;      // between a label's end and the handle
constexpr int MostLabelRoom = 180; // pixels; longer labels are cut

} // namespace

void MySlider::setLabels(const QStringList &labels)
{
    tickLabels = labels;
    setMaximum(tickLabels.size());
    updateGeometry();
}

int MySlider::labelRoom() const
{
    QStyleOptionSlider option;
    initStyleOption(&option);
    const QRect handle = style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    return std::max(0, handle.top() - LabelGap);
}

QStringList MySlider::shownLabels() const
{
    const QFontMetrics metrics(font());
    const int room = labelRoom();
    QStringList shown;
    for (const QString &label : tickLabels)
        shown.append(metrics.elidedText(label, Qt::ElideRight, room));
    return shown;
}

QSize MySlider::sizeHint() const
{
    QSize size = QSlider::sizeHint();
    if (tickLabels.isEmpty() || orientation() != Qt::Horizontal)
        return size;
    const QFontMetrics metrics(font());
    int longest = 0;
    for (const QString &label : tickLabels)
        longest = std::max(longest, metrics.horizontalAdvance(label));
    const int need = std::min(longest, MostLabelRoom) + LabelGap + 1;
    // The style places the groove (centred, or at the bottom by a style
    // sheet): the handle's top at two heights gives the height that leaves
    // the labels their room above it.
    QStyleOptionSlider option;
    initStyleOption(&option);
    const auto handleTop = [&](int height) {
        option.rect = QRect(0, 0, std::max(width(), 100), height);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).top();
    };
    constexpr int Low = 100, High = 300;
    const int lowTop = handleTop(Low);
    const int rise = handleTop(High) - lowTop;
    if (rise <= 0)
        return size;
    const int height = Low + (std::max(0, need - lowTop) * (High - Low) + rise - 1) / rise;
    size.setHeight(std::max(size.height(), height + 2));
    return size;
}

QSize MySlider::minimumSizeHint() const
{
    return QSize(QSlider::minimumSizeHint().width(), sizeHint().height());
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
    const int room = labelRoom();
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
        painter.drawText(0, 0, metrics.elidedText(tickLabels.at(i), Qt::ElideRight, room));
        painter.restore();
    }
}
