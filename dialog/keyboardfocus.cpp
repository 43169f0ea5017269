/*
 * Makes the keyboard focus visible in two ways: flat buttons get an event filter that raises them
 * while focused, and views and text panes get a style sheet for their focused state. showBelow
 * walks the widgets that exist at the time of the call, so it belongs after a form is built.
 */
#include "dialog/keyboardfocus.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QFocusEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>

namespace keyboardfocus {
namespace {

class Raiser : public QObject
{
public:
    explicit Raiser(QPushButton *button) : QObject(button) {}

    // Installed only on push buttons by show(), so the cast holds.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *button = static_cast<QPushButton *>(watched);
        if (event->type() == QEvent::FocusIn) {
            // A click shows where the mouse is already; the keyboard needs the frame.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason)
                button->setFlat(false);
        } else if (event->type() == QEvent::FocusOut) {
            button->setFlat(true);
        }
        // The event is only watched; the button still handles it.
        return false;
    }
};

// Only the focused state is styled: otherwise the view keeps the style's own frame.
const char *const FocusFrame = "%1:focus { border: 1px solid palette(highlight); }";

void frameOnFocus(QWidget *view, const char *type)
{
    // A view with its own style sheet keeps it untouched.
    if (view->styleSheet().isEmpty())
        view->setStyleSheet(QString::fromLatin1(FocusFrame).arg(QLatin1String(type)));
}

} // namespace

void show(QAbstractButton *button)
{
    auto *push = qobject_cast<QPushButton *>(button);
    // The Raiser child marks a button already served, so a second call adds no second filter.
    if (!push || !push->isFlat() || push->findChild<Raiser *>(QString(), Qt::FindDirectChildrenOnly))
        return;
    // The button owns its filter, and both go together.
    push->installEventFilter(new Raiser(push));
}

void showBelow(QWidget *root)
{
    for (QPushButton *button : root->findChildren<QPushButton *>())
        show(button);
    for (QAbstractItemView *view : root->findChildren<QAbstractItemView *>())
        frameOnFocus(view, view->metaObject()->className());
    for (QPlainTextEdit *text : root->findChildren<QPlainTextEdit *>())
        frameOnFocus(text, "QPlainTextEdit");
    for (QTextEdit *text : root->findChildren<QTextEdit *>())
        frameOnFocus(text, "QTextEdit");
}

} // namespace keyboardfocus
