#pragma once

// Helpers shared by the plot window tests: real right clicks on a chart and the
// context menu they may open.

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace plottesting {

struct MenuSeen
{
    bool opened = false;
    QStringList actions;
};

// Runs `open`; if a menu pops up, records its actions and clicks the one
// named `choose` (or closes the menu when there is none by that name).
inline MenuSeen openAndChoose(QWidget *target, const QString &choose, const std::function<void()> &open)
{
    MenuSeen seen;
    bool done = false;
    // The menu runs its own event loop inside `open`; this answers from within it.
    QTimer::singleShot(0, target, [&] {
        done = true;
        auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        if (!menu)
            return;
        seen.opened = true;
        QAction *picked = nullptr;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            seen.actions << action->text();
            if (action->text() == choose)
                picked = action;
        }
        if (picked)
            QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier, menu->actionGeometry(picked).center());
        if (menu->isVisible())
            menu->close();
    });
    open();
    (void)QTest::qWaitFor([&] { return done; }, 5000);
    return seen;
}

// Right-clicks the middle of the widget.
inline MenuSeen rightClickAndChoose(QWidget *target, const QString &choose)
{
    return openAndChoose(target, choose, [target] {
        QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, target->rect().center());
    });
}

// Asks the widget for its context menu at a point, as the menu key or a
// right click does.
inline MenuSeen contextMenuAndChoose(QWidget *target, const QPoint &at, const QString &choose)
{
    return openAndChoose(target, choose, [target, at] {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &event);
    });
}

} // namespace plottesting
