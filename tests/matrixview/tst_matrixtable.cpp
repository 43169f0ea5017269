/*
 * Drives the matrix browser through its real widgets and checks what a user would see: cell
 * colours, header labels, status bar text, legend, overview picture, exported figures and tool
 * tips. A test builds its own matrix and its own BrowserFixture, opens the browser with node
 * names, finds the child widgets by object name and compares them with colorForValue or with the
 * matrix itself, so no state passes from one test to the next. Tests that need real geometry,
 * mouse events or grabbed images first show the window and wait until it is exposed. The last test
 * goes through the results dialog's button instead of the fixture's open call.
 */
#include "browserfixture.h"

#include "support/scriptedprompts.h"
#include "views/matrix/colormap.h"
#include "views/matrix/matrixoverviewitem.h"
#include "views/matrix/verticalheaderview.h"
#include "views/matrix/viewmatrixtable.h"

#include <QApplication>
#include <QGraphicsRectItem>
#include <QPushButton>
#include <QScreen>
#include <QSet>
#include <QFile>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QTemporaryDir>
#include <QTimer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtCharts/QChart>

#include <cmath>

namespace {

// The pattern needs the three markers %1, %2 and %3, because each arg call fills the lowest marker
// still left. The result is compared with a widget's style sheet character by character, so the
// spacing in the pattern counts too.
QString rgbSheet(const QString &pattern, const QColor &c)
{
    return pattern.arg(c.red()).arg(c.green()).arg(c.blue());
}

// Bounding box of the dark (text) pixels of an image.
QRect inkBox(const QImage &image)
{
    // Starts as a null rectangle, which adds nothing when united with a pixel. An image without a
    // dark pixel therefore gives back an invalid box, and the caller tests isValid() before it
    // trusts the size.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in the order they are
// declared. A slot ending in _data is not a test: it fills the table of rows for the slot of the
// same name without the ending, which then runs once per row and reads its columns with QFETCH.
class TestMatrixTable : public QObject
{
    Q_OBJECT

private slots:
    void tableOfThree();
    void columnLabelsReadDownwards();
    void valueTextInStatusBar();
    void clearMatrixKeepsShape();
    void moreLabelsThanNodes();
    void overviewLayout_data();
    void overviewLayout();
    void overviewColoursFollowElements();
    void overviewClickScrollsTable_data();
    void overviewClickScrollsTable();
    void legend_data();
    void legend();
    void figures_data();
    void figures();
    void contextMenusOfferTheFigures();
    void cellsTellTheirPairAndValue();
    void labelsKeepUnderscores();
    void overviewBoxFollowsTheTable();
    void opensFittingTheScreen();
};

void TestMatrixTable::tableOfThree()
{
    // The comma initialiser fills row by row, so 2.0 lands in m(2, 0). It lies outside -1 to 1 on
    // purpose for the last check, where that cell has to be black.
    Eigen::MatrixXf m(3, 3);
    m << 0.0f, 0.5f, -0.5f,
         1.0f, -1.0f, 0.25f,
         2.0f, 0.1f, 0.9f;
    BrowserFixture f({m});
    f.open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});

    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    QVERIFY(table);
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->columnCount(), 3);
    QVERIFY(qobject_cast<VerticalHeaderView *>(table->horizontalHeader()));
    const QStringList abc{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(table->model()->headerData(i, Qt::Horizontal).toString(), abc.at(i));
        QCOMPARE(table->model()->headerData(i, Qt::Vertical).toString(), abc.at(i));
        QVERIFY(table->horizontalHeader()->sectionSize(i) >= 15);
        // Row height equals column width for the same index, which keeps the cells square. Code
        // that resizes one header has to resize the other as well.
        QCOMPARE(table->verticalHeader()->sectionSize(i), table->horizontalHeader()->sectionSize(i));
    }
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            const QModelIndex index = table->model()->index(r, c);
            // The display role stays empty although the cell has a value; the number reaches the
            // user by the colour, the status bar and the tool tip.
            QVERIFY(index.data(Qt::DisplayRole).toString().isEmpty());
            QCOMPARE(index.data(Qt::BackgroundRole).value<QColor>().rgb(), colorForValue(m(r, c)).rgb());
            // The colour is asked for twice, from the model's background role and from colourAt,
            // because both must agree with colorForValue.
            QCOMPARE(table->colourAt(r, c).rgb(), colorForValue(m(r, c)).rgb());
        }
    }
    QCOMPARE(table->colourAt(2, 0), QColor(Qt::black));
}

