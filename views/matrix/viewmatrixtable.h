#pragma once

#include <QColor>
#include <QStringList>
#include <QTableView>
#include <QVector>

class MatrixTableModel;
class QPainter;

// The browser's table: one square per element, painted from the element
// colours by a delegate, as large as the area allows (at least
// minimumCellSize pixels, scrolling beyond). It tells which element the
// pointer enters and when the pointer leaves, so that the status bar can show
// and forget the value.
class ViewMatrixTable : public QTableView
{
    Q_OBJECT

public:
    explicit ViewMatrixTable(QWidget *parent = nullptr);
    ~ViewMatrixTable() override;

    static constexpr int minimumCellSize = 15;

    // A new shape drops the colours; labels beyond the shape are left out.
    void setShape(int rows, int columns, const QStringList &labels);
    // Row-major, rows x columns; an element without colour stays blank.
    void setColours(const QVector<QRgb> &colours);
    void clearColours();
    // The values behind the colours, row-major, for the tool tips: the
    // values shown, those before the filter, and which the filter left out
    // (painted hatched, not as 0). Lists of another size are dropped.
    void setValues(const QVector<float> &values, const QVector<float> &unfiltered, const QVector<bool> &filteredOut);
    bool isFilteredOut(int row, int column) const;
    // "row \u2013 column: value", or what stands in for the value.
    QString cellToolTip(int row, int column) const;
    static QColor filteredOutColour() { return QColor(238, 238, 238); }
    static void paintFilteredOut(QPainter &painter, const QRectF &rect);

    int rowCount() const;
    int columnCount() const;
    // Invalid where the element has no colour or lies outside the shape.
    QColor colourAt(int row, int column) const;
    QString rowLabel(int row) const;
    QString columnLabel(int column) const;
    QRect cellRect(int row, int column) const;
    void scrollToCell(int row, int column);

    // The whole matrix with its labels, for a figure: its size in pixels, and
    // the painting into a rectangle of that size.
    QSizeF figureSize() const;
    void paintFigure(QPainter &painter, const QRectF &target) const;

signals:
    void cellEntered(int row, int column);
    void mouseLeave();

protected:
    void leaveEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitCells();

    MatrixTableModel *matrixModel = nullptr;
};
