// Mouse events go through the window, as a real pointer's would: the slider
// keeps the grab while the pointer leaves it.
#define QTEST_QPA_MOUSE_HANDLING

#include "widgets/spanslider.h"

#include <QLibrary>
#include <QProxyStyle>
#include <QSignalSpy>
#include <QStyleOptionSlider>
#include <QtTest>

#include <memory>

namespace {

// Exposes where the style puts a knob for a given value.
class ProbeSlider : public SpanSlider
{
public:
    using SpanSlider::SpanSlider;

    // Copies the slider's own style option, puts `value` in place of its position and value, and
    // asks the style for the handle rectangle. The slider itself does not move, so tests can call
    // this in the middle of a drag to learn where another value would lie. The point is in widget
    // coordinates and holds for the size, orientation and style at the time of the call.
    QPoint knobCentre(int value) const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        option.sliderPosition = value;
        option.sliderValue = value;
        return style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, this).center();
    }

    // Values per pixel along the groove, the precision a drag can reach.
    int valueTolerance() const { return (maximum() - minimum()) / width() + 1; }
};

// A style whose knobs snap back once the pointer is this far outside the widget.
class DragDistanceStyle : public QProxyStyle
{
public:
    // Names the base style, so that the knob geometry does not follow the platform's default
    // style.
    explicit DragDistanceStyle(int distance) : QProxyStyle(QStringLiteral("Fusion")), distance(distance) {}

    // Overrides the one metric the drag test needs; handle sizes and all other metrics still come
    // from the base style.
    int pixelMetric(PixelMetric metric, const QStyleOption *option, const QWidget *widget) const override
    {
        if (metric == PM_MaximumDragDistance)
            return distance;
        return QProxyStyle::pixelMetric(metric, option, widget);
    }

private:
    int distance;
};

// Builds a visible slider over 0 ... 1000 that is 500 pixels long, so a horizontal one has two
// values per pixel and valueTolerance() gives 1000 / 500 + 1 = 3. Returns null when the window is
// not exposed in time; callers must test the pointer first. QVERIFY cannot do that here, because
// on failure it returns without a value.
std::unique_ptr<ProbeSlider> shownSlider(int lower, int upper, Qt::Orientation orientation = Qt::Horizontal)
{
    auto slider = std::make_unique<ProbeSlider>();
    slider->setOrientation(orientation);
    slider->setRange(0, 1000);
    slider->setSpan(lower, upper);
    if (orientation == Qt::Horizontal)
        slider->resize(500, 30);
    else
        slider->resize(30, 500);
    slider->show();
    // Mouse events travel through the window, so it has to be on screen before a test presses
    // anything.
    if (!QTest::qWaitForWindowExposed(slider.get()))
        return nullptr;
    return slider;
}

// Presses at `from`, visits the points in order and releases at the last one, or at `from` when
// the path is empty, so the release adds no movement of its own. Points are relative to the
// slider. Callers work them out as arguments, so they are fixed before the press changes anything.
void drag(SpanSlider *slider, QPoint from, const QList<QPoint> &path)
{
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, from);
    for (const QPoint &to : path)
        QTest::mouseMove(slider, to);
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, path.isEmpty() ? from : path.last());
}

} // namespace

// QtTest runs the private slots as tests, initTestCase() first; a slot ending in _data fills the
// rows for the test of the same name, which then runs once per row. The tests build their own
// sliders and share no state, so they can be run singly.
class TestSpanSlider : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void setSpanOrdersAndSignalsOnce();
    void setSpanClamps_data();
    void setSpanClamps();
    void rangeChangePullsSpanIn();
    void dragLowerPastUpper_data();
    void dragLowerPastUpper();
    void stackedHandles_data();
    void stackedHandles();
    void dragBeyondDistanceSnapsBack();
    void trackingOffCommitsOnRelease();
    void trackingOffCrossingKeepsStillHandle();
    void keys_data();
    void keys();
    void otherKeysGoToParent();
    void emptyRangeIgnoresPresses();
    void paintsSpanBetweenKnobs();
    void versionIsExported();
};