void TestMatrixTable::columnLabelsReadDownwards()
{
    // Eight wide letters make the first label much longer than a section is wide, so text drawn
    // across instead of downwards could not pass the height and shape checks below.
    BrowserFixture f({distinctMatrix(2)});
    f.open({QStringLiteral("WWWWWWWW"), QStringLiteral("B")});
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    QHeaderView *header = table->horizontalHeader();
    // The header is as tall as the longest label is wide.
    QVERIFY(header->height() >= header->fontMetrics().horizontalAdvance(QStringLiteral("WWWWWWWW")));

    const QImage image = header->grab().toImage();
    // Cuts the first section out of the grabbed header, so that the ink of the second label does
    // not widen the box. The left edge comes from sectionViewportPosition, as the grab is in
    // viewport coordinates.
    const QRect ink = inkBox(image.copy(header->sectionViewportPosition(0), 0,
                                        header->sectionSize(0), image.height()));
    QVERIFY(ink.isValid());
    // The whole label, clear of the header's top edge.
    QVERIFY2(ink.top() > 0, qPrintable(QStringLiteral("label ink from %1").arg(ink.top())));
    // Read downwards, the label is a tall, narrow strip. A box 10 wide has to be more than 30
    // high; the same text laid flat would be wider than high and fail.
    QVERIFY2(ink.height() > 3 * ink.width(),
             qPrintable(QStringLiteral("label ink %1 x %2").arg(ink.width()).arg(ink.height())));
}

void TestMatrixTable::valueTextInStatusBar()
{
    Eigen::MatrixXf m = Eigen::MatrixXf::Zero(3, 3);
    // More digits than the status bar shows, to pin the rounding: six significant digits turn
    // 0.123456789 into 0.123457. The other elements stay 0, the value the second hover expects.
    m(1, 2) = 0.123456789f;
    BrowserFixture f({m});
    f.open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    auto *value = f.browser->findChild<QLabel *>(QStringLiteral("lbl_Value"));
    auto *swatch = f.browser->findChild<QLabel *>(QStringLiteral("lbl_Color"));
    QVERIFY(value && swatch);

    // The spy has to exist before the mouse moves, or the signal would be missed. Mouse events may
    // arrive a little later, hence QTRY_COMPARE, which keeps the event loop running until the
    // count is right or the time is up.
    QSignalSpy entered(table, &ViewMatrixTable::cellEntered);
    QTest::mouseMove(table->viewport(), table->cellRect(1, 2).center());
    QTRY_COMPARE(entered.count(), 1);
    QCOMPARE(value->text(), QStringLiteral("0.123457"));
    QCOMPARE(swatch->styleSheet(),
             rgbSheet(QStringLiteral("background: rgb(%1, %2, %3);"), colorForValue(double(m(1, 2)))));
    // The value is shown only in the status bar, never in the square.
    QVERIFY(table->model()->index(1, 2).data().toString().isEmpty());

    // Moving on to a cell with the value 0 must show "0" and its colour, not an empty label: a
    // zero is a value, and empty text is kept for when no cell is under the pointer.
    QTest::mouseMove(table->viewport(), table->cellRect(0, 0).center());
    QTRY_COMPARE(value->text(), QStringLiteral("0"));
    QCOMPARE(swatch->styleSheet(), QStringLiteral("background: rgb(128, 255, 128);"));

    QSignalSpy left(table, &ViewMatrixTable::mouseLeave);
    // The target is near the bottom left corner of the browser, outside the table's viewport, so
    // the table sends mouseLeave and both the text and the swatch are emptied.
    QTest::mouseMove(f.browser, QPoint(2, f.browser->height() - 2));
    QTRY_COMPARE(left.count(), 1);
    QVERIFY(value->text().isEmpty());
    QVERIFY(swatch->styleSheet().isEmpty());
}

