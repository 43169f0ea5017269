/*
 * Drives the connectivity matrix browser through its widgets. A test typically hands matrices, and
 * sometimes a protocol, to a BrowserFixture, opens the browser and finds child widgets by object
 * name, so renaming a widget in the form breaks tests. Expected colours come from colorForValue(),
 * so placement and the choice of matrix are tested here, not the colour scale itself. Where pixels
 * or visibility are checked, the window is shown and its exposure awaited first. The _data()
 * functions fill the rows for the test of the same name, which then runs once per row.
 */
#include "browserfixture.h"

#include "views/matrix/colormap.h"
#include "views/matrix/viewmatrixtable.h"
#include "widgets/mylabel.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QLabel>
#include <QTest>

#include <QRegularExpression>

#include <cmath>

// addColumn() and QFETCH carry the matrices of valueRange_data() through Qt's meta-type system, so
// the type is declared at global scope before that use.
Q_DECLARE_METATYPE(QVector<Eigen::MatrixXf>)

namespace {

// The comparison with a swatch's style sheet is by text, so the spacing and the final semicolon
// count. Alpha is left out.
QString backgroundColorSheet(const QColor &c)
{
    return QStringLiteral("background-color: rgb(%1, %2, %3);").arg(c.red()).arg(c.green()).arg(c.blue());
}

// A, B, A in time order: A at volumes 1 and 21, B at 11.
Protocol protocolABA()
{
    // A has both its intervals in one entry, so list order and time order differ: a browser that
    // listed the intervals as given here would show A, A, B.
    return makeProtocol({{QStringLiteral("A"), {{1, 10}, {21, 30}}},
                         {QStringLiteral("B"), {{11, 20}}}});
}

// Callers use the result at once, so the form must hold a ViewMatrixTable of this object name;
// findChild() gives null otherwise.
ViewMatrixTable *tableOf(const ViewMatrix *browser)
{
    return browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
}

// The table shows exactly this matrix, colour by colour.
bool tableShows(const ViewMatrix *browser, const Eigen::MatrixXf &m)
{
    const ViewMatrixTable *table = tableOf(browser);
    // Sizes come first so that the loops ask only for cells the table has.
    if (table->rowCount() != m.rows() || table->columnCount() != m.cols())
        return false;
    for (int r = 0; r < m.rows(); ++r) {
        for (int c = 0; c < m.cols(); ++c) {
            if (table->colourAt(r, c).rgb() != colorForValue(m(r, c)).rgb())
                return false;
        }
    }
    // Two close values can share a colour, so the matrix itself is compared too. The comparison is
    // exact and NaN equals nothing, so a matrix holding NaN can't pass here; tests with such
    // matrices check the row count instead.
    return browser->currentMatrix() == m;
}

} // namespace

// Qt Test runs the private slots in the order declared. No state passes from one test to the next:
// each builds its own fixture or host widget.
class TestViewMatrix : public QObject
{
    Q_OBJECT

private slots:
    void form();
    void noProtocol();
    void conditionsABA();
    void conditionHues_data();
    void conditionHues();
    void chosenIntervalIsMarkedAndEmptyOnesSayWhy_data();
    void chosenIntervalIsMarkedAndEmptyOnesSayWhy();
    void rowBeyondMatricesChangesNothing();
    void valueRange_data();
    void valueRange();
    void withoutResultDialogParent();
    void rendering_data();
    void rendering();
};

