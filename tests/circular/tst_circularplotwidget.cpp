/*
 * Checks the circular plot widget from outside: each test hands plot() a matrix, a slice number
 * and a slice description, then reads back the edges, labels, markers, pens or grabbed pixels.
 * Small helpers build the input and find an edge again by its value, since edges come back sorted
 * by value and not by node pair. Every test makes its own widget, so no state passes from one to
 * the next. Tests that grab pixels or move the pointer first show the window and wait until it is
 * exposed; others call highlightEdge() or emit a label's signal on a widget that is not shown.
 */
#include "views/circular/circularplotwidget.h"

#include "views/circular/circularedge.h"
#include "views/circular/edgeindex.h"
#include "views/circular/edgesitem.h"
#include "views/circular/nodesitem.h"
#include "views/matrix/colormap.h"
#include "widgets/mygraphicssimpletextitem.h"

#include <QGraphicsScene>
#include <QGraphicsSimpleTextItem>
#include <QScopeGuard>
#include <QSemaphore>
#include <QtTest>

#include <cmath>
#include <limits>
#include <thread>

namespace {

// Stands for a connection without a usable value. It compares unequal even to itself, so
// edgeWithValue() can't find such an edge; the tests take it from the end of edges(), where NaN is
// sorted.
const float NaN = std::numeric_limits<float>::quiet_NaN();

// Builds the slice description that plot() takes as its last argument. The tree is a flat n x n
// array of 0 and 1, column by column, and an empty one means no tree.
QVariant sliceInfo(const QVector<int> &mst = {}, const QString &condition = QString())
{
    QVariantHash info;
    info.insert(QStringLiteral("slice"), 0u);
    info.insert(QStringLiteral("mst"), QVariant::fromValue(mst));
    // The default QString() is null and leaves the key out altogether, so ordinary slices carry no
    // condition.
    if (!condition.isNull())
        info.insert(QStringLiteral("condition_str"), condition);
    return QVariant(info);
}

// A symmetric matrix with the given upper-triangle values, row by row.
Eigen::MatrixXf symmetric(int n, const QVector<float> &upper)
{
    // The ones on the diagonal must not turn up as edges.
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(n, n);
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            // For n = 4 the six values go to (0, 1), (0, 2), (0, 3), (1, 2), (1, 3) and (2, 3).
            // QVector::value() gives 0 past the end, so a list that is too short leaves zeros,
            // which make no edges.
            m(i, j) = m(j, i) = upper.value(k++);
        }
    return m;
}

// Returns the first edge with exactly this value, or null. Matrix values are floats widened to
// double, so a number that binary can't hold exactly must be passed as double(0.2f); 0.25, 0.5 and
// 0.75 are exact and can be written plainly.
const CircularEdge *edgeWithValue(const CircularPlotWidget &w, double value)
{
    const QVector<const CircularEdge *> edges = w.edges();
    for (const CircularEdge *e : edges)
        if (e->property("value").toDouble() == value)
            return e;
    return nullptr;
}

// Where the drawn curves of two crossing edges meet, in scene coordinates.
QPointF crossingOf(const CircularPlotWidget &w, const CircularEdge &first, const CircularEdge &second)
{
    // Compares 401 sample points of one curve with 401 of the other and keeps the closest pair.
    // Distances are taken after toScene(), so they count in scene units and not in those of the
    // plot's own circle.
    const EdgeCurve a(first), b(second);
    QPointF crossing;
    double nearest = 1e9;
    for (int i = 0; i <= 400; ++i)
        for (int j = 0; j <= 400; ++j) {
            const QPointF p = w.toScene(a.pointAt(i / 400.0)), q = w.toScene(b.pointAt(j / 400.0));
            if (QLineF(p, q).length() < nearest) {
                nearest = QLineF(p, q).length();
                crossing = p;
            }
        }
    // Curves that come no closer than one unit count as not crossing. The (-1, -1) returned then
    // lies outside the view, so a pixel or pointer check there can't pass by chance on a drawn
    // edge.
    return nearest < 1.0 ? crossing : QPointF(-1, -1);
}

// Gives the texts in the order of labelItems(), hidden labels included, so a comparison checks the
// order around the circle as well.
QStringList labelTexts(const CircularPlotWidget &w)
{
    QStringList texts;
    const QList<MyGraphicsSimpleTextItem *> items = w.labelItems();
    for (const MyGraphicsSimpleTextItem *item : items)
        texts.append(item->toPlainText());
    return texts;
}

// Counts the paint events of the object it filters.
class PaintCounter : public QObject
{
public:
    // Counted from the moment the filter is installed; earlier paints are not seen.
    int paints = 0;

protected:
    // Returning false lets the event go on to the watched object, so the view still paints while
    // it is being counted.
    bool eventFilter(QObject *, QEvent *event) override
    {
        paints += event->type() == QEvent::Paint ? 1 : 0;
        return false;
    }
};

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// one of the same name, which runs once per row. A new test must be declared here, or it isn't
// run.
class TestCircularPlotWidget : public QObject
{
    Q_OBJECT

private slots:
    void emptyMatrixDrawsNothing();
    void oneNode();
    void nodesAndLabelsAroundTheCircle();
    void labelsStandOutsideAndApart_data();
    void labelsStandOutsideAndApart();
    void edgesFromTheUpperTriangle();
    void fewerNamesThanNodes();
    void mstMarking_data();
    void mstMarking();
    void treeStandsOutAmongColouredEdges();
    void settingsCarryOverIntoNewSlices();
    void atlasSizesDrawTheStrongest_data();
    void atlasSizesDrawTheStrongest();
    void triggerSliceShowsOnlyTheCaption();
    void displayRange();
    void penWidthsFollowValues_data();
    void penWidthsFollowValues();
    void hoverShowsTheValue();
    void pointerOverEdgeAndLabel();
    void pointerPicksTheTopmostEdge_data();
    void pointerPicksTheTopmostEdge();
    void hoverOfNaNEdgeShowsNothing();
    void hoverOfMstEdgeFadesTheOthers();
    void firstHoverDoesNotWaitForTheFadedPicture();
    void hoverOfLabelIsolatesItsNode();
    void settersRestyleTheCurrentPlot();
    void wheelDoesNotScroll();
};

