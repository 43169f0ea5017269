/*
 * Shows one connectivity matrix of a result at a time as a coloured table, a small overview
 * picture and a histogram, beside a list of intervals and a legend. A click in the list reaches
 * browseMatrix(), which stores currentInterval; showSelection() then reloads the matrix, its
 * unfiltered twin and the labels and redraws from them. There fillTable() has to come first,
 * because applyCellColors() and drawOverview() read the cells it computes. The legend, the
 * histogram and the exported colour bar share minValue and maxValue, so computeValueRange() must
 * run before they are drawn. The overview box belongs to the graphics scene, and its pointer is
 * reset wherever the scene is cleared.
 */
#include "views/matrix/viewmatrix.h"

#include "core/estimators/emptysegments.h"
#include "core/leftempty.h"
#include "core/valuehistogram.h"
#include "engine/connectivityobject.h"
#include "views/matrix/colormap.h"
#include "views/export/figureexport.h"
#include "views/matrix/histogram.h"
#include "views/matrix/matrixoverviewitem.h"
#include "views/matrix/rowheaderview.h"
#include "views/matrix/verticalheaderview.h"
#include "views/matrix/viewmatrixform.h"
#include "views/matrix/viewmatrixtable.h"
#include "widgets/conditioncolor.h"
#include "widgets/helpkey.h"
#include "widgets/mylabel.h"

#include <QCheckBox>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QGraphicsRectItem>
#include <QPainter>
#include <QGuiApplication>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The overview shows the whole matrix in a square of this many pixels.
constexpr int overviewSide = 280;

constexpr int legendSteps = 10;

// Each arg() replaces the lowest-numbered placeholder still left, so the pattern needs %1, %2 and
// %3 for red, green and blue.
QString rgbArguments(const QString &pattern, const QColor &colour)
{
    return pattern.arg(colour.red()).arg(colour.green()).arg(colour.blue());
}

} // namespace

// setupUi() creates the widgets that the rest of the constructor configures and connects, so it
// has to stay first.
ViewMatrix::ViewMatrix(QWidget *parent)
    : QDialog(parent)
    , form(std::make_unique<ViewMatrixForm>())
{
    form->setupUi(this);
    helpkey::install(this);
    // Cell-entered signals while no button is pressed need tracking.
    form->tableMatrix->setMouseTracking(true);
    form->groupBox_Visualization->hide();

    // The chart is as wide as the column; side margins would cut its right end.
    const QMargins margins = form->verticalLayout_Histogram->contentsMargins();
    form->verticalLayout_Histogram->setContentsMargins(0, margins.top(), 0, margins.bottom());
    form->sbox_HistBins->setEnabled(true);
    form->sbox_HistBins->setMaximum(100);
    // Without keyboard tracking the box reports a typed number once it is finished; typing 50
    // would otherwise rebuild the histogram for 5 bins on the way.
    form->sbox_HistBins->setKeyboardTracking(false);
    form->cbox_HistNormalize->setEnabled(true);
    form->lbl_Hist->setText(tr("Point at a bar for its count."));
    connect(form->sbox_HistBins, qOverload<int>(&QSpinBox::valueChanged), this, &ViewMatrix::updateHistogram);
    connect(form->cbox_HistNormalize, &QCheckBox::toggled, this, &ViewMatrix::updateHistogram);
    // The chart sends an empty text when the pointer leaves its bars, which brings the hint back.
    connect(form->histogram, &Histogram::barValue, this, [this](const QString &text) {
        form->lbl_Hist->setText(text.isEmpty() ? tr("Point at a bar for its count.") : text);
    });

    connect(form->tableMatrix, &ViewMatrixTable::cellEntered, this, &ViewMatrix::pickValue);
    connect(form->tableMatrix, &ViewMatrixTable::mouseLeave, this, &ViewMatrix::clearPickValue);

    form->tableMatrix->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form->tableMatrix, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        showExportMenu(form->tableMatrix, pos, tr("Export matrix as figure..."), &ViewMatrix::exportMatrixFigure);
    });
    form->graphicsView->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(form->graphicsView, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        showExportMenu(form->graphicsView, pos, tr("Export overview as figure..."),
                       &ViewMatrix::exportOverviewFigure);
    });

    // The table adopts both headers in place of its own, so they must be installed before the
    // settings below, which would otherwise go to the headers being replaced.
    form->tableMatrix->setHorizontalHeader(new VerticalHeaderView(Qt::Horizontal));
    form->tableMatrix->setVerticalHeader(new RowHeaderView());
    form->tableMatrix->horizontalHeader()->setSectionsClickable(false);
    form->tableMatrix->verticalHeader()->setSectionsClickable(false);
    form->tableMatrix->verticalHeader()->setHighlightSections(false);

    // In the table's place while the interval on show has no matrix.
    emptyNotice = new QLabel(this);
    emptyNotice->setObjectName(QStringLiteral("lbl_EmptyMatrix"));
    emptyNotice->setWordWrap(true);
    emptyNotice->setAlignment(Qt::AlignCenter);
    emptyNotice->setMinimumWidth(form->tableMatrix->minimumWidth());
    emptyNotice->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    emptyNotice->hide();
    form->verticalLayout_Table->insertWidget(0, emptyNotice);

    legendNote = new QLabel(form->widget);
    legendNote->setObjectName(QStringLiteral("lbl_LegendNote"));
    legendNote->setWordWrap(true);
    legendNote->setText(tr("Black: no value (NaN) or beyond \u00b11.25. Hatched grey: left out by the filter."));
    form->verticalLayout_Right->insertWidget(form->verticalLayout_Right->indexOf(form->groupbox_Legend) + 1,
                                            legendNote);

    // The overview's box follows the table as it scrolls or changes size.
    for (QScrollBar *bar : {form->tableMatrix->horizontalScrollBar(), form->tableMatrix->verticalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, &ViewMatrix::updateOverviewBox);
        connect(bar, &QScrollBar::rangeChanged, this, &ViewMatrix::updateOverviewBox);
    }

    clearMatrix();
    updateGeometry();
}