void TestViewMatrix::form()
{
    // The window is not shown, so the sizes below are those the browser has once open() returns.
    BrowserFixture f({distinctMatrix(3)});
    f.open(nodeNames(3));
    ViewMatrix *b = f.browser;
    QCOMPARE(b->objectName(), QStringLiteral("ViewMatrix"));
    QCOMPARE(b->windowTitle(), QStringLiteral("Browse Connectivity Map"));
    QCOMPARE(b->size(), QSize(1172, 734));
    QCOMPARE(b->minimumHeight(), 400);
    QVERIFY(b->isSizeGripEnabled());
    QCOMPARE(b->findChild<QWidget *>(QStringLiteral("widget_Conditions"))->width(), 200);
    QCOMPARE(b->findChild<QWidget *>(QStringLiteral("widget"))->width(), 300);
    QCOMPARE(tableOf(b)->minimumWidth(), 400);
    QCOMPARE(tableOf(b)->selectionMode(), QAbstractItemView::NoSelection);
    QCOMPARE(tableOf(b)->editTriggers(), QAbstractItemView::NoEditTriggers);
    QVERIFY(!tableOf(b)->showGrid());
    // Without tracking, a widget gets move events only while a button is held; rendering() moves
    // the pointer with none pressed and expects the value to be read out.
    QVERIFY(tableOf(b)->hasMouseTracking());
    QCOMPARE(b->findChild<QWidget *>(QStringLiteral("graphicsView"))->size(), QSize(280, 280));
    QVERIFY(b->findChild<QGridLayout *>(QStringLiteral("gridLayout_Conditions")));
}

void TestViewMatrix::noProtocol()
{
    const Eigen::MatrixXf m = distinctMatrix(4, -0.3f);
    BrowserFixture f({m});
    f.open(nodeNames(4));

    auto *grid = f.browser->findChild<QGridLayout *>(QStringLiteral("gridLayout_Conditions"));
    // The message is the grid's single entry and a plain QLabel. No MyLabel may exist, as those
    // are the labels that take clicks and there is no interval to choose; the lone matrix is on
    // show all the same.
    QCOMPARE(grid->count(), 1);
    auto *label = qobject_cast<QLabel *>(grid->itemAtPosition(0, 0)->widget());
    QVERIFY(label);
    QCOMPARE(label->text(), QStringLiteral("No protocol loaded."));
    QVERIFY(f.browser->findChildren<MyLabel *>().isEmpty());
    QVERIFY(tableShows(f.browser, m));
}

