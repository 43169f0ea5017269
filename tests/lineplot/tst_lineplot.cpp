/*
 * Drives a LinePlot window as a user would and checks its lines, legend, axes and exports.
 * openPlot builds and shows the window, the legend helpers find a row's label, check box or colour
 * swatch, and the tests then click or hover and compare the pens and visibility of the lines.
 * Exports go through the chart's context menu or a direct call, with the dialogs answered by
 * ScriptedPrompts queued beforehand. The macro sends QTest's mouse events through the window
 * system path, so that moves produce enter and leave events; it has to be defined before the first
 * header that includes Qt Test.
 */
#define QTEST_QPA_MOUSE_HANDLING

#include "lineplot/plottesting.h"

#include <QAbstractButton> // scriptedprompts.h clicks buttons
#include "support/scriptedprompts.h"
#include "views/lineplot/lineplot.h"
#include "widgets/mylabel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QImage>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtCharts/QBarCategoryAxis>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QLegend>
#include <QtCharts/QLineSeries>
#include <QtCharts/QValueAxis>
#include <QGraphicsTextItem>
#include <QtTest>

#include <memory>

// The chart classes live in the QtCharts namespace here; this makes their bare names usable below.
QT_CHARTS_USE_NAMESPACE

namespace {

// One line of the plot with its legend name. The tests fill it by position as {values, name,
// trigger}, so the order of the fields matters.
struct Slice
{
    QVector<float> values;
    QString name;
    // 0 is an ordinary line. The trigger test passes 1 and expects a line that is hidden and does
    // not react.
    int trigger = 0;
};

// Builds a plot the way the results dialog does: title, chart, lines in slice
// order, axes, and the condition controls switched off without a protocol.
std::unique_ptr<LinePlot> openPlot(const QList<Slice> &slices, const QStringList &nodes, bool useProtocol)
{
    auto plot = std::make_unique<LinePlot>(QStringLiteral("Degree"));
    plot->setWindowTitle(QStringLiteral("Plot: %1").arg(QStringLiteral("Degree")));
    plot->createChart();
    for (const Slice &slice : slices)
        plot->addLineSeries(slice.values, slice.name, slice.trigger);
    // Comes after the lines: the axis tests expect every line to be attached to the horizontal
    // axis, and a numeric axis whose tick count depends on the number of points.
    plot->setupAxes(nodes, useProtocol);
    if (!useProtocol)
        plot->disableConditions();
    plot->show();
    // Mouse events travel through the native window, so it must be on screen first. A null result
    // is caught by the QVERIFY(plot) in each test, since that macro cannot be used in a function
    // that returns a value.
    if (!QTest::qWaitForWindowExposed(plot.get()))
        return nullptr;
    return plot;
}

// Finds the legend widget of type W that belongs to a row, counted from 0, by its dynamic "row"
// property. The swatch is a MyLabel as well, so it is left out by its object name: for row 1,
// "Colorbox1" is skipped and the name label is found.
template <typename W>
W *legendWidget(const LinePlot &plot, int row)
{
    const QList<W *> all = plot.findChildren<W *>();
    for (W *widget : all) {
        // The isValid test matters for row 0: a widget without the property gives an invalid
        // variant, whose toInt is 0, and would pass as the first row.
        if (widget->property("row").isValid() && widget->property("row").toInt() == row
            && widget->objectName() != QStringLiteral("Colorbox%1").arg(row))
            return widget;
    }
    // No such row or type; callers have to expect null.
    return nullptr;
}

MyLabel *nameLabel(const LinePlot &plot, int row)
{
    return legendWidget<MyLabel>(plot, row);
}

QCheckBox *checkBox(const LinePlot &plot, int row)
{
    return legendWidget<QCheckBox>(plot, row);
}

// The swatch shows its colour through its style sheet, so that string is what gets compared. A
// missing swatch gives an empty string, which cannot equal a result of rgbStyle.
QString swatchStyleOf(const LinePlot &plot, int row)
{
    const auto *swatch = plot.findChild<MyLabel *>(QStringLiteral("Colorbox%1").arg(row));
    return swatch ? swatch->styleSheet() : QString();
}

// Has to match the swatch's style sheet character for character. The first condition's colour, HSV
// (0, 127, 242), gives "background-color: rgb(242, 121, 121);".
QString rgbStyle(const QColor &c)
{
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c.red()).arg(c.green()).arg(c.blue());
}

