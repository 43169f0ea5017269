/*
 * Drives the circular plot window through real result objects: small matrices with known edge
 * values go into a subject, a result object and its dialog, and the window opened on that dialog
 * is then read back through its widget, slider and exported files. Without a protocol in use the
 * window shows one whole-run matrix. With one, slider step k stands for interval k and shows
 * matrix k - 1. The last test replaces the hand-made matrices with correlations from a demo
 * dataset loaded through the host.
 */
#include "views/circular/circularplot.h"

#include "core/measures.h"
#include "corvana/host.h"
#include "corvana/writers.h"
#include "data/subject.h"
#include "engine/connectivityobject.h"
#include "plugin/module/weftmap_plugin.h"
#include "results/connectivityobjectui.h"
#include "support/scriptedprompts.h"
#include "views/circular/circularedge.h"
#include "views/circular/circularplotwidget.h"
#include "views/export/figureexport.h"
#include "widgets/mygraphicssimpletextitem.h"
#include "widgets/myslider.h"
#include "widgets/spanslider.h"

#include <QApplication>
#include <QGraphicsSimpleTextItem>
#include <QHBoxLayout>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds a protocol from a flat list by grouping entries of the same name. For A 1-10, B 11-20, A
// 21-30 it makes A with index 0 and two intervals, and B with index 1 and one.
Protocol makeProtocol(const QVector<std::tuple<QString, int, int, int>> &intervals)
{
    // (condition, first, last, single-volume flag); conditions numbered by first appearance.
    Protocol p;
    p.timeResolution = 1;
    QMap<QString, Condition> byName;
    // QMap iterates by sorted key, so the order of first appearance is kept separately.
    QStringList order;
    for (const auto &[name, first, last, flag] : intervals) {
        if (!byName.contains(name)) {
            Condition c;
            c.name = name;
            c.index = order.size();
            // Only the first entry of a name sets the flag; a different flag on a later entry of
            // that name is ignored.
            c.singleVolumeEvents = flag;
            byName.insert(name, c);
            order.append(name);
        }
        byName[name].intervals.append({first, last});
        byName[name].intervalCount = byName[name].intervals.size();
    }
    p.conditionCount = order.size();
    // Conditions are added only after the loop above has gathered all their intervals, because
    // value() hands over a copy.
    for (const QString &name : order)
        p.addCondition(byName.value(name));
    return p;
}

// A 3 x 3 matrix whose edge (0, 1) has the given value; the others are 0.5 and 0.75.
Eigen::MatrixXf slice(float v)
{
    // Both halves are written so that the matrix stays symmetric; the diagonal is 1.
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(3, 3);
    m(0, 1) = m(1, 0) = v;
    m(0, 2) = m(2, 0) = 0.5f;
    m(1, 2) = m(2, 1) = 0.75f;
    return m;
}

// Values come in the order the widget lists its edges, which the tests expect to be ascending, not
// matrix order: slice(0.9f) gives 0.5, 0.75, 0.9. The first value is therefore edge (0, 1) only
// while that edge is the weakest.
QVector<double> edgeValues(const CircularPlotWidget *w)
{
    QVector<double> values;
    const QVector<const CircularEdge *> edges = w->edges();
    for (const CircularEdge *e : edges)
        values.append(e->property("value").toDouble());
    return values;
}

// The results dialog stand-in: a real result object and its dialog, which the
// window finds as its parent.
struct ResultFixture
{
    // Having a protocol and using it are set apart, so a test can load one and still show the
    // whole run. The subject is complete before the object gets it, and the object has its
    // matrices before the dialog is built on it.
    explicit ResultFixture(const QVector<Eigen::MatrixXf> &matrices, const Protocol &protocol = Protocol(),
                           bool useProtocol = false)
    {
        auto subject = std::make_shared<Subject>();
        subject->setName(QStringLiteral("S1"));
        subject->setVoiNames({"a", "b", "c"});
        subject->setProtocol(protocol);
        subject->setHasProtocol(!protocol.startToName.isEmpty());
        subject->setUseProtocol(useProtocol);
        object = std::make_unique<ConnectivityObject>(QStringLiteral("S1"));
        object->setSubject(subject);
        object->setMatrices(matrices);
        dialog = std::make_unique<ConnectivityObjectUI>(object.get());
    }

