/*
 * Draws one connectivity matrix as a circular graph in a scene that matches the viewport pixel for
 * pixel. A plot call clears the old picture, computes node angles and positions, builds labels and
 * ranked edges, and hands them to items for edges, markers and labels that live as long as the
 * widget. Positions stay in plot coordinates; relayout derives the mapping to the scene, so
 * resizing or a new marker size moves things without rebuilding edges. Hover signals come back
 * from the edges item and the labels and change only highlighting and the value box.
 */
#include "views/circular/circularplotwidget.h"

#include "views/circular/circularedge.h"
#include "views/circular/edgesitem.h"
#include "views/circular/labelsitem.h"
#include "views/circular/nodesitem.h"
#include "views/matrix/colormap.h"
#include "widgets/mygraphicssimpletextitem.h"

#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace {

// Edges bow towards this point, a little above the circle's centre.
constexpr double BowX = 320.0;
constexpr double BowY = 330.0;

// Drawing order from bottom to top.
enum Layer { EdgesLayer, NodesLayer, LabelsLayer, TextLayer };

// Reads the "mst" entry of the slice info as integers: a vector of ints or
// anything that converts to a list of numbers.
QVector<int> mstEntries(const QVariant &entry)
{
    // An absent entry gives an empty list, which plot() takes as "no tree".
    if (!entry.isValid())
        return {};
    if (entry.canConvert<QVector<int>>())
        return entry.value<QVector<int>>();
    QVector<int> out;
    if (entry.canConvert<QVariantList>()) {
        const QVariantList list = entry.toList();
        for (const QVariant &v : list) {
            bool ok = false;
            const int i = v.toInt(&ok);
            // One entry that is no number voids the whole list: an entry's place says which node
            // pair it belongs to, so skipping one would shift all that follow.
            if (!ok)
                return {};
            out.append(i);
        }
    }
    return out;
}

} // namespace

CircularPlotWidget::CircularPlotWidget(QWidget *parent)
    : QGraphicsView(parent)
{
    graphicsScene = new QGraphicsScene(this);
    graphicsScene->setBackgroundBrush(Qt::white);
    setScene(graphicsScene);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::NoDrag);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    // Keeps scene point (0, 0) at the viewport's top left corner, so that scene units and widget
    // pixels agree once relayout has set the scene rect.
    setAlignment(Qt::AlignLeft | Qt::AlignTop);

    edgesItem = new EdgesItem();
    edgesItem->setZValue(EdgesLayer);
    graphicsScene->addItem(edgesItem);
    connect(edgesItem, &EdgesItem::hovered, this, &CircularPlotWidget::highlightEdge);

    markers = new NodesItem();
    markers->setZValue(NodesLayer);
    markers->setMarkerSize(nodeSize);
    graphicsScene->addItem(markers);

    labelsPainter = new LabelsItem();
    labelsPainter->setZValue(LabelsLayer);
    graphicsScene->addItem(labelsPainter);

    // Dark text on a white box with a rim reads over any edge colour.
    valueFrame = new QGraphicsRectItem();
    valueFrame->setPen(QPen(QColor(60, 60, 60), 1));
    valueFrame->setBrush(QColor(255, 255, 255, 235));
    valueFrame->setZValue(TextLayer);
    valueFrame->hide();
    graphicsScene->addItem(valueFrame);
    // As a child of the frame, the text moves, hides and is deleted with it, and its position is
    // relative to the frame's corner.
    valueText = new QGraphicsSimpleTextItem(valueFrame);
    QFont valueFont(QStringLiteral("Arial"), 10);
    valueFont.setWeight(75);
    valueText->setFont(valueFont);
    valueText->setBrush(QColor(20, 20, 20));

    setMouseTracking(true);
    // Gives the items a valid mapping before the first plot; there are no labels or angles yet.
    relayout();
}

CircularPlotWidget::~CircularPlotWidget() = default;

// Only stores the names. Label items get their text when a plot creates them, so call this before
// plot(); the value box reads the names at each hover.
void CircularPlotWidget::setLabels(const QStringList &nodeNames)
{
    names = nodeNames;
}

// A node beyond the list of names shows its zero-based index: with 3 names, node 5 reads "5". The
// node must not be negative.
QString CircularPlotWidget::labelText(int node) const
{
    return node < names.size() ? names.at(node) : QString::number(node);
}

