/*
 * Checks how a label, a graphics text item and a slider react to the pointer and where the slider
 * draws its labels, using real windows that are shown first. The hover tests move the pointer in,
 * within and out, and compare the signals and cursor shapes that result. The slider tests either
 * grab the widget as an image and look for dark columns, or compare text lengths with the handle's
 * position. This macro sends QTest's mouse events through the window, so that enter and leave
 * events arise as with a real pointer; it must be defined before QtTest is included.
 */
#define QTEST_QPA_MOUSE_HANDLING

#include "widgets/mygraphicssimpletextitem.h"
#include "widgets/mylabel.h"
#include "widgets/myslider.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QPainter>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QtTest>

namespace {

// Draws no slider at all, so that a grab shows only what MySlider adds.
class BlankSliderStyle : public QProxyStyle
{
public:
    // A fixed base style keeps the handle's geometry independent of the desktop's own style.
    BlankSliderStyle() : QProxyStyle(QStringLiteral("Fusion")) {}

    // Drops the painting of sliders and passes other controls on. The geometry queries are not
    // overridden, so the handle still has a place that sliderLabelPositions can ask for.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget) const override
    {
        if (control == CC_Slider)
            return;
        QProxyStyle::drawComplexControl(control, option, painter, widget);
    }
};

// A label's text turned to run downwards, drawn alone and uncut: the width
// of its inked band.
int uncutBand(const QFont &font, const QString &text)
{
    // The canvas leaves 100 pixels on either side of the baseline set below. Text reaching further
    // would be cut and measured too narrow.
    QImage image(200, 400, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.translate(100, 0);
    // After a quarter turn clockwise the text runs down the image, with its ascenders to the right
    // of x = 100 and its descenders to the left.
    painter.rotate(90);
    painter.drawText(0, 0, text);
    painter.end();
    // Starting values beyond both ends let the first dark pixel set both. The result is last minus
    // first column, one less than the number of columns: ink from 96 to 108 gives 12. The runs of
    // inkedRuns are measured the same way, so the two compare directly.
    int left = image.width(), right = -1;
    for (int x = 0; x < image.width(); ++x)
        for (int y = 0; y < image.height(); ++y)
            if (qGray(image.pixel(x, y)) < 160) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right - left;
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
        // Up to three blank columns are bridged, which keeps the strokes of one label together:
        // ink at 10 and 14 is one run, at 10 and 15 two.
        if (!runs.isEmpty() && x - runs.last().second <= 4)
            runs.last().second = x;
        else
            runs.append({x, x});
    }
    return runs;
}

// Where the style puts the handle, as the slider itself asks.
class HandleProbe : public MySlider
{
public:
    using MySlider::MySlider;
    // initStyleOption is protected in QSlider, hence the subclass. The rectangle is in the
    // slider's coordinates and holds for its present value and size, so ask again after either
    // changes.
    QRect handle() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this);
    }
};

// Renders the widget by itself, so siblings lying over it do not show. The callers take image
// columns as widget coordinates, which holds at a device pixel ratio of 1.
QImage grabbed(QWidget &widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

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
    void sliderLabelsEndAboveTheHandle_data();
    void sliderLabelsEndAboveTheHandle();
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
    // Covers x from 100 to 199 and y from 30 to 69 in the window, so the moves to (150, 50) and
    // (160, 55) are inside and (20, 20) is outside.
    label->setGeometry(100, 30, 100, 40);
    label->setInteractive(interactive);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy hover(label, &MyLabel::hoverLabel);
    QSignalSpy clicked(label, &MyLabel::clicked);

    // Starting outside makes the next move a real crossing of the label's edge.
    QTest::mouseMove(&window, QPoint(20, 20));
    QTest::mouseMove(&window, QPoint(150, 50));
    QCOMPARE(label->cursor().shape(), interactive ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QTest::mouseMove(&window, QPoint(160, 55));
    // In the label's coordinates; the same spot as window position (160, 55), so the click brings
    // no further crossing.
    QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, QPoint(60, 25));
    QTest::mouseMove(&window, QPoint(20, 20));

    if (interactive) {
        // One signal for entering and one for leaving; the move inside the label must add none.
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
    // Without spacing the labels touch, so the pointer passes from one straight to the other with
    // no background between.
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

    // One list for both labels, because separate spies could not show that the first label's leave
    // comes before the second one's enter. A bool prints as 1 or 0.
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
    // The scene takes ownership, so the item is not deleted here.
    scene.addItem(item);
    QCOMPARE(item->defaultTextColor(), QColor(Qt::black));

    QGraphicsView view(&scene);
    view.setFixedSize(420, 320);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    const QPoint onItem = view.mapFromScene(item->mapToScene(item->boundingRect().center()));
    // Confirms that the aim is right before hovering is tested, so that a later failure points to
    // the item and not to the coordinates.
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
    // The item must drop its cursor on leaving, not replace it with an arrow.
    QVERIFY(!item->hasCursor());
}

void TestSmallWidgets::sliderLabelPositions_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("minimum");
    QTest::addColumn<QStringList>("labels");
    // The number of separate inked runs expected, which equals the number of labels drawn as long
    // as they stand further apart than inkedRuns bridges.
    QTest::addColumn<int>("drawn");

    QTest::newRow("three labels over 600 pixels")
            << int(Qt::Horizontal) << 1 << QStringList{QStringLiteral("Rest"), QStringLiteral("Task"), QStringLiteral("Rest")} << 3;
    QTest::newRow("single label stands at the start") << int(Qt::Horizontal) << 1 << QStringList{QStringLiteral("Rest")} << 1;
    QTest::newRow("vertical slider draws none")
            << int(Qt::Vertical) << 1 << QStringList{QStringLiteral("A"), QStringLiteral("B")} << 0;
    // Fewer labels than ticks: the missing ones are simply not drawn.
    QTest::newRow("labels run out") << int(Qt::Horizontal) << 0 << QStringList{QStringLiteral("A"), QStringLiteral("B")} << 2;
}

