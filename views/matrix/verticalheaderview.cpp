#include "views/matrix/verticalheaderview.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

VerticalHeaderView::VerticalHeaderView(Qt::Orientation orientation)
    : QHeaderView(orientation)
{
}

QSize VerticalHeaderView::sizeHint() const
{
    // Tall enough for the longest label in the font it is painted in; the
    // style's own measure can fall short by its margins once turned.
    QSize hint = QHeaderView::sizeHint().transposed();
    if (!model())
        return hint;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(model()->headerData(i, orientation()).toString()));
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    hint.setHeight(std::max(hint.height(), widest + 4 * margin));
    return hint;
}

QSize VerticalHeaderView::minimumSizeHint() const
{
    return QAbstractScrollArea::minimumSizeHint().transposed();
}

void VerticalHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The section as the style draws it, and the label turned in the header's
    // own font, measured as sizeHint() measures it.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const QString label = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    painter->save();
    painter->translate(rect.x() + rect.width(), rect.y());
    painter->rotate(90);
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(QRect(0, 0, rect.height() - 2 * margin, rect.width()), Qt::AlignRight | Qt::AlignVCenter, label);
    painter->restore();
}
