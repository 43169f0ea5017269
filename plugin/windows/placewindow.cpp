#include "plugin/windows/placewindow.h"

#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QVector>
#include <QWidget>

#include <algorithm>

namespace windows {
namespace {

// Room for the window manager's title bar and borders, which are not known
// before the window is shown.
constexpr int FrameTop = 32;
constexpr int FrameSide = 8;

QRect globalRect(const QWidget *widget)
{
    if (widget->isWindow())
        return widget->frameGeometry();
    return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
}

// The frame a window whose contents are `size` takes, its contents' corner at topLeft.
QRect frameAt(const QPoint &topLeft, const QSize &size)
{
    return QRect(topLeft.x() - FrameSide, topLeft.y() - FrameTop, size.width() + 2 * FrameSide,
                 size.height() + FrameTop + FrameSide);
}

// Moves frame inside area as far as needed.
QRect clamped(QRect frame, const QRect &area)
{
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() - frame.width() + 1)));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() - frame.height() + 1)));
    return frame;
}

// Frames beside `around` (right, left, below, above), clamped to the area.
QVector<QRect> besides(const QRect &around, const QSize &frameSize, const QRect &area)
{
    const QRect frame(QPoint(0, 0), frameSize);
    return {clamped(frame.translated(around.right() + 1, around.top()), area),
            clamped(frame.translated(around.left() - frameSize.width(), around.top()), area),
            clamped(frame.translated(around.left(), around.bottom() + 1), area),
            clamped(frame.translated(around.left(), around.top() - frameSize.height()), area)};
}

} // namespace

void placeWindow(QWidget *window, const QWidget *opener)
{
    if (!window)
        return;
    if (window->isVisible()) {
        window->raise();
        window->activateWindow();
        return;
    }
    const QWidget *openerWindow = opener ? opener->window() : nullptr;
    QScreen *screen = opener ? opener->screen() : nullptr;
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);

    if (openerWindow && openerWindow->windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        window->setWindowFlags(window->windowFlags() | Qt::WindowStaysOnTopHint);

    // The window's own size, as large as the screen allows.
    window->ensurePolished();
    QSize size = window->size();
    if (!window->testAttribute(Qt::WA_Resized))
        size = window->sizeHint().expandedTo(window->minimumSizeHint());
    size = size.boundedTo(QSize(area.width() - 2 * FrameSide, area.height() - FrameTop - FrameSide));
    size = size.expandedTo(window->minimumSize()).boundedTo(window->maximumSize());
    window->resize(size);
    const QSize frameSize = frameAt(QPoint(0, 0), size).size();

    QRect chosen;
    if (openerWindow) {
        const QRect openerFrame = globalRect(openerWindow);
        const QRect control = globalRect(opener);
        // Beside the opener's window first; else beside the control itself,
        // covering some of its window but not it.
        for (const QRect &candidate : besides(openerFrame, frameSize, area)) {
            if (!candidate.intersects(openerFrame)) {
                chosen = candidate;
                break;
            }
        }
        if (chosen.isNull()) {
            for (const QRect &candidate : besides(control, frameSize, area)) {
                if (!candidate.intersects(control)) {
                    chosen = candidate;
                    break;
                }
            }
        }
    }
    if (chosen.isNull())
        chosen = clamped(QRect(QPoint(area.center().x() - frameSize.width() / 2,
                                      area.center().y() - frameSize.height() / 2),
                               frameSize),
                         area);
    // A window's position is its frame's corner.
    window->move(chosen.topLeft());
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace windows
