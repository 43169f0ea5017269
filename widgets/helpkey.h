#pragma once

#include <functional>

class QWidget;

// F1 in any window of the plug-in opens the user's guide. The guide's window
// belongs to the main dialog, which registers how to open it; the results
// dialogs and views, which know nothing of it, install the key.
namespace helpkey {

using Opener = std::function<void()>;

// The main dialog's; an empty function (when it goes) leaves F1 doing nothing.
void setOpener(Opener opener);

// F1 (the platform's help key) anywhere in `window` opens the guide.
void install(QWidget *window);

// Opens the guide as F1 does; false while no opener is registered.
bool open();

} // namespace helpkey