void TestMatrixTable::clearMatrixKeepsShape()
{
    BrowserFixture f({distinctMatrix(4)});
    f.open(nodeNames(4));
    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));

    f.browser->clearMatrix();
    QCOMPARE(table->rowCount(), 4);
    QCOMPARE(table->columnCount(), 4);
    // Clearing drops the colours but not the rows and columns; an invalid QColor is how colourAt
    // tells that a cell has no record.
    QVERIFY(!table->colourAt(0, 0).isValid());
    // Without cell records there is nothing to report, and nothing to crash on.
    f.browser->pickValue(0, 0);
    f.browser->applyCellColors();
    QVERIFY(f.browser->findChild<QLabel *>(QStringLiteral("lbl_Value"))->text().isEmpty());
}

void TestMatrixTable::moreLabelsThanNodes()
{
    // Five names for a 2 x 2 matrix: the matrix decides the size of the table, and the surplus
    // names must not add rows or columns. The index (4, 4) below is valid in the list of names but
    // not in the matrix.
    BrowserFixture f({distinctMatrix(2)});
    f.open(nodeNames(5));
    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    QCOMPARE(table->columnCount(), 2);
    QCOMPARE(table->rowCount(), 2);
    // A cell outside the matrix reports nothing.
    f.browser->pickValue(4, 4);
    QVERIFY(f.browser->findChild<QLabel *>(QStringLiteral("lbl_Value"))->text().isEmpty());
}

void TestMatrixTable::overviewLayout_data()
{
    QTest::addColumn<int>("n");
    // The sizes lie on both sides of the 280-pixel view: 6 and 116 nodes have to be scaled up to
    // fill it, 400 have to be scaled down.
    QTest::newRow("6 nodes") << 6;
    QTest::newRow("116 nodes") << 116;
    QTest::newRow("400 nodes") << 400;
}

void TestMatrixTable::overviewLayout()
{
    QFETCH(int, n);

    BrowserFixture f({distinctMatrix(n)});
    f.open(nodeNames(n));
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    QVERIFY(view && view->scene());
    // One picture of one pixel per element, however many nodes, and the box.
    MatrixOverviewItem *picture = nullptr;
    // Counts the pictures instead of stopping at the first, so that a scene with one item per
    // element, or with a leftover picture, fails.
    int pictures = 0;
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *p = dynamic_cast<MatrixOverviewItem *>(item)) {
            picture = p;
            ++pictures;
        }
    QCOMPARE(pictures, 1);
    QVERIFY(picture);
    QCOMPARE(picture->pixmap().size(), QSize(n, n));
    QCOMPARE(view->sceneRect(), QRectF(0, 0, n, n));
    // The whole matrix fills the 280-pixel view, a 6 x 6 one as much as a large one.
    const QRect shown(view->mapFromScene(QPointF(0, 0)), view->mapFromScene(QPointF(n, n)) - QPoint(1, 1));
    QVERIFY(view->viewport()->rect().contains(shown));
    // One pixel of slack for rounding when scene positions are mapped to whole view pixels. The
    // rectangle above subtracts (1, 1) because QRect takes its bottom right corner as included,
    // while the scene point (n, n) lies just past the last element.
    QVERIFY2(shown.width() >= 279, qPrintable(QString::number(shown.width())));
    // elementAt takes scene coordinates and gives x first. With n = 6 the point (5.5, 0.5) is
    // element (5, 0), while (6.5, 0.5) is past the right edge and gives (-1, -1), the answer for
    // no element.
    QCOMPARE(picture->elementAt(QPointF(n - 0.5, 0.5)), QPoint(n - 1, 0));
    QCOMPARE(picture->elementAt(QPointF(n + 0.5, 0.5)), QPoint(-1, -1));
}

