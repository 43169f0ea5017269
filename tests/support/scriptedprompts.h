#pragma once

// Answers the plug-in's modal prompts from a script, in order, inside a test.

#include "plugin/prompts/prompts.h"

#include <QAbstractButton>
#include <QDialog>
#include <QFileDialog>
#include <QMessageBox>
#include <QSpinBox>
#include <QStringList>
#include <QTest>

#include <deque>
#include <functional>

class ScriptedPrompts
{
public:
    struct Seen
    {
        QString className;   // "QFileDialog", "QMessageBox", or the dialog's class
        QString title;       // window title
        QString text;        // message text, or the file dialog's name filters joined by ";;"
    };

    ScriptedPrompts()
    {
        prompts::setHandler([this](QDialog &dialog) { return answer(dialog); });
    }
    ~ScriptedPrompts() { prompts::setHandler({}); }

    // The next file dialog selects this path (empty: the user cancels).
    void selectFile(const QString &path)
    {
        steps.push_back([path](QDialog &d) {
            auto *fd = qobject_cast<QFileDialog *>(&d);
            if (!fd || path.isEmpty())
                return int(QDialog::Rejected);
            fd->selectFile(path);
            return int(QDialog::Accepted);
        });
    }

    // The next message box is answered with this button.
    void press(QMessageBox::StandardButton button)
    {
        steps.push_back([button](QDialog &d) {
            if (auto *box = qobject_cast<QMessageBox *>(&d)) {
                if (QAbstractButton *b = box->button(button)) {
                    b->click();
                    return int(button);
                }
            }
            return int(button);
        });
    }

    // The next figure export's resolution prompt is answered with this dpi
    // (0: the user cancels).
    void chooseDpi(int dpi)
    {
        steps.push_back([dpi](QDialog &d) {
            auto *spin = d.findChild<QSpinBox *>(QStringLiteral("figureDpi"));
            if (!spin || dpi == 0)
                return int(QDialog::Rejected);
            spin->setValue(dpi);
            return int(QDialog::Accepted);
        });
    }

    // Any other dialog: let the test act on it.
    void handle(std::function<int(QDialog &)> step) { steps.push_back(std::move(step)); }

    const QList<Seen> &seen() const { return log; }
    int pending() const { return int(steps.size()); }

private:
    int answer(QDialog &dialog)
    {
        Seen s;
        s.className = QString::fromLatin1(dialog.metaObject()->className());
        s.title = dialog.windowTitle();
        if (auto *box = qobject_cast<QMessageBox *>(&dialog))
            s.text = box->text();
        else if (auto *fd = qobject_cast<QFileDialog *>(&dialog))
            s.text = fd->nameFilters().join(QStringLiteral(";;"));
        log.append(s);
        if (steps.empty())
            return int(QDialog::Rejected); // unscripted prompts are cancelled
        auto step = std::move(steps.front());
        steps.pop_front();
        return step(dialog);
    }

    std::deque<std::function<int(QDialog &)>> steps;
    QList<Seen> log;
};
