#pragma once

class QAbstractButton;
class QWidget;

// Where the keyboard's focus is, visibly. The common styles draw no focus
// frame on a flat button, and none on a list, a table or a text pane whose
// current item shows nothing; a keyboard user cannot see where Tab went.
namespace keyboardfocus {

// A flat button is drawn raised, with the style's focus frame, while the
// keyboard has put the focus on it, and flat again after.
void show(QAbstractButton *button);

// Every flat push button, list, table and text pane below root: the views
// get a frame in the highlight colour while they have the focus.
void showBelow(QWidget *root);

} // namespace keyboardfocus