void TestMatrixTable::overviewColoursFollowElements()
{
    // Deliberately not symmetric: m(0, 1) is 1 and m(1, 0) is -1, so a picture with rows and
    // columns swapped would show the wrong colours. A symmetric matrix would hide that.
    Eigen::MatrixXf m(2, 2);
    m << 0.0f, 1.0f,
         -1.0f, 0.5f;
    BrowserFixture f({m});
    f.open(nodeNames(2));
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    auto *picture = dynamic_cast<MatrixOverviewItem *>(view->scene()->items().first());
    // The cast gives null if the first item of the scene is of another type, and the test stops
    // here before the picture is used.
    QVERIFY(picture);
    const QImage image = picture->pixmap().toImage();

    // Element (i, j) lies in column i, row j of the picture.
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 2; ++j)
            QCOMPARE(image.pixel(i, j), colorForValue(m(i, j)).rgb());
}

void TestMatrixTable::overviewClickScrollsTable_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("j");
    // One element near the top left and one well down the matrix, so that the table has to travel
    // a long and a short way from its far end.
    QTest::newRow("element (3, 5)") << 3 << 5;
    QTest::newRow("element (100, 90)") << 100 << 90;
}

void TestMatrixTable::overviewClickScrollsTable()
{
    QFETCH(int, i);
    QFETCH(int, j);

    BrowserFixture f({distinctMatrix(116)});
    f.open(nodeNames(116));
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    // Start from the far end, so that any element near the top left needs a scroll.
    table->scrollToBottom();
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());

    // Aims at the middle of the element. With 116 elements across 280 pixels an element is only
    // about 2.4 pixels wide, and a click on its edge could be rounded into the neighbour.
    const QPoint at = view->mapFromScene(QPointF(i + 0.5, j + 0.5));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);

    // Table row j, column i is in view, centred as far as the scroll range allows.
    const QRect cell = table->cellRect(j, i);
    const QRect port = table->viewport()->rect();
    QTRY_VERIFY(port.contains(cell));
    const int vMax = table->verticalScrollBar()->maximum();
    const int v = table->verticalScrollBar()->value();
    // Centring is checked only when the scroll bar stands between its ends. At 0 or at the maximum
    // the table cannot scroll further, so a cell near the border is in view but off centre.
    if (v > 0 && v < vMax)
        QVERIFY(qAbs(cell.center().y() - port.center().y()) <= cell.height());
    // The click in the overview moves the table but must not select the cell it leads to.
    QVERIFY(!table->selectionModel()->hasSelection());
}

void TestMatrixTable::legend_data()
{
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    // The left text belongs to the high end and the right text to the low end, since the legend
    // runs from the maximum down.
    QTest::newRow("0.1 to 1") << 0.1f << 1.0f << QStringLiteral("1") << QStringLiteral("0.1");
    // Both ends equal make the step 0, so all ten swatches must have the same colour and both
    // labels the same text.
    QTest::newRow("equal ends") << 0.7f << 0.7f << QStringLiteral("0.7") << QStringLiteral("0.7");
    QTest::newRow("around zero") << -2.5f << 2.5f << QStringLiteral("2.5") << QStringLiteral("-2.5");
    // Labels are shortened to three significant digits: 0.987654 becomes 0.988 and -0.123456
    // becomes -0.123.
    QTest::newRow("three digits") << -0.123456f << 0.987654f << QStringLiteral("0.988") << QStringLiteral("-0.123");
}

