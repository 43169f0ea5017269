#pragma once

#include <QMessageBox>
#include <QString>

#include <functional>

class QDialog;
class QWidget;

// Every modal prompt of the plug-in (file dialogs, message boxes, its own modal
// dialogs) runs through exec(), so that tests can answer prompts by script.
namespace prompts {

// Answers a prompt in place of its modal event loop: fills the dialog as a user
// would (select a file, press a button) and returns the dialog's result code.
using Handler = std::function<int(QDialog &dialog)>;

// Runs the dialog modally, or hands it to the installed handler. File dialogs
// are the platform's, but Qt's own when a handler answers them.
int exec(QDialog &dialog);

// Installs a handler; an empty one restores real modal runs.
void setHandler(Handler handler);

// A file dialog run through exec(). Empty on cancel.
QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter);
QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter, const QString &defaultSuffix = QString());
QString existingDirectory(QWidget *parent, const QString &caption, const QString &directory);

// A message box run through exec(); returns the button pressed.
QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

} // namespace prompts
