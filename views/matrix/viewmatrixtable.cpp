/*
 * Shows a matrix as a grid of coloured squares and can paint the same grid as a figure. The table
 * keeps all its data in a model of its own: the shape, the labels and flat lists of colours,
 * values and filter marks. setShape has to come first, because it empties those lists and the
 * other setters check their input against the new shape. On screen the delegate paints each square
 * straight from the model, and paintFigure follows the same rule, filter mark before colour. The
 * side of the squares is refitted whenever the shape or the size of the view changes.
 */
#include "views/matrix/viewmatrixtable.h"

#include <QAbstractTableModel>
#include <QHeaderView>
#include <QPainter>
#include <QResizeEvent>
#include <QStyledItemDelegate>

#include <algorithm>
#include <cmath>

// The elements' colours and the node labels; the squares carry no text.
class MatrixTableModel : public QAbstractTableModel
{
public:
    using QAbstractTableModel::QAbstractTableModel;

    // A valid parent is a cell, and cells of a table have no children, hence 0.
    int rowCount(const QModelIndex &parent = QModelIndex()) const override { return parent.isValid() ? 0 : rows; }
    int columnCount(const QModelIndex &parent = QModelIndex()) const override
    {
        return parent.isValid() ? 0 : columns;
    }

    // Answers only the tooltip and background roles, so a cell has no text. An invalid colour is
    // returned as an empty variant, which means "no background" to Qt.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (!index.isValid())
            return QVariant();
        if (role == Qt::ToolTipRole)
            return toolTip(index.row(), index.column());
        if (role != Qt::BackgroundRole)
            return QVariant();
        const QColor colour = colourAt(index.row(), index.column());
        return colour.isValid() ? QVariant(colour) : QVariant();
    }

    // "L-M1 \u2013 R-M1: 0.52", with what a value that is not one means.
    QString toolTip(int row, int column) const
    {
        // Without accepted colours there is no tooltip either, even if values are set.
        if (!coloured(row, column))
            return QString();
        const QString pair = label(row, rows) + QStringLiteral(" \u2013 ") + label(column, columns);
        // Row-major position: with 3 columns, row 2 and column 1 give 2 * 3 + 1 = 7.
        const int k = row * columns + column;
        if (k >= values.size())
            return pair;
        const float value = values.at(k);
        // Tested before NaN, so a filtered-out element is reported as such whatever the filter
        // left in its place. The value() call yields 0 when there is no unfiltered list, where
        // at() would read past the end.
        if (k < filteredOut.size() && filteredOut.at(k))
            return ViewMatrixTable::tr("%1: filtered out (%2 before the filter)")
                .arg(pair, QString::number(unfiltered.value(k), 'g', 6));
        if (std::isnan(value))
            return ViewMatrixTable::tr("%1: no value (NaN)").arg(pair);
        // One arg call fills both places at once, so a "%2" inside a node label is not taken for a
        // placeholder. Six significant digits turn 0.123456789 into 0.123457.
        return QStringLiteral("%1: %2").arg(pair, QString::number(value, 'g', 6));
    }

    bool isFilteredOut(int row, int column) const
    {
        const int k = row * columns + column;
        return coloured(row, column) && k < filteredOut.size() && filteredOut.at(k);
    }

    // Rows and columns share one list of labels; only the count that limits the section differs.
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return QVariant();
        return label(section, orientation == Qt::Horizontal ? columns : rows);
    }

    QString label(int section, int count) const
    {
        return section >= 0 && section < count && section < labels.size() ? labels.at(section) : QString();
    }

    // Every indexed read of the colours depends on this test. It is all or nothing: a colour list
    // that does not match the shape counts as no colours.
    bool coloured(int row, int column) const
    {
        return row >= 0 && column >= 0 && row < rows && column < columns && colours.size() == rows * columns;
    }

    QColor colourAt(int row, int column) const
    {
        return coloured(row, column) ? QColor::fromRgb(colours.at(row * columns + column)) : QColor();
    }

    // The lists are emptied because their length alone cannot show that they are out of date: 2 x
    // 6 and 3 x 4 both need 12 entries, and old colours would land in the wrong squares.
    void setShape(int r, int c, const QStringList &names)
    {
        beginResetModel();
        rows = r;
        columns = c;
        labels = names;
        colours.clear();
        values.clear();
        unfiltered.clear();
        filteredOut.clear();
        endResetModel();
    }

    // The parameter hides the member of the same name; only the colours change here. A list of the
    // wrong length blanks the grid.
    void setColours(const QVector<QRgb> &values)
    {
        colours = values.size() == rows * columns ? values : QVector<QRgb>();
        changedAll();
    }

    // One change for the whole grid: the view repaints once, whatever its size.
    void changedAll()
    {
        if (rows > 0 && columns > 0)
            emit dataChanged(index(0, 0), index(rows - 1, columns - 1), {Qt::BackgroundRole});
    }

    int rows = 0;
    int columns = 0;
    QStringList labels;
    // This list and the three below are row-major and hold either rows * columns entries or none.
    QVector<QRgb> colours;
    QVector<float> values;
    QVector<float> unfiltered;
    QVector<bool> filteredOut;
};