ViewMatrix::~ViewMatrix()
{
    // The table's scroll bars signal while QWidget deletes the children,
    // after this class's members (the form among them) are gone.
    for (QScrollBar *bar : {form->tableMatrix->horizontalScrollBar(), form->tableMatrix->verticalScrollBar()})
        disconnect(bar, nullptr, this, nullptr);
    overviewBox = nullptr;
}

// Only stored here: prepareConditions() reads the names together with the interval starts when it
// builds the list, so both have to be set before it runs.
void ViewMatrix::setConditionNames(const QStringList &names)
{
    conditionNames = names;
}

void ViewMatrix::setIntervalStarts(const QVector<int> &starts)
{
    intervalStarts = starts;
}

// These labels last until showSelection() finds a result and puts the selection's own labels in
// their place.
void ViewMatrix::setLabels(const QStringList &labels)
{
    nodeLabels = labels;
}

// Asked of the parent window on each use rather than kept in a member, so no pointer to a replaced
// result stays behind. Callers have to be ready for null.
ConnectivityObject *ViewMatrix::resultObject() const
{
    return resultOfWindow(parent());
}

// Builds one row per interval with a colour swatch, a caption and the start. Rows are added to the
// grid without emptying it first, so it expects an empty grid. Without condition names a single
// notice takes the place of the list.
void ViewMatrix::prepareConditions()
{
    QGridLayout *grid = form->gridLayout_Conditions;
    QWidget *contents = form->scrollAreaWidgetContents;

    if (conditionNames.isEmpty()) {
        auto *none = new QLabel(tr("No protocol loaded."), contents);
        none->setObjectName(QStringLiteral("lbl_NoProtocol"));
        grid->addWidget(none, 0, 0);
        return;
    }

    // The distinct names keep the order of their first appearance, and a name's position picks its
    // colour, so repeats of a condition look alike. With Rest, Task, Rest the list is Rest, Task,
    // and the third row again gets colour 0 of 2.
    QStringList distinct;
    for (const QString &name : qAsConst(conditionNames)) {
        if (!distinct.contains(name))
            distinct.append(name);
    }

    const core::IntervalTable intervals = intervalsOf(resultObject());
    const QVector<int> flags = intervals.singleVolumeFlags();
    // Numbered as every view numbers them, when the table is the list's.
    const bool numbered = intervals.size() == conditionNames.size();

    for (int i = 0; i < conditionNames.size(); ++i) {
        const QString &name = conditionNames.at(i);
        const QColor colour = conditionColor(distinct.indexOf(name), distinct.size());
        const bool trigger = i < flags.size() && flags.at(i) != 0;

        auto *swatch = new MyLabel(contents);
        swatch->setObjectName(QStringLiteral("lbl_ConditionColor_%1").arg(i));
        swatch->setProperty("row", i);
        swatch->setStyleSheet(rgbArguments(QStringLiteral("background-color: rgb(%1, %2, %3);"), colour));
        swatch->setMaximumWidth(40);
        grid->addWidget(swatch, i, 0, Qt::AlignVCenter);

        auto *caption = new MyLabel(contents);
        caption->setObjectName(QStringLiteral("lbl_ConditionName_%1").arg(i));
        // The row property is how browseMatrix() learns which interval was clicked and how
        // markCurrentInterval() recognises the current one; intervalCaptions() finds the caption
        // by its object name. Changing either string here means changing it there too.
        caption->setProperty("row", i);
        caption->setText(numbered ? intervals.numberedLabel(i) : trigger ? tr("Trigger: %1").arg(name) : name);
        grid->addWidget(caption, i, 1, Qt::AlignLeft | Qt::AlignVCenter);

        auto *start = new QLabel(contents);
        start->setObjectName(QStringLiteral("lbl_ConditionStart_%1").arg(i));
        // With fewer starts than names the remaining fields stay blank.
        if (i < intervalStarts.size())
            start->setText(QString::number(intervalStarts.at(i)));
        start->setToolTip(tr("in TR"));
        start->setMaximumWidth(40);
        grid->addWidget(start, i, 2, Qt::AlignRight | Qt::AlignVCenter);

        // A trigger too: the browser then says why it has no matrix.
        connect(swatch, &MyLabel::clicked, this, &ViewMatrix::browseMatrix);
        connect(caption, &MyLabel::clicked, this, &ViewMatrix::browseMatrix);
    }
    markCurrentInterval();
}

