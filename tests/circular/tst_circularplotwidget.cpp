#include "views/circular/circularplotwidget.h"

#include "views/matrix/colormap.h"
#include "widgets/mygraphicssimpletextitem.h"

#include <QtCharts/QChart>
#include <QtCharts/QScatterSeries>
#include <QtCharts/QSplineSeries>

#include <QGraphicsSimpleTextItem>
#include <QtTest>

#include <cmath>
#include <limits>

using namespace QtCharts;

namespace {

const float NaN = std::numeric_limits<float>::quiet_NaN();

QVariant sliceInfo(const QVector<int> &mst = {}, const QString &condition = QString())
{
    QVariantHash info;
    info.insert(QStringLiteral("slice"), 0u);
    info.insert(QStringLiteral("mst"), QVariant::fromValue(mst));
    if (!condition.isNull())
        info.insert(QStringLiteral("condition_str"), condition);
    return QVariant(info);
}

// A symmetric matrix with the given upper-triangle values, row by row.
Eigen::MatrixXf symmetric(int n, const QVector<float> &upper)
{
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(n, n);
    int k = 0;
    for (int i = 0; i < n; ++i)
        for (int j = i + 1; j < n; ++j) {
            m(i, j) = m(j, i) = upper.value(k++);
        }
    return m;
}

QSplineSeries *edgeWithValue(const CircularPlotWidget &w, double value)
{
    const QList<QSplineSeries *> edges = w.edges();
    for (QSplineSeries *e : edges)
        if (e->property("value").toDouble() == value)
            return e;
    return nullptr;
}

QStringList labelTexts(const CircularPlotWidget &w)
{
    QStringList texts;
    const QList<MyGraphicsSimpleTextItem *> items = w.labelItems();
    for (const MyGraphicsSimpleTextItem *item : items)
        texts.append(item->toPlainText());
    return texts;
}

} // namespace

class TestCircularPlotWidget : public QObject
{
    Q_OBJECT

private slots:
    void emptyMatrixDrawsNothing();
    void oneNode();
    void nodesAndLabelsAroundTheCircle();
    void edgesFromTheUpperTriangle();
    void fewerNamesThanNodes();
    void mstMarking_data();
    void mstMarking();
    void settingsCarryOverIntoNewSlices();
    void triggerSliceShowsOnlyTheCaption();
    void displayRange();
    void penWidthsFollowValues_data();
    void penWidthsFollowValues();
    void hoverShowsTheValue();
    void pointerOverEdgeAndLabel();
    void hoverOfNaNEdgeShowsNothing();
    void hoverOfMstEdgeFadesTheOthers();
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
    QVERIFY(w.nodeMarkers());
    QCOMPARE(w.nodeMarkers()->count(), 0);
    QCOMPARE(w.chart()->series().size(), 1);
}