    // Node names are loaded before the first slice is plotted. The window gets the dialog as its
    // parent and the tests do not delete it themselves, so it must not be used once the fixture is
    // gone.
    CircularPlot *open()
    {
        auto *plot = new CircularPlot(dialog.get());
        plot->loadNodeNames();
        plot->plotFirstSlice();
        return plot;
    }

    // The dialog holds a plain pointer to the object. Members are destroyed in reverse order, so
    // the dialog has to stay declared after the object to go first.
    std::unique_ptr<ConnectivityObject> object;
    std::unique_ptr<ConnectivityObjectUI> dialog;
};

// Looks the slider up by its object name and returns null if that name changes; only form() checks
// for this, the other tests dereference the result at once.
MySlider *conditionSlider(CircularPlot *plot)
{
    return plot->findChild<MySlider *>(QStringLiteral("hSlider_Conditions"));
}

// Presses and lets go of the slider's handle where it stands.
void releaseHandle(QSlider *slider)
{
    // The option is filled by hand because QSlider::initStyleOption is protected. Range, position
    // and value must match the slider, or the style would compute the handle at another place and
    // the click would miss it.
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    option.subControls = QStyle::SC_All;
    // The style sheet's rules for a horizontal slider match on this state.
    if (slider->orientation() == Qt::Horizontal)
        option.state |= QStyle::State_Horizontal;
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, slider);
    QTest::mousePress(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
    QTest::mouseRelease(slider, Qt::LeftButton, Qt::NoModifier, handle.center());
}

} // namespace

class TestCircularPlot : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void staticWithoutProtocol();
    void staticWithLoadedProtocol_data();
    void staticWithLoadedProtocol();
    void conditionSliderStepsThroughIntervals();
    void sliceBeyondTheMatricesDrawsNothing();
    void spanSliderSetsTheDisplayRange();
    void displayRangeHoldsAcrossSteps();
    void settingsReachTheWidget();
    void exportToImage();
    void closingAnnounces();
    void demoDatasetPicture();
};

void TestCircularPlot::form()
{
    ResultFixture fixture({slice(0.25f)});
    CircularPlot *plot = fixture.open();
    QCOMPARE(plot->objectName(), QStringLiteral("CircularPlotWindow"));
    // The title joins the subject's name, the measure and the part of the run shown; the fixture
    // sets only the name.
    QCOMPARE(plot->windowTitle(), QStringLiteral("Connectivity Plot: S1, correlation, whole run"));
    QCOMPARE(plot->size(), QSize(646, 781));
    QVERIFY(plot->findChild<QWidget *>(QStringLiteral("centralWidget")));
    QVERIFY(plot->findChild<QMenuBar *>(QStringLiteral("menuBar")));
    auto *main = plot->findChild<QVBoxLayout *>(QStringLiteral("mainVLayout"));
    QVERIFY(main);
    QCOMPARE(main->spacing(), 10);
    // The cast gives both sides of QCOMPARE the same type, which it requires.
    QCOMPARE(main->itemAt(0)->widget(), static_cast<QWidget *>(plot->widget()));
    MySlider *slider = conditionSlider(plot);
    QVERIFY(slider);
    QCOMPARE(slider->minimum(), 1);
    QCOMPARE(slider->pageStep(), 1);
    QVERIFY(slider->styleSheet().startsWith(QStringLiteral("QSlider::groove:horizontal")));
    // The window must outlive its closing, which closingAnnounces checks in action.
    QVERIFY(!plot->testAttribute(Qt::WA_DeleteOnClose));
}

// Counts the edges marked as part of the spanning tree. Each true adds 1, and an edge without the
// property counts as 0.
int treeEdges(const CircularPlotWidget *w)
{
    int onTree = 0;
    for (const CircularEdge *e : w->edges())
        onTree += e->property("mst_sig").toBool();
    return onTree;
}