void TestMatrixTable::legend()
{
    QFETCH(float, low);
    QFETCH(float, high);
    QFETCH(QString, left);
    QFETCH(QString, right);

    Eigen::MatrixXf m(2, 2);
    m << low, high, high, low;
    BrowserFixture f({m});
    f.open(nodeNames(2));
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));
    // The expected values are widened from float. 0.1f as a double is not the double 0.1, so a
    // comparison with a literal would fail.
    QCOMPARE(f.browser->minimum(), double(low));
    QCOMPARE(f.browser->maximum(), double(high));

    auto *group = f.browser->findChild<QGroupBox *>(QStringLiteral("groupbox_Legend"));
    QVERIFY(group);
    QCOMPARE(group->styleSheet(), QStringLiteral("border: 0px;"));

    // Ten swatches from the maximum down to the minimum, both included.
    const double step = (double(high) - double(low)) / 9;
    QVector<QLabel *> swatches;
    for (int i = 0; i < 10; ++i) {
        auto *swatch = group->findChild<QLabel *>(QStringLiteral("lbl_LegendColor_%1").arg(i));
        QVERIFY(swatch);
        QCOMPARE(swatch->size(), QSize(15, 15));
        // The last swatch is compared with the minimum itself, because high minus nine steps can
        // miss it by a rounding error, which might give a slightly different colour.
        const double v = i == 9 ? double(low) : double(high) - i * step;
        QCOMPARE(swatch->styleSheet(), rgbSheet(QStringLiteral("background: rgb(%1, %2, %3);"), colorForValue(v)));
        swatches << swatch;
    }
    // The ends are labelled beside the end swatches, in the dialog's font.
    auto *first = group->findChild<QLabel *>(QStringLiteral("lbl_LegendText_0"));
    auto *last = group->findChild<QLabel *>(QStringLiteral("lbl_LegendText_9"));
    QVERIFY(first && last);
    QCOMPARE(first->text(), left);
    QCOMPARE(last->text(), right);
    for (QLabel *text : {first, last}) {
        QVERIFY(text->isVisible());
        // pixelSize() is -1 for a font whose size was set in points, so the second condition
        // accepts such a font; the height of the font metrics in the next check settles the size
        // that is really drawn.
        QVERIFY(text->font().pointSizeF() >= f.browser->font().pointSizeF() || text->font().pixelSize() < 0);
        QVERIFY(text->fontMetrics().height() >= f.browser->fontMetrics().height());
        // The label has to be at least as wide as its text, or the number would be cut off.
        QVERIFY(text->width() >= text->fontMetrics().horizontalAdvance(text->text()));
    }
    QVERIFY(first->geometry().right() <= swatches.first()->geometry().left());
    QVERIFY(last->geometry().left() >= swatches.last()->geometry().right());
    QVERIFY(qAbs(first->geometry().center().y() - swatches.first()->geometry().center().y()) <= 2);
}

void TestMatrixTable::figures_data()
{
    QTest::addColumn<bool>("overview");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("dpi");
    // A dpi of 0 marks the vector formats, for which no resolution is scripted.
    QTest::newRow("matrix as SVG") << false << "matrix.svg" << 0;
    QTest::newRow("matrix as PNG at 150 dpi") << false << "matrix.png" << 150;
    QTest::newRow("overview as PNG at 300 dpi") << true << "overview.png" << 300;
    QTest::newRow("overview as PDF") << true << "overview.pdf" << 0;
}