void TestCircularPlotWidget::emptyMatrixDrawsNothing()
{
    CircularPlotWidget w;
    w.plot(Eigen::MatrixXf(0, 0), 0, sliceInfo());
    QVERIFY(w.edges().isEmpty());
    QVERIFY(w.labelItems().isEmpty());
    // The marker item exists even without nodes, so callers may use it after plotting an empty
    // matrix.
    QVERIFY(w.nodeMarkers());
    QCOMPARE(w.nodeMarkers()->count(), 0);
}

void TestCircularPlotWidget::oneNode()
{
    CircularPlotWidget w;
    w.setLabels({QStringLiteral("Only")});
    w.plot(Eigen::MatrixXf::Constant(1, 1, 1.0f), 0, sliceInfo());
    QVERIFY(w.edges().isEmpty());
    QCOMPARE(w.nodeMarkers()->count(), 1);
    // With one node the first angle is the full turn, 2 pi, which lands at 3 o'clock: the centre
    // 320 plus the radius 213.3333 gives x = 533.3333, and y stays at 320.
    const QPointF p = w.nodeMarkers()->at(0);
    QVERIFY(qAbs(p.x() - 533.3333) < 1e-3);
    QVERIFY(qAbs(p.y() - 320.0) < 1e-3);
    QCOMPARE(labelTexts(w), QStringList{QStringLiteral("Only")});
}