// Each label stands at the handle's place for its value, whole, even the
// first and the last at the slider's ends.
void TestSmallWidgets::sliderLabelPositions()
{
    QFETCH(int, orientation);
    QFETCH(int, minimum);
    QFETCH(QStringList, labels);
    QFETCH(int, drawn);

    // Declared before the window so that it outlives the sliders: setStyle() does not take
    // ownership.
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
    // Copied after setLabels(), which changes the maximum, so that the two sliders differ in
    // nothing but the labels.
    plain->setRange(labelled->minimum(), labelled->maximum());
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The control: with no ink on the plain slider, what is found on the other comes from its
    // labels.
    QVERIFY(inkedRuns(grabbed(*plain)).isEmpty());
    const QList<QPair<int, int>> runs = inkedRuns(grabbed(*labelled));
    QCOMPARE(runs.size(), drawn);
    // Runs are found from left to right, so run i belongs to label i and to the value minimum + i.
    // The image was taken before setValue(), so moving the handle does not affect it.
    for (int i = 0; i < runs.size(); ++i) {
        const QString &text = labels.at(i);
        // Where the handle stands at this label's value.
        labelled->setValue(labelled->minimum() + i);
        QStyleOptionSlider option;
        option.initFrom(labelled);
        option.orientation = labelled->orientation();
        option.minimum = labelled->minimum();
        option.maximum = labelled->maximum();
        option.sliderPosition = labelled->value();
        option.sliderValue = labelled->value();
        const QRect handle = style.subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, labelled);
        const int band = uncutBand(labelled->font(), text);
        // One pixel is allowed for differences in smoothing between the two drawings.
        QVERIFY2(runs.at(i).second - runs.at(i).first >= band - 1, qPrintable(text)); // not cut
        QVERIFY2(runs.at(i).first >= 0 && runs.at(i).second < labelled->width(), qPrintable(text));
        // Centred on the handle unless that would push it (or the room of
        // its descenders) over the border.
        const int centre = (runs.at(i).first + runs.at(i).second) / 2;
        const int room = QFontMetrics(labelled->font()).descent() + 2;
        // At 600 pixels wide, a run ending at column 597 or later counts as pushed in from the
        // right border, and one starting within the descender room as pushed in from the left.
        // Such runs may be off centre, but by no more than the band's own width.
        const bool atBorder = runs.at(i).first <= room || runs.at(i).second >= labelled->width() - 3;
        QVERIFY2(atBorder || qAbs(centre - handle.center().x()) <= 2, qPrintable(text));
        QVERIFY2(qAbs(centre - handle.center().x()) <= band, qPrintable(text));
    }
}

void TestSmallWidgets::sliderSetLabelsSetsMaximum()
{
    MySlider slider;
    // A plain QSlider starts out vertical, so this default is MySlider's own.
    QCOMPARE(slider.orientation(), Qt::Horizontal);
    slider.setMinimum(1);
    slider.setLabels({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    // From a minimum of 1, four labels take the values 1 to 4.
    QCOMPARE(slider.maximum(), 4);
    QCOMPARE(slider.labels().size(), 4);
}

void TestSmallWidgets::sliderLabelsEndAboveTheHandle_data()
{
    QTest::addColumn<QString>("styleSheet");
    QTest::newRow("groove in the middle") << QString();
    QTest::newRow("groove at the bottom")
        << QStringLiteral("QSlider::groove:horizontal { subcontrol-position: bottom; border: 1px solid #bbb; height: 10px; }"
                          "QSlider::handle:horizontal { width: 13px; margin-top: -2px; margin-bottom: -2px; border: 1px solid #777; }");
}

// At the height it asks for, a slider's labels run down to above its handle,
// whole; one too long for any height is cut with an ellipsis instead of
// running into the groove.
void TestSmallWidgets::sliderLabelsEndAboveTheHandle()
{
    QFETCH(QString, styleSheet);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *slider = new HandleProbe(&window);
    slider->setStyleSheet(styleSheet);
    // A fixed vertical policy makes the layout give the slider its size hint's height, while the
    // stretch takes up the rest of the 400 pixels.
    slider->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    layout->addWidget(slider);
    layout->addStretch();
    const QStringList labels{QStringLiteral("1: Rest"), QStringLiteral("2: Cue (trigger)"),
                             QStringLiteral("17: Cue (trigger)")};
    slider->setMinimum(1);
    slider->setLabels(labels);
    window.resize(600, 400);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // Read after the window is exposed, when the layout and style sheet have settled the geometry.
    const int handleTop = slider->handle().top();
    const QFontMetrics metrics(slider->font());
    QCOMPARE(slider->shownLabels(), labels);
    // The labels are drawn turned, so a text's length is compared with a height: it has to be less
    // than the handle's top edge.
    for (const QString &label : labels)
        QVERIFY2(metrics.horizontalAdvance(label) < handleTop, qPrintable(label));

    const QString longOne = QStringLiteral("3: A condition named at great length (trigger)");
    slider->setLabels({longOne});
    // The layout follows a new size hint through posted events, so the height is waited for before
    // the text is read.
    QTRY_VERIFY(slider->height() == slider->sizeHint().height());
    const QString shown = slider->shownLabels().value(0);
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    // The handle is asked for again, because the slider's height may have changed with the new
    // label.
    QVERIFY(metrics.horizontalAdvance(shown) < slider->handle().top());
}

QTEST_MAIN(TestSmallWidgets)
#include "tst_smallwidgets.moc"