// Moves the pointer onto a widget, coming in over the window's free space first.
void hover(QWidget *widget)
{
    // A single move to the centre. Tests park the pointer on btn_Show beforehand, so that the next
    // move enters the legend entry from outside.
    QTest::mouseMove(widget, widget->rect().center());
}

// One value for each of the three node names below.
const QVector<float> someValues{0.5f, 0.25f, 1.0f};
const QStringList threeNodes{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};

} // namespace

Q_DECLARE_METATYPE(Slice)

class TestLinePlot : public QObject
{
    Q_OBJECT

private slots:
    void formAndWindow();
    void conditionColours_data();
    void conditionColours();
    void restTaskRestHideTogether();
    void triggerSliceIsHiddenAndInert();
    void withoutProtocol();
    void unnamedLinesAreNumbered();
    void numericAxis_data();
    void numericAxis();
    void categoryAxis();
    void axisTitlesShowWhole_data();
    void axisTitlesShowWhole();
    void noLinesShowsEmptyAxes();
    void hoverHighlights();
    void hoverOnHiddenLineChangesNothing();
    void checkBoxTogglesLine();
    void contextMenuOffersBothExports();
    void csvExport_data();
    void csvExport();
    void csvExportUnwritableIsSilent();
    void imageExport();
    void legendFillsItsDockAndScrolls();
};