void TestCircularPlotWidget::nodesAndLabelsAroundTheCircle()
{
    CircularPlotWidget w;
    w.setLabels({"n0", "n1", "n2", "n3"});
    w.plot(symmetric(4, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), 0, sliceInfo());
    const QVector<double> angles = w.angles();
    QCOMPARE(angles.size(), 4);
    // Summed in single precision from 2 pi / n up to 2 pi.
    float sum = 0.0f;
    for (int k = 0; k < 4; ++k) {
        // One step is 90 degrees, about 1.5708 radians, so the four angles are a quarter, a half,
        // three quarters and a full turn. QCOMPARE allows doubles a relative difference of only
        // about 1e-12, so the sum must be rounded in float at each step as the widget does it; k *
        // step in double would fail.
        sum = sum + (360.0f / 4.0f) * 0.017453292f;
        QCOMPARE(angles.at(k), double(sum));
    }
    const QVector<QPointF> positions = w.positions();
    // Node 0 sits at a quarter turn: x = 320 and y = 320 + 213.3333. In plot coordinates y grows
    // upwards, which is why the same node is expected at the top once toScene() has turned it into
    // scene coordinates.
    QVERIFY(qAbs(positions.at(0).x() - 320.0) < 1e-3);
    QVERIFY(qAbs(positions.at(0).y() - 533.3333) < 1e-3);
    // Each label names its own node.
    QCOMPARE(labelTexts(w), (QStringList{"n0", "n1", "n2", "n3"}));
    const QList<MyGraphicsSimpleTextItem *> items = w.labelItems();
    for (int k = 0; k < items.size(); ++k)
        QCOMPARE(items.at(k)->property("index").toInt(), k);

    // Resizing places the labels anew, never doubling them.
    w.resize(500, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(700, 600);
    // The window system may deliver the new size later, so this waits for it; the positions below
    // are right only for a 700 x 600 view, whose centre is (350, 300).
    QTRY_COMPARE(w.viewport()->size(), QSize(700, 600));
    QCOMPARE(w.labelItems().size(), 4);
    QCOMPARE(labelTexts(w), (QStringList{"n0", "n1", "n2", "n3"}));
    // Node 0 stands at the top and node 3 at 3 o'clock, on a round circle in a wide view.
    const QPointF top = w.toScene(positions.at(0)), right = w.toScene(positions.at(3));
    const QPointF centre = w.toScene(QPointF(320, 320));
    QCOMPARE(centre, QPointF(350, 300));
    QVERIFY(qAbs(top.x() - centre.x()) < 1e-3 && top.y() < centre.y());
    QVERIFY(qAbs(right.y() - centre.y()) < 1e-3 && right.x() > centre.x());
    // Equal distances upwards and to the right show that the scale is the same on both axes,
    // though the view is wider than it is high.
    QVERIFY(qAbs((centre.y() - top.y()) - (right.x() - centre.x())) < 1e-3);
}

void TestCircularPlotWidget::labelsStandOutsideAndApart_data()
{
    // The rows vary the three things that decide how much room a label has: the number of nodes,
    // the length of the names and the shape of the view.
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("nameLength");
    QTest::addColumn<QSize>("view");
    QTest::newRow("6 short names") << 6 << 4 << QSize(646, 620);
    QTest::newRow("6 names of 30 characters") << 6 << 30 << QSize(646, 620);
    QTest::newRow("116 atlas names") << 116 << 18 << QSize(646, 620);
    QTest::newRow("116 names of 30 characters") << 116 << 30 << QSize(646, 620);
    QTest::newRow("116 names in a tall window") << 116 << 30 << QSize(646, 900);
    QTest::newRow("116 names in a wide window") << 116 << 30 << QSize(1200, 640);
    QTest::newRow("400 atlas names") << 400 << 18 << QSize(646, 620);
    QTest::newRow("400 atlas names, full screen") << 400 << 18 << QSize(1200, 1100);
}

// Every label set lies outside the circle along its node's direction, wholly
// in view, and no two labels overlap; where there are too many to set them
// all, every k-th one is set.
void TestCircularPlotWidget::labelsStandOutsideAndApart()
{
    QFETCH(int, nodes);
    QFETCH(int, nameLength);
    QFETCH(QSize, view);
    QStringList names;
    // Each name starts with its node number, so names differ even when cut short: node 115 at 18
    // characters is "R115_Frontal_Inf_O". The fixed part has 42 characters, enough to fill the
    // longest length asked for.
    for (int k = 0; k < nodes; ++k)
        names.append((QStringLiteral("R%1_").arg(k) + QStringLiteral("Frontal_Inf_Orb_Cingulum_Mid_Temporal_Pole"))
                         .left(nameLength));
    CircularPlotWidget w;
    w.resize(view);
    w.setLabels(names);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Plotted after the window is exposed, so the labels are laid out for the view's real size,
    // which the next line confirms.
    w.plot(Eigen::MatrixXf::Constant(nodes, nodes, 0.5f), 0, sliceInfo());
    QCOMPARE(w.viewport()->size(), view);

    // Scene and viewport coordinates are taken as the same here, with the origin at the top left
    // corner, so being in view means lying within this rectangle.
    const QRectF visible(QPointF(0, 0), QSizeF(view));
    const QPointF centre = w.toScene(QPointF(320, 320));
    const double radius = QLineF(centre, w.toScene(w.positions().at(0))).length();
    QVector<QPolygonF> outlines;
    int shown = 0;
    for (const MyGraphicsSimpleTextItem *label : w.labelItems()) {
        const int k = label->property("index").toInt();
        // With a step of 3, labels 0, 3, 6 and so on are visible. The others still exist but are
        // hidden.
        QCOMPARE(label->isVisible(), k % w.labelStep() == 0);
        if (!label->isVisible())
            continue;
        ++shown;
        // Mapping gives a polygon and not an upright rectangle, so a turned label is judged by its
        // own slanted outline.
        const QPolygonF outline = label->mapToScene(label->boundingRect());
        QVERIFY2(visible.contains(outline.boundingRect()), qPrintable(label->toPlainText()));
        // Its middle lies on the ray through the node, beyond the circle.
        const QPointF node = w.toScene(w.positions().at(k));
        const QPointF middle = label->mapToScene(label->boundingRect().center());
        const QLineF towardsNode(centre, node), towardsLabel(centre, middle);
        QVERIFY(towardsLabel.length() > radius);
        // angleTo() gives 0 to 360 degrees, so a label slightly off to one side could read 359.5.
        // The remainder brings that to -0.5, and its size, 0.5, passes.
        const double apart = std::abs(std::remainder(towardsNode.angleTo(towardsLabel), 360.0));
        QVERIFY2(apart < 1.0, qPrintable(QStringLiteral("%1 is %2 degrees off").arg(label->toPlainText()).arg(apart)));
        outlines.append(outline);
    }
    for (int k = 0; k < outlines.size(); ++k) {
        // Each outline is compared with the next one around the circle, and the last with the
        // first, where the ring closes. This counts on labelItems() following the node order.
        const QPolygonF &next = outlines.at((k + 1) % outlines.size());
        // A single outline would be its own neighbour, since 1 % 1 is 0, and would overlap itself
        // entirely.
        if (outlines.size() > 1)
            QVERIFY2(outlines.at(k).intersected(next).boundingRect().width() < 0.5, qPrintable(names.at(k)));
    }
    // Readable, even for 400 long names; as many set as have room.
    QVERIFY(w.currentLabelFont().pixelSize() >= 7);
    // This is nodes / step rounded up, because label 0 is set: 400 nodes at a step of 3 give 402 /
    // 3 = 134 labels, 0 to 399.
    QCOMPARE(shown, (nodes + w.labelStep() - 1) / w.labelStep());
    if (nodes <= 6)
        QCOMPARE(w.labelStep(), 1);
    if (nodes == 400)
        QVERIFY2(shown >= 60, qPrintable(QString::number(shown)));
}

void TestCircularPlotWidget::atlasSizesDrawTheStrongest_data()
{
    QTest::addColumn<int>("nodes");
    QTest::addColumn<int>("asked"); // -1: as the node count gives
    QTest::addColumn<int>("ordinaryDrawn");
    QTest::addColumn<double>("widthScale");
    QTest::addColumn<int>("alpha");
    QTest::addColumn<int>("treeCore");
    // Six nodes have 6 * 5 / 2 = 15 pairs, and the chain 0-1-2-3-4-5 takes 5 of them for the tree,
    // which leaves 10 ordinary edges at full width and full opacity.
    QTest::newRow("6 nodes: every edge") << 6 << -1 << 15 - 5 << 1.0 << 255 << 2;
    // Above 30 nodes the default limit is twice the node count, here 2 * 116 = 232, and the widths
    // shrink by 20 / n.
    QTest::newRow("116 nodes: the strongest 232") << 116 << -1 << 232 << 20.0 / 116 << 150 << 1;
    QTest::newRow("400 nodes: the strongest 800") << 400 << -1 << 800 << 20.0 / 400 << 150 << 1;
    QTest::newRow("116 nodes, 40 asked") << 116 << 40 << 40 << 20.0 / 116 << 150 << 1;
    // Asking for 0 lifts the limit: 6670 pairs less 115 tree edges leave 6555 ordinary edges
    // drawn. Width and opacity still follow the node count and not the number of edges drawn.
    QTest::newRow("116 nodes, all asked") << 116 << 0 << 116 * 115 / 2 - 115 << 20.0 / 116 << 150 << 1;
}

// At atlas sizes the plot draws the strongest edges over a whole, thin tree,
// narrower and translucent (circularplot::widthScale and its siblings).
void TestCircularPlotWidget::atlasSizesDrawTheStrongest()
{
    QFETCH(int, nodes);
    QFETCH(int, asked);
    QFETCH(int, ordinaryDrawn);
    QFETCH(double, widthScale);
    QFETCH(int, alpha);
    QFETCH(int, treeCore);
    // Distinct values of both signs, a chain of neighbours as the tree.
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(nodes, nodes);
    Eigen::MatrixXi tree = Eigen::MatrixXi::Zero(nodes, nodes);
    // The values run from -0.3 to just under 0.7; (0, 2) gets 22 / 997 - 0.3, about -0.278. None
    // is zero, as 0.3 * 997 = 299.1 is not a whole number, so every pair makes an edge and the
    // expected counts hold.
    for (int i = 0; i < nodes; ++i)
        for (int j = i + 1; j < nodes; ++j)
            m(i, j) = m(j, i) = float(((i * 37 + j * 11) % 997) / 997.0 - 0.3);
    for (int i = 0; i + 1 < nodes; ++i)
        tree(i, i + 1) = tree(i + 1, i) = 1;
    CircularPlotWidget w;
    w.resize(646, 620);
    w.setStrongestEdges(asked);
    // Needed for the alpha check below: uncoloured edges of a small plot rest at alpha 30, not at
    // the 255 expected for six nodes.
    w.toggleColorizeEdges(true);
    // Eigen stores the matrix column by column, which is the order the slice description uses;
    // this tree is symmetric, so rows and columns would read the same.
    w.plot(m, 0, sliceInfo(QVector<int>(tree.data(), tree.data() + tree.size())));

    int ordinary = 0, treeEdges = 0;
    // Both start beyond the values that can occur, as strengths stay below 0.7. When every edge is
    // drawn, strongestLeft stays 0 and the last check holds. Equal strengths on either side of the
    // cut are allowed.
    double weakestDrawn = 2, strongestLeft = 0;
    for (const CircularEdge *e : w.edges()) {
        const double strength = std::abs(e->value());
        if (e->isOnTree()) {
            // Tree edges are drawn whatever their strength and don't count towards the limit on
            // ordinary edges.
            QVERIFY(e->isVisible());
            ++treeEdges;
            // The core follows the edge's own width but has a lower bound, so a weak or negative
            // tree edge doesn't shrink to nothing.
            QCOMPARE(e->treeCoreWidth(), std::max(treeCore, penWidthFor(e->penWidth())));
            continue;
        }
        // The width keeps the sign of the value and is not clamped: at six nodes a value of -0.2
        // gives -1.0.
        QCOMPARE(e->penWidth(), 5.0 * widthScale * e->value());
        if (e->isVisible()) {
            ++ordinary;
            weakestDrawn = std::min(weakestDrawn, strength);
            QCOMPARE(e->restColor().alpha(), alpha);
        } else {
            strongestLeft = std::max(strongestLeft, strength);
        }
    }
    QCOMPARE(treeEdges, nodes - 1);
    QCOMPARE(ordinary, ordinaryDrawn);
    QCOMPARE(w.strongestEdges(), asked < 0 ? (nodes > 30 ? 2 * nodes : 0) : asked);
    // The strongest by magnitude, whatever their sign.
    QVERIFY(weakestDrawn >= strongestLeft);
}

void TestCircularPlotWidget::edgesFromTheUpperTriangle()
{
    // The 9s below the diagonal break the symmetry on purpose: if the lower triangle were read,
    // they would show up among the edge values.
    Eigen::MatrixXf m(4, 4);
    m << 1, 0.5f, 0, NaN,
         9, 1, 0.25f, 0,
         9, 9, 1, 0.75f,
         9, 9, 9, 1;
    CircularPlotWidget w;
    w.plot(m, 0, sliceInfo());
    const QVector<const CircularEdge *> edges = w.edges();
    // Zeros, the diagonal and the lower triangle make no edges; NaN does.
    QCOMPARE(edges.size(), 4);
    QVector<double> values;
    for (const CircularEdge *e : edges)
        values.append(e->property("value").toDouble());
    // Row by row the matrix gives 0.5, NaN, 0.25, 0.75. The edges come back in ascending order
    // with NaN last, which is also the order in which they are drawn.
    QCOMPARE(values.mid(0, 3), (QVector<double>{0.25, 0.5, 0.75}));
    QVERIFY(std::isnan(values.at(3)));

    const CircularEdge *e = edgeWithValue(w, 0.5);
    QVERIFY(e);
    // For the pair (0, 1) the edge runs from the higher node number to the lower, so its first
    // point is node 1 and its last is node 0.
    QCOMPARE(e->property("emitting-from").toInt(), 1);
    QCOMPARE(e->property("emitting-to").toInt(), 0);
    QCOMPARE(e->count(), 3);
    const QVector<QPointF> pos = w.positions();
    QCOMPARE(e->at(0), pos.at(1));
    QCOMPARE(e->at(2), pos.at(0));
    const QPointF mid = (pos.at(0) + pos.at(1)) / 2.0;
    // The control point lies halfway from the chord's middle to (320, 330), not to the circle's
    // centre (320, 320). With nodes 0 and 1 at (320, 533.33) and (106.67, 320), the middle is
    // (213.33, 426.67) and the control point (266.67, 378.33).
    const QPointF control(mid.x() + (320.0 - mid.x()) * 0.5, mid.y() + (330.0 - mid.y()) * 0.5);
    QVERIFY(qAbs(e->at(1).x() - control.x()) < 1e-9 && qAbs(e->at(1).y() - control.y()) < 1e-9);
    QCOMPARE(e->property("cmap-color").value<QColor>(), colorForValue(0.5));
    QCOMPARE(e->property("default-color").value<QColor>(), QColor(0, 0, 0, 30));
    // At rest the live pen and both stored pens agree. Hovering makes them differ, and leaving
    // restores the live pen.
    QCOMPARE(e->property("pen").value<QPen>(), e->pen());
    QCOMPARE(e->property("fadein-pen").value<QPen>(), e->pen());
    QCOMPARE(e->pen().color(), QColor(0, 0, 0, 30));
    // These two properties are absent, not false, until a tree marks the edge or a range is
    // applied.
    QVERIFY(!e->property("mst_sig").isValid());
    QVERIFY(!e->property("filtered-out").isValid());

    const CircularEdge *nan = edges.last();
    // NaN can't be turned into a width, so the edge gets 0, which Qt draws as a one-pixel line.
    QCOMPARE(nan->pen().width(), 0);
}

void TestCircularPlotWidget::fewerNamesThanNodes()
{
    CircularPlotWidget w;
    w.setLabels({"a"});
    w.plot(symmetric(3, {0.1f, 0.2f, 0.3f}), 0, sliceInfo());
    // Nodes without a name show their index.
    QCOMPARE(labelTexts(w), (QStringList{"a", "1", "2"}));
}

void TestCircularPlotWidget::mstMarking_data()
{
    QTest::addColumn<QVector<int>>("tree");
    QTest::addColumn<bool>("marked");
    // Column-major 3 x 3: (0, 1) and (1, 2) are tree edges.
    QTest::newRow("n x n") << QVector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0} << true;
    QTest::newRow("empty") << QVector<int>{} << false;
    // A 3 x 3 matrix needs nine entries. With four the whole tree is ignored and not read in part,
    // so no edge is marked.
    QTest::newRow("wrong size") << QVector<int>{0, 1, 1, 0} << false;
}