void TestCircularPlot::staticWithoutProtocol()
{
    Eigen::MatrixXf m = slice(0.25f);
    ResultFixture fixture({m});
    // The tree is built before the window opens, as the first slice is plotted inside open().
    fixture.object->buildMst();
    QVERIFY(fixture.object->hasMst());
    CircularPlot *plot = fixture.open();
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    QVERIFY(conditionSlider(plot)->isHidden());
    auto *row = plot->findChild<QHBoxLayout *>(QStringLiteral("hLayout_Conditions"));
    // The spacers on either side of the slider's place must shrink to nothing too, so that the
    // hidden row leaves no gap.
    QCOMPARE(row->itemAt(0)->spacerItem()->sizeHint(), QSize(0, 0));
    QCOMPARE(row->itemAt(2)->spacerItem()->sizeHint(), QSize(0, 0));
    // These values are exact in binary, so the floats of the matrix equal the double literals. The
    // outer parentheses keep the commas in the braces from splitting the macro's arguments.
    QCOMPARE(edgeValues(plot->widget()), (QVector<double>{0.25, 0.5, 0.75}));
    QCOMPARE(plot->widget()->labelItems().size(), 3);
    // The tree computed for the whole run is marked: its two edges of three nodes.
    QVERIFY(plot->widget()->hasMst());
    // A spanning tree of n nodes has n - 1 edges, here 3 - 1 = 2.
    QCOMPARE(treeEdges(plot->widget()), 2);
}

void TestCircularPlot::staticWithLoadedProtocol_data()
{
    QTest::addColumn<int>("firstFlag");
    // Both rows expect the same picture; only the kind of the interval at volume 1 differs.
    QTest::newRow("first interval a condition") << 0;
    QTest::newRow("first interval a trigger") << 1;
}

// A whole-run matrix is no interval of the protocol, so a trigger at its
// start neither hides the graph nor names it.
void TestCircularPlot::staticWithLoadedProtocol()
{
    QFETCH(int, firstFlag);
    const Protocol protocol = makeProtocol({{"Cue", 1, 1, firstFlag}, {"Task", 11, 20, 0}});
    // The last argument leaves the protocol loaded but not in use, so the single matrix stands for
    // the whole run.
    ResultFixture fixture({slice(0.25f)}, protocol, false);
    fixture.object->buildMst();
    CircularPlot *plot = fixture.open();
    // The window is not shown here, so isVisible() would be false in any case. isHidden() is true
    // for a child only if it was hidden on purpose.
    QVERIFY(conditionSlider(plot)->isHidden());
    CircularPlotWidget *w = plot->widget();
    QCOMPARE(w->conditionType(), 0);
    // The caption may not exist at all, so the pointer is tested before its visibility.
    QVERIFY(!w->triggerCaption() || !w->triggerCaption()->isVisible());
    QCOMPARE(edgeValues(w), (QVector<double>{0.25, 0.5, 0.75}));
    QVERIFY(w->hasMst());
    QCOMPARE(treeEdges(w), 2);
}