void TestViewMatrix::conditionsABA()
{
    const Protocol protocol = protocolABA();
    const QVector<Eigen::MatrixXf> matrices{distinctMatrix(3, 0.1f), distinctMatrix(3, -0.6f),
                                            distinctMatrix(3, 0.4f)};
    BrowserFixture f(matrices, &protocol);
    f.open(nodeNames(3));
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *grid = f.browser->findChild<QGridLayout *>(QStringLiteral("gridLayout_Conditions"));
    QCOMPARE(grid->rowCount(), 3);
    const QStringList names{QStringLiteral("1: A"), QStringLiteral("2: B"), QStringLiteral("3: A")};
    const QStringList starts{QStringLiteral("1"), QStringLiteral("11"), QStringLiteral("21")};
    // Hues go by condition name, not by interval: two distinct names give 0 and 111, and both A
    // rows carry hue 0.
    const QColor hue0 = QColor::fromHsv(0, 127, 242);
    const QColor hue111 = QColor::fromHsv(111, 127, 242);
    const QList<QColor> colours{hue0, hue111, hue0};
    for (int i = 0; i < 3; ++i) {
        auto *swatch = qobject_cast<MyLabel *>(grid->itemAtPosition(i, 0)->widget());
        auto *caption = qobject_cast<MyLabel *>(grid->itemAtPosition(i, 1)->widget());
        auto *start = qobject_cast<QLabel *>(grid->itemAtPosition(i, 2)->widget());
        QVERIFY(swatch && caption && start);
        // Swatch and caption both carry their row, counted from 0, while the caption text counts
        // from 1: row 2 reads "3: A".
        QCOMPARE(swatch->property("row").toInt(), i);
        QCOMPARE(caption->property("row").toInt(), i);
        QCOMPARE(swatch->styleSheet(), backgroundColorSheet(colours.at(i)));
        QCOMPARE(caption->text(), names.at(i));
        QCOMPARE(start->text(), starts.at(i));
        QCOMPARE(start->toolTip(), QStringLiteral("in TR"));
    }
    // Ties the helper to a worked number: saturation 127 of 255 brings green and blue down to 242
    // * 128 / 255, about 121.5, which is stored as 121.
    QCOMPARE(backgroundColorSheet(hue0), QStringLiteral("background-color: rgb(242, 121, 121);"));

    // The first interval is on show at first.
    QVERIFY(tableShows(f.browser, matrices.at(0)));
    // Read while the first matrix is on show and compared after the clicks, to catch a legend that
    // follows the chosen interval.
    const QString legendBefore =
        f.browser->findChild<QLabel *>(QStringLiteral("lbl_LegendColor_0"))->styleSheet();

    // A caption is clicked first and a swatch after it, since both columns must select their row.
    auto *third = qobject_cast<MyLabel *>(grid->itemAtPosition(2, 1)->widget());
    QTest::mouseClick(third, Qt::LeftButton);
    QVERIFY(tableShows(f.browser, matrices.at(2)));

    auto *secondSwatch = qobject_cast<MyLabel *>(grid->itemAtPosition(1, 0)->widget());
    QTest::mouseClick(secondSwatch, Qt::LeftButton);
    QVERIFY(tableShows(f.browser, matrices.at(1)));
    // The overview follows the interval shown.
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    // Scene units are matrix elements, so (1.5, 2.5) is the middle of picture column 1, row 2,
    // which holds element (1, 2): the row index runs across. Exactly one item there means the
    // earlier pictures are gone, not stacked under the new one.
    const QList<QGraphicsItem *> at = view->scene()->items(QPointF(1.5, 2.5));
    QCOMPARE(at.size(), 1);
    QCOMPARE(static_cast<QGraphicsPixmapItem *>(at.first())->pixmap().toImage().pixel(1, 2),
             colorForValue(matrices.at(1)(1, 2)).rgb());

    // Range and legend are those of all matrices, fixed at creation.
    QCOMPARE(f.browser->minimum(), double(matrices.at(1).minCoeff()));
    QCOMPARE(f.browser->maximum(), double(matrices.at(2).maxCoeff()));
    QCOMPARE(f.browser->findChild<QLabel *>(QStringLiteral("lbl_LegendColor_0"))->styleSheet(), legendBefore);
    QCOMPARE(f.browser->findChildren<QLabel *>(QRegularExpression(QStringLiteral("^lbl_LegendColor_"))).size(), 10);
}

void TestViewMatrix::conditionHues_data()
{
    // The expected hues fit k * 222 / n in whole numbers for distinct name k of n, counted from 0:
    // four names give 0, 55 (from 55.5), 111 and 166 (from 166.5).
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("hues");

    QTest::newRow("four distinct") << QStringList{QStringLiteral("a"), QStringLiteral("b"),
                                                  QStringLiteral("c"), QStringLiteral("d")}
                                   << QList<int>{0, 55, 111, 166};
    QTest::newRow("case matters") << QStringList{QStringLiteral("Rest"), QStringLiteral("rest")}
                                  << QList<int>{0, 111};
    // B comes first and takes hue 0 ahead of A. Its second row repeats that hue and adds no name,
    // so n is 3 and the steps are 222 / 3 = 74.
    QTest::newRow("first occurrence decides") << QStringList{QStringLiteral("B"), QStringLiteral("A"),
                                                             QStringLiteral("B"), QStringLiteral("C")}
                                              << QList<int>{0, 74, 0, 148};
}

void TestViewMatrix::conditionHues()
{
    QFETCH(QStringList, names);
    QFETCH(QList<int>, hues);

    QVector<Eigen::MatrixXf> matrices;
    for (int i = 0; i < names.size(); ++i)
        matrices << distinctMatrix(2);
    BrowserFixture f(matrices);
    QVector<int> starts;
    for (int i = 0; i < names.size(); ++i)
        starts << 1 + 10 * i;
    // The setters stand in for open() with a protocol, so a name list can be tested without
    // building its intervals. prepareConditions() comes last because it makes the grid rows from
    // what they set.
    f.browser->setConditionNames(names);
    f.browser->setIntervalStarts(starts);
    f.browser->prepareConditions();

    auto *grid = f.browser->findChild<QGridLayout *>(QStringLiteral("gridLayout_Conditions"));
    for (int i = 0; i < names.size(); ++i) {
        auto *swatch = qobject_cast<MyLabel *>(grid->itemAtPosition(i, 0)->widget());
        QVERIFY(swatch);
        QCOMPARE(swatch->styleSheet(), backgroundColorSheet(QColor::fromHsv(hues.at(i), 127, 242, 255)));
        QCOMPARE(swatch->maximumWidth(), 40);
    }
}

