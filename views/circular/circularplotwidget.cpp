#include "views/circular/circularplotwidget.h"

#include "views/matrix/colormap.h"
#include "widgets/mygraphicssimpletextitem.h"

#include <QtCharts/QCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>
#include <QtCharts/QValueAxis>

#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QMutexLocker>
#include <QResizeEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

using namespace QtCharts;

namespace {

// Chart value coordinates of the circle: centre (320, 320), radius 640 / 3 in
// single precision.
constexpr double CircleCentre = 320.0;
constexpr double CircleRadius = 213.3333282470703;
// Edges bow towards this point, a little below the circle's centre.
constexpr double BowX = 320.0;
constexpr double BowY = 330.0;

// Pen widths are whole pixels; a NaN, negative or absurd width must not reach
// the integer conversion, so it is clamped first (0 draws a cosmetic line).
int penWidthFor(double width)
{
    if (!(width > 0.0))
        return 0;
    return width >= 32767.0 ? 32767 : static_cast<int>(width); // QPen takes no wider
}

double edgeValue(const QObject *edge)
{
    return edge->property("value").toDouble();
}

bool isMstEdge(const QObject *edge)
{
    return edge->property("mst_sig").toBool();
}

void drawWith(QSplineSeries *edge, const QPen &pen)
{
    edge->setPen(pen);
    edge->setProperty("pen", pen);
}

// Reads the "mst" entry of the slice info as integers: a vector of ints or
// anything that converts to a list of numbers.
QVector<int> mstEntries(const QVariant &entry)
{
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
    setScene(graphicsScene);
    setRenderHint(QPainter::Antialiasing);
    setDragMode(QGraphicsView::NoDrag);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    chartItem = new QChart();
    chartItem->legend()->hide();
    chartItem->layout()->setContentsMargins(0, 0, 0, 0);
    chartItem->setMargins(QMargins(0, 0, 0, 0));
    chartItem->setBackgroundRoundness(0);
    chartItem->setAcceptHoverEvents(true);
    graphicsScene->addItem(chartItem);
    chartItem->setPreferredSize(660, 660);
    chartItem->resize(660, 660);

    valueText = new QGraphicsSimpleTextItem(chartItem);
    QFont valueFont(QStringLiteral("Arial"), 10);
    valueFont.setWeight(75);
    valueText->setFont(valueFont);

    setMouseTracking(true);
}

CircularPlotWidget::~CircularPlotWidget() = default;

void CircularPlotWidget::setLabels(const QStringList &nodeNames)
{
    names = nodeNames;
}

void CircularPlotWidget::plot(const Eigen::MatrixXf &slice, int type, const QVariant &info)
{
    mstValid = false;
    sliceType = type;
    const QVariantHash sliceInfo = info.toHash();

    if (type != 0) {
        QMutexLocker lock(&mutex);
        clearPlot();
        const QSize size = chartItem->size().toSize();
        if (!caption)
            caption = new QGraphicsSimpleTextItem(chartItem);
        caption->setFont(QFont(QStringLiteral("Arial"), 14));
        caption->setText(QStringLiteral("Trigger \"%1\"").arg(sliceInfo.value(QStringLiteral("condition_str")).toString()));
        caption->setPos(size.width() * 0.5, size.height() * 0.5);
        caption->setVisible(true);
        return;
    }

    if (caption)
        caption->hide();
    const QVector<int> entries = mstEntries(sliceInfo.value(QStringLiteral("mst")));
    const Eigen::Index n = slice.rows();
    // A tree of another size than the matrix cannot mark its edges.
    if (!entries.isEmpty() && entries.size() == n * n) {
        mstValid = true;
        mst = Eigen::Map<const Eigen::MatrixXi>(entries.constData(), n, n);
    }
    drawConnectivity(slice);
}

void CircularPlotWidget::drawConnectivity(const Eigen::MatrixXf &slice)
{
    QMutexLocker lock(&mutex);
    clearPlot();
    matrix = slice;
    const int n = static_cast<int>(matrix.rows());
    nodes = static_cast<unsigned>(n);

    nodePositions.clear();
    nodeAngles.clear();
    float sum = 0.0f;
    for (int k = 0; k < n; ++k) {
        // Single precision on purpose: the first node lies at 2 pi / n, the last at 2 pi.
        sum = sum + (360.0f / static_cast<float>(n)) * 0.017453292f;
        const double angle = static_cast<double>(sum);
        nodeAngles.append(angle);
        const float x = static_cast<float>(CircleCentre + std::cos(angle) * CircleRadius);
        const float y = static_cast<float>(CircleCentre + std::sin(angle) * CircleRadius);
        nodePositions.append(QPointF(x, y));
    }

    createLabels(chartItem->size().toSize());
    createEdges();

    for (QSplineSeries *edge : qAsConst(edgeSeries)) {
        chartItem->addSeries(edge);
        connect(edge, &QSplineSeries::hovered, this, &CircularPlotWidget::highlightEdge);
    }

    markers = new QScatterSeries();
    markers->setColor(Qt::black);
    markers->setBorderColor(Qt::white);
    markers->setMarkerSize(nodeSize);
    for (const QPointF &p : qAsConst(nodePositions))
        markers->append(p);
    chartItem->addSeries(markers);

    chartItem->createDefaultAxes();
    const QList<QAbstractAxis *> horizontal = chartItem->axes(Qt::Horizontal);
    const QList<QAbstractAxis *> vertical = chartItem->axes(Qt::Vertical);
    for (QAbstractAxis *axis : horizontal)
        axis->setRange(0.0, 640.0);
    for (QAbstractAxis *axis : vertical)
        axis->setRange(0.0, 640.0);
    // One category axis without categories stands in for both value axes, so
    // that no grid and no numbers are drawn; the series keep the 0 ... 640 domain.
    auto *blank = new QCategoryAxis();
    blank->setGridLineVisible(false);
    for (QAbstractAxis *axis : horizontal + vertical) {
        chartItem->removeAxis(axis);
        delete axis;
    }
    chartItem->addAxis(blank, Qt::AlignBottom);
    const QList<QAbstractSeries *> all = chartItem->series();
    for (QAbstractSeries *series : all)
        series->attachAxis(blank);
}

void CircularPlotWidget::createLabels(QSize size)
{
    if (sliceType == 1)
        return;
    const int n = static_cast<int>(nodes);
    const float cx = static_cast<float>(size.width() * 0.5);
    const float cy = static_cast<float>(size.height() * 0.5);
    for (int i = 0; i < n && i < nodePositions.size(); ++i) {
        const double deg = nodeAngles.at(i) * 180.0 / M_PI;
        const QPointF p = nodePositions.at(i);
        const float dx = static_cast<float>(p.x()) - cx;
        const float dy = static_cast<float>(p.y()) - cy;
        const float length = std::sqrt(dx * dx + dy * dy);
        float ux = dx / length;
        float uy = dy / length;

        auto *item = new MyGraphicsSimpleTextItem(chartItem);
        connect(item, &MyGraphicsSimpleTextItem::hovering, this, &CircularPlotWidget::hoveringLabel);
        // Item coordinates point down while the value axis points up, so the
        // label placed from position i stands beside the marker of node k.
        const int k = ((n - i - 2) % n + n) % n;
        item->setPlainText(k < names.size() ? names.at(k) : QString::number(k));
        item->setProperty("index", k);
        item->setFont(labelFont);

        double rotation = 0.0, factor = 1.0, offset = 5.0;
        if (ux < 0.0f && uy != 0.0f) {
            rotation = deg + 180.0;
            factor = 2.0;
            offset = 0.0;
        } else if (ux > 0.0f && uy != 0.0f) {
            rotation = deg;
            factor = 1.25;
            offset = 0.0;
        }
        // A node at the centre has no direction; it gets no push outwards.
        if (std::isnan(ux))
            ux = 0.0f;
        if (std::isnan(uy))
            uy = 0.0f;
        item->setRotation(rotation);
        item->setPos(p.x() + 60.0 * ux * factor + offset, p.y() + 60.0 * uy * factor + offset);
        item->setVisible(showLabels);
        labels.append(item);
    }
}

void CircularPlotWidget::createEdges()
{
    const int n = static_cast<int>(nodes);
    const int columns = static_cast<int>(matrix.cols());
    QList<QSplineSeries *> created;
    for (int i = 0; i < n; ++i) {
        for (int j = i + 1; j < n && j < columns; ++j) {
            const double v = static_cast<double>(matrix(i, j));
            if (v == 0.0)
                continue;
            const bool onTree = mstValid && mst(i, j) != 0;
            QPen pen = onTree ? mstPen : defaultPen;
            const double width = useWeights ? static_cast<double>(thicknessMultiplier) * v
                                            : static_cast<double>(fixedThickness);
            pen.setWidth(penWidthFor(width));
            if (colorizeEdges && !onTree)
                pen.setColor(colorForValue(v));

            auto *edge = new QSplineSeries();
            edge->setPen(pen);
            const QPointF from = nodePositions.at(j);
            const QPointF to = nodePositions.at(i);
            const QPointF mid = (from + to) * 0.5;
            const QPointF control(mid.x() + (BowX - mid.x()) * 0.5, mid.y() + (BowY - mid.y()) * 0.5);
            edge->append(from);
            edge->append(control);
            edge->append(to);

            edge->setProperty("value", v);
            edge->setProperty("pen-width", width);
            edge->setProperty("cmap-color", colorForValue(v));
            edge->setProperty("default-color", defaultColor);
            edge->setProperty("pen", pen);
            edge->setProperty("fadein-pen", pen);
            edge->setProperty("emitting-from", j);
            edge->setProperty("emitting-to", i);
            if (onTree)
                edge->setProperty("mst_sig", true);
            created.append(edge);
        }
    }
    // Ascending values, NaN last: a strict weak ordering even with NaN present.
    std::stable_sort(created.begin(), created.end(), [](const QSplineSeries *a, const QSplineSeries *b) {
        const double va = edgeValue(a), vb = edgeValue(b);
        if (std::isnan(va))
            return false;
        return std::isnan(vb) || va < vb;
    });
    edgeSeries = created;
}

void CircularPlotWidget::deleteLabels()
{
    for (MyGraphicsSimpleTextItem *item : qAsConst(labels))
        delete item;
    labels.clear();
}

void CircularPlotWidget::clearPlot()
{
    deleteLabels();
    edgeSeries.clear();
    markers = nullptr;
    chartItem->removeAllSeries();
    valueText->hide();
}

void CircularPlotWidget::resizeEvent(QResizeEvent *event)
{
    deleteLabels();
    createLabels(chartItem->size().toSize());
    QGraphicsView::resizeEvent(event);
}

void CircularPlotWidget::wheelEvent(QWheelEvent *event)
{
    // Neither scrolling nor zooming: the plot keeps its place.
    event->accept();
}

void CircularPlotWidget::filterEdges(double lower, double upper)
{
    for (QSplineSeries *edge : qAsConst(edgeSeries)) {
        const double v = edgeValue(edge);
        const bool visible = std::isnan(v) || (lower < v && v < upper);
        edge->setVisible(visible);
        edge->setProperty("filtered-out", !visible);
    }
}

void CircularPlotWidget::highlightEdge(QPointF, bool state)
{
    auto *edge = qobject_cast<QSplineSeries *>(sender());
    if (!edge || !edge->isVisible() || edge->count() < 2)
        return;
    const float width = static_cast<float>(edge->property("pen-width").toDouble());
    const float value = static_cast<float>(edgeValue(edge));
    if (std::isnan(value))
        return;

    valueText->setText(QString::number(value, 'g', 6));
    valueText->setPos(chartItem->mapToPosition(edge->at(1)));
    if (state) {
        QPen pen = highlightPen;
        pen.setWidth(penWidthFor(width));
        fadeEdges();
        if (!isMstEdge(edge))
            edge->setPen(pen);
        valueText->show();
    } else {
        restoreEdges();
        valueText->hide();
    }
}

void CircularPlotWidget::fadeEdges()
{
    for (QSplineSeries *edge : qAsConst(edgeSeries)) {
        if (isMstEdge(edge))
            continue;
        const QVariant current = edge->property("pen");
        edge->setProperty("fadein-pen", current);
        QPen faded = current.value<QPen>();
        faded.setColor(QColor(0, 0, 0, 10));
        drawWith(edge, faded);
    }
}

void CircularPlotWidget::restoreEdges()
{
    for (QSplineSeries *edge : qAsConst(edgeSeries)) {
        if (isMstEdge(edge))
            continue;
        drawWith(edge, edge->property("fadein-pen").value<QPen>());
    }
    if (colorizeEdges)
        applyEdgeColors();
}

void CircularPlotWidget::hoveringLabel(bool state)
{
    const QObject *item = sender();
    if (!item)
        return;
    const int k = item->property("index").toInt();
    for (QSplineSeries *edge : qAsConst(edgeSeries)) {
        if (edge->property("filtered-out").toBool())
            continue;
        if (!state)
            edge->show();
        else if (edge->property("emitting-from").toInt() != k && edge->property("emitting-to").toInt() != k)
            edge->hide();
    }
}

void CircularPlotWidget::applyEdgeWidths()
{
    for (QSplineSeries *edge : qAsConst(edgeSeries)) {
        const double width = useWeights ? static_cast<double>(thicknessMultiplier) * edgeValue(edge)
                                        : static_cast<double>(fixedThickness);
        QPen pen = edge->property("pen").value<QPen>();
        pen.setWidth(penWidthFor(width));
        drawWith(edge, pen);
        edge->setProperty("pen-width", width);
    }
}

void CircularPlotWidget::applyEdgeColors()
{
    for (QSplineSeries *edge : qAsConst(edgeSeries)) {
        if (isMstEdge(edge))
            continue;
        QPen pen = edge->property("pen").value<QPen>();
        pen.setColor(edge->property(colorizeEdges ? "cmap-color" : "default-color").value<QColor>());
        drawWith(edge, pen);
    }
}

void CircularPlotWidget::refresh()
{
    update();
    repaint();
}

void CircularPlotWidget::setNodesSize(int size)
{
    nodeSize = size;
    if (markers)
        markers->setMarkerSize(nodeSize);
    refresh();
}

void CircularPlotWidget::toggleLabels(bool state)
{
    showLabels = state;
    for (MyGraphicsSimpleTextItem *item : qAsConst(labels))
        item->setVisible(showLabels);
    refresh();
}

void CircularPlotWidget::toggleUseWeights(bool state)
{
    useWeights = state;
    applyEdgeWidths();
    refresh();
}

void CircularPlotWidget::setThicknessMultiplier(float multiplier)
{
    thicknessMultiplier = multiplier;
    applyEdgeWidths();
    refresh();
}

void CircularPlotWidget::setFixedThickness(float thickness)
{
    fixedThickness = thickness;
    applyEdgeWidths();
    refresh();
}

void CircularPlotWidget::toggleColorizeEdges(bool state)
{
    colorizeEdges = state;
    applyEdgeColors();
    refresh();
}