void TestMatrixTable::figures()
{
    QFETCH(bool, overview);
    QFETCH(QString, name);
    QFETCH(int, dpi);

    Eigen::MatrixXf m(3, 3);
    m << 1.0f, 0.5f, -0.5f,
         0.5f, 1.0f, 0.25f,
         -0.5f, 0.25f, 1.0f;
    BrowserFixture f({m});
    f.open({QStringLiteral("Left insula"), QStringLiteral("mPFC"), QStringLiteral("PCC")});
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));
    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));

    QTemporaryDir dir;
    const QString file = dir.filePath(name);
    // The answers are queued before the export starts, since the export asks for them while it
    // runs. The resolution is queued only for PNG; an answer left over makes the check of
    // pending() fail.
    ScriptedPrompts prompts;
    prompts.selectFile(file);
    if (dpi > 0)
        prompts.chooseDpi(dpi);
    if (overview)
        f.browser->exportOverviewFigure();
    else
        f.browser->exportMatrixFigure();
    QCOMPARE(prompts.pending(), 0);
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();

    const figureexport::Frame frame = f.browser->figureFrame();
    // The content size is given in units of 1/96 inch: a fixed 280 x 280 for the overview, and the
    // table's own figure size for the matrix.
    const QSizeF content = overview ? QSizeF(280, 280) : table->figureSize();
    if (name.endsWith(QLatin1String(".svg"))) {
        // Every label as text, and the whole matrix, not the part in view.
        for (const char *label : {">Left insula</text>", ">mPFC</text>", ">PCC</text>"})
            QVERIFY2(bytes.count(label) == 2, label);
        // The figure's title, as text and as the drawing's own, and the colour bar's ends.
        const QByteArray title = frame.title.toUtf8();
        QVERIFY2(title.startsWith("subject 1, correlation, whole run"), title.constData());
        QVERIFY(bytes.contains("<title>" + title + "</title>"));
        QVERIFY(bytes.contains(">" + title + "</text>"));
        QVERIFY(bytes.contains(">-0.5</text>"));
        QVERIFY(bytes.contains(">1</text>"));
        QVERIFY(!bytes.contains("Qt SVG Document"));
    } else if (name.endsWith(QLatin1String(".pdf"))) {
        QVERIFY(bytes.startsWith("%PDF-"));
    } else {
        QImage image;
        QVERIFY(image.loadFromData(bytes, "PNG"));
        // Units of 1/96 inch become pixels by the factor dpi / 96. At 300 dpi the overview's 280
        // units are 875 pixels, to which the frame is added. One pixel either way is allowed for
        // rounding.
        const QSize expected = (figureexport::framedSize(frame, content) * dpi / 96).toSize();
        QVERIFY2(qAbs(image.width() - expected.width()) <= 1 && qAbs(image.height() - expected.height()) <= 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(image.width()).arg(image.height())));
        // PNG stores the resolution in whole dots per metre. 300 dpi is stored as 11811, and 11811
        // * 0.0254 gives 299.9994, so the result is rounded before it is compared.
        QCOMPARE(qRound(image.dotsPerMeterX() * 0.0254), dpi);
        // The top left element (1: dark red) is in the picture, the
        // overview's at its corner, the matrix's right of and below the labels.
        const int side = table->horizontalHeader()->sectionSize(0);
        const QSizeF figure = table->figureSize();
        const QPointF corner = figureexport::framedContentOrigin(frame, content)
                               + (overview ? QPointF(10, 10)
                                           : QPointF(figure.width() - 3 * side + side / 2,
                                                     figure.height() - 3 * side + side / 2));
        QCOMPARE(image.pixel((corner * dpi / 96).toPoint()), colorForValue(1.0).rgb());
    }
}

void TestMatrixTable::contextMenusOfferTheFigures()
{
    BrowserFixture f({distinctMatrix(3)});
    f.open(nodeNames(3));
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));
    for (const char *name : {"tableMatrix", "graphicsView"}) {
        auto *origin = f.browser->findChild<QWidget *>(QLatin1String(name));
        QStringList offered;
        // Has to be set up before the signal is emitted. The open menu holds up the emit below in
        // its own event loop, and the timer fires in there, notes the enabled entries and closes
        // the menu so that the test can go on. With no menu open the list stays empty and the size
        // check fails.
        QTimer::singleShot(0, [&offered] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            for (const QAction *action : menu->actions())
                if (action->isEnabled())
                    offered << action->text();
            menu->close();
        });
        emit origin->customContextMenuRequested(QPoint(5, 5));
        QCOMPARE(offered.size(), 1);
        QVERIFY2(offered.first().contains(QStringLiteral("as figure")), qPrintable(offered.first()));
    }
}