void TestCircularPlot::conditionSliderStepsThroughIntervals()
{
    const Protocol protocol = makeProtocol({{"A", 1, 10, 0}, {"B", 11, 20, 0}, {"A", 21, 30, 0}});
    ResultFixture fixture({slice(0.1f), slice(0.2f), slice(0.3f)}, protocol, true);
    CircularPlot *plot = fixture.open();
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    MySlider *slider = conditionSlider(plot);
    QVERIFY(slider->isVisible());
    // The slider counts intervals, not conditions: A occurs twice, which makes three steps for two
    // names.
    QCOMPARE(slider->maximum(), 3);
    QCOMPARE(slider->labels(), (QStringList{"1: A", "2: B", "3: A"}));
    // 0.1f widened to double is not the literal 0.1, so the expected value goes through float as
    // well.
    QCOMPARE(edgeValues(plot->widget()).first(), double(0.1f));

    // Keyboard steps plot the interval they reach, as a click does.
    slider->setFocus();
    QTest::keyClick(slider, Qt::Key_Right);
    QCOMPARE(slider->value(), 2);
    QCOMPARE(edgeValues(plot->widget()).first(), double(0.2f));
    // The page step is 1, so Page Up moves on by one interval, from 2 to 3, and Home returns to
    // the minimum, 1.
    QTest::keyClick(slider, Qt::Key_PageUp);
    QCOMPARE(slider->value(), 3);
    QCOMPARE(edgeValues(plot->widget()).first(), double(0.3f));
    QTest::keyClick(slider, Qt::Key_Home);
    QCOMPARE(edgeValues(plot->widget()).first(), double(0.1f));
    // A drag plots when it ends, not at every step on the way.
    slider->setSliderDown(true);
    slider->setValue(3);
    QCOMPARE(edgeValues(plot->widget()).first(), double(0.1f));
    releaseHandle(slider);
    QCOMPARE(edgeValues(plot->widget()).first(), double(0.3f));
}

void TestCircularPlot::sliceBeyondTheMatricesDrawsNothing()
{
    // Three intervals, two matrices, a tree for each matrix.
    const Protocol protocol = makeProtocol({{"A", 1, 10, 0}, {"B", 11, 20, 1}, {"A", 21, 30, 0}});
    ResultFixture fixture({slice(0.1f), slice(0.2f)}, protocol, true);
    fixture.object->buildMst();
    CircularPlot *plot = fixture.open();
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    MySlider *slider = conditionSlider(plot);
    // Step 2 is the trigger B. Going through it first shows that step 3 clears what an earlier
    // step left behind.
    slider->setValue(2);
    releaseHandle(slider);
    QCOMPARE(plot->widget()->triggerCaption()->text(), QStringLiteral("Trigger \"B\""));
    slider->setValue(3);
    releaseHandle(slider);
    // Step 3 asks for matrix index 2, but only 0 and 1 exist. Edges and labels must both be gone,
    // not left over from another slice.
    QVERIFY(plot->widget()->edges().isEmpty());
    QVERIFY(plot->widget()->labelItems().isEmpty());
}

void TestCircularPlot::spanSliderSetsTheDisplayRange()
{
    Eigen::MatrixXf m = Eigen::MatrixXf::Identity(4, 4);
    // The six values fill the upper triangle row by row, each mirrored below the diagonal: (0, 1)
    // is 0.1, (0, 2) is 0.2 and so on to (2, 3), which is 0.7.
    const QVector<float> values{0.1f, 0.2f, 0.5f, 0.8f, 0.9f, 0.7f};
    int k = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j)
            m(i, j) = m(j, i) = values.at(k++);
    ResultFixture fixture({m});
    CircularPlot *plot = fixture.open();
    SpanSlider span;
    span.setOrientation(Qt::Horizontal);
    span.setRange(0, 1000);
    span.setSpan(0, 1000);
    // A connection by signature is checked only at run time, so QVERIFY catches a signal or slot
    // whose name or arguments no longer match. It must stand before the span is narrowed, or the
    // plot would not hear of the change.
    QVERIFY(connect(&span, SIGNAL(spanChanged(int, int)), plot, SLOT(displayRangeChanged(int, int))));
    span.setSpan(200, 800);
    for (const CircularEdge *e : plot->widget()->edges()) {
        const double v = e->property("value").toDouble();
        // Slider units are thousandths, so 200 to 800 means 0.2 to 0.8. Widened floats decide the
        // borders: 0.2f is slightly above 0.2 and counts as inside, 0.8f is slightly above 0.8 and
        // counts as outside. Shown are 0.2, 0.5 and 0.7.
        QCOMPARE(e->isVisible(), v > 0.2 && v < 0.8);
    }
    // Without edges the loop above would pass without checking anything.
    QVERIFY(!plot->widget()->edges().isEmpty());
}