void TestSpanSlider::initTestCase()
{
    // Lets QSignalSpy store the handle argument of sliderPressed in a QVariant, from which the
    // drag tests read it back.
    qRegisterMetaType<SpanSlider::SpanHandle>();
}

// All three signals write to one list, because separate spies would count them but not show their
// order relative to each other.
void TestSpanSlider::setSpanOrdersAndSignalsOnce()
{
    SpanSlider slider;
    slider.setRange(0, 1000);

    QList<QString> order;
    connect(&slider, &SpanSlider::lowerValueChanged, this,
            [&](int v) { order << QStringLiteral("lower %1").arg(v); });
    connect(&slider, &SpanSlider::upperValueChanged, this,
            [&](int v) { order << QStringLiteral("upper %1").arg(v); });
    connect(&slider, &SpanSlider::spanChanged, this,
            [&](int l, int u) { order << QStringLiteral("span %1 %2").arg(l).arg(u); });

    // The ends are given in reverse: the slider must exchange them to 200 and 800, then report
    // lower, upper and, once both are in place, a single span.
    slider.setSpan(800, 200);
    QCOMPARE(slider.lowerValue(), 200);
    QCOMPARE(slider.upperValue(), 800);
    QCOMPARE(slider.lowerPosition(), 200);
    QCOMPARE(slider.upperPosition(), 800);
    QCOMPARE(order, (QList<QString>{QStringLiteral("lower 200"), QStringLiteral("upper 800"),
                                    QStringLiteral("span 200 800")}));

    // The same reversed call again must be silent, which holds only if the new ends are compared
    // with the stored ones after they are put in order.
    order.clear();
    slider.setSpan(800, 200);
    QVERIFY(order.isEmpty());

    // Only the handle that moves reports.
    slider.setUpperValue(900);
    // The lower end stays at 200 and sends nothing, while spanChanged still carries both ends.
    QCOMPARE(order, (QList<QString>{QStringLiteral("upper 900"), QStringLiteral("span 200 900")}));
}

void TestSpanSlider::setSpanClamps_data()
{
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<int>("expectedLower");
    QTest::addColumn<int>("expectedUpper");

    QTest::newRow("both outside") << -50 << 2000 << 0 << 1000;
    // A span wholly outside the range collapses onto the nearer limit: -20 and -10 both become 0.
    QTest::newRow("both below") << -20 << -10 << 0 << 0;
    // Ordering and clamping meet here: 5000 and 1200 both end at 1000, whichever is done first.
    QTest::newRow("both above, reversed") << 5000 << 1200 << 1000 << 1000;
    QTest::newRow("inside") << 10 << 20 << 10 << 20;
}

void TestSpanSlider::setSpanClamps()
{
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(int, expectedLower);
    QFETCH(int, expectedUpper);

    SpanSlider slider;
    slider.setRange(0, 1000);
    slider.setSpan(lower, upper);
    QCOMPARE(slider.lowerValue(), expectedLower);
    QCOMPARE(slider.upperValue(), expectedUpper);
}

void TestSpanSlider::rangeChangePullsSpanIn()
{
    SpanSlider slider;
    slider.setRange(0, 1000);
    slider.setSpan(0, 1000);
    // Created after the set-up, so the signals of the first setRange() and setSpan() are not
    // counted.
    QSignalSpy span(&slider, &SpanSlider::spanChanged);

    // Both ends have to move, 0 to 100 and 1000 to 500, yet one spanChanged with the final pair is
    // expected, not one per end.
    slider.setRange(100, 500);
    QCOMPARE(slider.lowerValue(), 100);
    QCOMPARE(slider.upperValue(), 500);
    QCOMPARE(span.count(), 1);
    QCOMPARE(span.last(), (QList<QVariant>{100, 500}));
}