void TestViewMatrix::chosenIntervalIsMarkedAndEmptyOnesSayWhy_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::addColumn<QString>("why");
    QTest::newRow("refusal recorded") << true
                                      << "No matrix for interval 2: Cue (trigger): the measure was refused for its 1 "
                                         "volume and 3 seeds (fewer than 3 volumes).";
    QTest::newRow("nothing recorded") << false << "No matrix for interval 2: Cue (trigger): every value is missing (NaN)";
}

// The list marks the interval on show and the title names it; an interval
// whose matrix is all NaN (a one-volume trigger) says why instead of leaving
// the previous picture.
void TestViewMatrix::chosenIntervalIsMarkedAndEmptyOnesSayWhy()
{
    QFETCH(bool, recorded);
    QFETCH(QString, why);
    // In time order this is Rest 1-10, Cue 11, Rest 12-20, so the trigger is row 1 and lines up
    // with the all-NaN matrix in the middle.
    const Protocol protocol = makeProtocol({{QStringLiteral("Rest"), {{1, 10}, {12, 20}}},
                                            {QStringLiteral("Cue"), {{11, 11}}, true}});
    const QVector<Eigen::MatrixXf> matrices{distinctMatrix(3, 0.1f), Eigen::MatrixXf::Constant(3, 3, NAN),
                                            distinctMatrix(3, -0.5f)};
    BrowserFixture f(matrices, &protocol);
    if (recorded) {
        ResultOrigin origin;
        origin.known = true;
        // Index 1 counts from 0 and reads "interval 2" in the message, which also repeats the 1
        // volume and 3 seeds given here. Without this record the message can say only that every
        // value is missing.
        origin.emptySegments = {{1, QStringLiteral("Cue"), 11, 1, 3, estimators::Refusal::TooFewVolumes}};
        f.result.setOrigin(origin);
    }
    f.open(nodeNames(3));
    f.browser->showSelection();
    f.browser->show();
    // isVisible() is true for a child only if its window is shown too, so the checks of the notice
    // and the table need this step.
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *grid = f.browser->findChild<QGridLayout *>(QStringLiteral("gridLayout_Conditions"));
    const auto caption = [&](int row) { return qobject_cast<MyLabel *>(grid->itemAtPosition(row, 1)->widget()); };
    auto *notice = f.browser->findChild<QLabel *>(QStringLiteral("lbl_EmptyMatrix"));
    QVERIFY(notice);
    // A row counts as marked only with both the property and the bold font. Comparing the whole
    // list also catches an old mark that was not taken away.
    const auto marked = [&] {
        QList<int> rows;
        for (int row = 0; row < 3; ++row)
            if (caption(row)->property("current").toBool() && caption(row)->font().bold())
                rows << row;
        return rows;
    };
    QCOMPARE(caption(1)->text(), QStringLiteral("2: Cue (trigger)"));
    QCOMPARE(marked(), QList<int>{0});
    QVERIFY(f.browser->windowTitle().endsWith(QStringLiteral(", correlation, 1: Rest")));
    QVERIFY(!notice->isVisible());

    QTest::mouseClick(caption(1), Qt::LeftButton);
    QCOMPARE(marked(), QList<int>{1});
    QVERIFY(f.browser->windowTitle().endsWith(QStringLiteral("2: Cue (trigger)")));
    QVERIFY(notice->isVisible());
    // Only the beginning is fixed, since the notice goes on after the reason.
    QVERIFY2(notice->text().startsWith(why), qPrintable(notice->text()));
    QVERIFY(notice->text().contains(QStringLiteral("black")));
    // No picture of the previous interval is left.
    QVERIFY(!tableOf(f.browser)->isVisible());
    QCOMPARE(tableOf(f.browser)->rowCount(), 0);

    // A filled interval after the empty one must undo that state: notice hidden, table filled
    // again.
    QTest::mouseClick(caption(2), Qt::LeftButton);
    QCOMPARE(marked(), QList<int>{2});
    QVERIFY(!notice->isVisible());
    QVERIFY(tableShows(f.browser, matrices.at(2)));
}