// Looks the captions up by object name, in row order, instead of keeping pointers to them. Before
// prepareConditions() has built the rows the list is empty.
QList<QLabel *> ViewMatrix::intervalCaptions() const
{
    QList<QLabel *> captions;
    for (int i = 0; i < conditionNames.size(); ++i)
        if (auto *caption = findChild<QLabel *>(QStringLiteral("lbl_ConditionName_%1").arg(i)))
            captions.append(caption);
    return captions;
}

// Visits all captions, not just the new one, so that the previous interval loses its highlight in
// the same pass. Both style sheets use the same padding, which keeps a caption's text in place
// when its mark changes.
void ViewMatrix::markCurrentInterval()
{
    QLabel *current = nullptr;
    for (QLabel *caption : intervalCaptions()) {
        const bool shown = caption->property("row").toInt() == currentInterval;
        caption->setProperty("current", shown);
        QFont font = caption->font();
        font.setBold(shown);
        caption->setFont(font);
        caption->setStyleSheet(shown ? QStringLiteral("background-color: palette(highlight); color: "
                                                      "palette(highlighted-text); padding: 1px 3px;")
                                     : QStringLiteral("padding: 1px 3px;"));
        if (shown)
            current = caption;
    }
    if (current)
        form->scrollArea->ensureWidgetVisible(current);
}

// Takes the range over all matrices of the selection rather than the one on show, so that the
// legend and the histogram's axis stay put while the user moves from interval to interval.
void ViewMatrix::computeValueRange()
{
    const ConnectivityObject *result = resultObject();
    const QVector<Eigen::MatrixXf> none;
    const QVector<Eigen::MatrixXf> &matrices = result ? result->selection().matrices() : none;

    // The first matrix serves until showSelection() picks one; fitToScreen() takes the node count
    // from it and updateHistogram() its values.
    matrix = matrices.isEmpty() ? Eigen::MatrixXf() : matrices.first();

    // Only numbers count: a NaN (a constant seed's correlation) would leave
    // the range undefined. Without any number the range stays 0 to 0.
    bool any = false;
    double lowest = 0.0;
    double highest = 0.0;
    for (const Eigen::MatrixXf &m : matrices) {
        for (Eigen::Index k = 0; k < m.size(); ++k) {
            const double v = m.data()[k];
            if (std::isnan(v))
                continue;
            // The first number found sets both ends. Starting from the initial 0 instead would
            // stretch a range of 0.2 to 0.7 down to 0.
            lowest = any ? std::min(lowest, v) : v;
            highest = any ? std::max(highest, v) : v;
            any = true;
        }
    }
    minValue = lowest;
    maxValue = highest;
    anyValue = any;
}