void TestCircularPlotWidget::oneNode()
{
    CircularPlotWidget w;
    w.setLabels({QStringLiteral("Only")});
    w.plot(Eigen::MatrixXf::Constant(1, 1, 1.0f), 0, sliceInfo());
    QVERIFY(w.edges().isEmpty());
    QCOMPARE(w.nodeMarkers()->count(), 1);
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
        sum = sum + (360.0f / 4.0f) * 0.017453292f;
        QCOMPARE(angles.at(k), double(sum));
    }
    const QVector<QPointF> positions = w.positions();
    QVERIFY(qAbs(positions.at(0).x() - 320.0) < 1e-3);
    QVERIFY(qAbs(positions.at(0).y() - 533.3333) < 1e-3);
    // Label i names node (n - i - 2) mod n, its mirror image.
    QCOMPARE(labelTexts(w), (QStringList{"n2", "n1", "n0", "n3"}));
    const QList<MyGraphicsSimpleTextItem *> items = w.labelItems();
    QCOMPARE(items.at(0)->property("index").toInt(), 2);
    QCOMPARE(items.at(3)->property("index").toInt(), 3);
    // Position 0 (angle pi / 2) lies a little left of the chart centre (330, 330).
    QCOMPARE(items.at(0)->rotation(), angles.at(0) * 180.0 / M_PI + 180.0);
    // Position 1 (angle pi, left of the centre (330, 330)) is turned by deg + 180 and
    // pushed out twice as far along the direction from the centre.
    const double deg1 = angles.at(1) * 180.0 / M_PI;
    QCOMPARE(items.at(1)->rotation(), deg1 + 180.0);
    const float dx = float(positions.at(1).x()) - 330.0f, dy = float(positions.at(1).y()) - 330.0f;
    const float len = std::sqrt(dx * dx + dy * dy);
    const QPointF expected(positions.at(1).x() + 60.0 * (dx / len) * 2.0, positions.at(1).y() + 60.0 * (dy / len) * 2.0);
    QVERIFY(qAbs(items.at(1)->pos().x() - expected.x()) < 1e-4);
    QVERIFY(qAbs(items.at(1)->pos().y() - expected.y()) < 1e-4);
    // Position 3 (angle 2 pi, right of the centre) is turned by deg, pushed out 1.25 times.
    QCOMPARE(items.at(3)->rotation(), angles.at(3) * 180.0 / M_PI);
    // Resizing rebuilds the labels, never doubling them.
    w.resize(500, 500);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(700, 700);
    QTRY_COMPARE(w.labelItems().size(), 4);
    QCOMPARE(labelTexts(w), (QStringList{"n2", "n1", "n0", "n3"}));
}

void TestCircularPlotWidget::edgesFromTheUpperTriangle()
{
    Eigen::MatrixXf m(4, 4);
    m << 1, 0.5f, 0, NaN,
         9, 1, 0.25f, 0,
         9, 9, 1, 0.75f,
         9, 9, 9, 1;
    CircularPlotWidget w;
    w.plot(m, 0, sliceInfo());
    const QList<QSplineSeries *> edges = w.edges();
    // Zeros, the diagonal and the lower triangle make no edges; NaN does.
    QCOMPARE(edges.size(), 4);
    QVector<double> values;
    for (const QSplineSeries *e : edges)
        values.append(e->property("value").toDouble());
    QCOMPARE(values.mid(0, 3), (QVector<double>{0.25, 0.5, 0.75}));
    QVERIFY(std::isnan(values.at(3)));
    // Every edge is drawn, above the smaller ones, before the node markers.
    const QList<QAbstractSeries *> series = w.chart()->series();
    QCOMPARE(series.size(), 5);
    QCOMPARE(series.last(), static_cast<QAbstractSeries *>(w.nodeMarkers()));

    QSplineSeries *e = edgeWithValue(w, 0.5);
    QVERIFY(e);
    QCOMPARE(e->property("emitting-from").toInt(), 1);
    QCOMPARE(e->property("emitting-to").toInt(), 0);
    QCOMPARE(e->count(), 3);
    const QVector<QPointF> pos = w.positions();
    QCOMPARE(e->at(0), pos.at(1));
    QCOMPARE(e->at(2), pos.at(0));
    const QPointF mid = (pos.at(0) + pos.at(1)) / 2.0;
    const QPointF control(mid.x() + (320.0 - mid.x()) * 0.5, mid.y() + (330.0 - mid.y()) * 0.5);
    QVERIFY(qAbs(e->at(1).x() - control.x()) < 1e-9 && qAbs(e->at(1).y() - control.y()) < 1e-9);
    QCOMPARE(e->property("cmap-color").value<QColor>(), colorForValue(0.5));
    QCOMPARE(e->property("default-color").value<QColor>(), QColor(0, 0, 0, 30));
    QCOMPARE(e->property("pen").value<QPen>(), e->pen());
    QCOMPARE(e->property("fadein-pen").value<QPen>(), e->pen());
    QCOMPARE(e->pen().color(), QColor(0, 0, 0, 30));
    QVERIFY(!e->property("mst_sig").isValid());
    QVERIFY(!e->property("filtered-out").isValid());

    QSplineSeries *nan = edges.last();
    QCOMPARE(nan->pen().width(), 0);
}