void TestLinePlot::formAndWindow()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}}, threeNodes, true);
    QVERIFY(plot);
    QCOMPARE(plot->objectName(), QStringLiteral("LinePlot"));
    QCOMPARE(plot->windowTitle(), QStringLiteral("Plot: Degree"));
    QVERIFY(!(plot->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(plot->windowFlags() & Qt::WindowMinimizeButtonHint);
    // The object names are relied on by the lookups in the other tests, so renaming a widget in
    // the form breaks them. The loop passes the name as the message, which tells which one is
    // missing.
    for (const char *name : {"centralwidget", "dw_Legend", "dockWidgetContents", "groupBox", "cbox_Conditions",
                             "btn_Show", "btn_Hide", "line", "scrollArea", "scrollAreaWidgetContents",
                             "dw_Sources", "dockWidgetContents_4", "groupBox_2"})
        QVERIFY2(plot->findChild<QWidget *>(QString::fromLatin1(name)), name);
    QVERIFY(plot->findChild<QLayout *>(QStringLiteral("gridLayoutAll")));
    auto *legend = plot->findChild<QDockWidget *>(QStringLiteral("dw_Legend"));
    QCOMPARE(legend->windowTitle(), QStringLiteral("Legend"));
    QVERIFY(legend->isVisible());
    QCOMPARE(plot->dockWidgetArea(legend), Qt::LeftDockWidgetArea);
    QVERIFY(!(legend->features() & QDockWidget::DockWidgetClosable));
    // The second dock exists in the form but must stay hidden in this window.
    QVERIFY(!plot->findChild<QDockWidget *>(QStringLiteral("dw_Sources"))->isVisible());
    QCOMPARE(plot->chart()->title(), QStringLiteral("<b>Degree</b>"));
    QCOMPARE(plot->chart()->titleFont().pixelSize(), 18);
    QVERIFY(plot->chartView()->renderHints() & QPainter::Antialiasing);

    // Closing hides; the opener's destruction deletes.
    QPointer<LinePlot> guard(plot.get());
    // The unique_ptr still owns the plot after this call, so closing must not destroy it. A
    // QPointer reads as null once its object is gone.
    plot->close();
    QVERIFY(guard);
    QVERIFY(!plot->isVisible());
}

void TestLinePlot::conditionColours_data()
{
    QTest::addColumn<QStringList>("conditions");
    // Expected hue of each line in row order. The values fit 222 shared out among the conditions:
    // 222 / 2 = 111 for two, 222 / 3 = 74 for three.
    QTest::addColumn<QList<int>>("hues");
    QTest::addColumn<QStringList>("selector");

    QTest::newRow("two conditions") << QStringList{QStringLiteral("Rest"), QStringLiteral("Task")}
                                    << QList<int>{0, 111}
                                    << QStringList{QStringLiteral("All"), QStringLiteral("Rest"), QStringLiteral("Task")};
    // Colours follow first occurrence, the selector sorts.
    QTest::newRow("first occurrence, not sorted order")
            << QStringList{QStringLiteral("Task"), QStringLiteral("Rest"), QStringLiteral("Cue")}
            << QList<int>{0, 74, 148}
            << QStringList{QStringLiteral("All"), QStringLiteral("Cue"), QStringLiteral("Rest"), QStringLiteral("Task")};
    // Names that differ only in case are two conditions with two colours, and the sorting puts
    // upper case first.
    QTest::newRow("case matters") << QStringList{QStringLiteral("rest"), QStringLiteral("Rest")} << QList<int>{0, 111}
                                  << QStringList{QStringLiteral("All"), QStringLiteral("Rest"), QStringLiteral("rest")};
}

void TestLinePlot::conditionColours()
{
    QFETCH(QStringList, conditions);
    QFETCH(QList<int>, hues);
    QFETCH(QStringList, selector);

    QList<Slice> slices;
    // One slice per condition, so line number, legend row and position in hues are the same index.
    for (const QString &condition : conditions)
        slices.append({someValues, condition});
    auto plot = openPlot(slices, threeNodes, true);
    QVERIFY(plot);

    const QList<QLineSeries *> lines = plot->lines();
    QCOMPARE(lines.size(), conditions.size());
    for (int row = 0; row < lines.size(); ++row) {
        // Conditions differ in hue only; saturation, value and opacity are the same for all.
        const QColor expected = QColor::fromHsv(hues.at(row), 127, 242, 255);
        QCOMPARE(lines.at(row)->color(), expected);
        QCOMPARE(swatchStyleOf(*plot, row), rgbStyle(expected));
        // Each line carries both of its pens as dynamic properties: the normal one here and a
        // faded one at a quarter of the opacity. Hovering the legend switches between them, so the
        // two must differ in nothing but alpha.
        QCOMPARE(lines.at(row)->property("default-pen").value<QPen>(), QPen(expected, 2));
        QColor faded = expected;
        faded.setAlphaF(0.25);
        QCOMPARE(lines.at(row)->property("fadein-pen").value<QPen>(), QPen(faded, 2));
    }

    auto *box = plot->findChild<QComboBox *>(QStringLiteral("cbox_Conditions"));
    QStringList items;
    for (int i = 0; i < box->count(); ++i) {
        items << box->itemText(i);
        // The item data has to repeat the text, for "All" as well as for the conditions.
        QCOMPARE(box->itemData(i).toString(), box->itemText(i));
    }
    QCOMPARE(items, selector);
}

void TestLinePlot::restTaskRestHideTogether()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}, {someValues, QStringLiteral("Task")},
                          {someValues, QStringLiteral("Rest")}},
                         threeNodes, true);
    QVERIFY(plot);
    const QList<QLineSeries *> lines = plot->lines();
    QCOMPARE(lines.at(0)->name(), QStringLiteral("Rest"));
    QCOMPARE(lines.at(1)->name(), QStringLiteral("Task"));
    QCOMPARE(lines.at(2)->name(), QStringLiteral("Rest"));
    QCOMPARE(lines.at(0)->color(), lines.at(2)->color());
    QVERIFY(lines.at(0)->color() != lines.at(1)->color());

    auto *box = plot->findChild<QComboBox *>(QStringLiteral("cbox_Conditions"));
    auto *hide = plot->findChild<QPushButton *>(QStringLiteral("btn_Hide"));
    auto *show = plot->findChild<QPushButton *>(QStringLiteral("btn_Show"));
    // Looked up by text because the selector is sorted, so an entry's index says nothing about the
    // order of the lines.
    box->setCurrentIndex(box->findText(QStringLiteral("Rest")));
    QTest::mouseClick(hide, Qt::LeftButton);
    QVERIFY(!lines.at(0)->isVisible());
    QVERIFY(lines.at(1)->isVisible());
    QVERIFY(!lines.at(2)->isVisible());
    // The Hide button acts on the lines and leaves the check boxes alone, so a checked box does
    // not imply a visible line.
    QVERIFY(checkBox(*plot, 0)->isChecked());
    QVERIFY(checkBox(*plot, 2)->isChecked());

    QTest::mouseClick(show, Qt::LeftButton);
    QVERIFY(lines.at(0)->isVisible());
    QVERIFY(lines.at(2)->isVisible());

    // "All" is no condition of its own; it makes both buttons act on every line.
    box->setCurrentIndex(box->findText(QStringLiteral("All")));
    QTest::mouseClick(hide, Qt::LeftButton);
    for (const QLineSeries *line : lines)
        QVERIFY(!line->isVisible());
    QTest::mouseClick(show, Qt::LeftButton);
    for (const QLineSeries *line : lines)
        QVERIFY(line->isVisible());
}