void TestCircularPlotWidget::mstMarking()
{
    QFETCH(QVector<int>, tree);
    QFETCH(bool, marked);
    CircularPlotWidget w;
    w.toggleColorizeEdges(true);
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo(tree));
    QCOMPARE(w.hasMst(), marked);
    const CircularEdge *onTree = edgeWithValue(w, 0.5);   // (0, 1)
    const CircularEdge *offTree = edgeWithValue(w, 0.25); // (0, 2)
    // An absent property reads as false, so one comparison serves the rows with and without a
    // tree.
    QCOMPARE(onTree->property("mst_sig").toBool(), marked);
    QVERIFY(!offTree->property("mst_sig").isValid());
    // Tree edges keep the red pen; only ordinary edges are coloured by value.
    QCOMPARE(onTree->pen().color(), marked ? QColor(Qt::red) : colorForValue(0.5));
    QCOMPARE(offTree->pen().color(), colorForValue(0.25));
}

// Coloured by value, the strongest edges are red too; the tree keeps its
// place on top and a dark rim that tells it apart.
void TestCircularPlotWidget::treeStandsOutAmongColouredEdges()
{
    // (0, 2) is the tree edge, weak; (1, 3) crosses it, ordinary and strong.
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(4, 4);
    // The tree edge is the weaker one, so drawing by ascending value alone would put the strong
    // edge over it at the crossing.
    m(0, 2) = m(2, 0) = 0.2f;
    m(1, 3) = m(3, 1) = 1.0f;
    Eigen::MatrixXi tree = Eigen::MatrixXi::Zero(4, 4);
    tree(0, 2) = tree(2, 0) = 1;
    CircularPlotWidget w;
    w.resize(420, 420);
    w.toggleLabels(false);
    w.toggleColorizeEdges(true);
    w.plot(m, 0, sliceInfo(QVector<int>(tree.data(), tree.data() + tree.size())));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // RGB32 has no alpha channel, so the colours read below are those of the finished picture.
    const QImage picture = w.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);

    const CircularEdge *onTree = edgeWithValue(w, double(0.2f));
    const CircularEdge *strong = edgeWithValue(w, 1.0);
    QVERIFY(onTree && onTree->isOnTree() && strong && !strong->isOnTree());
    const EdgeCurve treeCurve(*onTree);
    // Nodes 0 and 2 are the top and bottom of the circle, nodes 1 and 3 its left and right, so the
    // curves are bound to meet.
    const QPointF crossing = crossingOf(w, *onTree, *strong);
    const QColor atCrossing = picture.pixelColor(crossing.toPoint());
    QVERIFY2(atCrossing.red() > 200 && atCrossing.green() < 80 && atCrossing.blue() < 80,
             qPrintable(atCrossing.name()));
    QVERIFY(atCrossing != colorForValue(1.0));

    // Beside the tree's red core, away from the crossing: its dark rim.
    const QPointF p = w.toScene(treeCurve.pointAt(0.2)), q = w.toScene(treeCurve.pointAt(0.21));
    // At right angles to the curve and one unit long, so the factor 1.5 below is a distance in
    // pixels: beyond the red core, yet still within the dark rim.
    const QLineF normal = QLineF(p, q).normalVector().unitVector();
    const QPointF rim = p + (normal.p2() - normal.p1()) * 1.5;
    QVERIFY2(qGray(picture.pixel(rim.toPoint())) < 110, qPrintable(picture.pixelColor(rim.toPoint()).name()));
    const QColor core = picture.pixelColor(p.toPoint());
    QVERIFY2(core.red() > 150 && core.green() < 100, qPrintable(core.name()));
}