void TestCircularPlotWidget::fewerNamesThanNodes()
{
    CircularPlotWidget w;
    w.setLabels({"a"});
    w.plot(symmetric(3, {0.1f, 0.2f, 0.3f}), 0, sliceInfo());
    // Label i names node (n - i - 2) mod n: 1, 0, 2.
    QCOMPARE(labelTexts(w), (QStringList{"1", "a", "2"}));
}

void TestCircularPlotWidget::mstMarking_data()
{
    QTest::addColumn<QVector<int>>("tree");
    QTest::addColumn<bool>("marked");
    // Column-major 3 x 3: (0, 1) and (1, 2) are tree edges.
    QTest::newRow("n x n") << QVector<int>{0, 1, 0, 1, 0, 1, 0, 1, 0} << true;
    QTest::newRow("empty") << QVector<int>{} << false;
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
    QSplineSeries *onTree = edgeWithValue(w, 0.5);   // (0, 1)
    QSplineSeries *offTree = edgeWithValue(w, 0.25); // (0, 2)
    QCOMPARE(onTree->property("mst_sig").toBool(), marked);
    QVERIFY(!offTree->property("mst_sig").isValid());
    // Tree edges keep the red pen; only ordinary edges are coloured by value.
    QCOMPARE(onTree->pen().color(), marked ? QColor(Qt::red) : colorForValue(0.5));
    QCOMPARE(offTree->pen().color(), colorForValue(0.25));
}

void TestCircularPlotWidget::settingsCarryOverIntoNewSlices()
{
    CircularPlotWidget w;
    w.setLabels({"a", "b", "c"});
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo());
    w.toggleLabels(false);
    w.toggleColorizeEdges(true);
    w.setNodesSize(6);
    w.plot(symmetric(3, {0.2f, 0.4f, 0.6f}), 0, sliceInfo());
    QCOMPARE(w.labelItems().size(), 3);
    for (const MyGraphicsSimpleTextItem *item : w.labelItems())
        QVERIFY(!item->isVisible());
    QCOMPARE(w.nodeMarkers()->markerSize(), 6.0);
    for (const QSplineSeries *e : w.edges())
        QCOMPARE(e->pen().color(), colorForValue(e->property("value").toDouble()));
}

void TestCircularPlotWidget::triggerSliceShowsOnlyTheCaption()
{
    CircularPlotWidget w;
    w.setLabels({"a", "b", "c"});
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo());
    QVERIFY(!w.triggerCaption());
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 1, sliceInfo({}, QStringLiteral("Beep")));
    QVERIFY(w.triggerCaption());
    QCOMPARE(w.triggerCaption()->text(), QStringLiteral("Trigger \"Beep\""));
    QVERIFY(w.triggerCaption()->isVisible());
    QCOMPARE(w.triggerCaption()->pos(), QPointF(330, 330));
    QVERIFY(w.chart()->series().isEmpty());
    QVERIFY(w.labelItems().isEmpty());

    w.resize(400, 400);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    w.resize(600, 600);
    QCoreApplication::processEvents();
    QVERIFY(w.labelItems().isEmpty());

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
    w.filterEdges(0.25, 0.5);
    QVERIFY(!edgeWithValue(w, 0.25)->isVisible());
    QVERIFY(!edgeWithValue(w, 0.5)->isVisible());
    QVERIFY(edgeWithValue(w, 0.375)->isVisible());
    QCOMPARE(edgeWithValue(w, 0.25)->property("filtered-out").toBool(), true);
    QCOMPARE(edgeWithValue(w, 0.375)->property("filtered-out").toBool(), false);
    QSplineSeries *nan = w.edges().last();
    QVERIFY(std::isnan(nan->property("value").toDouble()));
    QVERIFY(nan->isVisible());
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
    QTest::newRow("0.125") << 0.125f << 0 << 0.625;
    QTest::newRow("0.25") << 0.25f << 1 << 1.25;
    QTest::newRow("negative") << -0.5f << 0 << -2.5;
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
    QSplineSeries *e = w.edges().first();
    QCOMPARE(e->pen().width(), width);
    QVERIFY(qAbs(e->property("pen-width").toDouble() - penWidth) <= 1e-6 * qAbs(penWidth));
    emit e->hovered(QPointF(), true);
    QCOMPARE(e->pen().color(), QColor(Qt::blue));
    QCOMPARE(e->pen().width(), width);
}