void TestLinePlot::triggerSliceIsHiddenAndInert()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}, {someValues, QStringLiteral("Cue"), 1}},
                         threeNodes, true);
    QVERIFY(plot);
    const QList<QLineSeries *> lines = plot->lines();
    QVERIFY(lines.at(0)->isVisible());
    QVERIFY(!lines.at(1)->isVisible());

    MyLabel *label = nameLabel(*plot, 1);
    QVERIFY(label);
    // The prefix is added by the legend; the slice itself was named "Cue".
    QCOMPARE(label->text(), QStringLiteral("Trigger: Cue"));
    QVERIFY(!label->isInteractive());
    QVERIFY(!plot->findChild<MyLabel *>(QStringLiteral("Colorbox1"))->isInteractive());
    // isHidden asks whether the box itself was hidden, whatever the state of its parents, which a
    // plain visibility check would mix in.
    QVERIFY(checkBox(*plot, 1)->isHidden());

    const QPen before = lines.at(0)->pen();
    hover(plot->findChild<QWidget *>(QStringLiteral("btn_Show")));
    hover(label);
    QCOMPARE(label->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(lines.at(0)->pen(), before);
}

void TestLinePlot::withoutProtocol()
{
    auto plot = openPlot({{someValues, QStringLiteral("Series 0")}, {someValues, QStringLiteral("Series 1")}},
                         threeNodes, false);
    QVERIFY(plot);
    const QList<QLineSeries *> lines = plot->lines();
    QCOMPARE(lines.at(0)->name(), QStringLiteral("Series 0"));
    QCOMPARE(lines.at(1)->name(), QStringLiteral("Series 1"));
    QVERIFY(!plot->findChild<QWidget *>(QStringLiteral("cbox_Conditions"))->isEnabled());
    QVERIFY(!plot->findChild<QWidget *>(QStringLiteral("btn_Show"))->isEnabled());
    QVERIFY(!plot->findChild<QWidget *>(QStringLiteral("btn_Hide"))->isEnabled());
    // Not even the "All" entry is there, unlike a plot with a protocol but no lines, which has
    // that one entry.
    QCOMPARE(plot->findChild<QComboBox *>(QStringLiteral("cbox_Conditions"))->count(), 0);

    // The chart's own colours, distinct per line, mirrored in the swatches.
    QVERIFY(lines.at(0)->color() != lines.at(1)->color());
    for (int row = 0; row < lines.size(); ++row) {
        QCOMPARE(lines.at(row)->property("default-pen").value<QPen>().color(), lines.at(row)->color());
        QCOMPARE(swatchStyleOf(*plot, row), rgbStyle(lines.at(row)->color()));
        // This is the colour that the first condition gets with a protocol. No line may have it
        // here, which shows that the condition colouring was not applied.
        QVERIFY(lines.at(row)->color() != QColor::fromHsv(0, 127, 242, 255));
    }
}

void TestLinePlot::unnamedLinesAreNumbered()
{
    // Lines without a name are numbered from 1, so row 1 is called "Series 2" both on the line and
    // in the legend.
    auto plot = openPlot({{someValues, QString()}, {someValues, QString()}}, threeNodes, false);
    QVERIFY(plot);
    QCOMPARE(plot->lines().at(0)->name(), QStringLiteral("Series 1"));
    QCOMPARE(plot->lines().at(1)->name(), QStringLiteral("Series 2"));
    QCOMPARE(nameLabel(*plot, 1)->text(), QStringLiteral("Series 2"));
}