// Shapes the table and computes one cell per element, row after row: element (r, c) lies at r *
// columns + c, so with 90 columns element (2, 5) is cell 185. cellAt(), applyCellColors() and
// drawOverview() count on this order.
void ViewMatrix::fillTable()
{
    ViewMatrixTable *table = form->tableMatrix;
    const int rows = int(matrix.rows());
    const int columns = int(matrix.cols());

    const QString headerSheet = QStringLiteral("QHeaderView { font-family: arial; font-size: 10px;}");
    for (QHeaderView *header : {table->horizontalHeader(), table->verticalHeader()}) {
        // The style's minimum assumes unturned labels (a wide character plus
        // margins) and would widen the smallest squares.
        header->setMinimumSectionSize(ViewMatrixTable::minimumCellSize);
        header->setSectionResizeMode(QHeaderView::Fixed);
        // Setting a style sheet restyles the header even when it is unchanged.
        if (header->styleSheet() != headerSheet)
            header->setStyleSheet(headerSheet);
        header->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
    table->setShape(rows, columns, nodeLabels);

    cellRows = rows;
    cellColumns = columns;
    cells.resize(rows * columns);
    // showSelection() leaves unfilteredMatrix empty when no filter is on, so equal dimensions tell
    // that there are earlier values to compare with.
    const bool filtered = unfilteredMatrix.rows() == rows && unfilteredMatrix.cols() == columns;
    const QRgb left = ViewMatrixTable::filteredOutColour().rgb();
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            MatrixCell &cell = cells[r * columns + c];
            cell.value = matrix(r, c);
            // The filter sets what it leaves out to 0; a 0 it found stays one.
            const float before = filtered ? unfilteredMatrix(r, c) : float(cell.value);
            // An element counts as left out if it is off the diagonal, is 0 now and was a number
            // other than 0 before: 0.3 turned into 0 gets the grey. One that was 0 already keeps
            // the map's colour for 0, rgb(128, 255, 128), and a former NaN is not marked either.
            cell.filteredOut = filtered && r != c && cell.value == 0.0 && before != 0.0f && !std::isnan(before);
            cell.unfiltered = before;
            cell.colour = cell.filteredOut ? left : rgbForValue(cell.value);
        }
    }
}

// Splits the cells into parallel arrays in the same row-by-row order, which the table takes as a
// whole. The table must already have the shape fillTable() gave it for this matrix.
void ViewMatrix::applyCellColors()
{
    QVector<QRgb> colours(cells.size());
    QVector<float> values(cells.size()), before(cells.size());
    QVector<bool> out(cells.size());
    for (int k = 0; k < cells.size(); ++k) {
        colours[k] = cells.at(k).colour;
        values[k] = float(cells.at(k).value);
        before[k] = cells.at(k).unfiltered;
        out[k] = cells.at(k).filteredOut;
    }
    form->tableMatrix->setColours(colours);
    form->tableMatrix->setValues(values, before, out);
}

// Drops the cells but leaves the matrix itself alone. With both counts at 0, cellAt() answers null
// for any position and the export menu's action is disabled.
void ViewMatrix::clearMatrix()
{
    form->tableMatrix->clearColours();
    cells.clear();
    cellRows = 0;
    cellColumns = 0;
}

// Row and column are checked separately because a column past the end would still give a valid
// index in the next row: in a 3 by 3 matrix (0, 3) would land on cell 3, which is element (1, 0).
// The pointer holds only until the cells are refilled or cleared.
const MatrixCell *ViewMatrix::cellAt(int row, int column) const
{
    if (row < 0 || column < 0 || row >= cellRows || column >= cellColumns)
        return nullptr;
    return &cells.at(row * cellColumns + column);
}

void ViewMatrix::drawOverview()
{
    QGraphicsView *view = form->graphicsView;
    // The two counts are named for the picture, not for the matrix: matrix rows run along its
    // width. In the loop below, rows is therefore the matrix's column count, which makes i * rows
    // + j the cell of element (i, j).
    const int columns = int(matrix.rows());
    const int rows = int(matrix.cols());
    // Column i, row j of the picture holds element (i, j); for the symmetric
    // connectivity matrices the element there holds the same value.
    // The table's colours serve when they are those of this matrix.
    const bool coloured = cellRows == columns && cellColumns == rows && cells.size() == rows * columns;
    QImage picture(columns, rows, QImage::Format_RGB32);
    for (int j = 0; j < rows; ++j) {
        // In Format_RGB32 each pixel is one QRgb, so a scan line can be filled as an array of
        // them.
        auto *line = reinterpret_cast<QRgb *>(picture.scanLine(j));
        for (int i = 0; i < columns; ++i)
            line[i] = coloured ? cells.at(i * rows + j).colour : rgbForValue(matrix(i, j));
    }

    QGraphicsScene *scene = view->scene();
    if (!scene) {
        scene = new QGraphicsScene(this);
        scene->setItemIndexMethod(QGraphicsScene::NoIndex);
        view->setScene(scene);
    }
    // Clearing the scene deletes the old box along with the picture, so the pointer has to be
    // reset at once; updateOverviewBox() may be called by a scroll bar at any time and takes null
    // to mean there is no box.
    scene->clear();
    overviewBox = nullptr;
    // An empty matrix ends here with an empty scene; going on would divide by a side of 0.
    if (columns == 0 || rows == 0)
        return;
    auto *item = new MatrixOverviewItem(picture, form->tableMatrix);
    // Squares stay sharp when enlarged; beyond one pixel per element the
    // picture is averaged down.
    const int side = std::max(columns, rows);
    item->setTransformationMode(side > overviewSide ? Qt::SmoothTransformation : Qt::FastTransformation);
    scene->addItem(item);
    const QRectF area(0, 0, columns, rows);
    scene->setSceneRect(area);
    view->setSceneRect(area);
    // The scene has one unit per element and the longer side fills the square: 90 nodes give about
    // 3.1 pixels per element, 400 nodes give 0.7, which is where the smooth averaging is needed.
    const double scale = double(overviewSide) / side;
    view->setTransform(QTransform::fromScale(scale, scale));
    overviewBox = new QGraphicsRectItem();
    // Two screen pixels wide however the picture is scaled, dark with a light
    // rim, so that it shows on any colour.
    QPen pen(QColor(20, 20, 20), 2);
    pen.setCosmetic(true);
    overviewBox->setPen(pen);
    overviewBox->setBrush(Qt::NoBrush);
    overviewBox->setZValue(1);
    scene->addItem(overviewBox);
    updateOverviewBox();
    view->show();
}