void TestCircularPlotWidget::settingsCarryOverIntoNewSlices()
{
    CircularPlotWidget w;
    w.setLabels({"a", "b", "c"});
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo());
    // These are set while a plot exists, so they must both restyle it and outlive it: the next
    // plot() makes new labels and edges, which have to start with the same settings.
    w.toggleLabels(false);
    w.toggleColorizeEdges(true);
    w.setNodesSize(6);
    w.plot(symmetric(3, {0.2f, 0.4f, 0.6f}), 0, sliceInfo());
    QCOMPARE(w.labelItems().size(), 3);
    for (const MyGraphicsSimpleTextItem *item : w.labelItems())
        QVERIFY(!item->isVisible());
    QCOMPARE(w.nodeMarkers()->markerSize(), 6.0);
    for (const CircularEdge *e : w.edges())
        QCOMPARE(e->pen().color(), colorForValue(e->property("value").toDouble()));
}

void TestCircularPlotWidget::triggerSliceShowsOnlyTheCaption()
{
    CircularPlotWidget w;
    w.setLabels({"a", "b", "c"});
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo());
    // The caption item is made only when the first trigger slice is plotted; until then the
    // pointer is null.
    QVERIFY(!w.triggerCaption());
    // The 1 selects the trigger slice. The matrix is the same as before, yet it must leave no
    // edges, markers or labels behind.
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 1, sliceInfo({}, QStringLiteral("Beep")));
    QVERIFY(w.triggerCaption());
    QCOMPARE(w.triggerCaption()->text(), QStringLiteral("Trigger \"Beep\""));
    QVERIFY(w.triggerCaption()->isVisible());
    // Centred in the view, whatever the caption's length.
    const QPointF centre = w.triggerCaption()->mapToScene(w.triggerCaption()->boundingRect().center());
    QVERIFY(qAbs(centre.x() - w.viewport()->width() / 2.0) < 1.0);
    QVERIFY(qAbs(centre.y() - w.viewport()->height() / 2.0) < 1.0);
    QVERIFY(w.edges().isEmpty());
    QCOMPARE(w.nodeMarkers()->count(), 0);
    QVERIFY(w.labelItems().isEmpty());

    // Resizing lays the labels out anew, and that must not bring back a, b and c from the slice
    // plotted before.
    w.resize(400, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(600, 600);
    QCoreApplication::processEvents();
    QVERIFY(w.labelItems().isEmpty());

    // Kept to show that going back to an ordinary slice hides this same item and does not delete
    // it, so the pointer stays valid.
    QGraphicsSimpleTextItem *caption = w.triggerCaption();
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo());
    QCOMPARE(w.triggerCaption(), caption);
    QVERIFY(!caption->isVisible());
    QCOMPARE(w.labelItems().size(), 3);
    QCOMPARE(w.edges().size(), 3);
}

void TestCircularPlotWidget::displayRange()
{
    CircularPlotWidget w;
    w.plot(symmetric(4, {0.25f, 0.375f, 0.5f, NaN, 0.1f, 0.9f}), 0, sliceInfo());
    // Both ends are exclusive: 0.25 and 0.5 are hidden and only 0.375 of the three stays. All
    // three are exact in binary, so the comparison at the bounds doesn't hang on rounding.
    w.filterEdges(0.25, 0.5);
    QVERIFY(!edgeWithValue(w, 0.25)->isVisible());
    QVERIFY(!edgeWithValue(w, 0.5)->isVisible());
    QVERIFY(edgeWithValue(w, 0.375)->isVisible());
    QCOMPARE(edgeWithValue(w, 0.25)->property("filtered-out").toBool(), true);
    QCOMPARE(edgeWithValue(w, 0.375)->property("filtered-out").toBool(), false);
    // NaN compares false with any bound, so the outcome depends on how the test is written; such
    // an edge is to stay visible in every range tried here.
    const CircularEdge *nan = w.edges().last();
    QVERIFY(std::isnan(nan->property("value").toDouble()));
    QVERIFY(nan->isVisible());
    // A new range replaces the old one instead of narrowing it, so edges hidden before come back.
    w.filterEdges(0.0, 1.0);
    QVERIFY(edgeWithValue(w, 0.25)->isVisible());
    w.filterEdges(0.95, 1.0);
    QVERIFY(nan->isVisible());
    QVERIFY(!edgeWithValue(w, double(0.9f))->isVisible());
}