void TestLinePlot::numericAxis_data()
{
    QTest::addColumn<int>("points");
    // Up to 50 points there is one tick per point; above that the axis falls back to 10. The rows
    // with 50 and 51 points pin down this limit.
    QTest::addColumn<int>("ticks");
    QTest::newRow("120 points") << 120 << 10;
    QTest::newRow("51 points") << 51 << 10;
    QTest::newRow("50 points") << 50 << 50;
    QTest::newRow("40 points") << 40 << 40;
}

void TestLinePlot::numericAxis()
{
    QFETCH(int, points);
    QFETCH(int, ticks);

    QVector<float> values(points);
    // The values only need to vary, from 0 to 6/7; the axis depends on how many there are.
    for (int k = 0; k < points; ++k)
        values[k] = float(k % 7) / 7.0f;
    // The empty list of node names is what selects the numeric axis instead of categories.
    auto plot = openPlot({{values, QStringLiteral("Series 0")}}, {}, false);
    QVERIFY(plot);

    const QList<QAbstractAxis *> horizontal = plot->chart()->axes(Qt::Horizontal);
    QCOMPARE(horizontal.size(), 1);
    auto *axis = qobject_cast<QValueAxis *>(horizontal.first());
    QVERIFY(axis);
    QCOMPARE(axis->tickCount(), ticks);
    QCOMPARE(axis->labelFormat(), QStringLiteral("%i"));
    QCOMPARE(axis->titleText(), QStringLiteral("Voxels"));
    // Fewer ticks must not mean fewer points: the line keeps them all.
    QCOMPARE(plot->lines().first()->count(), points);
}

void TestLinePlot::categoryAxis()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}, {someValues, QStringLiteral("Task")}}, threeNodes,
                         true);
    QVERIFY(plot);
    // The dock on the left serves as the legend, so the chart's own one stays off.
    QVERIFY(!plot->chart()->legend()->isVisible());

    const QList<QAbstractAxis *> horizontal = plot->chart()->axes(Qt::Horizontal);
    QCOMPARE(horizontal.size(), 1);
    auto *axis = qobject_cast<QBarCategoryAxis *>(horizontal.first());
    QVERIFY(axis);
    QCOMPARE(axis->categories(), threeNodes);
    QCOMPARE(axis->titleText(), QStringLiteral("VOIs"));
    QCOMPARE(axis->labelsAngle(), 0); // three short names stand upright
    // The visible range has to run from the first name to the last, or points at the ends would be
    // cut off.
    QCOMPARE(axis->min(), QStringLiteral("A"));
    QCOMPARE(axis->max(), QStringLiteral("C"));
    for (QLineSeries *line : plot->lines())
        QVERIFY(line->attachedAxes().contains(axis));

    const QList<QAbstractAxis *> vertical = plot->chart()->axes(Qt::Vertical);
    QCOMPARE(vertical.size(), 1);
    // The vertical axis takes its title from the name given to the constructor.
    QCOMPARE(vertical.first()->titleText(), QStringLiteral("Degree"));
}

void TestLinePlot::axisTitlesShowWhole_data()
{
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<int>("angle");
    QTest::newRow("levels k") << QStringList{"0", "1", "2"} << 0;
    // Longer names are turned upright, which takes more height from the plot and leaves less for
    // the title below them.
    QTest::newRow("region names") << QStringList{"L-M1_1", "R-M1_1", "L-V1_1"} << -90;
}

// The horizontal axis's title shows whole under short and long names alike
// (the chart cuts a title it has no height for to "...").
void TestLinePlot::axisTitlesShowWhole()
{
    QFETCH(QStringList, names);
    QFETCH(int, angle);
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}}, names, true);
    QVERIFY(plot);
    const QString title = QStringLiteral("Level k (degree > k)");
    // value(0) gives null for an empty list, so a missing axis fails the next check instead of
    // crashing.
    QAbstractAxis *axis = plot->chart()->axes(Qt::Horizontal).value(0);
    QVERIFY(axis);
    QCOMPARE(axis->labelsAngle(), angle);
    // Replaces the title set by setupAxes with a longer one, and the fixed window size below gives
    // both rows the same space.
    axis->setTitleText(title);
    plot->resize(800, 600);
    plot->show();
    QVERIFY(QTest::qWaitForWindowExposed(plot.get()));
    QStringList texts;
    // Collects the text items of the scene afresh on each call. A shortened title would be a
    // different string, so finding the exact text means that it is shown whole. The list also
    // serves as the failure message.
    const auto shown = [&] {
        texts.clear();
        for (QGraphicsItem *item : plot->chartView()->scene()->items())
            if (auto *text = dynamic_cast<QGraphicsTextItem *>(item))
                texts << text->toPlainText();
        return texts.contains(title);
    };
    // The chart lays itself out from the event loop, so the check is repeated until the title
    // appears or the time runs out.
    QTRY_VERIFY2(shown(), qPrintable(texts.join(QLatin1String(" | "))));
}