// A cell's tool tip names its row and column and gives its value; a cell
// the filter left out is hatched, unlike a 0, and says so; NaN says so too.
void TestMatrixTable::cellsTellTheirPairAndValue()
{
    Eigen::MatrixXf m(3, 3);
    m << 1.0f, 0.75f, 0.25f,
         0.75f, 1.0f, 0.0f,
         0.25f, 0.0f, NAN;
    BrowserFixture f({m});
    const QStringList names{QStringLiteral("L_M1"), QStringLiteral("R_M1"), QStringLiteral("PCC")};
    f.result.setNodeLabels(names);
    f.open(names);
    f.browser->showSelection();
    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    // Asks the model anew at each call, so the same helper serves before and after the filter is
    // set.
    const auto tip = [table](int r, int c) { return table->model()->index(r, c).data(Qt::ToolTipRole).toString(); };
    QCOMPARE(tip(0, 1), QStringLiteral("L_M1 \u2013 R_M1: 0.75"));
    QCOMPARE(tip(2, 2), QStringLiteral("PCC \u2013 PCC: no value (NaN)"));
    QVERIFY(!table->isFilteredOut(1, 2));

    // The strongest half keeps 0.75 of the three: 0.25 is left out, the 0 stays a 0.
    core::ConnectionFilter strongest;
    strongest.withinRange = true;
    strongest.lowBound = 0.5;
    strongest.upperBound = 1.0;
    // Changing the filter on the result is followed by showSelection, and the table is only
    // questioned after that call.
    f.result.setFilter(strongest);
    f.browser->showSelection();
    QVERIFY(table->isFilteredOut(0, 2));
    QVERIFY(table->isFilteredOut(2, 0));
    QVERIFY(!table->isFilteredOut(1, 2));
    QCOMPARE(tip(0, 2), QStringLiteral("L_M1 \u2013 PCC: filtered out (0.25 before the filter)"));
    QCOMPARE(tip(0, 1), QStringLiteral("L_M1 \u2013 R_M1: 0.75"));
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));
    const QImage shown = table->viewport()->grab().toImage();
    const QRect out = table->cellRect(0, 2), zero = table->cellRect(1, 2);
    // Hatched: the grey and its lines, where a 0 is one flat colour.
    QSet<QRgb> hatch, flat;
    // Skips the outermost pixels on every side, so that a line drawn along the cell's border does
    // not count as a second colour. The cell with the 0 is sampled the same way, which keeps the
    // two sets comparable.
    for (int y = out.top() + 1; y < out.bottom(); ++y)
        for (int x = out.left() + 1; x < out.right(); ++x)
            hatch << shown.pixel(x, y);
    for (int y = zero.top() + 1; y < zero.bottom(); ++y)
        for (int x = zero.left() + 1; x < zero.right(); ++x)
            flat << shown.pixel(x, y);
    QVERIFY(hatch.size() >= 2);
    QCOMPARE(flat.size(), 1);
    QVERIFY(!hatch.contains(colorForValue(0.0).rgb()));
    QCOMPARE(*flat.begin(), colorForValue(0.0).rgb());
}

// Labels with underscores keep them in both headers, in rows as small as
// the table's smallest: an underscore drawn in full is dark, one the style
// cuts off at the row's edge leaves at most a faint trace.
void TestMatrixTable::labelsKeepUnderscores()
{
    const auto darkPixels = [](const QImage &image) {
        int dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        return dark;
    };
    // Gives all 116 nodes the same name, so that the dark pixels of many labels add up to a clear
    // count, and returns the counts for the row header and the column header. If the window never
    // appears it returns -1 for both, which fails the checks below whichever name was used.
    const auto headers = [&](const QString &name) {
        const int n = 116;
        BrowserFixture f({distinctMatrix(n)});
        QStringList names;
        for (int k = 0; k < n; ++k)
            names << name;
        f.result.setNodeLabels(names);
        f.open(names);
        f.browser->showSelection();
        f.browser->resize(900, 700);
        f.browser->show();
        if (!QTest::qWaitForWindowExposed(f.browser))
            return qMakePair(-1, -1);
        auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
        return qMakePair(darkPixels(table->verticalHeader()->grab().toImage()),
                         darkPixels(table->horizontalHeader()->grab().toImage()));
    };
    const QPair<int, int> underscores = headers(QStringLiteral("____"));
    // The control: with empty names neither header may have a dark pixel. This shows that grid
    // lines and borders stay above the threshold and that the dark pixels counted for "____" come
    // from the labels.
    QCOMPARE(headers(QString()), qMakePair(0, 0));
    QVERIFY2(underscores.first > 100, "the row labels lose their underscores");
    QVERIFY2(underscores.second > 100, "the column labels lose their underscores");
}