void TestSpanSlider::dragLowerPastUpper_data()
{
    // The mode travels as an int, which needs no meta type for the enum; the test casts it back.
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("expectedLower");
    QTest::addColumn<int>("expectedUpper");

    // Span 200 ... 500; the lower knob is dragged to where 800 would be.
    QTest::newRow("free movement exchanges") << int(SpanSlider::FreeMovement) << 500 << 800;
    // Without crossing the handles may share a value, so the lower one stops on 500 itself.
    QTest::newRow("no crossing stops at upper") << int(SpanSlider::NoCrossing) << 500 << 500;
    // Here the handles must stay at least one value apart, so the lower one stops at 500 - 1 =
    // 499.
    QTest::newRow("no overlapping stops before") << int(SpanSlider::NoOverlapping) << 499 << 500;
}

void TestSpanSlider::dragLowerPastUpper()
{
    QFETCH(int, mode);
    QFETCH(int, expectedLower);
    QFETCH(int, expectedUpper);

    auto slider = shownSlider(200, 500);
    QVERIFY(slider);
    slider->setHandleMovementMode(SpanSlider::HandleMovementMode(mode));
    // The base class has a sliderPressed() without an argument; qOverload picks the one that names
    // the handle.
    QSignalSpy pressed(slider.get(), qOverload<SpanSlider::SpanHandle>(&SpanSlider::sliderPressed));
    QSignalSpy released(slider.get(), &QAbstractSlider::sliderReleased);

    // Slowly, then in one jump over the upper handle.
    drag(slider.get(), slider->knobCentre(200), {slider->knobCentre(300), slider->knobCentre(800)});

    // One press gives one signal, naming the handle that was grabbed. Crossing the other handle
    // during the drag must not announce a second press.
    QCOMPARE(pressed.count(), 1);
    QCOMPARE(pressed.first().first().value<SpanSlider::SpanHandle>(), SpanSlider::SpanHandleLower);
    QCOMPARE(released.count(), 1);
    QVERIFY(!slider->isSliderDown());
    // Compared exactly, because in all three rows this value is set by the still handle at 500 and
    // not by a pixel. The upper value may come from the pointer, as in the free row, and so gets
    // the tolerance.
    QCOMPARE(slider->lowerValue(), expectedLower);
    QVERIFY2(qAbs(slider->upperValue() - expectedUpper) <= slider->valueTolerance(),
             qPrintable(QString::number(slider->upperValue())));
    QVERIFY(slider->lowerValue() <= slider->upperValue());
}

void TestSpanSlider::stackedHandles_data()
{
    QTest::addColumn<int>("target");
    QTest::addColumn<bool>("lowerMoves");

    QTest::newRow("drag below moves lower") << 300 << true;
    QTest::newRow("drag above moves upper") << 700 << false;
}

// With both knobs at 500 the press cannot tell which one is meant. The direction of the drag
// decides: towards 300 the lower handle moves, towards 700 the upper one, and the other must stay
// at exactly 500.
void TestSpanSlider::stackedHandles()
{
    QFETCH(int, target);
    QFETCH(bool, lowerMoves);

    auto slider = shownSlider(500, 500);
    QVERIFY(slider);
    QSignalSpy pressed(slider.get(), qOverload<SpanSlider::SpanHandle>(&SpanSlider::sliderPressed));

    drag(slider.get(), slider->knobCentre(500), {slider->knobCentre(target)});

    QCOMPARE(pressed.count(), 1);
    // The press is reported before any movement, so it names the upper handle in both rows, even
    // where the lower one then moves.
    QCOMPARE(pressed.first().first().value<SpanSlider::SpanHandle>(), SpanSlider::SpanHandleUpper);
    const int moved = lowerMoves ? slider->lowerValue() : slider->upperValue();
    const int still = lowerMoves ? slider->upperValue() : slider->lowerValue();
    QCOMPARE(still, 500);
    QVERIFY2(qAbs(moved - target) <= slider->valueTolerance(), qPrintable(QString::number(moved)));
}