void TestLinePlot::noLinesShowsEmptyAxes()
{
    auto plot = openPlot({}, {}, true);
    QVERIFY(plot);
    QCOMPARE(plot->chart()->axes(Qt::Horizontal).size(), 1);
    QCOMPARE(plot->chart()->axes(Qt::Horizontal).first()->titleText(), QStringLiteral("Voxels"));
    QCOMPARE(plot->chart()->axes(Qt::Vertical).size(), 1);
    QCOMPARE(plot->chart()->axes(Qt::Vertical).first()->titleText(), QStringLiteral("Degree"));
    // Only "All" is left when there are no conditions.
    QCOMPARE(plot->findChild<QComboBox *>(QStringLiteral("cbox_Conditions"))->count(), 1);
    // An empty legend has nothing to show or hide.
    QVERIFY(!plot->findChild<QWidget *>(QStringLiteral("btn_Show"))->isEnabled());
    QVERIFY(!plot->findChild<QWidget *>(QStringLiteral("btn_Hide"))->isEnabled());

    // Node names without lines still give the category axis.
    auto named = openPlot({}, threeNodes, false);
    QVERIFY(named);
    QVERIFY(qobject_cast<QBarCategoryAxis *>(named->chart()->axes(Qt::Horizontal).value(0)));
}

void TestLinePlot::hoverHighlights()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}, {someValues, QStringLiteral("Task")},
                          {someValues, QStringLiteral("Rest")}},
                         threeNodes, true);
    QVERIFY(plot);
    const QList<QLineSeries *> lines = plot->lines();
    auto fade = [](const QLineSeries *line) { return line->property("fadein-pen").value<QPen>(); };
    auto full = [](const QLineSeries *line) { return line->property("default-pen").value<QPen>(); };

    // Parks the pointer on a widget that belongs to no legend entry, so that the following move
    // counts as entering one.
    hover(plot->findChild<QWidget *>(QStringLiteral("btn_Show")));
    hover(nameLabel(*plot, 1));
    QCOMPARE(lines.at(0)->pen(), fade(lines.at(0)));
    QCOMPARE(lines.at(1)->pen(), full(lines.at(1)));
    QCOMPARE(lines.at(2)->pen(), fade(lines.at(2)));

    // Straight from one entry's swatch to another's: the last one wins.
    hover(plot->findChild<QWidget *>(QStringLiteral("Colorbox2")));
    QCOMPARE(lines.at(1)->pen(), fade(lines.at(1)));
    QCOMPARE(lines.at(2)->pen(), full(lines.at(2)));

    // Leaving the legend entries has to bring every line back to its default pen.
    hover(plot->findChild<QWidget *>(QStringLiteral("btn_Show")));
    for (const QLineSeries *line : lines)
        QCOMPARE(line->pen(), full(line));
}

void TestLinePlot::hoverOnHiddenLineChangesNothing()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}, {someValues, QStringLiteral("Task")}}, threeNodes,
                         true);
    QVERIFY(plot);
    const QList<QLineSeries *> lines = plot->lines();
    QCheckBox *box = checkBox(*plot, 1);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!lines.at(1)->isVisible());

    const QPen first = lines.at(0)->pen();
    const QPen second = lines.at(1)->pen();
    hover(plot->findChild<QWidget *>(QStringLiteral("btn_Show")));
    hover(nameLabel(*plot, 1));
    // Hovering the entry of a visible line would have faded this pen. A hidden line has nothing to
    // point out, so the others keep theirs.
    QCOMPARE(lines.at(0)->pen(), first);
    QCOMPARE(lines.at(1)->pen(), second);
}