// Finds the table cells at the corners of the viewport and frames the same elements in the
// picture. Both end cells are counted: columns 10 to 29 make a box 20 wide starting at x = 10.
void ViewMatrix::updateOverviewBox()
{
    if (!overviewBox)
        return;
    const ViewMatrixTable *table = form->tableMatrix;
    const int rows = table->rowCount(), columns = table->columnCount();
    if (rows == 0 || columns == 0) {
        overviewBox->hide();
        return;
    }
    const QSize area = table->viewport()->size();
    // columnAt() and rowAt() return -1 where there is no section. At the far edge this means that
    // the matrix ends inside the view, so the last index is used.
    const auto last = [](int found, int count) { return found < 0 ? count - 1 : found; };
    const int firstColumn = std::max(0, table->columnAt(0));
    const int lastColumn = last(table->columnAt(area.width() - 1), columns);
    const int firstRow = std::max(0, table->rowAt(0));
    const int lastRow = last(table->rowAt(area.height() - 1), rows);
    // The picture holds element (i, j) at x = i, y = j, which for the
    // symmetric matrices is table row j, column i: x runs along the columns.
    overviewBox->setRect(QRectF(firstColumn, firstRow, lastColumn - firstColumn + 1, lastRow - firstRow + 1));
    // Around the whole matrix the box says nothing.
    overviewBox->setVisible(firstColumn > 0 || firstRow > 0 || lastColumn < columns - 1 || lastRow < rows - 1);
}

// Needs the results of computeValueRange() and adds its widgets to the layout without removing
// earlier ones, so it expects an empty layout.
void ViewMatrix::drawLegend()
{
    QGroupBox *group = form->groupbox_Legend;
    QHBoxLayout *layout = form->horizontalLayout_Legend;
    group->setStyleSheet(QStringLiteral("border: 0px;"));
    if (!anyValue) {
        // A scale from 0 to 0 would name values that are not there.
        auto *none = new QLabel(tr("No values: every matrix of this result is empty (NaN)."), group);
        none->setObjectName(QStringLiteral("lbl_LegendEmpty"));
        none->setWordWrap(true);
        layout->addWidget(none);
        return;
    }

    // The swatches run from the maximum down to the minimum, both ends
    // included, each end labelled beside its swatch in the dialog's font.
    auto endLabel = [group](int index, double value) {
        auto *text = new QLabel(group);
        text->setObjectName(QStringLiteral("lbl_LegendText_%1").arg(index));
        // Adding 0 turns -0 into 0.
        text->setText(QString::number(value + 0.0, 'g', 3));
        text->setContentsMargins(4, 0, 4, 0);
        return text;
    };
    // Ten swatches have nine gaps between them: a range of -0.8 to 1 gives a step of 0.2 and
    // swatches at 1, 0.8, 0.6 and so on.
    const double step = (maxValue - minValue) / (legendSteps - 1);
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
    layout->addWidget(endLabel(0, maxValue));
    for (int i = 0; i < legendSteps; ++i) {
        // The last swatch takes the minimum itself, so that rounding in the steps cannot set it
        // apart from the label next to it.
        const double v = i == legendSteps - 1 ? minValue : maxValue - i * step;
        auto *swatch = new QLabel(group);
        swatch->setObjectName(QStringLiteral("lbl_LegendColor_%1").arg(i));
        swatch->setFixedSize(15, 15);
        swatch->setStyleSheet(rgbArguments(QStringLiteral("background: rgb(%1, %2, %3);"), colorForValue(v)));
        layout->addWidget(swatch);
    }
    layout->addWidget(endLabel(legendSteps - 1, minValue));
    layout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));
}

