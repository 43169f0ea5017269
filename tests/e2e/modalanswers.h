#pragma once

// Answers the modal windows of a program that runs in this process the way a
// user would: whenever a modal window is up, the next scripted step acts on it.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <deque>
#include <functional>
#include <memory>

class ModalAnswers : public QObject
{
public:
    // Returns false when the window needs another go (it is still up), so the
    // step is tried again on the next poll.
    using Step = std::function<bool(QWidget *modal)>;

    ModalAnswers()
    {
        // The steps fill in Qt's own file dialogs; the platform's have no widgets to fill.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, &ModalAnswers::poll);
        timer.start();
    }

    // The next modal window must be a file dialog: it gets this path and is accepted.
    void chooseFile(const QString &path)
    {
        auto tries = std::make_shared<int>(0);
        steps.push_back([this, path, tries](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                unexpected << modal->metaObject()->className();
                return true;
            }
            // As a user would: the whole path into the file name box, then accept.
            // The dialog lists its folder in the background and may ignore an
            // early accept, so the step repeats (a while) until it closes.
            if (auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
                name->setText(path);
            else
                dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
            if (dialog->isVisible() && ++*tries < 250)
                return false;
            if (dialog->isVisible()) {
                unexpected << QStringLiteral("file dialog ignored ") + path;
                dialog->reject();
            }
            captions << dialog->windowTitle();
            return true;
        });
    }

    // The next modal window must be a message box: its text is kept and the button pressed.
    void press(QMessageBox::StandardButton button)
    {
        steps.push_back([this, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                unexpected << modal->metaObject()->className();
                return true;
            }
            messages << box->text();
            box->button(button)->click();
            return true;
        });
    }

    // Anything else: the test acts on the window.
    void then(std::function<void(QWidget *modal)> step)
    {
        steps.push_back([step = std::move(step)](QWidget *modal) {
            step(modal);
            return true;
        });
    }

    bool done() const { return steps.empty() && !busy; }

    QStringList captions;     // titles of the file dialogs answered
    QStringList messages;     // texts of the message boxes answered
    QStringList unexpected;   // classes of modal windows that met the wrong step
    QStringList unanswered;   // classes of modal windows closed for want of a step

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || busy || !modal->isVisible())
            return;
        // A progress dialog is a busy indicator; it closes by itself.
        if (QString::fromLatin1(modal->metaObject()->className()) == QLatin1String("QProgressDialog"))
            return;
        busy = true;
        if (steps.empty()) {
            unanswered << modal->metaObject()->className();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        } else if (steps.front()(modal)) {
            steps.pop_front();
        }
        busy = false;
    }

    QTimer timer;
    std::deque<Step> steps;
    bool busy = false;
};
