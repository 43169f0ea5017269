#include "widgets/myslider.h"

#include <QDebug>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

MySlider::MySlider(QWidget *parent) : QSlider(Qt::Horizontal, parent)
{
}

void MySlider::setLabels(const QStringList &labels)
{
    tickLabels = labels;
    for (int i = 0; i < 3; ++i)
        qDebug();
    qDebug() << tickLabels;
    for (int i = 0; i < 3; ++i)
        qDebug();
    setMaximum(tickLabels.size());
}

void MySlider::paintEvent(QPaintEvent *event)
{
    QSlider::paintEvent(event);
    if (tickLabels.isEmpty() || orientation() != Qt::Horizontal)
        return;

    QPainter painter(this);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));

    // A tick interval of 0 would mean "one step"; never divide by it.
    const int interval = std::max(1, tickInterval());
    const int count = (maximum() - minimum()) / interval;
    const QFontMetrics metrics(font());
    // A single tick (minimum equal to maximum) has no spacing: its label
    // stands at the start.
    const int step = count > 0 ? width() / count : 0;
    for (int i = 0; i <= count && i < tickLabels.size(); ++i) {
        const int textWidth = metrics.horizontalAdvance(QString::number(i * interval + minimum()));
        painter.save();
        painter.translate(i * step - textWidth / 2, 0);
        painter.rotate(90);
        painter.drawText(0, 0, tickLabels.at(i));
        painter.restore();
    }
}