// The menu lives on the stack, which works because exec() returns only after it has closed.
// Without cells, as for an empty or too large matrix, the entry is shown but disabled.
void ViewMatrix::showExportMenu(QWidget *origin, const QPoint &pos, const QString &text, void (ViewMatrix::*slot)())
{
    QMenu menu(QString(), this);
    menu.setObjectName(QStringLiteral("matrixExportMenu"));
    QAction *action = menu.addAction(text);
    action->setEnabled(cellRows > 0 && cellColumns > 0);
    connect(action, &QAction::triggered, this, slot);
    menu.exec(origin->mapToGlobal(pos));
}

// Collects what both exported figures have in common: the title, a colour bar over the range of
// all intervals, and the notes on special colours.
figureexport::Frame ViewMatrix::figureFrame() const
{
    figureexport::Frame frame;
    frame.title = shownTitle();
    frame.colourBar = true;
    frame.low = minValue;
    frame.high = maxValue;
    frame.colourAt = [](double value) { return colorForValue(value); };
    frame.barLabel = tr("value (the colour map of every interval and subject)");
    bool missing = false, left = false;
    // Each note is added only if its case occurs in the cells on show. The limit of 1.25 follows
    // from the colour map: red is the last channel to fade, it is taken at x - 0.5 and reaches 0
    // at 0.75, hence at x = 1.25.
    for (const MatrixCell &cell : cells) {
        missing = missing || std::isnan(cell.value) || std::abs(cell.value) > 1.25;
        left = left || cell.filteredOut;
    }
    if (missing)
        frame.notes.append(tr("Black: no value (NaN) or beyond \u00b11.25."));
    if (left)
        frame.notes.append(tr("Hatched grey: left out by the filter."));
    return frame;
}

// The size asked for and the painting use the same frame and content size, so the figure fits the
// area reserved for it. The callback holds copies of both and reaches the table through its
// pointer.
void ViewMatrix::exportMatrixFigure()
{
    const ViewMatrixTable *table = form->tableMatrix;
    const figureexport::Frame frame = figureFrame();
    const QSizeF content = table->figureSize();
    figureexport::exportInteractively(
        this, figureexport::framedSize(frame, content),
        [table, frame, content](QPainter &painter, const QRectF &target) {
            figureexport::paintFramed(painter, target, frame, content,
                                      [table](QPainter &p, const QRectF &r) { table->paintFigure(p, r); });
        },
        frame.title);
}

void ViewMatrix::exportOverviewFigure()
{
    QGraphicsScene *scene = form->graphicsView->scene();
    if (!scene)
        return;
    const QRectF area = scene->sceneRect();
    // Brings the longer side to the overview's size on screen. It relies on the scene rectangle
    // that drawOverview() set, since a side of 0 would spoil the division.
    const double scale = double(overviewSide) / std::max(area.width(), area.height());
    const figureexport::Frame frame = figureFrame();
    const QSizeF content = area.size() * scale;
    // The picture without the box, which belongs to the window, not to the figure.
    QGraphicsRectItem *box = overviewBox;
    figureexport::exportInteractively(
        this, figureexport::framedSize(frame, content),
        [scene, area, frame, content, box](QPainter &painter, const QRectF &target) {
            // The box's visibility is noted and put back after painting, so that a box hidden
            // because the whole matrix is in view does not turn up afterwards.
            const bool shown = box && box->isVisible();
            if (box)
                box->hide();
            figureexport::paintFramed(painter, target, frame, content, [scene, area](QPainter &p, const QRectF &r) {
                scene->render(&p, r, area);
            });
            if (box)
                box->setVisible(shown);
        },
        frame.title);
}

// Serves the swatches and captions of all rows; the sender's row property tells them apart. Called
// directly, without a sender, it does nothing.
void ViewMatrix::browseMatrix()
{
    const QObject *source = sender();
    const QVariant rowProperty = source ? source->property("row") : QVariant();
    if (!rowProperty.isValid())
        return;
    const int row = rowProperty.toInt();

    const ConnectivityObject *result = resultObject();
    // A row beyond the matrices (a protocol longer than the result) has none to show.
    if (!result || row < 0 || row >= result->selection().matrices().size())
        return;
    // Stored only after the checks, so a click on a row without a matrix leaves the current
    // display and its mark as they are.
    currentInterval = row;
    showSelection();
}

