/*
 * Builds file dialogs and message boxes and runs them through one exec. With no handler installed,
 * that is the dialog's own modal loop; otherwise the handler's return value stands in for it. The
 * file functions differ in how they set up the dialog, then share runFileDialog, which turns the
 * outcome into a path.
 */
#include "plugin/prompts/prompts.h"

#include <QDialog>
#include <QFileDialog>

namespace prompts {
namespace {

// Built on first use, so setHandler can be called even while other statics are still being
// initialised.
Handler &installed()
{
    static Handler handler;
    return handler;
}

QString runFileDialog(QFileDialog &dialog)
{
    // Any result but Accepted counts as a cancel, even if a handler has selected a file.
    if (exec(dialog) != QDialog::Accepted)
        return QString();
    const QStringList files = dialog.selectedFiles();
    return files.isEmpty() ? QString() : files.first();
}

} // namespace

int exec(QDialog &dialog)
{
    if (!installed())
        return dialog.exec();
    // A handler fills in the dialog's own widgets, which a platform dialog lacks.
    if (auto *fileDialog = qobject_cast<QFileDialog *>(&dialog))
        fileDialog->setOption(QFileDialog::DontUseNativeDialog, true);
    return installed()(dialog);
}

void setHandler(Handler handler)
{
    installed() = std::move(handler);
}

QString openFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter)
{
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return runFileDialog(dialog);
}

QString saveFileName(QWidget *parent, const QString &caption, const QString &directory,
                     const QString &filter, const QString &defaultSuffix)
{
    QFileDialog dialog(parent, caption, directory, filter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The suffix may come with or without its dot: ".csv" and "csv" both reach the dialog as
    // "csv".
    if (!defaultSuffix.isEmpty())
        dialog.setDefaultSuffix(defaultSuffix.startsWith(QLatin1Char('.')) ? defaultSuffix.mid(1)
                                                                           : defaultSuffix);
    return runFileDialog(dialog);
}

QString existingDirectory(QWidget *parent, const QString &caption, const QString &directory)
{
    QFileDialog dialog(parent, caption, directory);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    return runFileDialog(dialog);
}

QMessageBox::StandardButton message(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                    const QString &text, QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setDefaultButton(defaultButton);
    const int result = exec(box);
    // The clicked button counts before the result code, so a handler may press a button and return
    // any code. Without a click the code itself is taken as the button, so it must then be a
    // StandardButton value.
    if (box.clickedButton())
        return box.standardButton(box.clickedButton());
    return static_cast<QMessageBox::StandardButton>(result);
}

} // namespace prompts