void TestSpanSlider::dragBeyondDistanceSnapsBack()
{
    // The window leaves room below the slider for the pointer to wander off.
    DragDistanceStyle style(20);
    QWidget window;
    window.resize(500, 400);
    auto *slider = new ProbeSlider(&window);
    // The widget does not take ownership of the style. `style` is declared before `window`, so it
    // outlives the slider even when a failed check returns early.
    slider->setStyle(&style);
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(0, 1000);
    slider->setSpan(200, 500);
    slider->setGeometry(0, 0, 500, 30);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, slider->knobCentre(200));
    // Takes the lower handle from 200 over the upper one, so the snap back below has to undo a
    // crossing as well as a move: 500 is now the lower value and the dragged handle the upper.
    QTest::mouseMove(slider, slider->knobCentre(700));
    QVERIFY(qAbs(slider->upperValue() - 700) <= slider->valueTolerance());
    QCOMPARE(slider->lowerValue(), 500);

    // Within the distance the handle still follows.
    QTest::mouseMove(slider, slider->knobCentre(350) + QPoint(0, slider->height()));
    QVERIFY(qAbs(slider->lowerValue() - 350) <= slider->valueTolerance());

    // The earlier point lay about 15 pixels below the 30-pixel-high slider, inside the limit of
    // 20; this one lies more than 200 below it.
    const QPoint farAway = slider->knobCentre(350) + QPoint(0, slider->height() + 200);
    QTest::mouseMove(slider, farAway);
    // Both ends return to what they were at the press, not to the last position within the
    // distance.
    QCOMPARE(slider->lowerValue(), 200);
    QCOMPARE(slider->upperValue(), 500);
    // Releasing out there must keep the restored span and not apply the pointer's position.
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, farAway);
    QCOMPARE(slider->lowerValue(), 200);
    QCOMPARE(slider->upperValue(), 500);
    // Detaches the local style while it still exists.
    slider->setStyle(nullptr);
}

// Without tracking a drag changes the handle's position alone, and the value follows at the
// release. The spies keep the two apart: position signals during the moves, value and span signals
// afterwards.
void TestSpanSlider::trackingOffCommitsOnRelease()
{
    auto slider = shownSlider(200, 500);
    QVERIFY(slider);
    slider->setTracking(false);
    QSignalSpy lowerPos(slider.get(), &SpanSlider::lowerPositionChanged);
    QSignalSpy lowerValue(slider.get(), &SpanSlider::lowerValueChanged);
    QSignalSpy upperValue(slider.get(), &SpanSlider::upperValueChanged);
    QSignalSpy span(slider.get(), &SpanSlider::spanChanged);

    const QPoint target = slider->knobCentre(350);
    QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, slider->knobCentre(200));
    QTest::mouseMove(slider.get(), slider->knobCentre(300));
    QTest::mouseMove(slider.get(), target);

    // Two moves give two position signals, while the lower value stays at 200 and neither it nor
    // the span reports.
    QCOMPARE(lowerPos.count(), 2);
    QVERIFY(qAbs(slider->lowerPosition() - 350) <= slider->valueTolerance());
    QCOMPARE(slider->lowerValue(), 200);
    QCOMPARE(lowerValue.count(), 0);
    QCOMPARE(span.count(), 0);

    QTest::mouseRelease(slider.get(), Qt::LeftButton, Qt::NoModifier, target);
    // The release turns the position into the value with one signal, and the upper handle, which
    // never moved, stays silent.
    QCOMPARE(lowerValue.count(), 1);
    QCOMPARE(lowerValue.first().first().toInt(), slider->lowerPosition());
    QCOMPARE(upperValue.count(), 0);
    QCOMPARE(span.count(), 1);
    QCOMPARE(slider->lowerValue(), slider->lowerPosition());
    QCOMPARE(slider->upperValue(), 500);
}

void TestSpanSlider::trackingOffCrossingKeepsStillHandle()
{
    auto slider = shownSlider(200, 500);
    QVERIFY(slider);
    slider->setTracking(false);
    QSignalSpy span(slider.get(), &SpanSlider::spanChanged);

    // The second move jumps from 300 past the upper handle at 500, so at the release both ends
    // differ from the stored 200 and 500.
    drag(slider.get(), slider->knobCentre(200), {slider->knobCentre(300), slider->knobCentre(850)});

    QCOMPARE(slider->lowerValue(), 500);
    QVERIFY(qAbs(slider->upperValue() - 850) <= slider->valueTolerance());
    // Both ends are committed together: a single signal with the final pair, and no passing state
    // such as 500 with 500.
    QCOMPARE(span.count(), 1);
    QCOMPARE(span.first().at(0).toInt(), 500);
    QCOMPARE(span.first().at(1).toInt(), slider->upperValue());
}