// Cells and overview are cleared before anything else, so that none of the early returns below
// leaves those of the previous interval behind.
void ViewMatrix::showSelection()
{
    const ConnectivityObject *result = resultObject();
    clearMatrix();
    if (QGraphicsScene *scene = form->graphicsView->scene())
        scene->clear();
    overviewBox = nullptr;
    if (!result)
        return;

    const core::ResultSelection &selection = result->selection();
    matrix = selection.selectedMatrix(currentInterval, selection.isFiltered());
    // Kept empty without a filter: fillTable() and emptyMatrixReason() both read its size as the
    // sign that a filter is on.
    unfilteredMatrix = selection.isFiltered() ? selection.selectedMatrix(currentInterval, false) : Eigen::MatrixXf();
    nodeLabels = selection.selectedLabels(seedLabels(result));
    setWindowTitle(tr("Browse Connectivity Map: %1").arg(shownTitle()));
    markCurrentInterval();
    updateHistogram();

    const QString empty = emptyMatrixReason();
    emptyNotice->setVisible(!empty.isEmpty());
    form->tableMatrix->setVisible(empty.isEmpty());
    if (!empty.isEmpty()) {
        emptyNotice->setText(empty);
        form->tableMatrix->setShape(0, 0, {});
        form->lbl_Value->clear();
        return;
    }

    // This return skips the overview as well as the table; the title, the interval mark and the
    // histogram have already been updated for the new matrix.
    if (matrix.rows() > maxTableNodes) {
        // One table item per element would hold the window for seconds.
        form->tableMatrix->setShape(0, 0, {});
        form->lbl_Value->setText(tr("%1 nodes are more than the browser shows at once (%2); leave nodes out "
                                    "on the Nodes tab to see a part of them.")
                                     .arg(matrix.rows())
                                     .arg(maxTableNodes));
        return;
    }
    // The order matters: the table gets its colours from the cells, and so does the overview.
    // Without matching cells drawOverview() would colour by value alone and lose the grey of what
    // the filter left out.
    fillTable();
    applyCellColors();
    drawOverview();
}

// Puts together the result's caption, the interval and, in brackets, the selection's description
// if it has one. The interval is named only for results with a protocol or segments and an index
// inside the interval table; otherwise the title says whole run. Window title and figures both use
// it.
QString ViewMatrix::shownTitle() const
{
    const ConnectivityObject *result = resultObject();
    if (!result)
        return QString();
    const core::IntervalTable intervals = intervalsOf(result);
    const bool perSegment = usesProtocol(result) || !result->segments().isEmpty();
    QString title = resultCaption(result) + QStringLiteral(", ")
                    + (perSegment && currentInterval < intervals.size() ? intervals.numberedLabel(currentInterval)
                                                                         : tr("whole run"));
    const QString note = result->selection().description();
    if (!note.isEmpty())
        title += QStringLiteral(" (%1)").arg(note);
    return title;
}

// An empty string means there is a matrix to show; showSelection() uses the answer to choose
// between the table and the notice. The values are judged as they were before the filter, whose
// zeros could otherwise pass for numbers.
QString ViewMatrix::emptyMatrixReason() const
{
    const ConnectivityObject *result = resultObject();
    const Eigen::MatrixXf &values = unfilteredMatrix.size() > 0 ? unfilteredMatrix : matrix;
    if (!result || !core::leftEmpty(values))
        return QString();
    const core::IntervalTable intervals = intervalsOf(result);
    const bool perSegment = usesProtocol(result) || !result->segments().isEmpty();
    const QString which = perSegment && currentInterval < intervals.size()
                              ? tr("interval %1").arg(intervals.numberedLabel(currentInterval))
                              : tr("the whole run");
    // A refusal recorded for this interval supplies the volumes, the seeds and the cause. If none
    // matches, the general sentence after the loop is used.
    for (const estimators::EmptySegment &segment : result->origin().emptySegments) {
        if (segment.index != currentInterval)
            continue;
        return tr("No matrix for %1: the measure was refused for its %2 and %3 seeds (%4). Every value is "
                  "missing (NaN), which the colour map would show in black.")
            .arg(which)
            .arg(segment.volumes == 1 ? tr("1 volume") : tr("%1 volumes").arg(segment.volumes))
            .arg(segment.seeds)
            .arg(estimators::refusalReason(segment.refusal));
    }
    return tr("No matrix for %1: every value is missing (NaN), as when an interval has too few volumes for "
              "the measure. The colour map would show it in black.")
        .arg(which);
}