void TestCircularPlotWidget::penWidthsFollowValues_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<double>("penWidth");
    // The default width is 5 times the value: 0.125 gives 0.625, which the pen's whole-number
    // width cuts to 0.
    QTest::newRow("0.125") << 0.125f << 0 << 0.625;
    QTest::newRow("0.25") << 0.25f << 1 << 1.25;
    // The stored width keeps the sign, -2.5, while the pen is held at 0 because a pen can't have a
    // negative width.
    QTest::newRow("negative") << -0.5f << 0 << -2.5;
    // 5.0e30 doesn't fit an int, so the pen width is capped at 32767 before conversion, while the
    // stored width keeps its full size.
    QTest::newRow("huge") << 1.0e30f << 32767 << 5.0e30;
}

void TestCircularPlotWidget::penWidthsFollowValues()
{
    QFETCH(float, value);
    QFETCH(int, width);
    QFETCH(double, penWidth);
    CircularPlotWidget w;
    w.plot(symmetric(2, {value}), 0, sliceInfo());
    QCOMPARE(w.edges().size(), 1);
    const CircularEdge *e = w.edges().first();
    QCOMPARE(e->pen().width(), width);
    // The tolerance is relative, since values here range from below one to 5.0e30 and start out as
    // floats.
    QVERIFY(qAbs(e->property("pen-width").toDouble() - penWidth) <= 1e-6 * qAbs(penWidth));
    // Highlighting changes the colour alone; the width must stay as it was.
    w.highlightEdge(e, true);
    QCOMPARE(e->pen().color(), QColor(Qt::blue));
    QCOMPARE(e->pen().width(), width);
}

void TestCircularPlotWidget::hoverShowsTheValue()
{
    CircularPlotWidget w;
    w.resize(660, 660);
    // The long value shows the rounding of the text to six significant digits, 0.123457.
    w.plot(symmetric(3, {0.5f, 0.123456789f, 0.75f}), 0, sliceInfo());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const CircularEdge *e = edgeWithValue(w, double(0.123456789f));
    QVERIFY(e);
    w.highlightEdge(e, true);
    QVERIFY(w.valueLabel()->isVisible());
    // The pair by name (here their numbers: no labels were set) and the value,
    // dark on a white box beside the edge's middle, inside the view.
    QCOMPARE(w.valueLabel()->text(), QStringLiteral("0 \u2013 2: 0.123457"));
    QVERIFY(w.valueBox()->isVisible());
    QCOMPARE(w.valueBox()->brush().color().lightness(), 255);
    QVERIFY(w.valueLabel()->brush().color().lightness() < 60);
    const QRectF box = w.valueBox()->sceneBoundingRect();
    QVERIFY(w.sceneRect().contains(box));
    // The edge's second point serves as its middle; the box's lower left corner must lie within 30
    // units of it.
    QVERIFY(QLineF(box.bottomLeft(), w.toScene(e->at(1))).length() < 30);
    QCOMPARE(e->pen().color(), QColor(Qt::blue));
    // Its stored pen, like every other ordinary edge's, is the faded one.
    QCOMPARE(e->property("pen").value<QPen>().color(), QColor(0, 0, 0, 10));
    QCOMPARE(edgeWithValue(w, 0.5)->pen().color(), QColor(0, 0, 0, 10));
    w.highlightEdge(e, false);
    QVERIFY(!w.valueLabel()->isVisible());
    QCOMPARE(e->pen().color(), QColor(0, 0, 0, 30));
    QCOMPARE(edgeWithValue(w, 0.5)->pen().color(), QColor(0, 0, 0, 30));

    // A hidden edge does not react.
    w.filterEdges(0.6, 1.0);
    w.highlightEdge(e, true);
    QVERIFY(!w.valueLabel()->isVisible());
    QCOMPARE(edgeWithValue(w, 0.75)->pen().color(), QColor(0, 0, 0, 30));
}

void TestCircularPlotWidget::pointerOverEdgeAndLabel()
{
    CircularPlotWidget w;
    w.resize(660, 660);
    w.setLabels({"a", "b", "c"});
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const CircularEdge *e = edgeWithValue(w, 0.75);
    QVERIFY(e);
    // Onto the middle of the edge, as the chart draws it.
    const QPoint onEdge = w.mapFromScene(w.toScene(e->at(1)));
    // Starting 30 pixels above makes the next call a real change of position, so a move event is
    // sent.
    QTest::mouseMove(w.viewport(), onEdge + QPoint(0, -30));
    QTest::mouseMove(w.viewport(), onEdge);
    QTRY_VERIFY(w.valueLabel()->isVisible());
    // The pair is written with the lower node first, b (1) then c (2), though the edge itself runs
    // from the higher number to the lower.
    QCOMPARE(w.valueLabel()->text(), QStringLiteral("b \u2013 c: 0.75"));
    QTest::mouseMove(w.viewport(), QPoint(5, 5));
    QTRY_VERIFY(!w.valueLabel()->isVisible());

    // Onto a node label: only that node's edges stay.
    MyGraphicsSimpleTextItem *label = w.labelItems().first();
    const int k = label->property("index").toInt();
    const QPoint onLabel = w.mapFromScene(label->mapToScene(label->boundingRect().center()));
    QTest::mouseMove(w.viewport(), onLabel);
    // The hover reaches the label through the event loop, so this waits for it; the edges can be
    // checked only after that.
    QTRY_VERIFY(label->isHovered());
    for (const CircularEdge *edge : w.edges()) {
        const bool touches = edge->property("emitting-from").toInt() == k || edge->property("emitting-to").toInt() == k;
        QCOMPARE(edge->isVisible(), touches);
    }
    QTest::mouseMove(w.viewport(), QPoint(5, 5));
    QTRY_VERIFY(!label->isHovered());
    for (const CircularEdge *edge : w.edges())
        QVERIFY(edge->isVisible());
}