void TestSpanSlider::keys_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<int>("lower");
    QTest::addColumn<int>("upper");
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("expectedLower");
    QTest::addColumn<int>("expectedUpper");

    const int h = Qt::Horizontal;
    const int v = Qt::Vertical;
    QTest::newRow("right steps lower") << h << false << 20 << 60 << QList<int>{Qt::Key_Right} << 21 << 60;
    QTest::newRow("left steps lower") << h << false << 20 << 60 << QList<int>{Qt::Key_Left} << 19 << 60;
    // Inverted appearance turns the arrow keys round, so Left adds one: 20 becomes 21.
    QTest::newRow("inverted left adds") << h << true << 20 << 60 << QList<int>{Qt::Key_Left} << 21 << 60;
    QTest::newRow("left stops at minimum") << h << false << 0 << 60 << QList<int>{Qt::Key_Left} << 0 << 60;
    QTest::newRow("home") << h << false << 20 << 60 << QList<int>{Qt::Key_Home} << 0 << 60;
    // Home and End act on different handles: Home takes the lower one to the minimum, End the
    // upper one to the maximum.
    QTest::newRow("end") << h << false << 20 << 60 << QList<int>{Qt::Key_End} << 20 << 100;
    // The lower handle steps over the upper one and becomes the main, upper handle.
    QTest::newRow("right across") << h << false << 59 << 60
                                  << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Right} << 60 << 62;
    // Two steps take 59 to 60, level with the other handle, and then to 61, giving 60 ... 61. Home
    // then moves the handle that is now the lower one, from 60 to 0.
    QTest::newRow("home after crossing") << h << false << 59 << 60
                                         << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_Home} << 0 << 61;
    // From the same 60 ... 61, End moves the handle that has just crossed, from 61 to 100.
    QTest::newRow("end after crossing") << h << false << 59 << 60
                                        << QList<int>{Qt::Key_Right, Qt::Key_Right, Qt::Key_End} << 60 << 100;
    QTest::newRow("vertical up") << v << false << 20 << 60 << QList<int>{Qt::Key_Up} << 21 << 60;
    QTest::newRow("vertical down") << v << false << 20 << 60 << QList<int>{Qt::Key_Down} << 19 << 60;
}

void TestSpanSlider::keys()
{
    QFETCH(int, orientation);
    QFETCH(bool, inverted);
    QFETCH(int, lower);
    QFETCH(int, upper);
    QFETCH(QList<int>, keys);
    QFETCH(int, expectedLower);
    QFETCH(int, expectedUpper);

    SpanSlider slider;
    slider.setOrientation(Qt::Orientation(orientation));
    slider.setInvertedAppearance(inverted);
    slider.setRange(0, 100);
    slider.setSpan(lower, upper);
    slider.show();
    QVERIFY(QTest::qWaitForWindowExposed(&slider));

    // The keys go to one slider in turn, so which handle the arrows act on carries over from one
    // key to the next.
    for (int key : keys)
        QTest::keyClick(&slider, Qt::Key(key));
    QCOMPARE(slider.lowerValue(), expectedLower);
    QCOMPARE(slider.upperValue(), expectedUpper);
}