namespace {

// Fills the square with its colour; the style's item painting (focus, text,
// selection) would cost more than the fill and show nothing here.
class CellDelegate : public QStyledItemDelegate
{
public:
    CellDelegate(const MatrixTableModel *model, QObject *parent)
        : QStyledItemDelegate(parent)
        , model(model)
    {
    }

    // The filter mark wins over the colour. A cell with neither keeps the view's background.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        if (model->isFilteredOut(index.row(), index.column())) {
            ViewMatrixTable::paintFilteredOut(*painter, option.rect);
            return;
        }
        const QColor colour = model->colourAt(index.row(), index.column());
        if (colour.isValid())
            painter->fillRect(option.rect, colour);
    }

private:
    const MatrixTableModel *model;
};

// Labels of the figure in the header's font, with the header's margin.
constexpr int figureLabelMargin = 4;

} // namespace

ViewMatrixTable::ViewMatrixTable(QWidget *parent)
    : QTableView(parent)
    , matrixModel(new MatrixTableModel(this))
{
    setModel(matrixModel);
    // A view does not take ownership of its delegate, so the delegate is given the table as its
    // parent, as the model is.
    setItemDelegate(new CellDelegate(matrixModel, this));
    connect(this, &QAbstractItemView::entered, this,
            [this](const QModelIndex &index) { emit cellEntered(index.row(), index.column()); });
}

ViewMatrixTable::~ViewMatrixTable() = default;

void ViewMatrixTable::setShape(int rows, int columns, const QStringList &labels)
{
    // Negative counts become 0, an empty grid, which fitCells then leaves alone.
    matrixModel->setShape(std::max(0, rows), std::max(0, columns), labels);
    fitCells();
}

void ViewMatrixTable::setColours(const QVector<QRgb> &colours)
{
    matrixModel->setColours(colours);
}

void ViewMatrixTable::clearColours()
{
    // The shape and labels stay. Once the colours are gone, filter marks and tooltips are off too,
    // so the order of the lines below does not matter.
    matrixModel->setColours({});
    matrixModel->values.clear();
    matrixModel->unfiltered.clear();
    matrixModel->filteredOut.clear();
}

// Each list is checked on its own: a 3 x 4 grid accepts 12 entries, and a list of another length
// is dropped without affecting the other two.
void ViewMatrixTable::setValues(const QVector<float> &values, const QVector<float> &unfiltered,
                                const QVector<bool> &filteredOut)
{
    const int count = matrixModel->rows * matrixModel->columns;
    matrixModel->values = values.size() == count ? values : QVector<float>();
    matrixModel->unfiltered = unfiltered.size() == count ? unfiltered : QVector<float>();
    matrixModel->filteredOut = filteredOut.size() == count ? filteredOut : QVector<bool>();
    matrixModel->changedAll();
}

bool ViewMatrixTable::isFilteredOut(int row, int column) const
{
    return matrixModel->isFilteredOut(row, column);
}

QString ViewMatrixTable::cellToolTip(int row, int column) const
{
    return matrixModel->toolTip(row, column);
}

void ViewMatrixTable::paintFilteredOut(QPainter &painter, const QRectF &rect)
{
    // Light and hatched: unlike any colour of the map, 0's light green included.
    painter.fillRect(rect, filteredOutColour());
    painter.fillRect(rect, QBrush(QColor(150, 150, 150), Qt::BDiagPattern));
}

int ViewMatrixTable::rowCount() const
{
    return matrixModel->rows;
}

int ViewMatrixTable::columnCount() const
{
    return matrixModel->columns;
}

QColor ViewMatrixTable::colourAt(int row, int column) const
{
    return matrixModel->colourAt(row, column);
}

QString ViewMatrixTable::rowLabel(int row) const
{
    return matrixModel->label(row, matrixModel->rows);
}