// The overview boxes the part of the matrix the table shows, and the box
// moves as the table scrolls.
void TestMatrixTable::overviewBoxFollowsTheTable()
{
    const int n = 116;
    BrowserFixture f({distinctMatrix(n)});
    f.open(nodeNames(n));
    f.browser->showSelection();
    f.browser->resize(1000, 620);
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    QGraphicsRectItem *box = nullptr;
    for (QGraphicsItem *item : view->scene()->items())
        if (auto *rect = dynamic_cast<QGraphicsRectItem *>(item))
            box = rect;
    QVERIFY(box);
    QTRY_VERIFY(box->isVisible());
    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    // A copy of the rectangle in scene units, where one unit is one element, so its size can be
    // compared directly with numbers of rows and columns.
    const QRectF first = box->rect();
    QCOMPARE(first.topLeft(), QPointF(0, 0));
    QVERIFY(first.width() < n && first.height() < n);
    // As many columns as the table shows.
    QCOMPARE(int(first.width()), table->columnAt(table->viewport()->width() - 1) + 1);
    // The box is read straight after the scroll bar is set, without waiting, so it has to be moved
    // within the same call. Only the vertical bar moves, hence the left edge stays at 0.
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    QCOMPARE(box->rect().bottom(), double(n));
    QCOMPARE(box->rect().left(), 0.0);
    QVERIFY(box->rect().top() > 0);
    // The figure of the overview is the matrix, not the box.
    QVERIFY(!f.browser->figureFrame().title.isEmpty());
}

// Opened from the results dialog, the browser fits the screen and uses it.
void TestMatrixTable::opensFittingTheScreen()
{
    // A small and a large matrix, as both have to give a window of useful size: 6 nodes must not
    // shrink it, and 116 must not push it off the screen.
    for (const int n : {6, 116}) {
        BrowserFixture f({distinctMatrix(n)});
        f.dialog->show();
        QTest::mouseClick(f.dialog->findChild<QPushButton *>(QStringLiteral("btn_PlotConnMtx")), Qt::LeftButton);
        ViewMatrix *browser = nullptr;
        // The dialog can own more than one ViewMatrix, so the one the button opened is recognised
        // by being visible.
        for (ViewMatrix *candidate : f.dialog->findChildren<ViewMatrix *>())
            if (candidate->isVisible())
                browser = candidate;
        QVERIFY(browser);
        const QRect free = browser->screen()->availableGeometry();
        // Narrower than its three columns it cannot be (the test screen is 800 pixels wide).
        const int widest = std::max(free.width(), browser->minimumSizeHint().width());
        QVERIFY2(browser->width() <= widest && browser->height() <= free.height(),
                 qPrintable(QStringLiteral("%1 x %2 on %3 x %4").arg(browser->width()).arg(browser->height())
                                .arg(free.width()).arg(free.height())));
        // Uses the screen if it takes at least 80 percent of the free height or reaches 700
        // pixels. With 600 pixels free, 480 are enough; with 1000 free, 700 are enough.
        QVERIFY(browser->height() >= free.height() * 8 / 10 || browser->height() >= 700);
    }
}

// Supplies main() with a QApplication, which widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, and its generated code must see the
// full class.
QTEST_MAIN(TestMatrixTable)
#include "tst_matrixtable.moc"
