/*
 * Turns a click on one overview rectangle into a scroll of the table: the setters store the table
 * and the element's position, and the press handler looks up the item there when the click comes.
 */
#include "views/matrix/connectivitymatrixwidgetrect.h"

#include <QTableWidget>

ConnectivityMatrixWidgetRect::ConnectivityMatrixWidgetRect(QGraphicsItem *parent)
    : QGraphicsRectItem(parent)
{
}

void ConnectivityMatrixWidgetRect::setTable(QTableWidget *t)
{
    table = t;
}

void ConnectivityMatrixWidgetRect::setRow(int row)
{
    tableRow = row;
}

void ConnectivityMatrixWidgetRect::setColumn(int column)
{
    tableColumn = column;
}

void ConnectivityMatrixWidgetRect::mousePressEvent(QGraphicsSceneMouseEvent *)
{
    // Deliberately no base handling: the overview selects nothing.
    if (!table)
        return;
    // item() returns null where the table holds no item, and the click then does nothing.
    if (QTableWidgetItem *item = table->item(tableRow, tableColumn))
        table->scrollToItem(item, QAbstractItemView::PositionAtCenter);
}