// The range the results dialog reads out still holds after a step to
// another interval, and after a trigger interval in between.
void TestCircularPlot::displayRangeHoldsAcrossSteps()
{
    const Protocol protocol = makeProtocol({{"A", 1, 10, 0}, {"Cue", 11, 11, 1}, {"B", 12, 20, 0}});
    ResultFixture fixture({slice(0.1f), slice(0.2f), slice(0.9f)}, protocol, true);
    CircularPlot *plot = fixture.open();
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    // Sets the range to 0.6 to 1.0. Calling the slot by name returns false if no slot matches,
    // hence the QVERIFY.
    QVERIFY(QMetaObject::invokeMethod(plot, "displayRangeChanged", Q_ARG(int, 600), Q_ARG(int, 1000)));
    // Collects visible edges only, while edgeValues also lists those that the range hides.
    const auto shownValues = [&] {
        QVector<double> shown;
        for (const CircularEdge *e : plot->widget()->edges())
            if (e->isVisible())
                shown.append(e->property("value").toDouble());
        return shown;
    };
    // Of 0.1, 0.5 and 0.75 only the last lies within 0.6 to 1.0.
    QCOMPARE(shownValues(), QVector<double>{0.75});
    MySlider *slider = conditionSlider(plot);
    for (int step : {2, 3}) {
        slider->setValue(step);
        releaseHandle(slider);
    }
    // The step must bring in all three edges of the new matrix; the range hides the 0.5 edge but
    // does not remove it.
    QCOMPARE(edgeValues(plot->widget()), (QVector<double>{0.5, 0.75, double(0.9f)}));
    QCOMPARE(shownValues(), (QVector<double>{0.75, double(0.9f)}));
    QCOMPARE(plot->widget()->edges().first()->property("filtered-out").toBool(), true);
}

void TestCircularPlot::settingsReachTheWidget()
{
    ResultFixture fixture({slice(0.5f)});
    CircularPlot *plot = fixture.open();
    plot->setNodesSize(4);
    plot->toggleLabels(false);
    // The fixed thickness applies only while weights are off, so this switch belongs before the
    // check of the pens.
    plot->toggleUseWeights(false);
    plot->setFixedThickness(2.5f);
    plot->toggleColorizeEdges(true);
    CircularPlotWidget *w = plot->widget();
    QCOMPARE(w->labelItems().first()->isVisible(), false);
    // The thickness of 2.5 is expected as a whole pen width of 2, cut and not rounded up.
    for (const CircularEdge *e : w->edges())
        QCOMPARE(e->pen().width(), 2);
    plot->toggleUseWeights(true);
    plot->setThicknessMultiplier(8.0f);
    QCOMPARE(w->edges().last()->pen().width(), 6); // 0.75 x 8
}

