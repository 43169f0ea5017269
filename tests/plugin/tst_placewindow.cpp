// Where a new window opens: on its opener's screen, whole, never over the
// control that opened it, in front of a stay-on-top opener.

#include "plugin/windows/placewindow.h"

#include <QDialog>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

class TestPlaceWindow : public QObject
{
    Q_OBJECT

private slots:
    void placement_data();
    void placement();
    void shownWindowOnlyComesToTheFront();
};

namespace {

// A child widget's geometry() is relative to its parent, so the corner is mapped to global
// coordinates before it is compared with a window's frame.
QRect globalRect(const QWidget *w)
{
    return QRect(w->mapToGlobal(QPoint(0, 0)), w->size());
}

} // namespace

void TestPlaceWindow::placement_data()
{
    QTest::addColumn<QRect>("openerGeometry");
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<bool>("onTop");

    // The rows are computed from the usable screen area, so that they mean the same on a screen of
    // another size.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::newRow("room beside the opener") << QRect(screen.x() + 20, screen.y() + 40, 200, 150) << QSize(250, 200)
                                            << false;
    QTest::newRow("taller than the screen") << QRect(screen.x() + 20, screen.y() + 40, 200, 150)
                                            << QSize(300, screen.height() * 2) << true;
    // Only 20 pixels stay free beside this opener, too few for a window 300 wide. The window has
    // to cover part of the opener and still miss the button.
    QTest::newRow("opener fills the screen")
        << QRect(screen.x(), screen.y() + 32, screen.width() - 20, screen.height() - 40) << QSize(300, 200) << true;
    QTest::newRow("wider than the screen") << QRect(screen.right() - 220, screen.y() + 40, 200, 150)
                                           << QSize(screen.width() * 3, 200) << false;
}

void TestPlaceWindow::placement()
{
    QFETCH(QRect, openerGeometry);
    QFETCH(QSize, windowSize);
    QFETCH(bool, onTop);

    QDialog openerWindow;
    if (onTop)
        openerWindow.setWindowFlags(openerWindow.windowFlags() | Qt::WindowStaysOnTopHint);
    auto *layout = new QVBoxLayout(&openerWindow);
    auto *button = new QPushButton(QStringLiteral("Open"), &openerWindow);
    // The stretch pushes the button to the lower edge of the opener, which leaves free room above
    // it.
    layout->addStretch();
    layout->addWidget(button);
    openerWindow.setGeometry(openerGeometry);
    openerWindow.show();
    // The button has its final global position only after the opener has been laid out and shown.
    QVERIFY(QTest::qWaitForWindowExposed(&openerWindow));

    QDialog window;
    window.resize(windowSize);
    // There is no show() call for this window: placeWindow must also make it visible.
    windows::placeWindow(&window, button);
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QRect screen = button->screen()->availableGeometry();
    // The frame counts, not just the contents, so title bar and borders must be on the screen too.
    // The oversized rows can pass only if the window was made smaller.
    QVERIFY2(screen.contains(window.frameGeometry()),
             qPrintable(QStringLiteral("%1 outside %2").arg(QVariant(window.frameGeometry()).toString(),
                                                           QVariant(screen).toString())));
    QVERIFY(!window.frameGeometry().intersects(globalRect(button)));
    QCOMPARE(window.windowFlags().testFlag(Qt::WindowStaysOnTopHint), onTop);
    QVERIFY(window.isVisible());
}

void TestPlaceWindow::shownWindowOnlyComesToTheFront()
{
    QDialog window;
    window.setGeometry(QRect(30, 40, 200, 100));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QRect before = window.geometry();
    QPushButton opener;
    // The opener lies at the same corner as the window. Placing the window afresh would have to
    // move it off the opener, so an unchanged geometry shows that a visible window is left where
    // it is.
    opener.setGeometry(QRect(30, 40, 100, 30));
    opener.show();
    windows::placeWindow(&window, &opener);
    QCOMPARE(window.geometry(), before);
    QVERIFY(window.isVisible());
    windows::placeWindow(nullptr, &opener); // nothing to place: no crash
}

QTEST_MAIN(TestPlaceWindow)
#include "tst_placewindow.moc"