void TestLinePlot::checkBoxTogglesLine()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}, {someValues, QStringLiteral("Task")}}, threeNodes,
                         true);
    QVERIFY(plot);
    QCheckBox *box = checkBox(*plot, 0);
    // With a third state, two clicks would not be sure to bring the line back.
    QVERIFY(!box->isTristate());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!plot->lines().at(0)->isVisible());
    QVERIFY(plot->lines().at(1)->isVisible());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(plot->lines().at(0)->isVisible());
}

void TestLinePlot::contextMenuOffersBothExports()
{
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}}, threeNodes, true);
    QVERIFY(plot);
    ScriptedPrompts prompts;
    // An empty name matches neither action, so the helper records the menu and closes it. No
    // dialog may follow, as checked below.
    const plottesting::MenuSeen menu = plottesting::rightClickAndChoose(plot->chartView()->viewport(), QString());
    QVERIFY(menu.opened);
    QCOMPARE(menu.actions, (QStringList{QStringLiteral("Export to image..."), QStringLiteral("Export to CSV...")}));
    QVERIFY(prompts.seen().isEmpty());
}

void TestLinePlot::csvExport_data()
{
    QTest::addColumn<QList<QVector<float>>>("lines");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("written");
    QTest::addColumn<QByteArray>("expected");

    // Two lines go in and only the values of the first come out, without a header or a closing
    // line break.
    QTest::newRow("first line only")
            << QList<QVector<float>>{{0.5f, 0.25f, 1.0f}, {9.0f, 8.0f, 7.0f}} << "values.csv" << "values.csv"
            << QByteArray("0.5,0.25,1");
    QTest::newRow("suffix added") << QList<QVector<float>>{{0.5f, 0.25f, 1.0f}} << "values" << "values.csv"
                                  << QByteArray("0.5,0.25,1");
    // Six significant digits with trailing zeros dropped. 1234567 has seven digits before the
    // point and 0.0000125 is below 0.0001, so both switch to exponent form, while 1/3 stays plain.
    QTest::newRow("six significant digits")
            << QList<QVector<float>>{{1.0f / 3.0f, 1234567.0f, 0.0000125f, -2.0f}} << "digits.csv" << "digits.csv"
            << QByteArray("0.333333,1.23457e+06,1.25e-05,-2");
    QTest::newRow("replaces an older file")
            << QList<QVector<float>>{{1.0f}} << "old.csv" << "old.csv" << QByteArray("1");
}

void TestLinePlot::csvExport()
{
    QFETCH(QList<QVector<float>>, lines);
    QFETCH(QString, chosen);
    QFETCH(QString, written);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // Written for every row, though only the last one exports onto it. It is longer than the
        // new content, so bytes left over from it would show up in the comparison.
        QFile old(dir.filePath(QStringLiteral("old.csv")));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("a much longer earlier content,1,2,3,4,5\n");
    }

    QList<Slice> slices;
    // The number of values need not match the three node names: the digits row has four and the
    // replacing row has one.
    for (const QVector<float> &values : lines)
        slices.append({values, QStringLiteral("Rest")});
    auto plot = openPlot(slices, threeNodes, true);
    QVERIFY(plot);

    ScriptedPrompts prompts;
    prompts.selectFile(dir.filePath(chosen));
    const plottesting::MenuSeen menu =
            plottesting::rightClickAndChoose(plot->chartView()->viewport(), QStringLiteral("Export to CSV..."));
    QVERIFY(menu.opened);
    // Just the file dialog: a successful export shows no message.
    QCOMPARE(prompts.seen().size(), 1);
    QCOMPARE(prompts.seen().first().title, QStringLiteral("Save as..."));
    QCOMPARE(prompts.seen().first().text, QStringLiteral("Comma-separated values (*.csv)"));

    QFile file(dir.filePath(written));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), expected);
}

void TestLinePlot::csvExportUnwritableIsSilent()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}}, threeNodes, true);
    QVERIFY(plot);

    ScriptedPrompts prompts;
    const QString target = dir.filePath(QStringLiteral("missing/folder/values.csv"));
    prompts.selectFile(target);
    plot->saveCSV();
    QVERIFY(!QFile::exists(target));
    // Unlike a failed image export, which shows a message box, a failed CSV export ends without
    // one.
    QCOMPARE(prompts.seen().size(), 1); // no message after the file dialog

    // Cancelling writes nothing either.
    prompts.selectFile(QString());
    plot->saveCSV();
    // The only other target was in a folder that does not exist, so the temporary folder must
    // still be empty.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::NoDotAndDotDot).size(), 0);
}