void TestCircularPlot::exportToImage()
{
    QTemporaryDir dir;
    ResultFixture fixture({slice(0.5f)});
    CircularPlot *plot = fixture.open();
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));

    // A PNG at the resolution asked, from the context menu's only entry.
    ScriptedPrompts prompts;
    // Answers are queued before the action that asks for them. The name has no suffix here, and
    // the file is expected as plot.png.
    prompts.selectFile(dir.filePath(QStringLiteral("plot")));
    prompts.chooseDpi(300);
    // The open menu blocks in its own event loop. The timer is set before the menu is requested,
    // so its function runs inside that loop, picks the entry and closes the menu; set afterwards,
    // it would come too late.
    QTimer::singleShot(0, this, [] {
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().first()->text(), QStringLiteral("Export to image..."));
        QCOMPARE(menu->actions().last()->text(), QStringLiteral("Export figure for a paper..."));
        menu->actions().first()->trigger();
        menu->close();
    });
    emit plot->customContextMenuRequested(QPoint(20, 20));
    // One question for the file and one for the resolution. The SVG and PDF exports below are
    // given a file name only.
    QCOMPARE(prompts.seen().size(), 2);
    QCOMPARE(prompts.seen().first().text, QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
    const QImage image(dir.filePath(QStringLiteral("plot.png")));
    QVERIFY(!image.isNull());
    // The plot framed: its title above, what is drawn below.
    const figureexport::Frame frame = plot->figureFrame();
    QCOMPARE(frame.title, QStringLiteral("S1, correlation, whole run"));
    QVERIFY(!frame.colourBar); // grey edges: no colours to explain
    // The frame adds room around the visible plot area, and the framed size is then turned into
    // pixels at 300 dpi.
    QCOMPARE(image.size(), figureexport::pixelSize(
                               figureexport::framedSize(frame, QSizeF(plot->widget()->viewport()->size())), 300));
    // The image stores dots per metre, and an inch is 0.0254 m. 300 dpi is about 11811 dots per
    // metre, so the result needs rounding.
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 300);

    // SVG and PDF keep the node names as text. An edge hovered at the click
    // leaves no trace in the figure; edges coloured by value bring a colour bar.
    CircularPlotWidget *w = plot->widget();
    w->toggleColorizeEdges(true);
    w->highlightEdge(w->edges().last(), true);
    QVERIFY(w->valueBox()->isVisible());
    // The text is taken before saving, while the box is still shown, so that its absence from the
    // drawing can be checked afterwards.
    const QString hovered = w->valueLabel()->text();
    prompts.selectFile(dir.filePath(QStringLiteral("plot.svg")));
    QVERIFY(QMetaObject::invokeMethod(plot, "saveImage"));
    QVERIFY(!w->valueBox()->isVisible());
    QFile svg(dir.filePath(QStringLiteral("plot.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray drawing = svg.readAll();
    // Matching the end of a whole text element keeps a single letter inside some other word from
    // counting as a node name.
    for (const char *name : {">a</text>", ">b</text>", ">c</text>"})
        QVERIFY2(drawing.contains(name), name);
    QVERIFY(!drawing.contains(hovered.toUtf8()));
    QVERIFY(drawing.contains("<title>S1, correlation, whole run</title>"));
    QVERIFY(drawing.contains(">edge colour: value</text>"));
    QVERIFY(drawing.contains(">0.5</text>") && drawing.contains(">0.75</text>")); // the bar's ends
    w->toggleColorizeEdges(false);
    // This is a lower bound, since a drawing may hold other paths besides the edges.
    QVERIFY(drawing.count("<path") >= 3); // the three edges as curves
    prompts.selectFile(dir.filePath(QStringLiteral("plot.pdf")));
    QVERIFY(QMetaObject::invokeMethod(plot, "saveImage"));
    QFile pdf(dir.filePath(QStringLiteral("plot.pdf")));
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    QVERIFY(pdf.readAll().startsWith("%PDF"));

    // Cancelling writes nothing.
    prompts.selectFile(QString());
    QVERIFY(QMetaObject::invokeMethod(plot, "saveImage"));
    // The three files are plot.png, plot.svg and plot.pdf; an empty file name stands for a
    // cancelled dialog.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files).size(), 3);

    // The figure for a paper, drawn by the figure layer the batch report uses:
    // its edges with their values, a colour bar, and as PDF and PNG at the dpi asked.
    prompts.selectFile(dir.filePath(QStringLiteral("paper.svg")));
    QVERIFY(QMetaObject::invokeMethod(plot, "savePaperFigure"));
    QFile paper(dir.filePath(QStringLiteral("paper.svg")));
    QVERIFY(paper.open(QIODevice::ReadOnly));
    const QByteArray figure = paper.readAll();
    // The dash is not ASCII and the search compares bytes, so this source has to stay encoded in
    // UTF-8 like the figure.
    for (const char *edge : {"a – b: value = 0.5", "a – c: value = 0.5", "b – c: value = 0.75"})
        QVERIFY2(figure.contains(edge), edge);
    QVERIFY(figure.contains("data:image/png;base64,")); // the colour bar
    prompts.selectFile(dir.filePath(QStringLiteral("paper.pdf")));
    QVERIFY(QMetaObject::invokeMethod(plot, "savePaperFigure"));
    QFile paperPdf(dir.filePath(QStringLiteral("paper.pdf")));
    QVERIFY(paperPdf.open(QIODevice::ReadOnly) && paperPdf.readAll().startsWith("%PDF"));
    prompts.selectFile(dir.filePath(QStringLiteral("paper.png")));
    prompts.chooseDpi(150);
    QVERIFY(QMetaObject::invokeMethod(plot, "savePaperFigure"));
    const QImage paperImage(dir.filePath(QStringLiteral("paper.png")));
    QVERIFY(!paperImage.isNull());
    QCOMPARE(qRound(paperImage.dotsPerMeterX() * 0.0254), 150);
}

void TestCircularPlot::closingAnnounces()
{
    ResultFixture fixture({slice(0.5f)});
    CircularPlot *plot = fixture.open();
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    // The spy has to exist before close(), as it records only what is emitted after it was made.
    QSignalSpy closing(plot, &CircularPlot::closingWindow);
    plot->close();
    QCOMPARE(closing.count(), 1);
    QVERIFY(plot->isHidden());
    QPointer<CircularPlot> guard(plot);
    // Runs any pending deleteLater() now. Without this step a window already marked for deletion
    // would still be alive at the check, and the test would prove nothing. QPointer turns null
    // once its object is deleted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(guard); // kept for the next request
}

// The demo dataset's first subject, loaded through the host, as the user sees it.
void TestCircularPlot::demoDatasetPicture()
{
    QTemporaryDir dir;
    QVERIFY(corvana::writeDemoDataset(dir.path()));
    // The host is one shared instance, so it is reset before use and again at the end. A failed
    // check returns early and skips the second reset.
    corvana::Host &host = corvana::Host::instance();
    host.reset();
    QVERIFY(host.openDocument(dir.filePath(QStringLiteral("sub-01/anat.vmr"))));
    // The subject keeps a pointer to the plugin, so the plugin is declared first and destroyed
    // after it.
    Weftmap_Plugin plugin;
    QVERIFY(plugin.bindHost());
    auto subject = std::make_shared<Subject>(&plugin);
    subject->setName(QStringLiteral("sub-01"));
    subject->setVtcPath(dir.filePath(QStringLiteral("sub-01/func.vtc")));
    subject->setVoiPath(dir.filePath(QStringLiteral("sub-01/regions.voi")));
    subject->setVmrDocument(host.documentId(0));
    QVERIFY(subject->linkProtocol()); // the first interval (Rest) then carries the tree
    QVERIFY(subject->loadData());
    QCOMPARE(subject->numberOfVois(true), 9);
    // Eight of the nine regions become seeds; index 8 stays out. Each pair of seeds gives one
    // edge, 8 x 7 / 2 = 28, and each seed one label, as checked below.
    subject->setSeeds({0, 1, 2, 3, 4, 5, 6, 7});

    // Absolute values make a strong negative correlation as strong an edge as a positive one.
    Eigen::MatrixXf correlation = computeCorrelation(subject->seedTimeSeries(subject->seeds())).cwiseAbs();
    ConnectivityObject object(QStringLiteral("sub-01"));
    object.setSubject(subject);
    object.setMatrices({correlation});
    object.buildMst();
    ConnectivityObjectUI dialog(&object);
    auto *plot = new CircularPlot(&dialog);
    plot->loadNodeNames();
    plot->plotFirstSlice();
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot));
    CircularPlotWidget *w = plot->widget();
    QCOMPARE(w->edges().size(), 28);
    QCOMPARE(w->labelItems().size(), 8);

    const QImage picture = w->grab().toImage();
    QVERIFY(!picture.isNull());
    // Setting this variable to a path keeps the picture there as a PNG to look at; unset or empty,
    // nothing is written.
    const QString keep = qEnvironmentVariable("WEFTMAP_CIRCULAR_PICTURE");
    if (!keep.isEmpty())
        picture.save(keep, "PNG");
    host.reset();
}

// Widgets need a QApplication, which this macro creates before it runs the slots.
QTEST_MAIN(TestCircularPlot)
#include "tst_circularplot.moc"
