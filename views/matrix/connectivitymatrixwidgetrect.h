#pragma once

#include <QGraphicsRectItem>

class QTableWidget;

// One element of the matrix overview; a click on it brings the same element
// of the big table into the middle of its view.
class ConnectivityMatrixWidgetRect : public QGraphicsRectItem
{
public:
    explicit ConnectivityMatrixWidgetRect(QGraphicsItem *parent = nullptr);

    void setTable(QTableWidget *table);
    void setRow(int row);
    void setColumn(int column);

    int row() const { return tableRow; }
    int column() const { return tableColumn; }

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    int tableRow = 0;
    int tableColumn = 0;
    QTableWidget *table = nullptr;  // not owned; the browser's table outlives its overview
};