void TestCircularPlotWidget::pointerPicksTheTopmostEdge_data()
{
    QTest::addColumn<bool>("weakOnTree");
    QTest::addColumn<QString>("shown");
    QTest::newRow("the stronger, drawn later") << false << QStringLiteral("1 \u2013 3: 0.9");
    QTest::newRow("the tree, drawn on top") << true << QStringLiteral("0 \u2013 2: 0.2");
}

// At the crossing of two edges the pointer reads the one the user sees on top.
void TestCircularPlotWidget::pointerPicksTheTopmostEdge()
{
    QFETCH(bool, weakOnTree);
    QFETCH(QString, shown);
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(4, 4);
    m(0, 2) = m(2, 0) = 0.2f;
    m(1, 3) = m(3, 1) = 0.9f;
    Eigen::MatrixXi tree = Eigen::MatrixXi::Zero(4, 4);
    // Without the mark the matrix keeps its full size but holds only zeros, so no edge is on the
    // tree and the stronger one is drawn last.
    tree(0, 2) = tree(2, 0) = weakOnTree ? 1 : 0;
    CircularPlotWidget w;
    w.resize(420, 420);
    w.plot(m, 0, sliceInfo(QVector<int>(tree.data(), tree.data() + tree.size())));
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint at = w.mapFromScene(crossingOf(w, *edgeWithValue(w, double(0.2f)), *edgeWithValue(w, double(0.9f))));
    // The first move goes to a point 40 pixels off in each direction, so that the second one
    // arrives at the crossing as a new position.
    QTest::mouseMove(w.viewport(), at + QPoint(40, 40));
    QTest::mouseMove(w.viewport(), at);
    QTRY_VERIFY(w.valueLabel()->isVisible());
    QCOMPARE(w.valueLabel()->text(), shown);
    // Beyond the reach of any curve, nothing is read.
    QTest::mouseMove(w.viewport(), QPoint(3, 3));
    QTRY_VERIFY(!w.valueLabel()->isVisible());
}

void TestCircularPlotWidget::hoverOfNaNEdgeShowsNothing()
{
    CircularPlotWidget w;
    w.plot(symmetric(3, {NaN, 0.25f, 0.75f}), 0, sliceInfo());
    const CircularEdge *nan = w.edges().last();
    w.highlightEdge(nan, true);
    QVERIFY(!w.valueLabel()->isVisible());
    QVERIFY(w.valueLabel()->text().isEmpty());
    // Still alpha 30 and not the faded 10: an edge with no value to show doesn't fade the others
    // either.
    QCOMPARE(edgeWithValue(w, 0.25)->pen().color(), QColor(0, 0, 0, 30));
}

void TestCircularPlotWidget::hoverOfMstEdgeFadesTheOthers()
{
    CircularPlotWidget w;
    w.toggleColorizeEdges(true);
    // (0, 1) is the tree edge.
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo({0, 1, 0, 1, 0, 0, 0, 0, 0}));
    const CircularEdge *tree = edgeWithValue(w, 0.5);
    const CircularEdge *a = edgeWithValue(w, 0.25);
    const CircularEdge *b = edgeWithValue(w, 0.75);
    QCOMPARE(tree->pen().color(), QColor(Qt::red));
    // A copy, taken before the hover replaces the edge's pen.
    const QPen before = a->pen();

    w.highlightEdge(tree, true);
    // A tree edge stays red while hovered, where an ordinary one turns blue; it stands out because
    // the others fade.
    QCOMPARE(tree->pen().color(), QColor(Qt::red));
    QCOMPARE(a->pen().color(), QColor(0, 0, 0, 10));
    QCOMPARE(b->pen().color(), QColor(0, 0, 0, 10));
    QCOMPARE(a->pen().width(), before.width());
    // While the edge is faded, this property holds the pen it goes back to, its colour by value
    // included.
    QCOMPARE(a->property("fadein-pen").value<QPen>(), before);

    w.highlightEdge(tree, false);
    QCOMPARE(tree->pen().color(), QColor(Qt::red));
    QCOMPARE(a->pen(), before);
    QCOMPARE(a->pen().color(), colorForValue(0.25));
    QCOMPARE(b->pen().color(), colorForValue(0.75));
}

