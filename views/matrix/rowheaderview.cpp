/*
 * Draws a vertical header's sections in two passes: the style paints the bare section, then the
 * label is written over it. The width hint and the painting take the label from the model and the
 * font from the header, so what is measured is what is drawn.
 */
#include "views/matrix/rowheaderview.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionHeader>

#include <algorithm>

RowHeaderView::RowHeaderView()
    : QHeaderView(Qt::Vertical)
{
}

QSize RowHeaderView::sizeHint() const
{
    // Wide enough for the longest label in the font it is painted in.
    QSize hint = QHeaderView::sizeHint();
    if (!model())
        return hint;
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(model()->headerData(i, orientation()).toString()));
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    // Painting keeps one margin on either side of the label, so four margins leave two to spare.
    hint.setWidth(std::max(hint.width(), widest + 4 * margin));
    return hint;
}

void RowHeaderView::paintSection(QPainter *painter, const QRect &rect, int logicalIndex) const
{
    // The option carries no text, so the style draws just the section and the label does not
    // appear twice.
    QStyleOptionHeader option;
    initStyleOption(&option);
    option.rect = rect;
    option.section = logicalIndex;
    style()->drawControl(QStyle::CE_HeaderSection, &option, painter, this);

    const QString label = model() ? model()->headerData(logicalIndex, orientation()).toString() : QString();
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, this);
    painter->save();
    painter->setFont(font());
    painter->setPen(palette().color(QPalette::ButtonText));
    painter->drawText(rect.adjusted(margin, 0, -margin, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextDontClip,
                      label);
    painter->restore();
}