void TestCircularPlotWidget::hoverShowsTheValue()
{
    CircularPlotWidget w;
    w.resize(660, 660);
    w.plot(symmetric(3, {0.5f, 0.123456789f, 0.75f}), 0, sliceInfo());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSplineSeries *e = edgeWithValue(w, double(0.123456789f));
    QVERIFY(e);
    emit e->hovered(QPointF(), true);
    QVERIFY(w.valueLabel()->isVisible());
    QCOMPARE(w.valueLabel()->text(), QStringLiteral("0.123457"));
    QCOMPARE(w.valueLabel()->pos(), w.chart()->mapToPosition(e->at(1)));
    QCOMPARE(e->pen().color(), QColor(Qt::blue));
    // Its stored pen, like every other ordinary edge's, is the faded one.
    QCOMPARE(e->property("pen").value<QPen>().color(), QColor(0, 0, 0, 10));
    QCOMPARE(edgeWithValue(w, 0.5)->pen().color(), QColor(0, 0, 0, 10));
    emit e->hovered(QPointF(), false);
    QVERIFY(!w.valueLabel()->isVisible());
    QCOMPARE(e->pen().color(), QColor(0, 0, 0, 30));
    QCOMPARE(edgeWithValue(w, 0.5)->pen().color(), QColor(0, 0, 0, 30));

    // A hidden edge does not react.
    w.filterEdges(0.6, 1.0);
    emit e->hovered(QPointF(), true);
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
    QSplineSeries *e = edgeWithValue(w, 0.75);
    QVERIFY(e);
    // Onto the middle of the edge, as the chart draws it.
    const QPointF inChart = w.chart()->mapToPosition(e->at(1));
    const QPoint onEdge = w.mapFromScene(w.chart()->mapToScene(inChart));
    QTest::mouseMove(w.viewport(), onEdge + QPoint(0, -30));
    QTest::mouseMove(w.viewport(), onEdge);
    QTRY_VERIFY(w.valueLabel()->isVisible());
    QCOMPARE(w.valueLabel()->text(), QStringLiteral("0.75"));
    QTest::mouseMove(w.viewport(), QPoint(5, 5));
    QTRY_VERIFY(!w.valueLabel()->isVisible());

    // Onto a node label: only that node's edges stay.
    MyGraphicsSimpleTextItem *label = w.labelItems().first();
    const int k = label->property("index").toInt();
    const QPoint onLabel = w.mapFromScene(label->mapToScene(label->boundingRect().center()));
    QTest::mouseMove(w.viewport(), onLabel);
    QTRY_VERIFY(label->isHovered());
    for (const QSplineSeries *edge : w.edges()) {
        const bool touches = edge->property("emitting-from").toInt() == k || edge->property("emitting-to").toInt() == k;
        QCOMPARE(edge->isVisible(), touches);
    }
    QTest::mouseMove(w.viewport(), QPoint(5, 5));
    QTRY_VERIFY(!label->isHovered());
    for (const QSplineSeries *edge : w.edges())
        QVERIFY(edge->isVisible());
}