void TestViewMatrix::rowBeyondMatricesChangesNothing()
{
    // Three intervals but only two matrices.
    const Protocol protocol = protocolABA();
    const QVector<Eigen::MatrixXf> matrices{distinctMatrix(3, 0.1f), distinctMatrix(3, -0.6f)};
    BrowserFixture f(matrices, &protocol);
    f.open(nodeNames(3));
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *grid = f.browser->findChild<QGridLayout *>(QStringLiteral("gridLayout_Conditions"));
    // Row 1 is chosen first so that the state to keep is not the initial one; otherwise a fall
    // back to the first matrix would go unnoticed.
    QTest::mouseClick(qobject_cast<MyLabel *>(grid->itemAtPosition(1, 1)->widget()), Qt::LeftButton);
    QVERIFY(tableShows(f.browser, matrices.at(1)));
    QTest::mouseClick(qobject_cast<MyLabel *>(grid->itemAtPosition(2, 1)->widget()), Qt::LeftButton);
    QVERIFY(tableShows(f.browser, matrices.at(1)));
    QList<QGraphicsPixmapItem *> pictures;
    for (QGraphicsItem *item : f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->scene()->items())
        if (auto *picture = dynamic_cast<QGraphicsPixmapItem *>(item))
            pictures << picture;
    QCOMPARE(pictures.size(), 1);
    QCOMPARE(pictures.first()->pixmap().size(), QSize(3, 3));
}

void TestViewMatrix::valueRange_data()
{
    QTest::addColumn<QVector<Eigen::MatrixXf>>("matrices");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    QTest::addColumn<int>("shown");   // rows of the matrix on show

    Eigen::MatrixXf a(2, 2);
    a << 0.5f, -0.25f, 0.75f, 0.5f;
    Eigen::MatrixXf b(2, 2);
    b << 1.5f, 0.0f, -2.0f, 1.0f;
    // Both ends lie in b, 1.5 on its diagonal, while a is on show with a range of its own of only
    // -0.25 to 0.75.
    QTest::newRow("over all matrices, diagonal included") << QVector<Eigen::MatrixXf>{a, b} << -2.0 << 1.5 << 2;
    QTest::newRow("no matrices") << QVector<Eigen::MatrixXf>{} << 0.0 << 0.0 << 0;
    QTest::newRow("0 x 0 matrices") << QVector<Eigen::MatrixXf>{Eigen::MatrixXf(), Eigen::MatrixXf()}
                                    << 0.0 << 0.0 << 0;
    // The range skips the 0 x 0 matrix but the display does not: the first matrix is still the one
    // on show, hence 0 rows beside the range of a.
    QTest::newRow("empty ones skipped") << QVector<Eigen::MatrixXf>{Eigen::MatrixXf(), a} << -0.25 << 0.75 << 0;
    // An empty region's NaNs stand anywhere; the range is that of the numbers.
    const float nan = std::nanf("");
    Eigen::MatrixXf nanFirst(2, 2);
    nanFirst << nan, 0.25f, 0.25f, 1.0f;
    Eigen::MatrixXf nanLast(2, 2);
    nanLast << -0.5f, 0.3f, 0.3f, nan;
    // Comparisons with NaN are false, so a search that took the first cell as its start would
    // never leave it.
    QTest::newRow("NaN first") << QVector<Eigen::MatrixXf>{nanFirst} << 0.25 << 1.0 << 2;
    QTest::newRow("NaN last, across matrices") << QVector<Eigen::MatrixXf>{nanFirst, nanLast} << -0.5 << 1.0 << 2;
    // The range is 0 to 0 as for no matrices, yet the matrix is on show after open(), with its 2
    // rows and a picture.
    QTest::newRow("only NaN") << QVector<Eigen::MatrixXf>{Eigen::MatrixXf::Constant(2, 2, nan)} << 0.0 << 0.0 << 2;
}

