/*
 * Draws the matrix picture at one item unit per element, so that a press position, which arrives
 * in item coordinates whatever the view's scale, leads straight to a table cell.
 */
#include "views/matrix/matrixoverviewitem.h"

#include "views/matrix/viewmatrixtable.h"

#include <QGraphicsSceneMouseEvent>

#include <cmath>

MatrixOverviewItem::MatrixOverviewItem(const QImage &picture, ViewMatrixTable *table)
    : QGraphicsPixmapItem(QPixmap::fromImage(picture))
    , table(table)
{
    setShapeMode(QGraphicsPixmapItem::BoundingRectShape);
}

QPoint MatrixOverviewItem::elementAt(const QPointF &itemPoint) const
{
    const QSize size = pixmap().size();
    // Rounding down turns -0.3 into -1, which is rejected; a plain conversion to int would give
    // element 0.
    const int i = int(std::floor(itemPoint.x()));
    const int j = int(std::floor(itemPoint.y()));
    if (i < 0 || j < 0 || i >= size.width() || j >= size.height())
        return QPoint(-1, -1);
    return QPoint(i, j);
}

void MatrixOverviewItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    // Deliberately no base handling: the overview selects nothing.
    const QPoint element = elementAt(event->pos());
    if (table && element.x() >= 0)
        table->scrollToCell(element.y(), element.x());
}