void TestCircularPlotWidget::hoverOfNaNEdgeShowsNothing()
{
    CircularPlotWidget w;
    w.plot(symmetric(3, {NaN, 0.25f, 0.75f}), 0, sliceInfo());
    QSplineSeries *nan = w.edges().last();
    emit nan->hovered(QPointF(), true);
    QVERIFY(!w.valueLabel()->isVisible());
    QVERIFY(w.valueLabel()->text().isEmpty());
    QCOMPARE(edgeWithValue(w, 0.25)->pen().color(), QColor(0, 0, 0, 30));
}

void TestCircularPlotWidget::hoverOfMstEdgeFadesTheOthers()
{
    CircularPlotWidget w;
    w.toggleColorizeEdges(true);
    // (0, 1) is the tree edge.
    w.plot(symmetric(3, {0.5f, 0.25f, 0.75f}), 0, sliceInfo({0, 1, 0, 1, 0, 0, 0, 0, 0}));
    QSplineSeries *tree = edgeWithValue(w, 0.5);
    QSplineSeries *a = edgeWithValue(w, 0.25);
    QSplineSeries *b = edgeWithValue(w, 0.75);
    QCOMPARE(tree->pen().color(), QColor(Qt::red));
    const QPen before = a->pen();

    emit tree->hovered(QPointF(), true);
    QCOMPARE(tree->pen().color(), QColor(Qt::red));
    QCOMPARE(a->pen().color(), QColor(0, 0, 0, 10));
    QCOMPARE(b->pen().color(), QColor(0, 0, 0, 10));
    QCOMPARE(a->pen().width(), before.width());
    QCOMPARE(a->property("fadein-pen").value<QPen>(), before);

    emit tree->hovered(QPointF(), false);
    QCOMPARE(tree->pen().color(), QColor(Qt::red));
    QCOMPARE(a->pen(), before);
    QCOMPARE(a->pen().color(), colorForValue(0.25));
    QCOMPARE(b->pen().color(), colorForValue(0.75));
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

    emit label->hovering(true);
    for (const QSplineSeries *e : w.edges()) {
        const bool touches = e->property("emitting-from").toInt() == 2 || e->property("emitting-to").toInt() == 2;
        QCOMPARE(e->isVisible(), touches);
    }
    emit label->hovering(false);
    for (const QSplineSeries *e : w.edges())
        QCOMPARE(e->isVisible(), e->property("value").toDouble() > 0.15);
}

void TestCircularPlotWidget::settersRestyleTheCurrentPlot()
{
    CircularPlotWidget w;
    w.plot(symmetric(3, {0.5f, 0.25f, 1.0f}), 0, sliceInfo());
    w.setThicknessMultiplier(4.0f);
    QCOMPARE(edgeWithValue(w, 0.5)->pen().width(), 2);
    QCOMPARE(edgeWithValue(w, 1.0)->property("pen-width").toDouble(), 4.0);
    w.toggleUseWeights(false);
    w.setFixedThickness(3.5f);
    for (const QSplineSeries *e : w.edges()) {
        QCOMPARE(e->pen().width(), 3);
        QCOMPARE(e->property("pen-width").toDouble(), 3.5);
        QCOMPARE(e->property("pen").value<QPen>(), e->pen());
    }
    w.toggleColorizeEdges(true);
    QCOMPARE(edgeWithValue(w, 0.25)->pen().color(), colorForValue(0.25));
    QCOMPARE(edgeWithValue(w, 0.25)->pen().width(), 3);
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
    QWheelEvent wheel(QPointF(150, 150), w.mapToGlobal(QPoint(150, 150)), QPoint(), QPoint(0, -240), Qt::NoButton,
                      Qt::ControlModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w.viewport(), &wheel);
    QCOMPARE(w.transform(), before);
    QCOMPARE(w.mapToScene(w.viewport()->rect().center()), centre);
}

QTEST_MAIN(TestCircularPlotWidget)
#include "tst_circularplotwidget.moc"