QString ViewMatrixTable::columnLabel(int column) const
{
    return matrixModel->label(column, matrixModel->columns);
}

QRect ViewMatrixTable::cellRect(int row, int column) const
{
    // In viewport coordinates, so the result changes with scrolling; it is empty for a cell
    // outside the grid.
    return visualRect(matrixModel->index(row, column));
}

void ViewMatrixTable::scrollToCell(int row, int column)
{
    const QModelIndex index = matrixModel->index(row, column);
    if (index.isValid())
        scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void ViewMatrixTable::leaveEvent(QEvent *event)
{
    QTableView::leaveEvent(event);
    emit mouseLeave();
}

void ViewMatrixTable::resizeEvent(QResizeEvent *event)
{
    QTableView::resizeEvent(event);
    fitCells();
}

void ViewMatrixTable::fitCells()
{
    const int rows = matrixModel->rows;
    const int columns = matrixModel->columns;
    // Also guards the divisions below against 0.
    if (rows == 0 || columns == 0)
        return;
    // Square cells as large as the area without scroll bars allows; the
    // headers' room is outside it already.
    const QSize area = maximumViewportSize();
    // An area of 600 x 500 with 100 x 100 nodes gives min(6, 5) = 5 pixels; the rest stays empty.
    // A side below minimumCellSize is raised to it, and the table scrolls.
    const int side = std::max(minimumCellSize, std::min(area.width() / columns, area.height() / rows));
    for (QHeaderView *header : {horizontalHeader(), verticalHeader()}) {
        // Many resizes leave the side as it was; skipping those saves laying out all sections
        // again.
        if (header->defaultSectionSize() != side)
            header->setDefaultSectionSize(side);
    }
}

QSizeF ViewMatrixTable::figureSize() const
{
    const QFontMetrics metrics(horizontalHeader()->font());
    int widest = 0;
    // One loop serves both axes: a label past the shorter one is empty and adds no width.
    for (int k = 0; k < std::max(rowCount(), columnCount()); ++k)
        widest = std::max({widest, metrics.horizontalAdvance(rowLabel(k)), metrics.horizontalAdvance(columnLabel(k))});
    const int side = horizontalHeader()->defaultSectionSize();
    // The same margin is used at the left and the top. With a widest label of 40, it is 48; 50
    // squares of 10 pixels then make the figure 548 wide.
    const int margin = widest + 2 * figureLabelMargin;
    return QSizeF(margin + side * columnCount(), margin + side * rowCount());
}

// Only the top left corner of the target is used. The figure is drawn at figureSize, so any
// scaling has to be set on the painter beforehand.
void ViewMatrixTable::paintFigure(QPainter &painter, const QRectF &target) const
{
    const QSizeF size = figureSize();
    const int side = horizontalHeader()->defaultSectionSize();
    // Recovers the label margin from the total, as in 548 - 10 * 50 = 48.
    const double margin = size.width() - side * columnCount();
    painter.save();
    painter.translate(target.topLeft());
    painter.setFont(horizontalHeader()->font());
    painter.setPen(palette().color(QPalette::WindowText));
    for (int r = 0; r < rowCount(); ++r)
        painter.drawText(QRectF(0, margin + r * side, margin - figureLabelMargin, side),
                         Qt::AlignRight | Qt::AlignVCenter, rowLabel(r));
    for (int c = 0; c < columnCount(); ++c) {
        // Column labels read downwards, as in the header.
        painter.save();
        // After the quarter turn, x runs down and y runs left, so the origin is the column's right
        // edge. With margin 48 and side 10, column 0 starts at 58 and its label fills the strip
        // back to 48.
        painter.translate(margin + (c + 1) * side, 0);
        painter.rotate(90);
        painter.drawText(QRectF(0, 0, margin - figureLabelMargin, side), Qt::AlignRight | Qt::AlignVCenter,
                         columnLabel(c));
        painter.restore();
    }
    // Edge to edge without antialiased seams between the squares.
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (int r = 0; r < rowCount(); ++r) {
        for (int c = 0; c < columnCount(); ++c) {
            const QRectF cell(margin + c * side, margin + r * side, side, side);
            if (isFilteredOut(r, c)) {
                paintFilteredOut(painter, cell);
                continue;
            }
            const QColor colour = colourAt(r, c);
            if (colour.isValid())
                painter.fillRect(cell, colour);
        }
    }
    // Gives the caller's painter back its origin, font, pen and antialiasing.
    painter.restore();
}
