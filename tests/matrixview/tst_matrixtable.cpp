#include "browserfixture.h"

#include "views/matrix/colormap.h"
#include "views/matrix/connectivitymatrixwidgetrect.h"
#include "views/matrix/verticalheaderview.h"
#include "views/matrix/viewmatrixtable.h"

#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QtCharts/QChart>

#include <cmath>

namespace {

QString rgbSheet(const QString &pattern, const QColor &c)
{
    return pattern.arg(c.red()).arg(c.green()).arg(c.blue());
}

// Bounding box of the dark (text) pixels of an image.
QRect inkBox(const QImage &image)
{
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace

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
};

void TestMatrixTable::tableOfThree()
{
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
        QCOMPARE(table->horizontalHeaderItem(i)->text(), abc.at(i));
        QCOMPARE(table->verticalHeaderItem(i)->text(), abc.at(i));
        QCOMPARE(table->horizontalHeader()->sectionSize(i), 15);
        QCOMPARE(table->verticalHeader()->sectionSize(i), 15);
    }
    QCOMPARE(table->horizontalHeader()->sectionResizeMode(0), QHeaderView::Fixed);

    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            QTableWidgetItem *item = table->item(r, c);
            QVERIFY(item);
            QVERIFY(item->text().isEmpty());
            QCOMPARE(item->background().style(), Qt::SolidPattern);
            QCOMPARE(item->background().color(), colorForValue(m(r, c)));
        }
    }
    QCOMPARE(table->item(2, 0)->background().color(), QColor(Qt::black));
}

void TestMatrixTable::columnLabelsReadDownwards()
{
    BrowserFixture f({distinctMatrix(2)});
    f.open({QStringLiteral("WWWWWWWW"), QStringLiteral("B")});
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    QHeaderView *header = table->horizontalHeader();
    // The header is as tall as the longest label is wide.
    QVERIFY(header->height() > 3 * header->sectionSize(0));

    const QImage image = header->grab().toImage();
    const QRect ink = inkBox(image.copy(header->sectionViewportPosition(0), 0,
                                        header->sectionSize(0), image.height()));
    QVERIFY(ink.isValid());
    QVERIFY2(ink.height() > 3 * ink.width(),
             qPrintable(QStringLiteral("label ink %1 x %2").arg(ink.width()).arg(ink.height())));
}

void TestMatrixTable::valueTextInStatusBar()
{
    Eigen::MatrixXf m = Eigen::MatrixXf::Zero(3, 3);
    m(1, 2) = 0.123456789f;
    BrowserFixture f({m});
    f.open({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")});
    f.browser->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.browser));

    auto *table = f.browser->findChild<ViewMatrixTable *>(QStringLiteral("tableMatrix"));
    auto *value = f.browser->findChild<QLabel *>(QStringLiteral("lbl_Value"));
    auto *swatch = f.browser->findChild<QLabel *>(QStringLiteral("lbl_Color"));
    QVERIFY(value && swatch);

    QSignalSpy entered(table, &QTableWidget::cellEntered);
    QTest::mouseMove(table->viewport(), table->visualItemRect(table->item(1, 2)).center());
    QTRY_COMPARE(entered.count(), 1);
    QCOMPARE(value->text(), QStringLiteral("0.123457"));
    QCOMPARE(swatch->styleSheet(),
             rgbSheet(QStringLiteral("background: rgb(%1, %2, %3);"), colorForValue(double(m(1, 2)))));
    // The value is shown only in the status bar, never in the square.
    QVERIFY(table->item(1, 2)->text().isEmpty());

    QTest::mouseMove(table->viewport(), table->visualItemRect(table->item(0, 0)).center());
    QTRY_COMPARE(value->text(), QStringLiteral("0"));
    QCOMPARE(swatch->styleSheet(), QStringLiteral("background: rgb(128, 255, 128);"));

    QSignalSpy left(table, &ViewMatrixTable::mouseLeave);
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
    QVERIFY(!table->item(0, 0));
    // Without cell records there is nothing to report, and nothing to crash on.
    f.browser->pickValue(0, 0);
    f.browser->applyCellColors();
    QVERIFY(f.browser->findChild<QLabel *>(QStringLiteral("lbl_Value"))->text().isEmpty());
}

void TestMatrixTable::moreLabelsThanNodes()
{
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
    QTest::addColumn<QRectF>("drawn");   // union of the squares inside the scene rectangle
    QTest::addColumn<int>("outside");    // squares that fall outside the scene rectangle

    QTest::newRow("116 nodes fill it") << 116 << QRectF(0, 0, 1160, 1160) << 0;
    QTest::newRow("20 nodes take the top left") << 20 << QRectF(0, 0, 200, 200) << 0;
    QTest::newRow("beyond index 115 is cut") << 118 << QRectF(0, 0, 1160, 1160)
                                              << 118 * 118 - 116 * 116;
}

