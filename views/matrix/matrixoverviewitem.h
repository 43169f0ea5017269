#pragma once

#include <QGraphicsPixmapItem>

class ViewMatrixTable;

// The matrix overview as one picture, one pixel per element: element (i, j)
// lies in column i, row j. A click on it brings table row j, column i into
// the middle of the table's view.
class MatrixOverviewItem : public QGraphicsPixmapItem
{
public:
    MatrixOverviewItem(const QImage &picture, ViewMatrixTable *table);

    // The element under a point of the item, or (-1, -1) outside it.
    QPoint elementAt(const QPointF &itemPoint) const;

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    ViewMatrixTable *table = nullptr; // not owned; the browser's table outlives its overview
};