QVector<const CircularEdge *> CircularPlotWidget::edges() const
{
    QVector<const CircularEdge *> list;
    list.reserve(int(edgesItem->edges().size()));
    for (const CircularEdge &edge : edgesItem->edges())
        list.append(&edge);
    return list;
}

QPointF CircularPlotWidget::toScene(QPointF plotPoint) const
{
    return layout.mapping.toScene(plotPoint);
}

void CircularPlotWidget::plot(const Eigen::MatrixXf &slice, int type, const QVariant &info)
{
    // Reset first, so that a slice without a usable tree is not marked with the tree of the slice
    // before it.
    mstValid = false;
    sliceType = type;
    const QVariantHash sliceInfo = info.toHash();

    // Every non-zero type takes the caption branch. It locks the mutex itself and returns before
    // drawConnectivity, which locks the same non-recursive mutex; holding it across that call
    // would deadlock.
    if (type != 0) {
        QMutexLocker lock(&mutex);
        clearPlot();
        if (!caption) {
            caption = new QGraphicsSimpleTextItem();
            caption->setZValue(TextLayer);
            graphicsScene->addItem(caption);
        }
        caption->setFont(QFont(QStringLiteral("Arial"), 14));
        caption->setText(QStringLiteral("Trigger \"%1\"").arg(sliceInfo.value(QStringLiteral("condition_str")).toString()));
        caption->setVisible(true);
        // Needed after every text change, because relayout centres the caption by its current
        // size.
        relayout();
        return;
    }

    if (caption)
        caption->hide();
    const QVector<int> entries = mstEntries(sliceInfo.value(QStringLiteral("mst")));
    const Eigen::Index n = slice.rows();
    // A tree of another size than the matrix cannot mark its edges.
    if (!entries.isEmpty() && entries.size() == n * n) {
        mstValid = true;
        // Eigen reads the list column by column: with n = 3, entry 5 becomes row 2, column 1. The
        // assignment copies, so the tree outlives the local list.
        mst = Eigen::Map<const Eigen::MatrixXi>(entries.constData(), n, n);
    }
    drawConnectivity(slice);
}

// The order matters: clearPlot resets the node count and positions, labels and edges are built
// from the new ones, and relayout comes last because it measures the finished labels. A matrix
// without rows leaves an empty plot.
void CircularPlotWidget::drawConnectivity(const Eigen::MatrixXf &slice)
{
    QMutexLocker lock(&mutex);
    clearPlot();
    matrix = slice;
    nodes = static_cast<unsigned>(matrix.rows());
    nodeAngles = circularplot::nodeAngles(int(nodes));
    nodePositions = circularplot::nodePositions(nodeAngles);
    markers->setPositions(nodePositions);
    createLabels();
    createEdges();
    edgesItem->setNodeCount(int(nodes));
    // Asked again for each plot, since the default number depends on the node count just set.
    edgesItem->setStrongest(strongestEdges());
    relayout();
}

void CircularPlotWidget::createLabels()
{
    if (sliceType == 1)
        return;
    for (int k = 0; k < int(nodes); ++k) {
        auto *item = new MyGraphicsSimpleTextItem();
        // Without the margin the bounding rect, from which relayout places the label, fits the
        // text closely.
        item->document()->setDocumentMargin(0);
        item->setZValue(LabelsLayer);
        item->setPlainText(labelText(k));
        // Ties the label to its node: relayout reads it for angle and visibility, hoveringLabel to
        // know which node to isolate.
        item->setProperty("index", k);
        item->setVisible(showLabels);
        graphicsScene->addItem(item);
        connect(item, &MyGraphicsSimpleTextItem::hovering, this, &CircularPlotWidget::hoveringLabel);
        labels.append(item);
    }
}

