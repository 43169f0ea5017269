#define QTEST_QPA_MOUSE_HANDLING

#include "widgets/mygraphicssimpletextitem.h"
#include "widgets/mylabel.h"
#include "widgets/myslider.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Draws no slider at all, so that a grab shows only what MySlider adds.
class BlankSliderStyle : public QProxyStyle
{
public:
    BlankSliderStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_Slider)
            return;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

struct Tick
{
    int value;      // tick value whose digits set the offset
    int x;          // tick position before the offset
    QString text;   // label drawn there
};

// What the labels should look like: each text rotated to run downwards, its
// baseline starting at the tick less half the width of the tick's number.
QImage expectedLabels(QPixmap background, const QFont &font, const QList<Tick> &ticks)
{
    // Painted on the grab itself, so that text is rendered for the same pixel format.
    QPainter painter(&background);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    const QFontMetrics metrics(font);
    for (const Tick &tick : ticks) {
        painter.save();
        painter.translate(tick.x - metrics.horizontalAdvance(QString::number(tick.value)) / 2, 0);
        painter.rotate(90);
        painter.drawText(0, 0, tick.text);
        painter.restore();
    }
    painter.end();
    return background.toImage().convertToFormat(QImage::Format_ARGB32);
}

// Horizontal extents of the inked parts of an image: runs of columns holding a
// dark pixel, runs closer than a few pixels joined.
QList<QPair<int, int>> inkedRuns(const QImage &image)
{
    QList<QPair<int, int>> runs;
    for (int x = 0; x < image.width(); ++x) {
        bool inked = false;
        for (int y = 0; y < image.height() && !inked; ++y)
            inked = qGray(image.pixel(x, y)) < 160;
        if (!inked)
            continue;
        if (!runs.isEmpty() && x - runs.last().second <= 4)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

Q_DECLARE_METATYPE(Tick)

class TestSmallWidgets : public QObject
{
    Q_OBJECT

private slots:
    void labelHoverAndPress_data();
    void labelHoverAndPress();
    void hoverMovesFromLabelToLabel();
    void textItemHovering();
    void sliderLabelPositions_data();
    void sliderLabelPositions();
    void sliderSetLabelsSetsMaximum();
};

void TestSmallWidgets::labelHoverAndPress_data()
{
    QTest::addColumn<bool>("interactive");
    QTest::newRow("interactive") << true;
    QTest::newRow("inert") << false;
}

void TestSmallWidgets::labelHoverAndPress()
{
    QFETCH(bool, interactive);

    QWidget window;
    window.resize(300, 100);
    auto *label = new MyLabel(&window);
    label->setText(QStringLiteral("Rest"));
    label->setGeometry(100, 30, 100, 40);
    label->setInteractive(interactive);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy hover(label, &MyLabel::hoverLabel);
    QSignalSpy clicked(label, &MyLabel::clicked);

    QTest::mouseMove(&window, QPoint(20, 20));
    QTest::mouseMove(&window, QPoint(150, 50));
    QCOMPARE(label->cursor().shape(), interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTest::mouseMove(&window, QPoint(160, 55));
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(60, 25));
    QTest::mouseMove(&window, QPoint(20, 20));

    if (interactive) {
        QCOMPARE(hover.count(), 2);
        QCOMPARE(hover.at(0).first().toBool(), true);
        QCOMPARE(hover.at(1).first().toBool(), false);
        QCOMPARE(clicked.count(), 1);
    } else {
        QCOMPARE(hover.count(), 0);
        QCOMPARE(clicked.count(), 0);
    }
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
}

void TestSmallWidgets::hoverMovesFromLabelToLabel()
{
    QWidget window;
    auto *layout = new QHBoxLayout(&window);
    layout->setSpacing(0);
    layout->setContentsMargins(10, 10, 10, 10);
    auto *first = new MyLabel(&window);
    auto *second = new MyLabel(&window);
    first->setText(QStringLiteral("first"));
    second->setText(QStringLiteral("second"));
    first->setFixedSize(100, 40);
    second->setFixedSize(100, 40);
    layout->addWidget(first);
    layout->addWidget(second);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QStringList order;
    connect(first, &MyLabel::hoverLabel, this, [&](bool on) { order << QStringLiteral("first %1").arg(on); });
    connect(second, &MyLabel::hoverLabel, this, [&](bool on) { order << QStringLiteral("second %1").arg(on); });

    // The pointer comes in over the window's margin, as a real one would.
    QTest::mouseMove(&window, QPoint(2, 2));
    QTest::mouseMove(first, QPoint(50, 20));
    QTest::mouseMove(second, QPoint(50, 20));
    QCOMPARE(order, (QStringList{QStringLiteral("first 1"), QStringLiteral("first 0"), QStringLiteral("second 1")}));
}

void TestSmallWidgets::textItemHovering()
{
    QGraphicsScene scene(0, 0, 400, 300);
    auto *item = new MyGraphicsSimpleTextItem;
    item->setPlainText(QStringLiteral("Precuneus"));
    item->setPos(150, 130);
    scene.addItem(item);
    QCOMPARE(item->defaultTextColor(), QColor(Qt::black));

    QGraphicsView view(&scene);
    view.setFixedSize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QPoint onItem = view.mapFromScene(item->mapToScene(item->boundingRect().center()));
    QCOMPARE(qgraphicsitem_cast<MyGraphicsSimpleTextItem *>(scene.itemAt(view.mapToScene(onItem), QTransform())),
             item);

    QSignalSpy hovering(item, &MyGraphicsSimpleTextItem::hovering);
    QTest::mouseMove(view.viewport(), QPoint(10, 10));
    QTest::mouseMove(view.viewport(), onItem);
    QCOMPARE(hovering.count(), 1);
    QCOMPARE(hovering.last().first().toBool(), true);
    QCOMPARE(item->cursor().shape(), Qt::PointingHandCursor);

    QTest::mouseMove(view.viewport(), onItem + QPoint(2, 1));
    QCOMPARE(hovering.count(), 1);

    QTest::mouseMove(view.viewport(), QPoint(10, 10));
    QCOMPARE(hovering.count(), 2);
    QCOMPARE(hovering.last().first().toBool(), false);
    QVERIFY(!item->hasCursor());
}

void TestSmallWidgets::sliderLabelPositions_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QList<Tick>>("ticks");

    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    QTest::newRow("three labels over 600 pixels")
            << int(Qt::Horizontal) << 1 << abc
            << QList<Tick>{{1, 0, QStringLiteral("A")}, {2, 300, QStringLiteral("B")}, {3, 600, QStringLiteral("C")}};
    QTest::newRow("single label stands at the start")
            << int(Qt::Horizontal) << 1 << QStringList{QStringLiteral("Rest")}
            << QList<Tick>{{1, 0, QStringLiteral("Rest")}};
    QTest::newRow("vertical slider draws none") << int(Qt::Vertical) << 1 << abc << QList<Tick>{};
    // Fewer labels than ticks: the missing ones are simply not drawn.
    QTest::newRow("labels run out") << int(Qt::Horizontal) << 0 << QStringList{QStringLiteral("A"), QStringLiteral("B")}
                                    << QList<Tick>{{0, 0, QStringLiteral("A")}, {1, 300, QStringLiteral("B")}};
}

void TestSmallWidgets::sliderLabelPositions()
{
    QFETCH(int, orientation);
    QFETCH(int, minimum);
    QFETCH(QStringList, labels);
    QFETCH(QList<Tick>, ticks);

    BlankSliderStyle style;
    QWidget window;
    window.resize(600, 300);
    auto *plain = new MySlider(&window);
    auto *labelled = new MySlider(&window);
    for (MySlider *slider : {plain, labelled}) {
        slider->setStyle(&style);
        slider->setOrientation(Qt::Orientation(orientation));
        slider->setMinimum(minimum);
        slider->setTickInterval(1);
        slider->setGeometry(0, 0, 600, 150);
    }
    labelled->setLabels(labels);
    plain->setRange(labelled->minimum(), labelled->maximum());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QImage background = grabbed(*plain);
    const QImage expected = expectedLabels(plain->grab(), labelled->font(), ticks);
    const QImage seen = grabbed(*labelled);
    QCOMPARE(seen.size(), expected.size());
    QVERIFY(inkedRuns(background).isEmpty());
    // Glyphs land up to a pixel apart on a widget and on a pixmap; a label
    // without its half-number offset would be several pixels off.
    const QList<QPair<int, int>> seenRuns = inkedRuns(seen);
    const QList<QPair<int, int>> expectedRuns = inkedRuns(expected);
    QCOMPARE(seenRuns.size(), ticks.size());
    QCOMPARE(seenRuns.size(), expectedRuns.size());
    for (int i = 0; i < seenRuns.size(); ++i) {
        QVERIFY2(qAbs(seenRuns.at(i).first - expectedRuns.at(i).first) <= 1, qPrintable(ticks.at(i).text));
        QVERIFY2(qAbs(seenRuns.at(i).second - expectedRuns.at(i).second) <= 1, qPrintable(ticks.at(i).text));
    }
}

void TestSmallWidgets::sliderSetLabelsSetsMaximum()
{
    MySlider slider;
    QCOMPARE(slider.orientation(), Qt::Horizontal);
    slider.setMinimum(1);
    slider.setLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    QCOMPARE(slider.maximum(), 4);
    QCOMPARE(slider.labels().size(), 4);
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