// The first hover right after a plot opened waited for the faded picture,
// which is drawn in the background (95 ms at 116 nodes, over a second at
// 400). The hovered edge now shows at once over the picture at rest, and the
// others fade when their picture is ready, the pointer staying where it is.
void TestCircularPlotWidget::firstHoverDoesNotWaitForTheFadedPicture()
{
    CircularPlotWidget w;
    w.resize(420, 420);
    w.toggleLabels(false);
    w.plot(symmetric(3, {1.0f, 1.0f, 1.0f}), 0, sliceInfo());
    // The edge layer is not offered by the widget, so it is looked up in the scene by object name.
    // toGraphicsObject() is null for plain items and must be tested first; the cast relies on the
    // name alone.
    EdgesItem *edges = nullptr;
    for (QGraphicsItem *item : w.scene()->items())
        if (item->toGraphicsObject() && item->toGraphicsObject()->objectName() == QLatin1String("circularEdges"))
            edges = static_cast<EdgesItem *>(item->toGraphicsObject());
    QVERIFY(edges);
    // Held before the window is shown, so the faded picture can't be ready when the first hover
    // comes.
    edges->holdFadedPicture(true);
    // Were the hover to wait for the held picture again, it fails here after
    // a while instead of hanging.
    QSemaphore finished;
    // Waits up to ten seconds for the test to finish. If that runs out, it lets the picture go
    // from this second thread, since the main thread would be the one that is stuck.
    std::thread watchdog([&] {
        if (!finished.tryAcquire(1, 10000))
            edges->holdFadedPicture(false);
    });
    // A failed check returns from the test at once, and a std::thread destroyed without join()
    // ends the program. The guard runs on every way out, before the thread, the semaphore and the
    // widget are destroyed; it releases first, so that join() returns without waiting out the ten
    // seconds.
    const auto stopWatchdog = qScopeGuard([&] {
        finished.release();
        watchdog.join();
    });
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QImage atRest = w.viewport()->grab().toImage();

    const CircularEdge *hovered = w.edges().at(0);
    const CircularEdge *other = w.edges().at(1);
    const QPoint onHovered = w.mapFromScene(w.toScene(EdgeCurve(*hovered).pointAt(0.3)));
    const QPoint onOther = w.mapFromScene(w.toScene(EdgeCurve(*other).pointAt(0.5)));
    const QPoint at = w.mapFromScene(w.toScene(hovered->at(1)));
    QMouseEvent move(QEvent::MouseMove, at, w.viewport()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    // Sent directly, the event is handled before this call returns. The grab that follows
    // therefore shows what the very first hover draws, with no event loop run in between.
    QApplication::sendEvent(w.viewport(), &move);
    const QImage hovering = w.viewport()->grab().toImage();

    QVERIFY(w.valueLabel()->isVisible());
    QCOMPARE(w.valueLabel()->text(), QStringLiteral("0 \u2013 1: 1"));
    const QColor highlight = hovering.pixelColor(onHovered);
    QVERIFY2(highlight.blue() > 200 && highlight.red() < 100, qPrintable(highlight.name()));
    QVERIFY(!edges->fadedPictureReady());
    // The other edge looks just as it did at rest: with its faded picture still held, the view
    // keeps the old one for it.
    QCOMPARE(hovering.pixel(onOther), atRest.pixel(onOther));

    // The view repaints by itself once the picture is ready.
    for (int round = 0; round < 3; ++round)
        QApplication::processEvents(); // the hover's own repaints
    PaintCounter painted;
    w.viewport()->installEventFilter(&painted);
    QApplication::processEvents();
    // Zero here shows that the view has come to rest, so a paint counted later must come from the
    // picture becoming ready and not from the hover.
    QCOMPARE(painted.paints, 0);
    edges->holdFadedPicture(false);
    // Both are waited for, because the picture may be ready a little before the view repaints with
    // it.
    QTRY_VERIFY(edges->fadedPictureReady() && painted.paints > 0);
    // Fading takes black from alpha 30 to 10. Over white that lifts the grey from about 225 to
    // 245, so a rise of more than 10 tells the two apart.
    const int restGray = qGray(atRest.pixel(onOther));
    QVERIFY2(qGray(w.viewport()->grab().toImage().pixel(onOther)) > restGray + 10, "the others fade");
    QVERIFY(w.valueLabel()->isVisible());
}

void TestCircularPlotWidget::hoverOfLabelIsolatesItsNode()
{
    CircularPlotWidget w;
    w.setLabels({"a", "b", "c", "d"});
    w.plot(symmetric(4, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f}), 0, sliceInfo());
    w.filterEdges(0.15, 1.0); // hides (0, 1)
    MyGraphicsSimpleTextItem *label = nullptr;
    for (MyGraphicsSimpleTextItem *item : w.labelItems())
        if (item->property("index").toInt() == 2)
            label = item;
    QVERIFY(label);
    QCOMPARE(label->toPlainText(), QStringLiteral("c"));

    // Emitting the signal directly stands in for the pointer, so no window is needed. For node 2
    // the edges (0, 2), (1, 2) and (2, 3) stay and the rest are hidden.
    emit label->hovering(true);
    for (const CircularEdge *e : w.edges()) {
        const bool touches = e->property("emitting-from").toInt() == 2 || e->property("emitting-to").toInt() == 2;
        QCOMPARE(e->isVisible(), touches);
    }
    // Leaving the label restores the range filter and not simply every edge: (0, 1) with 0.1 stays
    // hidden.
    emit label->hovering(false);
    for (const CircularEdge *e : w.edges())
        QCOMPARE(e->isVisible(), e->property("value").toDouble() > 0.15);
}

void TestCircularPlotWidget::settersRestyleTheCurrentPlot()
{
    CircularPlotWidget w;
    w.plot(symmetric(3, {0.5f, 0.25f, 1.0f}), 0, sliceInfo());
    // Replaces the default factor of 5: 0.5 * 4 gives a width of 2, and 1.0 * 4 gives 4.
    w.setThicknessMultiplier(4.0f);
    QCOMPARE(edgeWithValue(w, 0.5)->pen().width(), 2);
    QCOMPARE(edgeWithValue(w, 1.0)->property("pen-width").toDouble(), 4.0);
    w.toggleUseWeights(false);
    // Without weights every edge gets the same width. The pen cuts 3.5 to 3, while the property
    // keeps 3.5.
    w.setFixedThickness(3.5f);
    for (const CircularEdge *e : w.edges()) {
        QCOMPARE(e->pen().width(), 3);
        QCOMPARE(e->property("pen-width").toDouble(), 3.5);
        // The stored pen must change together with the live one, or the next hover would bring
        // back the old width.
        QCOMPARE(e->property("pen").value<QPen>(), e->pen());
    }
    w.toggleColorizeEdges(true);
    QCOMPARE(edgeWithValue(w, 0.25)->pen().color(), colorForValue(0.25));
    QCOMPARE(edgeWithValue(w, 0.25)->pen().width(), 3);
    // Turning the colours off returns the edge to the default translucent black, so the switch
    // works both ways on the same plot.
    w.toggleColorizeEdges(false);
    QCOMPARE(edgeWithValue(w, 0.25)->pen().color(), QColor(0, 0, 0, 30));
    w.setNodesSize(17);
    QCOMPARE(w.nodeMarkers()->markerSize(), 17.0);
}

void TestCircularPlotWidget::wheelDoesNotScroll()
{
    CircularPlotWidget w;
    w.resize(300, 300);
    w.plot(symmetric(3, {0.5f, 0.25f, 1.0f}), 0, sliceInfo());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QTransform before = w.transform();
    const QPointF centre = w.mapToScene(w.viewport()->rect().center());
    // An angle of -240 is two notches of an ordinary wheel towards the user. Ctrl is held down as
    // well, so zooming is ruled out along with scrolling.
    QWheelEvent wheel(QPointF(150, 150), w.mapToGlobal(QPoint(150, 150)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.viewport(), &wheel);
    // An unchanged transform means no zoom; the unchanged scene point at the view's centre,
    // checked next, means no scrolling.
    QCOMPARE(w.transform(), before);
    QCOMPARE(w.mapToScene(w.viewport()->rect().center()), centre);
}

// Makes the main function with a QApplication, which widgets need. The moc output is included
// after it because the Q_OBJECT class is defined in a .cpp file, so the generated code must come
// after the class.
QTEST_MAIN(TestCircularPlotWidget)
#include "tst_circularplotwidget.moc"