// Builds the edges from the entries above the diagonal, sorts them into drawing order, then ranks
// them by strength. The entries below the diagonal are not read, so an asymmetric matrix shows
// only its upper half.
void CircularPlotWidget::createEdges()
{
    const int n = static_cast<int>(nodes);
    const int columns = static_cast<int>(matrix.cols());
    const EdgeStyle *style = edgesItem->style();
    std::vector<CircularEdge> created;
    // Room for every pair, so that the list does not grow while filling: 4 nodes give 4 * 3 / 2 =
    // 6.
    created.reserve(size_t(std::max(0, n * (n - 1) / 2)));
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n && j < columns; ++j) {
            const double v = static_cast<double>(matrix(i, j));
            // Zero means no edge. NaN compares unequal to zero and therefore still gets one.
            if (v == 0.0)
                continue;
            const bool onTree = mstValid && mst(i, j) != 0;
            const QPointF from = nodePositions.at(j);
            const QPointF to = nodePositions.at(i);
            const QPointF mid = (from + to) * 0.5;
            // Halfway from the chord's midpoint to the bow point: a midpoint of (100, 200) gives
            // (210, 265). The drawn curve passes through this point.
            const QPointF middle(mid.x() + (BowX - mid.x()) * 0.5, mid.y() + (BowY - mid.y()) * 0.5);
            created.emplace_back(style, v, j, i, onTree, colorForValue(v), from, middle, to);
        }
    }
    // Ascending values, NaN last: a strict weak ordering even with NaN present.
    std::stable_sort(created.begin(), created.end(), [](const CircularEdge &a, const CircularEdge &b) {
        const double va = a.value(), vb = b.value();
        if (std::isnan(va))
            return false;
        return std::isnan(vb) || va < vb;
    });
    // Strength ranks of the ordinary edges by |value|, NaN last, ties in
    // drawing order; the tree is drawn whole and takes no place.
    std::vector<int> byStrength;
    // Holds positions in the sorted list, so this must come after the first sort.
    for (size_t k = 0; k < created.size(); ++k)
        if (!created[k].isOnTree())
            byStrength.push_back(int(k));
    std::stable_sort(byStrength.begin(), byStrength.end(), [&created](int a, int b) {
        const double va = std::abs(created[size_t(a)].value()), vb = std::abs(created[size_t(b)].value());
        if (std::isnan(va))
            return false;
        return std::isnan(vb) || va > vb;
    });
    // Rank 0 is the strongest. Values -0.8, 0.1 and 0.5, in that drawing order, get ranks 0, 2 and
    // 1.
    for (size_t k = 0; k < byStrength.size(); ++k)
        created[size_t(byStrength[k])].setRank(int(k));
    edgesItem->setEdges(std::move(created));
}

void CircularPlotWidget::deleteLabels()
{
    // The painter lets go of the labels before they are deleted. Deleting an item also takes it
    // out of the scene.
    labelsPainter->setLabels({});
    for (MyGraphicsSimpleTextItem *item : qAsConst(labels))
        delete item;
    labels.clear();
}

// Empties the plot but leaves the caption, the settings and the last mapping alone. Both callers
// hold the mutex and call relayout afterwards.
void CircularPlotWidget::clearPlot()
{
    deleteLabels();
    edgesItem->setEdges({});
    markers->setPositions({});
    nodes = 0;
    nodePositions.clear();
    nodeAngles.clear();
    valueFrame->hide();
}

// Fits circle, markers and labels to the viewport. It must run after anything that changes the
// label texts, the angles, the marker size or the label visibility, as the layout is computed from
// all of them.
void CircularPlotWidget::relayout()
{
    QStringList texts;
    for (const MyGraphicsSimpleTextItem *item : qAsConst(labels))
        texts.append(item->toPlainText());
    const QSizeF view = viewport()->size();
    graphicsScene->setSceneRect(QRectF(QPointF(0, 0), view));
    layout = circularplot::fitLayout(view, texts, nodeAngles, labelFont, nodeSize, showLabels);
    edgesItem->setMapping(layout.mapping);
    markers->setMapping(layout.mapping);
    for (MyGraphicsSimpleTextItem *item : qAsConst(labels)) {
        // The font has to be set before the bounding rect is read below, or the transform would
        // use the old size.
        if (item->font() != layout.labelFont)
            item->setFont(layout.labelFont);
        const int k = item->property("index").toInt();
        // With a step of 3, the labels of nodes 0, 3, 6 and so on are shown.
        item->setVisible(showLabels && k % layout.labelStep == 0);
        item->setTransform(circularplot::labelTransform(layout, nodeAngles.value(k), item->boundingRect().size()));
    }
    labelsPainter->setLabels(labels);
    // An item's position is its origin, so the centre of its own rect is subtracted to put the
    // text's middle on the circle's centre.
    if (caption)
        caption->setPos(layout.mapping.centre - caption->boundingRect().center());
}

void CircularPlotWidget::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    relayout();
}

void CircularPlotWidget::wheelEvent(QWheelEvent *event)
{
    // Neither scrolling nor zooming: the plot keeps its place.
    event->accept();
}