void ViewMatrix::fitToScreen()
{
    QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect free = screen->availableGeometry();
    // The table's squares at a comfortable size, with the two side columns
    // and the headers (a label's room) beside them.
    const int n = int(std::max(matrix.rows(), Eigen::Index(1)));
    const int labels = 120;
    const int sides = form->widget_Conditions->width() + form->widget->width() + 40;
    // This local is a width in pixels and hides the member of the same name. It does not go below
    // 600, so a matrix of a few nodes still gets a usable window.
    const int cells = std::max(600, n * ViewMatrixTable::minimumCellSize);
    QSize wanted(sides + labels + cells, labels + cells + 60);
    // The wanted size is first cut to nine tenths of the free screen, then raised to the dialog's
    // minimum, which is capped at the same limit so that it cannot push the window past it. A free
    // area of 1920 by 1080 allows at most 1728 by 972.
    const QSize most(free.width() * 9 / 10, free.height() * 9 / 10);
    wanted = wanted.boundedTo(most).expandedTo(QSize(std::min(most.width(), minimumSizeHint().width()),
                                                     std::min(most.height(), minimumHeight())));
    resize(wanted);
}

void ViewMatrix::setDisplayRange(double low, double high)
{
    displayLow = low;
    displayHigh = high;
    // The counts stay; only the marks move with the range.
    updateHistogramMarks();
}

// Counts the matrix on show, after the filter, over the range of all intervals, so that the bars
// of two intervals can be compared. Has to run again whenever the matrix, the range or the bin
// count changes.
void ViewMatrix::updateHistogram()
{
    const core::ValueHistogram h =
        core::histogramOfUpperTriangle(matrix, form->sbox_HistBins->value(), minValue, maxValue);
    // Bars over a made-up range would count values that are not there.
    form->histogram->setVisible(h.total > 0);
    // The hint returns only if the label still holds the message about missing values; any other
    // text, such as a bar's read-out, is left alone.
    if (h.total == 0)
        form->lbl_Hist->setText(tr("No values to count: all are NaN."));
    else if (form->lbl_Hist->text() == tr("No values to count: all are NaN."))
        form->lbl_Hist->setText(tr("Point at a bar for its count."));
    form->histogram->setHistogram(h, form->cbox_HistNormalize->isChecked());
    updateHistogramMarks();
}

// Rebuilds the whole list of marks: blue for the two ends of the display range, red for the
// filter's bounds and for the weakest connection its percentage keeps.
void ViewMatrix::updateHistogramMarks()
{
    const ConnectivityObject *result = resultObject();
    QVector<Histogram::Mark> marks{{displayLow, QColor(40, 90, 200), tr("display range")},
                                   {displayHigh, QColor(40, 90, 200), tr("display range")}};
    const core::ConnectionFilter filter = result ? result->selection().filter() : core::ConnectionFilter();
    if (filter.withinRange) {
        marks.append({filter.lowBound, QColor(200, 40, 40), tr("filter")});
        marks.append({filter.upperBound, QColor(200, 40, 40), tr("filter")});
    }
    if (filter.strongest && result) {
        // The weakest connection the percentage keeps.
        const Eigen::MatrixXf kept = result->selection().selectedMatrix(currentInterval, true);
        // Infinity means nothing found yet: if no kept value is above 0, it stays and no mark is
        // added. With 0.42, 0.31 and zeros kept, the mark goes to 0.31.
        float weakest = std::numeric_limits<float>::infinity();
        // Runs over the elements above the diagonal, so each pair of nodes is seen once: six for 4
        // nodes. A NaN fails the comparison and is passed over.
        for (Eigen::Index j = 1; j < kept.cols(); ++j)
            for (Eigen::Index i = 0; i < j; ++i)
                if (kept(i, j) > 0.0f)
                    weakest = std::min(weakest, kept(i, j));
        if (std::isfinite(weakest))
            marks.append({weakest, QColor(200, 40, 40), tr("strongest %1 %").arg(filter.percent)});
    }
    form->histogram->setMarks(marks);
}

// The table's cellEntered signal sends the row first, so x is the row and y the column. The swatch
// takes the cell's stored colour, which for a filtered-out element is the grey, while the text
// gives the value after the filter.
void ViewMatrix::pickValue(int x, int y)
{
    const MatrixCell *cell = cellAt(x, y);
    if (!cell)
        return;
    form->lbl_Color->setStyleSheet(
        rgbArguments(QStringLiteral("background: rgb(%1, %2, %3);"), QColor::fromRgb(cell->colour)));
    form->lbl_Value->setText(QString::number(cell->value, 'g', 6));
}

// Runs when the pointer leaves the table, so that the read-out does not go on naming a cell that
// is no longer pointed at.
void ViewMatrix::clearPickValue()
{
    form->lbl_Color->setStyleSheet(QString());
    form->lbl_Value->setText(QString());
}
