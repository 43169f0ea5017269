#include "widgets/helpkey.h"

#include <QKeySequence>
#include <QShortcut>
#include <QWidget>

namespace helpkey {
namespace {

// The one opener of the process: there is one main dialog.
Opener &registered()
{
    static Opener opener;
    return opener;
}

} // namespace

void setOpener(Opener opener)
{
    registered() = std::move(opener);
}

bool open()
{
    if (!registered())
        return false;
    registered()();
    return true;
}

void install(QWidget *window)
{
    if (!window)
        return;
    auto *key = new QShortcut(QKeySequence::HelpContents, window);
    key->setObjectName(QStringLiteral("shortcut_Help"));
    key->setContext(Qt::WindowShortcut);
    QObject::connect(key, &QShortcut::activated, window, [] { open(); });
}

} // namespace helpkey