void TestMatrixTable::overviewLayout()
{
    QFETCH(int, n);
    QFETCH(QRectF, drawn);
    QFETCH(int, outside);

    BrowserFixture f({distinctMatrix(n)});
    f.open(nodeNames(n));
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));
    QVERIFY(view && view->scene());
    QCOMPARE(view->sceneRect(), QRectF(0, 0, 1160, 1160));
    QCOMPARE(view->scene()->sceneRect(), QRectF(0, 0, 1160, 1160));
    QCOMPARE(view->transform(), QTransform::fromScale(245.0 / 1160.0, 245.0 / 1160.0));

    const QList<QGraphicsItem *> items = view->scene()->items();
    QCOMPARE(items.size(), n * n);
    QRectF inside;
    int beyond = 0;
    for (const QGraphicsItem *item : items) {
        const QRectF r = item->sceneBoundingRect();
        QCOMPARE(r.size(), QSizeF(10, 10));
        if (view->sceneRect().contains(r))
            inside |= r;
        else
            ++beyond;
    }
    QCOMPARE(inside, drawn);
    QCOMPARE(beyond, outside);
    // 1160 units map onto 245 pixels.
    QCOMPARE(view->mapFromScene(QPointF(1160, 0)).x() - view->mapFromScene(QPointF(0, 0)).x(), 245);
}

void TestMatrixTable::overviewColoursFollowElements()
{
    Eigen::MatrixXf m(2, 2);
    m << 0.0f, 1.0f,
         -1.0f, 0.5f;
    BrowserFixture f({m});
    f.open(nodeNames(2));
    auto *view = f.browser->findChild<QGraphicsView *>(QStringLiteral("graphicsView"));

    // Element (i, j) lies in column i, row j of the picture and leads to table row j, column i.
    for (int i = 0; i < 2; ++i) {
        for (int j = 0; j < 2; ++j) {
            const QList<QGraphicsItem *> at = view->scene()->items(QPointF(10 * i + 5, 10 * j + 5));
            QCOMPARE(at.size(), 1);
            auto *square = dynamic_cast<ConnectivityMatrixWidgetRect *>(at.first());
            QVERIFY(square);
            QCOMPARE(square->brush().color(), colorForValue(m(i, j)));
            QCOMPARE(square->pen().style(), Qt::NoPen);
            QCOMPARE(square->row(), j);
            QCOMPARE(square->column(), i);
        }
    }
}

void TestMatrixTable::overviewClickScrollsTable_data()
{
    QTest::addColumn<int>("i");
    QTest::addColumn<int>("j");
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

    const QPoint at = view->mapFromScene(QPointF(10 * i + 5, 10 * j + 5));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);

    // Table row j, column i is in view, centred as far as the scroll range allows.
    const QRect cell = table->visualItemRect(table->item(j, i));
    const QRect port = table->viewport()->rect();
    QTRY_VERIFY(port.contains(cell));
    const int vMax = table->verticalScrollBar()->maximum();
    const int v = table->verticalScrollBar()->value();
    if (v > 0 && v < vMax)
        QVERIFY(qAbs(cell.center().y() - port.center().y()) <= 15);
    QVERIFY(table->selectedItems().isEmpty());
}

void TestMatrixTable::legend_data()
{
    QTest::addColumn<float>("low");
    QTest::addColumn<float>("high");
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("right");

    QTest::newRow("0.1 to 1") << 0.1f << 1.0f << QStringLiteral("1") << QStringLiteral("0");
    QTest::newRow("equal ends") << 0.7f << 0.7f << QStringLiteral("1") << QStringLiteral("1");
    QTest::newRow("halves away from zero") << -2.5f << 2.5f << QStringLiteral("3") << QStringLiteral("-2");
    QTest::newRow("no negative zero") << -0.4f << -0.3f << QStringLiteral("0") << QStringLiteral("0");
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
    QCOMPARE(f.browser->minimum(), double(low));
    QCOMPARE(f.browser->maximum(), double(high));

    auto *group = f.browser->findChild<QGroupBox *>(QStringLiteral("groupbox_Legend"));
    QVERIFY(group);
    QCOMPARE(group->styleSheet(), QStringLiteral("border: 0px;"));

    const double step = (double(high) - double(low)) / 10;
    for (int i = 0; i < 10; ++i) {
        auto *swatch = group->findChild<QLabel *>(QStringLiteral("lbl_LegendColor_%1").arg(i));
        auto *text = group->findChild<QLabel *>(QStringLiteral("lbl_LegendText_%1").arg(i));
        QVERIFY(swatch && text);
        QCOMPARE(swatch->size(), QSize(15, 15));
        QCOMPARE(swatch->styleSheet(),
                 rgbSheet(QStringLiteral("background: rgb(%1, %2, %3);"), colorForValue(double(high) - i * step)));
        if (i == 0)
            QCOMPARE(text->text(), left);
        else if (i == 9)
            QCOMPARE(text->text(), right);
        else
            QVERIFY(text->text().isEmpty());
    }
    if (low == high) {
        const QString first = group->findChild<QLabel *>(QStringLiteral("lbl_LegendColor_0"))->styleSheet();
        QCOMPARE(group->findChild<QLabel *>(QStringLiteral("lbl_LegendColor_9"))->styleSheet(), first);
    }
}

QTEST_MAIN(TestMatrixTable)
#include "tst_matrixtable.moc"