void CircularPlotWidget::filterEdges(double lower, double upper)
{
    edgesItem->setDisplayRange(lower, upper);
}

// Hidden edges and edges with a NaN value are left out: the call returns before touching the
// highlight or the box.
void CircularPlotWidget::highlightEdge(const CircularEdge *edge, bool state)
{
    if (!edge || !edge->isVisible())
        return;
    const float value = static_cast<float>(edge->value());
    if (std::isnan(value))
        return;

    if (state) {
        // The pair in node order (the edge runs from the later node to the earlier).
        valueText->setText(QStringLiteral("%1 \u2013 %2: %3")
                               .arg(labelText(std::min(edge->from(), edge->to())),
                                    labelText(std::max(edge->from(), edge->to())), QString::number(value, 'g', 6)));
        // Comes after the text is set, because the box is sized from it.
        placeValueBox(*edge);
        edgesItem->setHighlight(edge);
        valueFrame->show();
    } else {
        edgesItem->setHighlight(nullptr);
        valueFrame->hide();
    }
}

void CircularPlotWidget::placeValueBox(const CircularEdge &edge)
{
    constexpr double Padding = 4.0;
    const QRectF text = valueText->boundingRect();
    valueText->setPos(Padding, Padding);
    const QRectF box(0, 0, text.width() + 2 * Padding, text.height() + 2 * Padding);
    valueFrame->setRect(box);
    // Beside the edge's middle, inside the view however near its border.
    const QPointF middle = toScene(edge.at(1));
    const QRectF area = graphicsScene->sceneRect();
    // In an area 400 wide, a box 100 wide for an edge middle at 350 would start at 358 and is held
    // at 298. The inner max keeps the upper limit from falling below the lower one, which
    // std::clamp requires; a box wider than the view then starts at the left border.
    const double x = std::clamp(middle.x() + 8.0, area.left() + 2.0, std::max(area.left() + 2.0, area.right() - box.width() - 2.0));
    const double y = std::clamp(middle.y() - box.height() - 8.0, area.top() + 2.0,
                                std::max(area.top() + 2.0, area.bottom() - box.height() - 2.0));
    valueFrame->setPos(x, y);
}

void CircularPlotWidget::endHover()
{
    edgesItem->setHighlight(nullptr);
    edgesItem->setIsolatedNode(-1);
    valueFrame->hide();
}

int CircularPlotWidget::strongestEdges() const
{
    return strongestAsked < 0 ? circularplot::defaultStrongest(int(nodes)) : strongestAsked;
}

void CircularPlotWidget::setStrongestEdges(int count)
{
    // Any negative count becomes -1. The request is kept rather than its result, so -1 follows the
    // node count from plot to plot.
    strongestAsked = std::max(-1, count);
    edgesItem->setStrongest(strongestEdges());
}

void CircularPlotWidget::hoveringLabel(bool state)
{
    // The sender is the label whose signal is being delivered. A direct call has none and does
    // nothing.
    const QObject *item = sender();
    if (!item)
        return;
    edgesItem->setIsolatedNode(state ? item->property("index").toInt() : -1);
}

// The three width settings travel together, so each setter stores its own value and passes on the
// full set.
void CircularPlotWidget::applyEdgeWidths()
{
    edgesItem->setWidths(useWeights, thicknessMultiplier, fixedThickness);
}

void CircularPlotWidget::setNodesSize(int size)
{
    nodeSize = size;
    markers->setMarkerSize(nodeSize);
    // The marker size enters the layout, so the circle and the labels have to be fitted again.
    relayout();
}

void CircularPlotWidget::toggleLabels(bool state)
{
    showLabels = state;
    // Without labels the circle takes their room; relayout sets which show.
    relayout();
}

void CircularPlotWidget::toggleUseWeights(bool state)
{
    useWeights = state;
    applyEdgeWidths();
}

void CircularPlotWidget::setThicknessMultiplier(float multiplier)
{
    thicknessMultiplier = multiplier;
    applyEdgeWidths();
}

void CircularPlotWidget::setFixedThickness(float thickness)
{
    fixedThickness = thickness;
    applyEdgeWidths();
}

void CircularPlotWidget::toggleColorizeEdges(bool state)
{
    colorizeEdges = state;
    edgesItem->setColorizeEdges(colorizeEdges);
}
