#pragma once

class QWidget;

namespace windows {

// Shows a new top-level window where the user sees it: on the screen the
// opener is on, shrunk to fit that screen's free area, beside the opener's
// window when there is room and never over the opener itself (the control
// that opened it), raised and activated. A window whose opener's window
// stays on top stays on top too, so that it comes to the front instead of
// opening behind. A window shown already is only raised and activated.
// Without opener: the primary screen, centred.
void placeWindow(QWidget *window, const QWidget *opener);

} // namespace windows
