#pragma once

// Answers the modal windows of a program that runs in this process the way a
// user would: whenever a modal window is up, the next scripted step acts on it.

#include <QAbstractButton>
#include <QDebug>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QTimer>

#include <deque>
#include <functional>

class ModalAnswers : public QObject
{
public:
    using Step = std::function<void(QWidget *modal)>;

    ModalAnswers()
    {
        timer.setInterval(20);
        connect(&timer, &QTimer::timeout, this, &ModalAnswers::poll);
        timer.start();
    }

    // The next modal window must be a file dialog: it gets this path and is accepted.
    void chooseFile(const QString &path)
    {
        steps.push_back([this, path](QWidget *modal) {
            auto *dialog = qobject_cast<QFileDialog *>(modal);
            if (!dialog) {
                unexpected << modal->metaObject()->className();
                return;
            }
            captions << dialog->windowTitle();
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept(); // QFileDialog hides accept()
        });
    }

    // The next modal window must be a message box: its text is kept and the button pressed.
    void press(QMessageBox::StandardButton button)
    {
        steps.push_back([this, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            if (!box) {
                unexpected << modal->metaObject()->className();
                return;
            }
            messages << box->text();
            box->button(button)->click();
        });
    }

    // Anything else: the test acts on the window.
    void then(Step step) { steps.push_back(std::move(step)); }

    bool done() const { return steps.empty() && !busy; }

    QStringList captions;     // titles of the file dialogs answered
    QStringList messages;     // texts of the message boxes answered
    QStringList unexpected;   // classes of modal windows that met the wrong step
    QStringList unanswered;   // classes of modal windows closed for want of a step

private:
    void poll()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (qEnvironmentVariableIsSet("E2E_TRACE") && modal != lastSeen) {
            lastSeen = modal;
            qInfo() << "modal" << (modal ? modal->metaObject()->className() : "none")
                    << (modal ? modal->isVisible() : false) << QApplication::focusWidget();
        }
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
        } else {
            Step step = std::move(steps.front());
            steps.pop_front();
            step(modal);
        }
        busy = false;
    }

    QTimer timer;
    std::deque<Step> steps;
    bool busy = false;
    QWidget *lastSeen = nullptr;
};