// Qt passes a key press on to the parent widget when the child ignores it. A filter on the parent
// counts those arrivals, which shows that the slider left the key alone.
void TestSpanSlider::otherKeysGoToParent()
{
    QWidget parent;
    int parentKeys = 0;
    class KeyCounter : public QObject
    {
    public:
        explicit KeyCounter(int &count) : count(count) {}
        bool eventFilter(QObject *, QEvent *event) override
        {
            // A key click is a press and a release; counting presses alone makes one click count
            // as 1.
            if (event->type() == QEvent::KeyPress)
                ++count;
            // Lets the event go on to the parent, so that the filter only watches.
            return false;
        }
        // A reference, so that the count ends up in the test's own variable.
        int &count;
    } counter(parentKeys);
    parent.installEventFilter(&counter);

    auto *slider = new SpanSlider(&parent);
    slider->setRange(0, 100);
    slider->setSpan(20, 60);
    parent.show();
    QVERIFY(QTest::qWaitForWindowExposed(&parent));

    QTest::keyClick(slider, Qt::Key_A);
    QCOMPARE(parentKeys, 1);
    QCOMPARE(slider->lowerValue(), 20);
    QCOMPARE(slider->upperValue(), 60);
}

void TestSpanSlider::emptyRangeIgnoresPresses()
{
    // Built by hand because shownSlider() sets a range of 0 ... 1000. With 5 ... 5 there is no
    // value to drag to, and the range alone has to bring both ends to 5.
    auto slider = std::make_unique<ProbeSlider>();
    slider->setOrientation(Qt::Horizontal);
    slider->setRange(5, 5);
    slider->resize(300, 30);
    slider->show();
    QVERIFY(QTest::qWaitForWindowExposed(slider.get()));
    QSignalSpy pressed(slider.get(), qOverload<SpanSlider::SpanHandle>(&SpanSlider::sliderPressed));

    // Presses right on the knob and moves 40 pixels along the groove: neither may start a drag or
    // leave the slider down.
    drag(slider.get(), slider->knobCentre(5), {slider->knobCentre(5) + QPoint(40, 0)});
    QCOMPARE(pressed.count(), 0);
    QVERIFY(!slider->isSliderDown());
    QCOMPARE(slider->lowerValue(), 5);
    QCOMPARE(slider->upperValue(), 5);
}

void TestSpanSlider::paintsSpanBetweenKnobs()
{
    // Both orientations, reversed handles and a pressed knob all reach the painter.
    for (Qt::Orientation orientation : {Qt::Horizontal, Qt::Vertical}) {
        auto slider = shownSlider(100, 900, orientation);
        QVERIFY(slider);
        // The button is held while the picture is taken, so that the upper knob is painted in its
        // pressed state.
        QTest::mousePress(slider.get(), Qt::LeftButton, Qt::NoModifier, slider->knobCentre(900));
        const QImage image = slider->grab().toImage();
        QVERIFY(!image.isNull());
        // The span is drawn in the highlight colour family between the knobs.
        const QColor highlight = slider->palette().color(QPalette::Highlight);
        // 500 lies halfway between the knobs at 100 and 900, so the pixel shows the span and not a
        // knob.
        const QPoint middle = slider->knobCentre(500);
        const QColor seen = image.pixelColor(middle);
        // Compares hues, with less than 20 degrees between them, because a style may shade the
        // highlight lighter or darker.
        QVERIFY2(qAbs(seen.hue() - highlight.hue()) < 20, qPrintable(seen.name()));
        QTest::mouseRelease(slider.get(), Qt::LeftButton, Qt::NoModifier, slider->knobCentre(900));
    }
}

void TestSpanSlider::versionIsExported()
{
    // First the function this test is linked with, then the one in the plugin: both must give the
    // same version.
    QCOMPARE(QByteArray(spanSliderVersion()), QByteArray("0.7.0"));

    // The name has no file ending; QLibrary tries the platform's own.
    QLibrary module(QStringLiteral(WEFTMAP_PLUGIN_DIR "/weftmap_plugin"));
    QVERIFY2(module.load(), qPrintable(module.errorString()));
    using VersionFunction = const char *(*)();
    // The symbol is looked up by its plain name, so it has to be exported with C linkage. A failed
    // lookup gives null, which is checked before the call.
    auto version = reinterpret_cast<VersionFunction>(module.resolve("spanSliderVersion"));
    QVERIFY(version);
    QCOMPARE(QByteArray(version()), QByteArray("0.7.0"));
}

// Creates the application object that widgets need and runs the tests. The include below brings in
// the meta-object code, needed because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestSpanSlider)
#include "tst_spanslider.moc"