void TestLinePlot::imageExport()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto plot = openPlot({{someValues, QStringLiteral("Rest")}, {someValues, QStringLiteral("Task")}}, threeNodes,
                         true);
    QVERIFY(plot);

    // A PNG at the chosen resolution, the chart's size scaled to it.
    ScriptedPrompts prompts;
    // Typed without a suffix and with no filter selected, so the name has to become "plot.png",
    // with the resolution prompt following.
    prompts.selectFile(dir.filePath(QStringLiteral("plot")));
    prompts.chooseDpi(192);
    const plottesting::MenuSeen menu =
            plottesting::rightClickAndChoose(plot->chartView()->viewport(), QStringLiteral("Export to image..."));
    QVERIFY(menu.opened);
    QCOMPARE(prompts.seen().size(), 2);
    QCOMPARE(prompts.seen().first().text, QStringLiteral("PNG image (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)"));
    QImage image(dir.filePath(QStringLiteral("plot.png")));
    QVERIFY(!image.isNull());
    // 192 dpi is twice the 96 dpi of the chart's own size, hence the factor 2.
    QCOMPARE(image.size(), plot->chartView()->size() * 2);
    QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), 192);

    // SVG keeps the node names and the title as text.
    prompts.selectFile(dir.filePath(QStringLiteral("plot.svg")));
    plot->saveImage();
    QFile svg(dir.filePath(QStringLiteral("plot.svg")));
    QVERIFY(svg.open(QIODevice::ReadOnly));
    const QByteArray text = svg.readAll();
    QVERIFY(text.contains(">Degree</text>"));
    QVERIFY(text.contains(">B</text>"));
    QVERIFY(text.contains("<title>Plot: Degree</title>")); // the window's, not "Qt SVG Document"

    // A folder that does not exist: nothing is written, and the message says where.
    prompts.selectFile(dir.filePath(QStringLiteral("missing/plot.pdf")));
    // The failure message is a dialog too and needs its answer queued before the call.
    prompts.press(QMessageBox::Ok);
    plot->saveImage();
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/plot.pdf"))));
    QCOMPARE(prompts.seen().last().className, QStringLiteral("QMessageBox"));
    QVERIFY(prompts.seen().last().text.contains(QStringLiteral("missing/plot.pdf")));
}

void TestLinePlot::legendFillsItsDockAndScrolls()
{
    // 40 rows, with the even ones named Rest and the odd ones Task, are enough to overflow the
    // list.
    QList<Slice> slices;
    for (int k = 0; k < 40; ++k)
        slices.append({someValues, k % 2 ? QStringLiteral("Task") : QStringLiteral("Rest")});
    auto plot = openPlot(slices, threeNodes, true);
    QVERIFY(plot);
    auto *dock = plot->findChild<QDockWidget *>(QStringLiteral("dw_Legend"));
    auto *group = plot->findChild<QWidget *>(QStringLiteral("groupBox"));
    auto *scroll = plot->findChild<QScrollArea *>(QStringLiteral("scrollArea"));
    // The legend reaches down to the dock's bottom, with no free space below it.
    const QRect inDock(group->mapTo(dock, QPoint(0, 0)), group->size());
    // Both values are in the dock's coordinates. The 30 pixels leave room for margins: in a dock
    // 600 high, a group ending at 575 passes and one ending at 560 does not.
    QVERIFY2(dock->height() - inDock.bottom() < 30,
             qPrintable(QStringLiteral("%1 of %2").arg(inDock.bottom()).arg(dock->height())));
    // 40 rows do not fit: the list scrolls to its last row.
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
    // Rows count from 0, so 39 is the last of the 40.
    MyLabel *last = nameLabel(*plot, 39);
    scroll->ensureWidgetVisible(last);
    // The label's rectangle, moved into the viewport's coordinates, has to lie wholly inside it.
    // The check is repeated because layout and scrolling may need a turn of the event loop.
    QTRY_VERIFY(scroll->viewport()->rect().contains(QRect(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size())));
}

// Supplies the QApplication for the windows; the moc include has to follow the class, which is
// defined in this source file.
QTEST_MAIN(TestLinePlot)
#include "tst_lineplot.moc"