void TestViewMatrix::valueRange()
{
    QFETCH(QVector<Eigen::MatrixXf>, matrices);
    QFETCH(double, low);
    QFETCH(double, high);
    QFETCH(int, shown);

    BrowserFixture f(matrices);
    f.open(nodeNames(2));
    // QCOMPARE allows doubles a relative tolerance, so an expected 0 is met by 0 alone. The other
    // limits are binary fractions such as -0.25, which pass from float to double unchanged.
    QCOMPARE(f.browser->minimum(), low);
    QCOMPARE(f.browser->maximum(), high);
    QCOMPARE(f.browser->currentMatrix().rows(), Eigen::Index(shown));
    QCOMPARE(tableOf(f.browser)->rowCount(), shown);
    QList<QGraphicsPixmapItem *> overview;
    for (QGraphicsItem *item : f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->scene()->items())
        if (auto *picture = dynamic_cast<QGraphicsPixmapItem *>(item))
            overview << picture;
    // An empty matrix must leave no picture item at all, not one of size 0.
    QCOMPARE(overview.size(), shown > 0 ? 1 : 0);
    if (shown > 0)
        QCOMPARE(overview.first()->pixmap().size(), QSize(shown, shown));
}

void TestViewMatrix::withoutResultDialogParent()
{
    // Outside a results dialog there is no result to read: everything stays empty.
    QWidget host;
    // A plain widget is the parent here; it owns the browser and deletes it when the test ends.
    auto *browser = new ViewMatrix(&host);
    browser->setConditionNames({QStringLiteral("A")});
    browser->setIntervalStarts({1});
    // The steps are called by hand with no result behind them, and each has to cope. The one
    // condition name is there so that a caption exists to be clicked.
    browser->prepareConditions();
    browser->computeValueRange();
    browser->fillTable();
    browser->applyCellColors();
    browser->drawOverview();
    browser->drawLegend();
    QCOMPARE(tableOf(browser)->rowCount(), 0);

    auto *caption = browser->findChild<MyLabel *>(QStringLiteral("lbl_ConditionName_0"));
    QVERIFY(caption);
    QTest::mouseClick(caption, Qt::LeftButton);
    QCOMPARE(tableOf(browser)->rowCount(), 0);
    QVERIFY(browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"))->scene()->items().isEmpty());
}

void TestViewMatrix::rendering_data()
{
    QTest::addColumn<int>("n");
    // With 12 nodes the squares grow with the window; 116 reach the 15-pixel minimum, as even the
    // dialog's whole height would give only 734 / 116 = 6.
    QTest::newRow("12 nodes") << 12;
    QTest::newRow("116 nodes") << 116;
}

void TestViewMatrix::rendering()
{
    QFETCH(int, n);

    // Three intervals and a trigger; the picture is also saved for a look by eye.
    const Protocol protocol = makeProtocol({{QStringLiteral("Rest"), {{1, 10}, {31, 40}}},
                                            {QStringLiteral("Task"), {{11, 30}}},
                                            {QStringLiteral("Cue"), {{41, 41}}, true}});
    // In time order the intervals are Rest, Task, Rest, Cue, so four matrices are needed, one for
    // each k.
    QVector<Eigen::MatrixXf> matrices;
    for (int k = 0; k < 4; ++k) {
        Eigen::MatrixXf m(n, n);
        // The diagonal is 1 and the rest stays within 0.9 of zero, so the maximum over the four
        // matrices is 1. k shifts the sine, which makes the intervals differ.
        for (int r = 0; r < n; ++r)
            for (int c = 0; c < n; ++c)
                m(r, c) = r == c ? 1.0f : float(std::sin(0.7 * (r + 1) * (c + 1) + k)) * 0.9f;
        matrices << m;
    }
    BrowserFixture f(matrices, &protocol);
    QStringList labels;
    for (int i = 0; i < n; ++i)
        labels << QStringLiteral("Region_%1").arg(i + 1);
    f.open(labels);
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));
    auto *table = tableOf(f.browser);
    QTest::mouseMove(table->viewport(), table->cellRect(2, 3).center());
    // The hover reaches the browser through the event loop, so the check is repeated until the
    // text matches or time runs out.
    QTRY_COMPARE(f.browser->findChild<QLabel *>(QStringLiteral("lbl_Value"))->text(),
                 QString::number(double(matrices.at(0)(2, 3)), 'g', 6));

    const QImage shot = f.browser->grab().toImage();
    QVERIFY(shot.save(QStringLiteral(WEFTMAP_BINARY_DIR "/matrixview-browser-%1.png").arg(n)));

    const Eigen::MatrixXf &m = matrices.at(0);
    // Maps a widget's coordinates to the browser's, which index the grab directly; this takes a
    // device pixel ratio of 1 for granted.
    auto pixelAt = [&](const QWidget *w, const QPoint &p) {
        return shot.pixel(w->mapTo(f.browser, p));
    };
    // Table squares carry the element colours.
    for (const QPoint &rc : {QPoint(0, 0), QPoint(2, 3), QPoint(5, 1), QPoint(11, 7)}) {
        // The points hold (row, column), with the row in x. Row 11 is the last of 12, and at 15
        // pixels a row it ends at 180.
        const QRect cell = table->cellRect(rc.x(), rc.y());
        QCOMPARE(pixelAt(table->viewport(), cell.center()), colorForValue(m(rc.x(), rc.y())).rgb());
    }
    // The table fills its area: squares as large as it allows, never under 15 pixels.
    const QSize area = table->maximumViewportSize();
    const int side = std::max(15, std::min(area.width(), area.height()) / n);
    QCOMPARE(table->cellRect(0, 0).size(), QSize(side, side));
    // Whole-number division leaves fewer than n pixels unused: a short side of 650 with 12 nodes
    // gives squares of 54, filling 648.
    QVERIFY(n * side > std::min(area.width(), area.height()) - n);
    // Overview: element (i, j) in column i, row j of the picture, which is
    // shown whole inside its group.
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    auto *group = f.browser->findChild<QWidget *>(QStringLiteral("groupbox_Overview"));
    // Scene point (n, n) maps to the pixel just past the picture, while a QRect made from two
    // corners includes both, hence the step back by one.
    const QRect picture(view->mapFromScene(QPointF(0, 0)), view->mapFromScene(QPointF(n, n)) - QPoint(1, 1));
    QVERIFY(view->viewport()->rect().contains(picture));
    QVERIFY(picture.width() >= 270);
    QVERIFY(group->contentsRect().contains(QRect(view->viewport()->mapTo(group, picture.topLeft()), picture.size())));
    for (const QPoint &ij : {QPoint(0, 0), QPoint(3, 5), QPoint(11, 2), QPoint(n - 1, n - 1)}) {
        // The middle of an element is sampled because 116 of them across some 270 pixels get about
        // 2.3 each, and a corner could round to a neighbour.
        const QPoint at = view->mapFromScene(QPointF(ij.x() + 0.5, ij.y() + 0.5));
        QCOMPARE(pixelAt(view->viewport(), at), colorForValue(m(ij.x(), ij.y())).rgb());
    }
    // The legend's left swatch shows the maximum.
    auto *swatch = f.browser->findChild<QLabel *>(QStringLiteral("lbl_LegendColor_0"));
    QVERIFY(swatch->isVisible());
    QCOMPARE(pixelAt(swatch, swatch->rect().center()), colorForValue(f.browser->maximum()).rgb());
}

// Creates the QApplication that widgets need before the slots run. The .moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestViewMatrix)
#include "tst_viewmatrix.moc"
