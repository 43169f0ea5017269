#pragma once

// Helpers shared by the plot window tests: real right clicks on a chart and the
// context menu they may open.

#include <QApplication>
#include <QMenu>
#include <QTimer>
#include <QtTest>

namespace plottesting {

struct MenuSeen
{
    bool opened = false;
    QStringList actions;
};

// Right-clicks the widget; if a menu pops up, records its actions and clicks the
// one named `choose` (or closes the menu when there is none by that name).
inline MenuSeen rightClickAndChoose(QWidget *target, const QString &choose)
{
    MenuSeen seen;
    bool done = false;
    // The menu runs its own event loop inside the click; this answers from within it.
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
    QTest::mouseClick(target, Qt::RightButton, Qt::NoModifier, target->rect().center());
    (void)QTest::qWaitFor([&] { return done; }, 5000);
    return seen;
}

} // namespace plottesting
